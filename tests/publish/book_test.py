#!/usr/bin/env python3
"""The directory book read back as a reader's tools read it: poppler-utils'
pdftotext, pdffonts, pdfinfo and pdftoppm.

    book_test.py --tool TOOL --edition NAME=DIR ... --out DIR

For each edition, on each paper and in each order the runs below give:
every entry's name is on some page of the entries (pdftotext -layout);
every line of every entry stands on the page of its entry, character for
character, so that no text of the edition was taken as a command; each
entry of the subject, place and name indexes lists exactly the pages that
hold its entries' names; every font is embedded; the page size is the
paper's. A member list's book sets each entry as its record writes it
(accents, a person as "Family, Given"), in the entries, the running heads
and the name index. The sample's book is rendered with pdftoppm: its first pages, an
entries page and an index page go to --out as PNG files, to be looked at.
Then the book is written whole or not at all: refused outputs stay as they
were, and a bad edition leaves an existing book alone.

Exits 77 (skipped) when poppler-utils is missing.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

faults = []


def fault(what):
    faults.append(what)
    print("FAULT:", what, flush=True)


def run(cmd, expect=0):
    p = subprocess.run([str(c) for c in cmd], capture_output=True)
    if expect is not None and p.returncode != expect:
        sys.exit(f"{' '.join(map(str, cmd))}: exit {p.returncode} (wanted {expect}): "
                 f"{p.stderr.decode(errors='replace')}")
    return p


# The title lines of an edition that gives none of its own.
STOCK_TITLE = ["The", "VOLANTIS!", "Database"]

# Paper sizes in points, as pdfinfo gives them (rounded).
PAPERS = {"a4": (595, 842), "letter": (612, 792), "a5": (420, 595)}
PAGE_TOKEN = re.compile(r"^\d+(\u2013\d+)?,?$")


def squeeze(text):
    """Text without any blank, tab or line end: a line broken by the
    typesetter reads as the line it was."""
    return re.sub(r"\s+", "", text)


def shown(glyphs):
    """An export character as the book shows it: byte 0 is a blank."""
    return glyphs.replace("\u2400", " ")


class Book:
    def __init__(self, pdf):
        self.pdf = pdf
        info = run(["pdfinfo", pdf]).stdout.decode()
        self.pages = int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))
        size = re.search(r"^Page size:\s+([\d.]+) x ([\d.]+)", info, re.M)
        self.size = (round(float(size.group(1))), round(float(size.group(2))))
        title = re.search(r"^Title:\s+(.*)$", info, re.M)
        self.title = title.group(1) if title else ""
        self.layout = [self.text(p, True) for p in range(1, self.pages + 1)]
        # The body of each page in the order it was set (-raw: a column
        # after the other, a hyphen at a line's end kept), without the
        # running head above it and the page number below it.
        self.body = [self.text(p, False, crop=True) for p in range(1, self.pages + 1)]

    def text(self, page, layout, crop=False):
        cmd = ["pdftotext", "-f", page, "-l", page, "-layout" if layout else "-raw"]
        if crop:
            w, h = self.size
            top, bottom = int(h * 0.07), int(h * 0.95)
            cmd += ["-x", 0, "-y", top, "-W", w, "-H", bottom - top]
        return run(cmd + [self.pdf, "-"]).stdout.decode("utf-8")


def expand(tokens):
    pages = []
    for t in tokens:
        t = t.rstrip(",")
        a, _, b = t.partition("\u2013")
        pages.extend(range(int(a), int(b or a) + 1))
    return pages


def index_entries(text, labels, state_labels=False):
    """The entries of an index's text: (label, pages). `labels` are the
    texts an entry may begin with, compared without blanks (pdftotext may
    read a gap after a hyphen as one); with `state_labels`, also any words
    in capitals that end in a state's code in brackets, "NEW YORK (NY)"."""
    tokens = text.split()
    known = {squeeze(l): l for l in labels}
    longest = max((len(k) for k in known), default=0)
    found = []
    i = 0
    while i < len(tokens):
        label, end = None, i
        joined = ""
        for j in range(i, len(tokens) - 1):
            joined += tokens[j]
            if len(joined) > longest:
                break
            if joined in known and PAGE_TOKEN.match(tokens[j + 1]):
                label, end = known[joined], j + 1
        if label is None and state_labels:
            for j in range(i, min(i + 8, len(tokens) - 1)):
                if not re.fullmatch(r"[A-Z][A-Z.'-]*|\([A-Z]{2}\)", tokens[j]):
                    break
                if re.fullmatch(r"\([A-Z]{2}\)", tokens[j]) and PAGE_TOKEN.match(tokens[j + 1]):
                    label, end = " ".join(tokens[i:j + 1]), j + 1
                    break
        if label is None:
            i += 1  # a heading: a letter, the part's title
            continue
        i = end
        pages = []
        while i < len(tokens) and PAGE_TOKEN.match(tokens[i]):
            pages.append(tokens[i])
            i += 1
            if not pages[-1].endswith(","):
                break
        found.append((label, expand(pages)))
    return found


def parts_of(summary, pages):
    """Where the parts begin, from the tool's summary line."""
    at = {}
    for name, key in (("entries from page", "entries"), ("subject index page", "subject"),
                      ("place index page", "place"), ("name index page", "names")):
        m = re.search(name + r" (\d+)", summary)
        if m:
            at[key] = int(m.group(1))
    starts = sorted(at.values()) + [pages + 1]
    return {k: range(v, starts[starts.index(v) + 1]) for k, v in at.items()}


def entry_name(it, printed):
    """The name the book sets for the item `it` (see check_book)."""
    return printed[it["item"]][0] if it["item"] in printed else shown(it["name"])


def entry_lines(it, printed):
    """The lines the book sets for the item `it` (see check_book)."""
    return printed[it["item"]][1] if it["item"] in printed else \
        [shown(l) for l in it["lines"]]


def write_book(tag, tool, edition, items, paper, order, out):
    """The edition's book on `paper` in `order`, and where its parts begin;
    its summary gives the entries and the pages, its pages are the paper's."""
    pdf = out / f"{tag}.pdf"
    args = [tool, "book", edition, pdf, "--paper", paper]
    if order:
        args += ["--order", order]
    summary = run(args).stdout.decode()
    book = Book(str(pdf))
    parts = parts_of(summary, book.pages)
    if f"{len(items)} entr" not in summary or f"on {book.pages} page" not in summary:
        fault(f"{tag}: the summary does not give the entries and pages: {summary!r}")
    if book.size != PAPERS[paper]:
        fault(f"{tag}: pages of {book.size} points, not {paper} {PAPERS[paper]}")
    return pdf, book, parts


def check_fonts(tag, pdf):
    """Every font embedded."""
    fonts = run(["pdffonts", pdf]).stdout.decode().splitlines()[2:]
    if not fonts:
        fault(f"{tag}: pdffonts lists no font")
    for line in fonts:
        fields = line.split()
        # name type... encoding emb sub uni object ID: emb is the 5th from the end.
        if len(fields) < 6 or fields[-5] != "yes":
            fault(f"{tag}: a font is not embedded: {line}")


def check_front_matter(tag, book, parts, export):
    """The front matter: the edition's own words, its date, each as it
    stands (the stock words where it gives none are not in the export)."""
    front = squeeze(" ".join(book.layout[p - 1] for p in range(1, parts["entries"].start)))
    words = export.get("words", {})
    texts = list(words.get("title", [])) + [words.get("credit", ""), export["creation_date"]]
    for page in ("your-database", "ordering", "other-databases"):
        texts += words.get(page, [])
    for t in texts:
        if squeeze(shown(t)) not in front:
            fault(f"{tag}: the front matter does not read {t!r} as it stands")
    # The PDF's title: the title lines joined by blanks (the stock one's
    # where the edition gives none), as the web edition's.
    title = " ".join(t.strip() for t in words.get("title", STOCK_TITLE) if t.strip())
    if book.title != title:
        fault(f"{tag}: the PDF's title is {book.title!r}, not the title lines {title!r}")
    # No advice on a terminal's keys in a printed book: the stock credit
    # line is the start screen's, and a title page without a credit line of
    # its own has none.
    for p, page in enumerate(book.layout, 1):
        if "F-keys" in page or "Esc, then" in page:
            fault(f"{tag}: page {p} gives terminal key advice: {squeeze(page)[:120]!r}")


def check_entries(tag, book, parts, items, printed):
    """Every name on some entries page, as pdftotext -layout reads it (a
    name too wide for its column, broken across two of its lines, in the
    reading order of the column); each entry's lines all on one page; no
    entry alone on the last page of the entries. Gives the pages each item
    stands on, by its number."""
    entry_pages = parts["entries"]
    layout = {p: squeeze(book.layout[p - 1]) for p in entry_pages}
    body = {p: squeeze(book.body[p - 1]) for p in entry_pages}
    home = {}
    for it in items:
        name = squeeze(entry_name(it, printed))
        on = [p for p in entry_pages if name in layout[p]] or \
             [p for p in entry_pages if name in body[p]]
        if not on:
            fault(f"{tag}: the name {entry_name(it, printed)!r} is on no page of the entries")
            continue
        lines = [squeeze(l) for l in entry_lines(it, printed)]
        whole = [p for p in on if all(l in body[p] for l in lines)]
        if not whole:
            missing = [l for l in entry_lines(it, printed) if squeeze(l) not in body[on[0]]]
            fault(f"{tag}: entry {it['name']!r}: not every line reads back on page {on[0]} "
                  f"(a text taken as a command?): {missing[:3]!r}")
        home[it["item"]] = set(on)

    last = entry_pages[-1]
    alone = [it["name"] for it in items if last in home.get(it["item"], ())]
    if len(entry_pages) > 1 and len(alone) < 2:
        fault(f"{tag}: the last page of the entries, {last}, holds one entry alone: {alone!r}")
    return home


def check_index(tag, book, parts, home, part, label_of, groups, state_labels=False):
    """The index `part`: for each of the `groups` (its members by what
    label_of makes its label) an entry listing, in order and once each,
    exactly the pages of entries that hold its members."""
    if part not in parts:
        fault(f"{tag}: no {part} index")
        return
    entry_pages = parts["entries"]
    text = " ".join(book.body[p - 1] for p in parts[part])
    entries = index_entries(text, [label_of(g) for g in groups], state_labels)
    listed = {}
    for label, pages in entries:
        listed.setdefault(label, []).append(pages)
    for g, members in groups.items():
        label = label_of(g)
        if label not in listed:
            fault(f"{tag}: the {part} index has no entry {label!r}")
            continue
        pages = listed[label].pop(0)
        if pages != sorted(set(pages)):
            fault(f"{tag}: {part} index {label!r}: pages out of order or twice: {pages}")
        for p in pages:
            if p not in entry_pages:
                fault(f"{tag}: {part} index {label!r} points at page {p}, no page of entries")
            elif not any(p in home.get(m["item"], ()) for m in members):
                fault(f"{tag}: {part} index {label!r} points at page {p}, which holds none "
                      f"of its entries")
        for m in members:
            if m["item"] in home and not home[m["item"]] & set(pages):
                fault(f"{tag}: {part} index {label!r} misses the page of {m['name']!r} "
                      f"({sorted(home[m['item']])})")
    return entries


def places_of(items):
    """The items by place: a US state, its SCF, a country, or none."""
    places = {}
    for it in items:
        loc = it["location"]
        if loc["kind"] == "us":
            places.setdefault(("state", loc["state"]), []).append(it)
            places.setdefault(("scf", loc["state"], loc["scf"]), []).append(it)
        elif loc["kind"] == "country":
            places.setdefault(("country", loc["country"]), []).append(it)
        else:
            places.setdefault(("none",), []).append(it)
    return places


def place_label(g, state_label):
    """A place's label in the index. A state's is its name in full with its
    code (`state_label`, as the index reads); the SCFs of two states never
    share three digits, so SCF labels stand for themselves."""
    if g[0] == "scf":
        return "SCF " + g[2]
    if g[0] == "country":
        return shown(g[1])
    if g[0] == "none":
        return "Without an address"
    return state_label.get(g[1], "(" + g[1] + ")")


def check_indexes(tag, book, parts, home, items, order, printed):
    """The subject and place indexes, and the name index where the entries
    are in place order (and none where they are in name order)."""
    keywords = {}
    for it in items:
        for k in it["keywords"]:
            keywords.setdefault(k, []).append(it)
    check_index(tag, book, parts, home, "subject", shown, keywords)

    places = places_of(items)
    state_label = {}
    text = " ".join(book.body[p - 1] for p in parts.get("place", []))
    for st in {g[1] for g in places if g[0] == "state"}:
        m = re.search(r"((?:[A-Z][A-Z.'-]* ){1,4}\(" + st + r"\))", text)
        if m:
            state_label[st] = m.group(1)
    check_index(tag, book, parts, home, "place", lambda g: place_label(g, state_label), places,
                state_labels=True)

    if order == "place":
        names = {i: [it] for i, it in enumerate(items)}
        check_index(tag, book, parts, home, "names", lambda i: entry_name(items[i], printed),
                    names)
    elif "names" in parts:
        fault(f"{tag}: a name index in name order, where the entries are the name index")


def check_book(tag, tool, edition, export, paper, order, out, printed=None):
    """`printed`: for an item (by its number) the book sets as its record
    writes it, its name and lines as they must read; every other item reads
    as its display lines."""
    items = export["items"]
    printed = printed or {}
    pdf, book, parts = write_book(tag, tool, edition, items, paper, order, out)
    check_fonts(tag, pdf)
    check_front_matter(tag, book, parts, export)
    home = check_entries(tag, book, parts, items, printed)
    check_indexes(tag, book, parts, home, items, order, printed)
    return pdf, book, parts


# A member list whose records keep accents the item text cannot: each row,
# the entry's name and lines as the book must set them (as the record writes
# them, a person "Family, Given"), and the item text's own forms of those
# that differ, which must not stand in the book. The club's record adds
# nothing to its item text; the last row by name is Côté's, so that the
# running head names her.
MEMBER_HEADER = "Name,First name,Last name,Street,City,State,ZIP,Country,Phone,Email,Web,Keywords"
MEMBERS = [
    (",Zo\u00eb,\u00c5ngstr\u00f6m,9 Oak St,Amherst,MA,01002,,(413) 555-0107,,,HIKING",
     "\u00c5ngstr\u00f6m, Zo\u00eb", ["9 Oak St", "Amherst MA 01002", "(413) 555-0107"],
     ["ANGSTROM/ZOE"]),
    (",No\u00ebl,B\u00e9nard,88 Rue Saint-Jean,Qu\u00e9bec,QC,G1R 1P8,CANADA,,"
     "noel@example.org,,CHESS",
     "B\u00e9nard, No\u00ebl", ["88 Rue Saint-Jean", "Qu\u00e9bec QC G1R 1P8", "CANADA",
                                "noel@example.org"],
     ["BENARD/NOEL", "Quebec QC G1R 1P8"]),
    ("BIRCH HALL CLUB,,,5 Main St,Amherst,MA,01002,,(413) 555-0100,,,CHESS",
     "BIRCH HALL CLUB", ["5 Main St", "Amherst MA 01002", "(413) 555-0100"], []),
    (",John,Brown,1 Elm St,Amherst,MA,01002,,,,,HIKING",
     "Brown, John", ["1 Elm St", "Amherst MA 01002"], ["BROWN/JOHN"]),
    ("CAF\u00c9 LUMI\u00c8RE,,,3 \u00c9lan Avenue,Northampton,MA,01060,,,,"
     "https://cafe.example.org/menu,FOOD",
     "CAF\u00c9 LUMI\u00c8RE", ["3 \u00c9lan Avenue", "Northampton MA 01060",
                                "https://cafe.example.org/menu"],
     ["CAFE LUMIERE", "3 Elan Avenue"]),
    (",Ren\u00e9e,C\u00f4t\u00e9,12 Rue St-Denis,Montr\u00e9al,QC,H2J 2L3,CANADA,"
     "+1 514-555-0104,renee@example.org,,HIKING",
     "C\u00f4t\u00e9, Ren\u00e9e", ["12 Rue St-Denis", "Montr\u00e9al QC H2J 2L3", "CANADA",
                                   "+1 514-555-0104", "renee@example.org"],
     ["COTE/RENEE", "Montreal QC H2J 2L3"]),
]


def member_edition(tool, out):
    """The member list's edition, and what its book must read for each item
    (by the record's name, each row's keywords after its lines)."""
    source = out / "members.csv"
    rows = [MEMBER_HEADER + ",Date"] + [m[0] + ',"May 1, 2025"' for m in MEMBERS]
    source.write_text("\n".join(rows) + "\n", encoding="utf-8")
    edition = out / "members"
    run([tool, "build", source, edition])
    export = json.loads(run([tool, "export", "--format", "json", edition]).stdout)
    printed = {}
    for it in export["items"]:
        rec = it.get("record", {})
        case = [m for m in MEMBERS if squeeze(m[1]) == squeeze(
            f"{rec.get('family')},{rec.get('given')}" if rec.get("kind") == "person"
            else rec.get("name", ""))]
        if len(case) != 1:
            fault(f"members: item {it['name']!r} is no row of the member list ({rec!r})")
            continue
        printed[it["item"]] = (case[0][1], [case[0][1]] + case[0][2] + it["keywords"])
    if len(printed) != len(MEMBERS):
        fault(f"members: {len(printed)} items of {len(MEMBERS)} rows")
    return edition, export, printed


def check_members(tag, book, parts):
    """The member list's book: the item text's own spellings nowhere among
    the entries where the records write otherwise, and each running head
    naming the first and the last entry of its page as the book sets them
    (Côté's among them)."""
    entries = " ".join(squeeze(book.layout[p - 1]) for p in parts["entries"])
    for _, name, _, ascii_forms in MEMBERS:
        for form in ascii_forms:
            if squeeze(form) in entries:
                fault(f"{tag}: {form!r} stands among the entries, not as {name!r}'s record "
                      f"writes it")
    heads = []
    for p in parts["entries"]:
        head = next((l for l in book.layout[p - 1].splitlines() if l.strip()), "")
        body = squeeze(book.body[p - 1])
        on = sorted((body.find(squeeze(m[1])), m[1]) for m in MEMBERS if squeeze(m[1]) in body)
        if not on:
            continue
        for _, name in (on[0], on[-1]):
            if squeeze(name) not in squeeze(head):
                fault(f"{tag}: the running head of page {p}, {head.strip()!r}, does not name "
                      f"{name!r}")
        heads.append(head)
    for word in ("Ren\u00e9e", "C\u00f4t\u00e9"):
        if not any(word in h for h in heads):
            fault(f"{tag}: no running head reads {word!r}: {heads!r}")


def check_refusals(tool, edition, out):
    """Written whole or not at all; never over what the tool may not take."""
    scratch = Path(tempfile.mkdtemp(dir=out))
    cases = []
    text = scratch / "notes.txt"
    text.write_bytes(b"keep me\n")
    cases.append(("a file that is no PDF", text, 1))
    link = scratch / "link.pdf"
    os.symlink(text, link)
    cases.append(("a symbolic link", link, 1))
    folder = scratch / "folder"
    folder.mkdir()
    cases.append(("a directory", folder, 1))
    fifo = scratch / "fifo"
    os.mkfifo(fifo)
    cases.append(("a FIFO", fifo, 1))
    cases.append(("a file of the edition", Path(edition) / "VDB.RP", 1))
    for what, path, status in cases:
        before = (path.is_symlink(), path.is_file() and path.read_bytes())
        p = run([tool, "book", edition, path], expect=None)
        after = (path.is_symlink(), path.is_file() and path.read_bytes())
        if p.returncode != status or before != after:
            fault(f"book over {what}: exit {p.returncode}, changed {before != after}: "
                  f"{p.stderr.decode(errors='replace')}")
        elif b"nothing was written" not in p.stderr:
            fault(f"book over {what}: the message does not say nothing was written: {p.stderr!r}")
    leftovers = [n for n in os.listdir(scratch) if n.startswith(".")]
    if leftovers:
        fault(f"refused books left temporaries: {leftovers}")

    # A damaged edition: the book already there stays as it was.
    damaged = scratch / "damaged"
    shutil.copytree(edition, damaged)
    book = scratch / "old.pdf"
    run([tool, "book", edition, book])
    old = book.read_bytes()
    rp = damaged / "VDB.RP"
    rp.write_bytes(rp.read_bytes()[:-4])
    p = run([tool, "book", damaged, book], expect=1)
    if book.read_bytes() != old:
        fault("a book of a damaged edition changed the book already there")
    if not p.stderr:
        fault("a book of a damaged edition fails without a word")

    # Without the book's fonts: a reason that names them, and no file.
    conf = scratch / "fonts.conf"
    conf.write_text('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n'
                    f'<fontconfig><dir>{scratch / "no-fonts"}</dir>'
                    f'<cachedir>{scratch / "cache"}</cachedir></fontconfig>\n')
    p = subprocess.run([tool, "book", edition, scratch / "nofont.pdf"], capture_output=True,
                       env=dict(os.environ, FONTCONFIG_FILE=str(conf)))
    if p.returncode != 1 or (scratch / "nofont.pdf").exists() or b"fonts-dejavu-core" not in p.stderr:
        fault(f"a book without its fonts: exit {p.returncode}: {p.stderr!r}")

    # Command-line faults are status 2; the standard output takes the PDF.
    for bad in (["--paper", "a3"], ["--order", "storage"], ["--format", "json"]):
        p = run([tool, "book", edition, scratch / "x.pdf"] + bad, expect=None)
        if p.returncode != 2 or (scratch / "x.pdf").exists():
            fault(f"book {' '.join(bad)}: exit {p.returncode}, not 2 with nothing written")
    p = run([tool, "book", edition, "-"])
    if not p.stdout.startswith(b"%PDF-") or b"%%EOF" not in p.stdout[-32:]:
        fault("book DIR - does not write a whole PDF to the standard output")
    shutil.rmtree(scratch)


def check_last_pages(tool, out):
    """Editions of 8 to 24 entries of one size, on A5 (one column) and A4:
    wherever the entries pass a page by one, the one before it goes over
    with it, so no entry stands alone on the last page."""
    scratch = Path(tempfile.mkdtemp(dir=out))
    for n in range(8, 25):
        source = "date: May 1, 2025\n"
        for i in range(n):
            source += (f"\nitem\nwhere: none\nkeywords: SAME\n| ENTRY {i:03d}\n"
                       f"| A FIRST LINE\n| A SECOND LINE\n| 555-01{i:02d}\n")
        (scratch / "e.ved").write_text(source)
        run([tool, "build", scratch / "e.ved", scratch / "e"])
        for paper in ("a5", "a4"):
            summary = run([tool, "book", scratch / "e", scratch / "e.pdf", "--paper", paper]).stdout
            book = Book(str(scratch / "e.pdf"))
            entries = parts_of(summary.decode(), book.pages)["entries"]
            if len(entries) < 2:
                continue
            last = squeeze(book.body[entries[-1] - 1])
            on_last = [i for i in range(n) if f"ENTRY{i:03d}" in last]
            if len(on_last) < 2:
                fault(f"{n} entries on {paper}: the last page of the entries holds {on_last}")
    shutil.rmtree(scratch)


def render(pdf, book, parts, out):
    """The first pages, an entries page and an index page, as PNG."""
    entries = list(parts["entries"])
    chosen = {"first": range(1, parts["entries"].start + 1),
              "entries": [entries[len(entries) // 2]],
              "subject-index": [parts["subject"].start],
              "place-index": [parts["place"].start]}
    made = []
    for what, pages in chosen.items():
        for p in pages:
            stem = out / f"sample-{what}-page-{p}"
            run(["pdftoppm", "-png", "-r", 110, "-f", p, "-l", p, "-singlefile", pdf, stem])
            made.append(f"{stem}.png")
    for m in made:
        if not os.path.getsize(m):
            fault(f"{m}: an empty render")
    print("renders to look at:\n  " + "\n  ".join(made))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", required=True)
    ap.add_argument("--edition", action="append", required=True, help="NAME=DIR")
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    for prog in ("pdftotext", "pdffonts", "pdfinfo", "pdftoppm"):
        if shutil.which(prog) is None:
            print(f"skipped: {prog} (poppler-utils) is not installed")
            sys.exit(77)
    out = Path(args.out)
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    editions = dict(e.split("=", 1) for e in args.edition)
    # Every edition in name order on A4 and in place order on A5; the
    # sample on letter too.
    runs = []
    for name in editions:
        runs += [(name, "a4", None), (name, "a5", "place")]
    runs.append(("sample", "letter", "name"))
    for name, paper, order in runs:
        dir_ = editions[name]
        export = json.loads(run([args.tool, "export", "--format", "json", dir_]).stdout)
        items = export["items"]
        tag = f"{name}-{paper}-{order or 'name'}"
        pdf, book, parts = check_book(tag, args.tool, dir_, export, paper, order, out)
        print(f"{tag}: {len(items)} entries on {book.pages} pages checked", flush=True)
        if name == "sample" and paper == "a4":
            render(pdf, book, parts, out)
    # A member list with accents its records keep: its book in both orders.
    members, export, printed = member_edition(args.tool, out)
    for paper, order in (("a4", None), ("a5", "place")):
        tag = f"members-{paper}-{order or 'name'}"
        pdf, book, parts = check_book(tag, args.tool, members, export, paper, order, out, printed)
        check_members(tag, book, parts)
        print(f"{tag}: {len(printed)} entries as their records write them checked", flush=True)
    check_refusals(args.tool, editions["sample"], out)
    check_last_pages(args.tool, out)
    if faults:
        print(f"{len(faults)} faults")
        sys.exit(1)
    print("book: all checks hold")


if __name__ == "__main__":
    main()

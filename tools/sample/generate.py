#!/usr/bin/env python3
"""Writes the sample edition source edition/sample.ved from tools/sample/design.txt.

The design table holds one line per item:

    LOCATION | NAME | STREET | DESCRIPTION | KEYWORDS | PHONES

LOCATION   "01002 AMHERST 413" (ZIP, city, area code), "@THAILAND 66-2 BANGKOK 10110"
           (country, dialling prefix, city line) or "-" (no address).
DESCRIPTION lines are separated by " // ".
KEYWORDS   separated by blanks; a keyword written "WORD?" is a candidate for the
           elastic keyword (see ELASTIC): the generator gives it to as many
           candidates as the posting file's layout needs.
PHONES     blank-separated: "L" a local number ("L@312" with its area code, for
           an item without an address), "8" a toll-free 800 number (the
           item then carries "800#"), each optionally followed by "/CS", "/TS",
           "/BBS" or "/FAX"; "-" for none; empty means "L".

Every item also gets one month code (9203 to 9209): the month its entry was
last checked. The codes are dealt out so that the posting runs fall on the
records the edition's keyword table expects; the rest of the layout is
checked against tests/edition/facts, and any mismatch is reported.

Usage: tools/sample/generate.py [--check]   (--check: report only, write nothing)
"""
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DESIGN = os.path.join(HERE, "design.txt")
OUT = os.path.join(ROOT, "edition", "sample.ved")
FACTS = os.path.join(ROOT, "tests", "edition", "facts")

DATE = "September 18, 1992"
ELASTIC = "INFORMATION"
MONTHS = ["9203", "9204", "9205", "9206", "9207", "9208", "9209"]
WIDTH, LINES = 44, 11


def read_tsv(name):
    with open(os.path.join(FACTS, name)) as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    return rows[1:]


GEO = [(code, int(first)) for _, code, first in read_tsv("geo-table.tsv")]
ALPHABET = [(prefix, int(first)) for _, prefix, first in read_tsv("name-alphabet.tsv")]
TELLING = [(int(r), kw, int(first), int(cont)) for r, kw, first, cont in read_tsv("keyword-telling-rows.tsv")]
with open(os.path.join(FACTS, "keywords-listed.txt")) as f:
    LISTED = [line.strip() for line in f if line.strip()]

# The state of each SCF, from the geography table.
SCF_STATE = {}
_state = None
for code, _ in GEO:
    if len(code) == 2:
        _state = code
    elif len(code) == 3:
        SCF_STATE[code] = _state


class Item:
    def __init__(self, lineno, fields):
        self.lineno = lineno
        loc, self.name, self.street, desc, kws, phones = [f.strip() for f in fields]
        self.desc = [d.strip() for d in desc.split("//")] if desc else []
        self.kind = "none"
        self.zip = self.country = ""
        self.area = ""
        self.cityline = ""
        if loc.startswith("@"):
            parts = loc[1:].split()
            self.kind = "country"
            self.country, self.area = parts[0], parts[1]
            self.cityline = " ".join(parts[2:])
        elif loc != "-":
            parts = loc.split()
            self.kind = "us"
            self.zip, self.area = parts[0], parts[-1]
            self.state = SCF_STATE.get(self.zip[:3])
            if self.state is None:
                die(lineno, "ZIP %s is at no SCF of the geography table" % self.zip)
            self.cityline = "%s %s %s" % (" ".join(parts[1:-1]), self.state, self.zip)
        self.keywords, self.candidate = [], False
        for k in kws.split():
            if k.endswith("?"):
                if k[:-1] != ELASTIC:
                    die(lineno, "only %s can be a candidate keyword" % ELASTIC)
                self.candidate = True
            else:
                self.keywords.append(k)
        self.phones = phones.split() if phones else ["L"]
        if self.phones == ["-"]:
            self.phones = []
        if any(p.split("/")[0] == "8" for p in self.phones) and "800#" not in self.keywords:
            self.keywords.insert(0, "800#")

    def sort_key(self, index):
        order = {"us": 0, "country": 1, "none": 2}[self.kind]
        return (order, self.zip if self.kind == "us" else self.country, index)


def die(lineno, words):
    sys.exit("design.txt:%d: %s" % (lineno, words))


def load():
    items = []
    with open(DESIGN) as f:
        for n, line in enumerate(f, 1):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            fields = line.rstrip("\n").split("|")
            if len(fields) != 6:
                die(n, "expected 6 fields separated by '|', found %d" % len(fields))
            items.append(Item(n, fields))
    order = sorted(range(len(items)), key=lambda i: items[i].sort_key(i))
    return [items[i] for i in order]


def phone_lines(item, serial):
    lines = []
    for p in item.phones:
        kind, _, tag = p.partition("/")
        kind, _, area = kind.partition("@")
        area = area or item.area
        if not area and kind != "8":
            die(item.lineno, "a local number needs an area code (L@212) on an item without an address")
        serial[0] += 37
        number = "555-01%02d" % (serial[0] % 100)
        if kind == "8":
            text = "800-" + number
        else:
            text = area + "-" + number
        if tag:
            text += " (%s)" % tag
        lines.append(text)
    return lines


def display_lines(item, serial):
    lines = [item.name]
    if item.kind == "none":
        lines += item.desc
        lines += phone_lines(item, serial)
        return lines
    if item.street:
        lines.append(item.street)
    lines.append(item.cityline)
    if item.kind == "country":
        lines.append(item.country)
    lines += phone_lines(item, serial)
    lines += item.desc
    return lines


def keyword_lines(lines, keywords):
    out = []
    if keywords and lines and lines[-1] != "":
        out.append("")
    cur = ""
    for w in keywords:
        if cur and len(cur) + 1 + len(w) > WIDTH:
            out.append(cur)
            cur = ""
        cur = w if not cur else cur + " " + w
    if cur:
        out.append(cur)
    return out


def layout(items, months):
    """The keyword table rows and posting records of the items as given."""
    lists = {}
    for n, it in enumerate(items, 1):
        for k in it.keywords + [months[n - 1]]:
            lists.setdefault(k, []).append(n)
    rows, record = [], 1
    for k in sorted(lists, key=lambda s: s.encode()):
        its = lists[k]
        if len(its) == 1:
            cont = 0
        elif len(its) == 2:
            cont = -its[1]
        else:
            cont = record
            record += len(its) - 1
        rows.append((k, its[0], cont, len(its)))
    return rows


def deal_months(items, by_row, problems):
    """Month codes: the fixed ones, then the others dealt at random (fixed seed)
    in the quotas that put the posting runs of rows 2 to 10 where they belong."""
    n = len(items)
    fixed = {1: "9204", 2: "9209", 126: "9206", 130: "9206", 140: "9206"}

    def run(k):
        c = sum(1 for it in items if k in it.keywords)
        return max(c - 1, 0) if c >= 3 else 0
    n9203 = by_row[5][2] - 1 - run("800#") - run("800-DIRECTORY") + 1
    quota = {"9203": n9203, "9204": 27, "9205": 27, "9206": 3, "9207": 47, "9208": 48}
    quota["9209"] = n - sum(quota.values())
    months = [None] * n
    left = dict(quota)
    for pos, code in fixed.items():
        if pos <= n:
            months[pos - 1] = code
            left[code] -= 1
    free = [i for i in range(n) if months[i] is None]
    deck = [c for c, q in left.items() for _ in range(max(q, 0))]
    rng = random.Random(1992)
    rng.shuffle(deck)
    if len(deck) != len(free):
        problems.append("month quotas %s do not add up to %d items" % (quota, n))
    for i, code in zip(free, deck):
        months[i] = code
    months = [m or "9209" for m in months]
    # 9206 only on its three items.
    for i in free:
        if months[i] == "9206":
            problems.append("9206 dealt to item %d" % (i + 1))
    return months


def give_elastic(items, months, by_row, problems):
    """The elastic keyword: as many candidates as the run of WRITING-CONTEST needs.
    Returns the number of candidates given it (None if no number fits) and how
    many there are."""
    cands = [i for i, it in enumerate(items) if it.candidate]
    target = by_row[608][2]
    best = None
    for k in range(0, len(cands) + 1):
        for i in cands:
            if ELASTIC in items[i].keywords:
                items[i].keywords.remove(ELASTIC)
        for i in cands[:k]:
            items[i].keywords.append(ELASTIC)
        rows = layout(items, months)
        wc = [r for r in rows if r[0] == "WRITING-CONTEST"]
        if wc and wc[0][2] == target:
            best = k
            break
    if best is None:
        problems.append("no number of %s candidates (%d) puts WRITING-CONTEST at record %d"
                        % (ELASTIC, len(cands), target))
    return best, len(cands)


def check_keyword_rows(rows, problems):
    """Compares the keyword table rows with the facts; returns how many rows
    have one item, two, and three or more."""
    listed = set(LISTED)
    kws = [r[0] for r in rows]
    extra = [k for k in kws if k not in listed]
    missing = [k for k in LISTED if k not in set(kws)]
    if missing:
        problems.append("listed keywords not used (%d): %s" % (len(missing), " ".join(missing)))
    if len(extra) != 22:
        problems.append("%d keywords beyond the listed ones (want 22): %s" % (len(extra), " ".join(extra)))
    if not missing:
        # Listed keywords must keep their order with the extras in between.
        pos = {k: i + 1 for i, k in enumerate(kws)}
        for r, kw, first, cont in TELLING:
            got = rows[pos[kw] - 1] if kw in pos else None
            if got is None or pos[kw] != r or got[1] != first or got[2] != cont:
                problems.append("row %d %s: want (%d, %d), have row %s %s" %
                                (r, kw, first, cont, pos.get(kw), got[1:3] if got else None))
    counts = [sum(1 for r in rows if r[3] == 1), sum(1 for r in rows if r[3] == 2),
              sum(1 for r in rows if r[3] >= 3)]
    if len(rows) != 613 or counts != [473, 49, 91]:
        problems.append("%d rows, 1/2/3+ items: %s (want 613: 473/49/91)" % (len(rows), counts))
    # 9206's run: records 126 and 127 hold 130 and -140 by construction of its items.
    return counts


def check_geography(items, problems):
    """Compares the geography rows of the items with the facts; returns the rows."""
    n = len(items)
    geo, state, scf, country = [], None, None, None
    first_none = n + 1
    for i, it in enumerate(items, 1):
        if it.kind == "us":
            if it.state != state:
                geo.append((it.state, i)); state = it.state; scf = None
            if it.zip[:3] != scf:
                geo.append((it.zip[:3], i)); scf = it.zip[:3]
        elif it.kind == "country":
            if it.country != country:
                geo.append((it.country, i)); country = it.country
        else:
            first_none = i
            break
    geo.append((".", first_none))
    if geo != GEO:
        for a, b in zip(geo, GEO):
            if a != b:
                problems.append("geo row %s differs from %s" % (a, b))
                break
        if len(geo) != len(GEO):
            problems.append("%d geo rows, want %d" % (len(geo), len(GEO)))
    return geo


def check_alphabet(items, problems):
    """Compares the name alphabet of the items with the facts; returns its rows."""
    n = len(items)
    names = sorted((it.name.encode(), i) for i, it in enumerate(items))
    alpha = []
    for k, (name, _) in enumerate(names, 1):
        p = name[:2].decode()
        if len(p) == 2 and p[1] == " ":
            p = p[0]
        if not alpha or alpha[-1][0] != p:
            alpha.append((p, k))
    if alpha != ALPHABET:
        want = {p: f for p, f in ALPHABET}
        have = {p: f for p, f in alpha}
        sizes = lambda tab: {tab[i][0]: (tab[i + 1][1] if i + 1 < len(tab) else n + 1) - tab[i][1]
                             for i in range(len(tab))}
        ws, hs = sizes(ALPHABET), sizes(alpha)
        for p in sorted(set(ws) | set(hs)):
            if ws.get(p, 0) != hs.get(p, 0):
                problems.append("names beginning %r: have %d, want %d" % (p, hs.get(p, 0), ws.get(p, 0)))
    return alpha


def item_texts(items, months, problems):
    """Each item with its display lines and keywords, the lines checked."""
    serial = [0]
    texts = []
    for it in items:
        lines = display_lines(it, serial)
        kw = it.keywords + [months[items.index(it)]]
        total = lines + keyword_lines(lines, kw)
        for l in lines:
            if len(l) > WIDTH:
                problems.append("design.txt:%d: line of %d characters: %s" % (it.lineno, len(l), l))
            if any(c in l for c in "*:") or any(ord(c) > 122 or ord(c) < 32 for c in l):
                problems.append("design.txt:%d: bad character in %r" % (it.lineno, l))
        if len(total) > LINES:
            problems.append("design.txt:%d: %d lines (%s)" % (it.lineno, len(total), it.name))
        if len(set(kw)) != len(kw):
            problems.append("design.txt:%d: a keyword twice" % it.lineno)
        texts.append((it, lines, kw))
    return texts


def write_edition(texts):
    out = ["# The Volantis sample edition: fictitious organisations, people and",
           "# publications. Build it with: volantis-edition build edition/sample.ved OUTDIR",
           "# Written by tools/sample/generate.py from tools/sample/design.txt; edit either.",
           "# The keyword 9203 to 9209 of each item is the month its entry was checked.",
           "",
           "date: " + DATE, ""]
    for it, lines, kw in texts:
        out.append("item")
        if it.kind == "us":
            out.append("where: %s %s" % (it.state, it.zip))
        elif it.kind == "country":
            out.append("where: country " + it.country)
        else:
            out.append("where: none")
        out.append("keywords: " + " ".join(kw))
        for l in lines:
            out.append(("| " + l) if l else "|")
        out.append("")
    with open(OUT, "w") as f:
        f.write("\n".join(out))
    print("wrote", os.path.relpath(OUT, ROOT))


def main():
    check_only = "--check" in sys.argv[1:]
    items = load()
    n = len(items)
    problems = []
    by_row = {r: (kw, first, cont) for r, kw, first, cont in TELLING}
    months = deal_months(items, by_row, problems)
    best, n_cands = give_elastic(items, months, by_row, problems)
    rows = layout(items, months)
    counts = check_keyword_rows(rows, problems)
    geo = check_geography(items, problems)
    alpha = check_alphabet(items, problems)
    if not 313 <= n <= 329:
        problems.append("%d items (want 313 to 329)" % n)
    texts = item_texts(items, months, problems)

    for p in problems:
        print(p)
    print("%d items, %d keyword rows (%d/%d/%d), %d %s candidates used of %d, %d geo rows, %d alphabet rows"
          % (n, len(rows), counts[0], counts[1], counts[2], best or 0, ELASTIC, n_cands, len(geo), len(alpha)))
    if check_only:
        return 1 if problems else 0
    write_edition(texts)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Writes the source of the scale edition: the largest edition the file
formats allow (32767 items), made from the sample edition's items.

    bench/scale_source.py SAMPLE.ved OUT.ved [--items N]

Item i (from 0) is a copy of sample item i mod S (S = the sample's item
count); copy number j = i div S. Each copy keeps its template's location,
display lines and keywords, so the storage order, the geography table and
the number of keywords per item follow the sample, with two changes that
keep the copies apart:

  names     The second character of the name runs through the letters (the
            digits for a name that begins with a digit) by copy number, and
            copies past the first round carry their round as a last word.
            The first characters, and so the shares of the name alphabet's
            letters, stay as in the sample; each sample name becomes a few
            hundred names spread over that letter's two-character groups.
  keywords  Every keyword of the sample stands for a few keywords of the
            scale edition ("COURSES", "COURSES-2", ...), copy j taking
            variant j mod V. V is chosen per keyword so that no keyword has
            more items than the browser's list holds (4250) and the keyword
            table has as many rows as the browser's table holds (1699), the
            more popular keywords getting more variants. The popularity of
            the keywords thus keeps the sample's order.

The output is deterministic: the same sample gives the same scale source.
"""
import argparse
import math
import sys

MAX_ITEMS = 32767
KEYWORD_ROWS = 1699
KEYWORD_ITEMS = 4250
WIDTH = 44
LINES = 11
LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
DIGITS = "0123456789"


def parse(path):
    """The sample's date and items: each a dict of where, keywords, lines."""
    date = None
    items = []
    cur = None
    with open(path, encoding="latin-1") as f:
        for raw in f:
            raw = raw.rstrip("\n").rstrip("\r")
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("|"):
                body = raw[raw.index("|") + 1:]
                if body.startswith(" "):
                    body = body[1:]
                cur["lines"].append(body.rstrip(" "))
            elif line == "item":
                cur = {"where": None, "keywords": [], "lines": []}
                items.append(cur)
            elif line.startswith("date:"):
                date = line[5:].strip()
            elif line.startswith("where:"):
                cur["where"] = line[6:].strip()
            elif line.startswith("keywords:"):
                cur["keywords"] += line[9:].split()
            else:
                sys.exit(f"{path}: cannot read the line {raw!r}")
    if not items:
        sys.exit(f"{path}: no items")
    return date, items


def wrap(words, width):
    """The keyword lines as the edition tool wraps them."""
    out, line = [], ""
    for w in words:
        if not line:
            line = w
        elif len(line) + 1 + len(w) <= width:
            line += " " + w
        else:
            out.append(line)
            line = w
    if line:
        out.append(line)
    return out


def shown_lines(lines, keywords):
    extra = []
    if keywords:
        if lines and lines[-1] != "":
            extra.append("")
        extra += wrap(keywords, WIDTH)
    return len(lines) + len(extra)


def variant_counts(counts, copies_of):
    """How many scale keywords each sample keyword stands for."""
    scaled = {k: sum(copies_of[t] for t in ts) for k, ts in counts.items()}
    need = {k: max(1, math.ceil(s / (KEYWORD_ITEMS - 50))) for k, s in scaled.items()}
    if sum(need.values()) > KEYWORD_ROWS:
        sys.exit("the sample's keywords cannot be spread over the browser's keyword table")
    # A common number of variants for all, then the rest of the rows to the
    # keywords with the most items per variant.
    base = 1
    while sum(max(n, base + 1) for n in need.values()) <= KEYWORD_ROWS:
        base += 1
    v = {k: max(n, base) for k, n in need.items()}
    left = KEYWORD_ROWS - sum(v.values())
    while left > 0:
        # Give one more variant to the keyword with the most items per variant.
        k = max(v, key=lambda k: (scaled[k] / v[k], k))
        if scaled[k] / v[k] < 2:
            break
        v[k] += 1
        left -= 1
    return v


def variant_names(variants):
    """The names of every keyword's variants: the keyword itself, then
    "-2", "-3", ... appended (the keyword cut to keep 27 characters). A name
    that another keyword or variant already has gets the next free number."""
    taken = set(variants)
    names = {}
    for k in sorted(variants):
        names[k] = [k]
        n = 2
        while len(names[k]) < variants[k]:
            suffix = "-" + str(n)
            v = k[: 27 - len(suffix)] + suffix
            n += 1
            if v not in taken:
                taken.add(v)
                names[k].append(v)
    return names


def scale_name(name, copy):
    if not name:
        return name
    second = DIGITS if name[0].isdigit() else LETTERS
    rest = name[2:] if len(name) > 2 else ""
    new = name[0] + second[copy % len(second)] + rest
    rnd = copy // len(second)
    if rnd:
        tail = " " + str(rnd + 1)
        new = new[: WIDTH - len(tail)].rstrip(" ") + tail
    return new[:WIDTH]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("sample")
    ap.add_argument("out")
    ap.add_argument("--items", type=int, default=MAX_ITEMS)
    a = ap.parse_args()
    if not 1 <= a.items <= MAX_ITEMS:
        sys.exit(f"--items must be 1 to {MAX_ITEMS}")
    date, sample = parse(a.sample)
    S = len(sample)
    n = a.items
    copies_of = [len(range(t, n, S)) for t in range(S)]
    counts = {}
    for t, it in enumerate(sample):
        for k in it["keywords"]:
            counts.setdefault(k, []).append(t)
    variants = variant_counts(counts, copies_of)
    names = variant_names(variants)

    out = []
    out.append("# The scale edition: %d items made from %s by bench/scale_source.py." % (n, a.sample))
    out.append("# Generated; do not edit.")
    out.append("")
    if date:
        out.append("date: " + date)
        out.append("")
    used = {}
    for i in range(n):
        t, j = i % S, i // S
        it = sample[t]
        kws = [names[k][j % variants[k]] for k in it["keywords"]]
        lines = list(it["lines"])
        lines[0] = scale_name(lines[0], j)
        # A longer keyword may wrap onto one more line than the box shows:
        # then the copy keeps its template's own keywords.
        if shown_lines(lines, kws) > LINES:
            kws = list(it["keywords"])
        for k in kws:
            used[k] = used.get(k, 0) + 1
        out.append("item")
        out.append("where: " + it["where"])
        if kws:
            out.append("keywords: " + " ".join(kws))
        for l in lines:
            out.append("| " + l if l else "|")
        out.append("")
    over = [k for k, c in used.items() if c > KEYWORD_ITEMS]
    if over:
        sys.exit("keywords with more than %d items: %s" % (KEYWORD_ITEMS, " ".join(sorted(over))))
    with open(a.out, "w", encoding="latin-1") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()

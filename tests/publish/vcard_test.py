#!/usr/bin/env python3
"""Reads the contact cards of an edition back with an independent parser
(python3-vobject) and holds each against the item in the JSON export: the
name, the state, the ZIP (or the country), the telephone lines and the
keywords, and no display line lost. The raw text is checked as well: CRLF
line ends, no line over 75 octets, no UTF-8 character split by a fold, no
control character.

    vcard_test.py TOOL DIR

Exits 77 (skipped) when vobject cannot be imported.
"""
import json
import re
import subprocess
import sys

try:
    import vobject
except ImportError as e:
    print(f"skipped: python3-vobject is not installed ({e})")
    sys.exit(77)

PHONE = re.compile(r"(\d+(?:-\d+){2,4})(?: (.+))?")


def is_phone(line):
    m = PHONE.fullmatch(line)
    if not m:
        return False
    groups = m.group(1).split("-")
    digits = sum(len(g) for g in groups)
    return len(groups[-1]) == 4 and 7 <= digits <= 15


def written_lines(lines, keywords):
    """The display lines without the keyword lines the tool adds."""
    kw = set(keywords)
    end = len(lines)
    while end > 0 and lines[end - 1] != "":
        end -= 1
    if end == 0 or end == len(lines):
        return lines
    if all(w in kw for l in lines[end:] for w in l.split()):
        return lines[: end - 1]
    return lines


def run(tool, *args):
    p = subprocess.run([tool, *args], capture_output=True)
    if p.returncode != 0:
        sys.exit(f"{' '.join(args)}: exit {p.returncode}: {p.stderr.decode(errors='replace')}")
    return p.stdout


def check_raw_text(raw, fault):
    """CRLF line ends, no line over 75 octets, each line UTF-8 on its own, no
    control character."""
    if not raw.endswith(b"\r\n"):
        fault("the last line has no CRLF")
    physical = raw.split(b"\r\n")[:-1]
    for n, line in enumerate(physical, 1):
        if b"\n" in line or b"\r" in line:
            fault(f"line {n}: a line break that is not CRLF")
        if len(line) > 75:
            fault(f"line {n}: {len(line)} octets")
        try:
            text = line.decode("utf-8")
        except UnicodeDecodeError as e:
            fault(f"line {n}: not UTF-8 on its own (a fold split a character?): {e}")
            continue
        if any(ord(c) < 0x20 or ord(c) == 0x7F for c in text):
            fault(f"line {n}: a control character")


def check_address(card, loc, where, fault):
    """The card's ADR against the item's location; returns the ADR list."""
    adr = card.contents.get("adr", [])
    if loc["kind"] == "none":
        if adr:
            fault(f"{where}: an ADR for an item without an address")
    elif len(adr) != 1:
        fault(f"{where}: {len(adr)} ADR")
    else:
        a = adr[0].value
        got = (a.region, a.code, a.country)
        want = (loc["state"], loc["zip"], "") if loc["kind"] == "us" else ("", "", loc["country"])
        if got != want:
            fault(f"{where}: ADR region, code, country {got} not {want}")
    return adr


def check_lines(card, it, adr, where, fault):
    """The telephone lines, the keywords, and every display line somewhere in
    the card."""
    loc = it["location"]
    lines = written_lines(it["lines"], it["keywords"])[1:]
    phones = [l for l in lines if is_phone(l)]
    tels = [t.value for t in card.contents.get("tel", [])]
    if tels != phones:
        fault(f"{where}: TEL {tels} not {phones}")
    cats = card.categories.value if "categories" in card.contents else []
    if cats != it["keywords"]:
        fault(f"{where}: CATEGORIES {cats} not {it['keywords']}")
    # Every line is somewhere in the card.
    notes = card.note.value.split("\n") if "note" in card.contents else []
    street = []
    city = ""
    if adr:
        s = adr[0].value.street
        street = s if isinstance(s, list) else ([s] if s else [])
        city = adr[0].value.city
    for l in lines:
        placed = l in notes or l in tels or l in street or l == ""
        if not placed and adr:
            placed = (city and l.startswith(city)) or l.endswith(
                loc.get("zip") or loc.get("country") or "\0")
            placed = placed or (city == l)
        if not placed:
            fault(f"{where}: the line {l!r} is not in the card")


def check_uid(card, where, uids, fault):
    """A version 8 UUID URN, given to no other card."""
    uid = card.uid.value
    if not re.fullmatch(r"urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-8[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}", uid):
        fault(f"{where}: UID {uid!r}")
    if uid in uids:
        fault(f"{where}: UID {uid} given twice")
    uids.add(uid)


def check_card(card, it, uids, fault):
    where = f"item {it['item']} ({it['name']!r})"
    if card.version.value != "4.0":
        fault(f"{where}: VERSION {card.version.value}")
    if card.fn.value != it["name"]:
        fault(f"{where}: FN {card.fn.value!r}")
    if card.org.value != [it["name"]]:
        fault(f"{where}: ORG {card.org.value!r}")
    adr = check_address(card, it["location"], where, fault)
    check_lines(card, it, adr, where, fault)
    check_uid(card, where, uids, fault)


def main():
    tool, edition = sys.argv[1], sys.argv[2]
    raw = run(tool, "export", edition, "--format", "vcard")
    items = json.loads(run(tool, "export", edition, "--format", "json"))["items"]
    faults = []

    def fault(what):
        faults.append(what)

    check_raw_text(raw, fault)
    cards = list(vobject.readComponents(raw.decode("utf-8"), validate=True))
    if len(cards) != len(items):
        fault(f"{len(cards)} cards for {len(items)} items")
    uids = set()
    for card, it in zip(cards, items):
        check_card(card, it, uids, fault)
    if run(tool, "export", edition, "--format", "vcard") != raw:
        fault("a second export differs from the first")
    for f in faults[:50]:
        print(f)
    if faults:
        print(f"{len(faults)} faults in {len(cards)} cards")
        return 1
    print(f"{len(cards)} cards read back")
    return 0


if __name__ == "__main__":
    sys.exit(main())

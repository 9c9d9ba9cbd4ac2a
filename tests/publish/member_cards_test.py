#!/usr/bin/env python3
"""The cards of a member list as address books take them: the list built
into an edition, its cards written as vCard 3.0 and 4.0, and read back by
python3-vobject (both versions), imported by abook (--convert --informat
vcard) and read by khard from an address book directory. Every person's
and organisation's name, every phone number, e-mail and web address and
every part of the address must come through, as the spreadsheet gives
them (read here with Python's own CSV reader, apart from the tool).

    member_cards_test.py TOOL LIST.csv

Exits 77 (skipped) when vobject, abook or khard is not installed.
"""
import csv
import os
import shutil
import subprocess
import sys
import tempfile

try:
    import vobject
except ImportError as e:
    print(f"skipped: python3-vobject is not installed ({e})")
    sys.exit(77)
for program in ("abook", "khard"):
    if shutil.which(program) is None:
        print(f"skipped: {program} is not installed")
        sys.exit(77)

faults = []


def fault(what):
    faults.append(what)


def run(*argv, env=None):
    p = subprocess.run(list(argv), capture_output=True, env=env)
    if p.returncode != 0:
        sys.exit(f"{' '.join(argv)}: exit {p.returncode}: {p.stderr.decode(errors='replace')}")
    return p.stdout.decode("utf-8")


def expected_members(path):
    """What each row of the list gives, by the name a card shows."""
    members = {}
    with open(path, newline="", encoding="utf-8") as f:
        for row in csv.DictReader(f):
            r = {k.lower(): (v or "").strip() for k, v in row.items()}
            person = not r["organisation"]
            name = f"{r['first name']} {r['last name']}" if person else r["organisation"]
            web = r["website"]
            members[name] = {
                "person": person,
                "given": r["first name"],
                "family": r["last name"],
                "phones": [p for p in (r["phone"], r["phone 2"]) if p],
                "emails": [r["e-mail"]] if r["e-mail"] else [],
                "urls": [web if "://" in web else "https://" + web] if web else [],
                "adr": (r["street"], r["city"], r["state/province"],
                        # A ZIP code the spreadsheet cut to a number has its
                        # zeros again, as the item's location has it.
                        r["postal code"].zfill(5) if r["postal code"].isdigit() else r["postal code"],
                        r["country"]),
            }
    return members


def check_vobject(raw, version, members):
    cards = list(vobject.readComponents(raw, validate=True))
    if len(cards) != len(members):
        fault(f"{version}: {len(cards)} cards for {len(members)} rows")
    for card in cards:
        name = card.fn.value
        where = f"{version} card {name!r}"
        m = members.get(name)
        if m is None:
            fault(f"{where}: no row of that name")
            continue
        if card.version.value != version:
            fault(f"{where}: VERSION {card.version.value}")
        if m["person"]:
            n = card.n.value
            if (n.family, n.given) != (m["family"], m["given"]):
                fault(f"{where}: N {n.family!r}, {n.given!r}")
            if "org" in card.contents:
                fault(f"{where}: a person with an ORG")
        else:
            if card.org.value != [name]:
                fault(f"{where}: ORG {card.org.value!r}")
            kind = card.contents.get("kind")
            if version == "4.0" and (not kind or kind[0].value != "org"):
                fault(f"{where}: no KIND:org")
        tels = [t.value for t in card.contents.get("tel", [])]
        if tels != m["phones"]:
            fault(f"{where}: TEL {tels} not {m['phones']}")
        for t in card.contents.get("tel", []):
            if t.params.get("VALUE"):
                fault(f"{where}: TEL with VALUE={t.params['VALUE']}")
        emails = [e.value for e in card.contents.get("email", [])]
        if emails != m["emails"]:
            fault(f"{where}: EMAIL {emails} not {m['emails']}")
        urls = [u.value for u in card.contents.get("url", [])]
        if urls != m["urls"]:
            fault(f"{where}: URL {urls} not {m['urls']}")
        a = card.adr.value
        got = (a.street, a.city, a.region, a.code, a.country)
        if got != m["adr"]:
            fault(f"{where}: ADR {got} not {m['adr']}")


def check_abook(path, members, home):
    out = run("abook", "--convert", "--informat", "vcard", "--infile", path,
              "--outformat", "abook", env={**os.environ, "HOME": home})
    entries, cur = [], None
    for line in out.splitlines():
        if line.startswith("[") and line[1:-1].isdigit():
            cur = {}
            entries.append(cur)
        elif cur is not None and "=" in line:
            k, v = line.split("=", 1)
            cur[k] = v
    if len(entries) != len(members):
        fault(f"abook: {len(entries)} entries for {len(members)} rows")
    for e in entries:
        name = e.get("name", "")
        m = members.get(name)
        if m is None:
            fault(f"abook: an entry named {name!r}")
            continue
        phones = sorted(e[k] for k in ("phone", "workphone", "mobile", "fax") if k in e)
        if phones != sorted(m["phones"]):
            fault(f"abook {name!r}: phones {phones} not {m['phones']}")
        emails = [x for x in e.get("email", "").split(",") if x]
        if emails != m["emails"]:
            fault(f"abook {name!r}: email {emails} not {m['emails']}")
        got = tuple(e.get(k, "") for k in ("address", "city", "state", "zip", "country"))
        if got != m["adr"]:
            fault(f"abook {name!r}: address {got} not {m['adr']}")


def check_khard(raw, members, home):
    # khard reads an address book directory, a card a file (as vdirsyncer
    # keeps them).
    book = os.path.join(home, "book")
    os.makedirs(book)
    for i, card in enumerate(raw.split("BEGIN:VCARD")[1:]):
        with open(os.path.join(book, f"{i}.vcf"), "w", encoding="utf-8", newline="") as f:
            f.write("BEGIN:VCARD" + card)
    config = os.path.join(home, "khard.conf")
    with open(config, "w") as f:
        f.write(f"[addressbooks]\n[[club]]\npath = {book}\n[general]\neditor = /bin/false\n"
                "merge_editor = /bin/false\n")
    env = {**os.environ, "HOME": home}
    k = ["khard", "-c", config]
    names = sorted(l.split("\t")[1] for l in run(*k, "list", "-p", env=env).splitlines())
    if names != sorted(members):
        fault(f"khard: names {names} not {sorted(members)}")
    phones, emails = {}, {}
    for l in run(*k, "phone", "-p", env=env).splitlines():
        number, name = l.split("\t")[:2]
        phones.setdefault(name, []).append(number)
    for l in run(*k, "email", "-p", env=env).splitlines():
        if "\t" in l:
            address, name = l.split("\t")[:2]
            emails.setdefault(name, []).append(address)
    posts = run(*k, "postaddress", "-p", env=env)
    for name, m in members.items():
        if sorted(phones.get(name, [])) != sorted(m["phones"]):
            fault(f"khard {name!r}: phones {phones.get(name)} not {m['phones']}")
        if emails.get(name, []) != m["emails"]:
            fault(f"khard {name!r}: emails {emails.get(name)} not {m['emails']}")
        line = [l for l in posts.splitlines() if l.split("\t")[1:2] == [name]]
        want = "{'box': '', 'extended': '', 'street': %r, 'code': %r, 'city': %r, 'region': %r, 'country': %r}" % (
            m["adr"][0], m["adr"][3], m["adr"][1], m["adr"][2], m["adr"][4])
        if not line or line[0].split("\t")[0] != want:
            fault(f"khard {name!r}: address {line} not {want}")


def main():
    tool, members_csv = sys.argv[1], sys.argv[2]
    members = expected_members(members_csv)
    with tempfile.TemporaryDirectory() as tmp:
        edition = os.path.join(tmp, "edition")
        run(tool, "build", "--upper", members_csv, edition)
        for fmt, version in (("vcard3", "3.0"), ("vcard", "4.0")):
            raw = run(tool, "export", edition, "--format", fmt)
            check_vobject(raw, version, members)
            path = os.path.join(tmp, f"cards-{version}.vcf")
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(raw)
            home = os.path.join(tmp, f"home-{version}")
            os.makedirs(home)
            check_abook(path, members, home)
            check_khard(raw, members, home)
    for f in faults[:50]:
        print(f)
    if faults:
        sys.exit(f"{len(faults)} faults")
    print(f"{len(members)} members came through vobject, abook and khard in vCard 3.0 and 4.0")


if __name__ == "__main__":
    main()

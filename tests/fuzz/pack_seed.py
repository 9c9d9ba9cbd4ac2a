#!/usr/bin/env python3
"""Packs four database files and a key script into one input of program_fuzz
(the packed form of tests/fuzz/program_input.h); with --tables the edition's
VDB.TBL too.

  pack_seed.py [--tables] OUT EDITION_DIR KEY...

KEY is F1..F10, Enter, Esc, Bksp, Left, Up, Down, Home, End, or 'text'
(typed character by character)."""
import os
import sys

SEPARATOR = b"\n~~\n"
SCANS = {"Left": 75, "Up": 72, "Down": 80, "Home": 71, "End": 79}


def key_bytes(k):
    if len(k) >= 2 and k[0] == "'" and k[-1] == "'":
        return k[1:-1].encode("latin-1")
    if k == "Enter":
        return b"\r"
    if k == "Esc":
        return b"\x1b"
    if k == "Bksp":
        return b"\b"
    if k in SCANS:
        return bytes([0, SCANS[k]])
    if k.startswith("F") and k[1:].isdigit() and 1 <= int(k[1:]) <= 10:
        return bytes([0, 58 + int(k[1:])])
    raise SystemExit("unknown key " + k)


def main():
    args = sys.argv[1:]
    tables = bool(args) and args[0] == "--tables"
    if tables:
        args = args[1:]
    if len(args) < 2:
        raise SystemExit(__doc__)
    out, edition = args[0], args[1]
    data = b""
    for ext in ("CDB", "RP", "KP", "NP"):
        with open(os.path.join(edition, "VDB." + ext), "rb") as f:
            body = f.read()
        if SEPARATOR in body:
            raise SystemExit("VDB.%s holds the separator of the packed form" % ext)
        data += body + SEPARATOR
    keys = b"".join(key_bytes(k) for k in args[2:])
    if tables:
        if SEPARATOR in keys:
            raise SystemExit("the keys hold the separator of the packed form")
        with open(os.path.join(edition, "VDB.TBL"), "rb") as f:
            keys += SEPARATOR + f.read()
    data += keys
    with open(out, "wb") as f:
        f.write(data)


main()

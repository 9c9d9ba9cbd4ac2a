#!/usr/bin/env python3
"""Plays random key lists through two builds of the browser and compares
the screens, to show that a change of the code changed no behaviour.

Each key list, and two beginnings of it, runs as `volantis -C DIR --print-screen KEYS` once with the
old binary and once with the new one; the printed screen, the messages and
the exit status must be the same. The lists run on the edition given and on
damaged copies of it that this script writes (offsets that fall, a text
file cut short, name order entries out of range, a posting file cut short,
an item of too many lines, an item too long), so the fatal-error stop and
what it leaves on the screen are compared too. The time of day that the
fatal-error report shows is masked.

The copies carry no VDB.TBL, as the old browser read them. A browser that
checks its files against their tables (sizes and block checksums, which
the compiled-in tables carry for their own edition) refuses them or stops
at the damaged block where the old one showed what they hold: on a damaged
copy a difference is told apart as one of those two intended outcomes
("refused", "stopped at a damaged block") or as unexplained. Each damaged
copy is also run "sealed": the new browser on the same files with a
VDB.TBL made for them (the edition's own tables, the damaged files' sizes
and checksums), the old one on the copy as it is. Those runs read the
same data with the same tables and are compared strictly, as the intact
edition is.

Usage:
  compare_screens.py --old OLD_BIN --new NEW_BIN --edition DIR [--tool TOOL]
                     [--lists N] [--seed S] [--jobs J] [--show K]

  --old, --new   the two browser binaries (built with the same tables)
  --tool         the edition tool that seals the damaged copies (default:
                 volantis-edition beside the new browser)
  --edition      the edition directory (VDB.CDB, VDB.RP, VDB.KP, VDB.NP)
  --lists        key lists on the intact edition (default 300); each damaged
                 copy gets a third as many
  --seed         seed of the random lists (default 1); a run is repeatable
  --show         how many differing lists to print in full (default 3)
  --joined-in-turn
                 the old binary plays keys joined by + (F2+F3) one after the
                 other (F2 F3): for a new browser that reads keys arriving
                 together one at a time, against one that did not
  --old-sealed   the old binary, too, runs each sealed copy with its VDB.TBL:
                 for an old browser that already checks its files
  --leave-out NAMES
                 key names (separated by blanks, as the key notation writes
                 them: "Up Down 'q'") that no list holds: keys whose meaning
                 the new browser changes on purpose; a quoted character also
                 keeps every find text that holds it out of the lists (a
                 find text may be typed where no find line reads it)

Exit status: 0 when every screen of the intact edition and of the sealed
copies is identical and every difference on a damaged copy is an intended
one, 1 otherwise, 2 for a bad command line or a binary or edition that
cannot be used.
"""
import argparse
import concurrent.futures
import difflib
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile

FILES = ("VDB.CDB", "VDB.RP", "VDB.KP", "VDB.NP")
TIME = re.compile(rb"(?<![0-9])[0-9]{2}:[0-9]{2}:[0-9]{2}(?![0-9])")

# Find texts: real starts of keywords, names and locations, texts that sort
# before and after everything, blanks around, lower case, and odd bytes.
FIND_TEXTS = [
    "abuse", "abuse/", "ABUSE/ALCOHOL", "24", "9209", "zuni", "zzz", "a", "b",
    "c", "m", "na", "smith", "boston", "ny", " 100 ", "012", "028", "027", "005",
    "102", "999", "thai", "THAILAND", "ma", "ak", "01", "can", "   ", "!", "~",
    "kitchen", "hot", "help", "gard", "x", "é", "ü",
]
PLAIN = ["Up", "Down", "Left", "Right", "Home", "End", "PgUp", "PgDn", "Ins",
         "Del", "Tab", "Esc", "Enter", "Bksp", "F11", "F12", "S-F2", "C-F3",
         "A-F4", "'q'", "' '", "'7'"]


def quote(text):
    return "'" + text + "'" if "'" not in text else '"' + text + '"'


def random_find(rng, finds=FIND_TEXTS, letters="ABCDEFGHIJKLMNOPRSTUVWYZ0123456789 /-"):
    """F6, then a text (sometimes edited with Bksp), then Enter, now and then
    with the list ending inside the entry."""
    keys = ["F6"]
    if rng.random() < 0.2:
        text = "".join(rng.choice(letters) for _ in range(rng.randint(1, 5)))
    else:
        text = rng.choice(finds)
    if text:
        keys.append(quote(text))
    if rng.random() < 0.15:
        keys += ["Bksp"] * rng.randint(1, 3) + [quote(rng.choice("ABMNSZ"))]
    if rng.random() < 0.95:
        keys.append("Enter")
    return keys


def random_keys(rng, plain=PLAIN, finds=FIND_TEXTS, letters="ABCDEFGHIJKLMNOPRSTUVWYZ0123456789 /-"):
    """One key list: mostly function keys, weighted so that the lists go deep
    into each mode, its finds and its help, and leave it now and then."""
    keys = []
    length = rng.randint(1, 45)
    while len(keys) < length:
        r = rng.random()
        if r < 0.20:
            keys.append(rng.choice(["F2", "F3", "F4", "F5"]))
        elif r < 0.45:
            keys.append(rng.choice(["F3", "F3", "F4", "F7", "F8", "F9", "F9"]))
        elif r < 0.55:
            keys += random_find(rng, finds, letters)
        elif r < 0.62:
            keys.append("F1")
        elif r < 0.66:
            keys.append("F10")
        elif r < 0.72:
            keys.append(rng.choice(["F5", "F2", "F6"]))
        elif r < 0.80:
            keys.append(rng.choice(plain))
        elif r < 0.85:
            a, b = rng.choice(["F2", "F3", "F4", "F9"]), rng.choice(["F3", "F7", "F8", "Enter"])
            keys.append(a + "+" + b)
        elif r < 0.90:
            # From the last entry back a few and then a skip: the skips'
            # bounds at the end of each list.
            keys += ["F5"] + ["F4"] * rng.choice([0, 1, 2, 9, 10, 11, 12]) + [rng.choice(["F7", "F8", "F3"])]
        elif r < 0.93:
            # One key many times over: far into a list.
            keys += [rng.choice(["F3", "F4", "F7", "F8", "F9"])] * rng.randint(5, 60)
        else:
            keys.append("F" + str(rng.randint(1, 9)))
    return keys


def cuts(rng, keys):
    """The whole list and two of its beginnings, so that screens on the way
    are compared too, not only the last one."""
    ends = {len(keys)} | {rng.randint(1, len(keys)) for _ in range(2)}
    return [" ".join(keys[:e]) for e in sorted(ends)]


def read(path):
    with open(path, "rb") as f:
        return bytearray(f.read())


def write(path, data):
    with open(path, "wb") as f:
        f.write(bytes(data))


def offsets(rp):
    return [struct.unpack_from("<i", rp, 4 * i)[0] for i in range(len(rp) // 4)]




def seal(tool, tbl_path, d):
    """Writes d/VDB.TBL with the tables of tbl_path and the sizes and
    checksums of d's four files, as the edition tool seals them."""
    r = subprocess.run([tool, "seal", tbl_path, d], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if r.returncode != 0:
        raise SystemExit("compare_screens.py: " + r.stderr.decode(errors="replace").strip())


def damage(edition, root, tool):
    """Writes the intact edition and each damaged copy under root; returns
    (name, directory) pairs."""
    made = []

    def copy(name, change=None):
        d = os.path.join(root, name)
        os.makedirs(d)
        for f in FILES:
            shutil.copyfile(os.path.join(edition, f), os.path.join(d, f))
        if change:
            change(d)
        made.append((name, d))

    def falling(d):
        p = os.path.join(d, "VDB.RP")
        rp = read(p)
        n = len(rp) // 4
        for k in (5, 20, 60, n // 2):
            struct.pack_into("<i", rp, 4 * k, 0)
        write(p, rp)

    def text_cut(d):
        p = os.path.join(d, "VDB.CDB")
        write(p, read(p)[: len(read(p)) // 2])

    def names_off(d):
        p = os.path.join(d, "VDB.NP")
        np = read(p)
        for k, v in ((0, 0), (3, -4), (7, 30000), (len(np) // 4, 9999)):
            if 2 * k + 2 <= len(np):
                struct.pack_into("<h", np, 2 * k, v)
        write(p, np[: len(np) - 4])

    def postings_cut(d):
        p = os.path.join(d, "VDB.KP")
        write(p, read(p)[:6])

    def many_lines(d):
        # Items made of line marks only: far more than 99 lines.
        rp = offsets(read(os.path.join(d, "VDB.RP")))
        p = os.path.join(d, "VDB.CDB")
        cdb = read(p)
        for m, mark in ((3, b"*"), (20, b":"), (40, b":"), (100, b"*")):
            if m < len(rp):
                start, end = rp[m - 1] - 1, rp[m] - 1
                cdb[start:end] = mark * (end - start)
        write(p, cdb)

    def too_long(d):
        p = os.path.join(d, "VDB.RP")
        rp = read(p)
        o = offsets(rp)
        for m in (11, 30):
            if len(o) > m + 1:
                struct.pack_into("<i", rp, 4 * m, o[m - 1] + 40000)
        write(p, rp)

    copy("intact")
    copy("offsets-fall", falling)
    copy("text-cut", text_cut)
    copy("names-out-of-range", names_off)
    copy("postings-cut", postings_cut)
    copy("many-lines", many_lines)
    copy("item-too-long", too_long)
    # Each damaged copy again with a VDB.TBL made for its files.
    tbl_path = os.path.join(edition, "VDB.TBL")
    if os.path.isfile(tbl_path):
        for name, d in list(made):
            if name == "intact":
                continue
            sealed = d + "+sealed"
            os.makedirs(sealed)
            for f in FILES:
                shutil.copyfile(os.path.join(d, f), os.path.join(sealed, f))
            seal(tool, tbl_path, sealed)
            made.append((name + "+sealed", d))
    return made


REFUSED = re.compile(rb"^volantis: [^\n]*: it has no VDB\.TBL, and its files are not those of the "
                     rb"edition compiled into this program \([^\n]*\); restore its VDB\.TBL[^\n]*\n$")
STOPPED = re.compile(rb"\n 12 +[1-4] \nvolantis: VDB\.(CDB|RP|KP|NP) is damaged: its bytes \d+ to \d+ ")


def intended(old, new):
    """Why the new browser's run on a damaged copy without VDB.TBL differs
    from the old one's as intended, or None."""
    status, out, err = new
    if status == 1 and out == b"" and REFUSED.match(err):
        return "refused"
    if status == 1 and STOPPED.search(err):
        return "stopped at a damaged block"
    return None


def in_turn(keys):
    """The keys of a list with those joined by + played one after the other."""
    return " ".join(w.replace("+", " ") if w[:1] not in "'\"" else w for w in keys.split(" "))


def play(binary, directory, keys):
    r = subprocess.run([binary, "-C", directory, "--print-screen", keys],
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    return (r.returncode, TIME.sub(b"hh:mm:ss", r.stdout), TIME.sub(b"hh:mm:ss", r.stderr))


def show_difference(run, old, new):
    """One list that differs in full: its keys, the exit statuses, and the
    screens and messages as a diff."""
    name, _, keys = run
    print(f"\n--- {name}: {keys}")
    if old[0] != new[0]:
        print(f"exit status {old[0]} (old) against {new[0]} (new)")
    for label, o, n in (("screen", old[1], new[1]), ("messages", old[2], new[2])):
        if o != n:
            diff = difflib.unified_diff(o.decode(errors="replace").splitlines(),
                                        n.decode(errors="replace").splitlines(),
                                        "old " + label, "new " + label, lineterm="")
            print("\n".join(diff))


def usage_fault(a, tool, plain):
    """What makes the command line unusable, or None."""
    if not plain:
        return "--leave-out leaves no key of the lists' own"
    for b in (a.old, a.new, tool):
        if not (os.path.isfile(b) and os.access(b, os.X_OK)):
            return f"{b}: not an executable file"
    for f in FILES:
        if not os.path.isfile(os.path.join(a.edition, f)):
            return f"{a.edition}: no {f} there"
    if a.lists < 1:
        return "--lists takes a whole number from 1 up"
    return None


def main():
    ap = argparse.ArgumentParser(description="Compares the screens of two builds on random key lists.")
    ap.add_argument("--old", required=True)
    ap.add_argument("--new", required=True)
    ap.add_argument("--edition", required=True)
    ap.add_argument("--tool")
    ap.add_argument("--lists", type=int, default=300)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--show", type=int, default=3)
    ap.add_argument("--joined-in-turn", action="store_true")
    ap.add_argument("--old-sealed", action="store_true")
    ap.add_argument("--leave-out", default="")
    a = ap.parse_args()
    left_out = set(a.leave_out.split())
    plain = [k for k in PLAIN if k not in left_out]
    chars = {w[1] for w in left_out if len(w) == 3 and w[0] == w[2] and w[0] in "'\""}
    finds = [t for t in FIND_TEXTS if not chars & set(t)]
    letters = "".join(c for c in "ABCDEFGHIJKLMNOPRSTUVWYZ0123456789 /-" if c not in chars)
    tool = a.tool or os.path.join(os.path.dirname(os.path.abspath(a.new)), "volantis-edition")
    fault = usage_fault(a, tool, plain)
    if fault:
        print("compare_screens.py: " + fault, file=sys.stderr)
        return 2

    rng = random.Random(a.seed)
    with tempfile.TemporaryDirectory(prefix="compare-screens-") as root:
        editions = damage(a.edition, root, tool)
        runs, lists = [], 0
        for name, d in editions:
            count = a.lists if name == "intact" else max(1, a.lists // 3)
            lists += count
            for _ in range(count):
                runs += [(name, d, k) for k in cuts(rng, random_keys(rng, plain, finds, letters))]

        def both(run):
            name, d, keys = run
            # A sealed copy: the old browser on the copy as it is, the new
            # one on the same files with their VDB.TBL.
            new_dir = d + "+sealed" if name.endswith("+sealed") else d
            old_keys = in_turn(keys) if a.joined_in_turn else keys
            old_dir = new_dir if a.old_sealed else d
            return run, play(a.old, old_dir, old_keys), play(a.new, new_dir, keys)

        same, differ, explained = 0, [], 0
        per = {name: [0, 0, set(), {}, {}] for name, _ in editions}
        with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
            for run, old, new in pool.map(both, runs):
                p = per[run[0]]
                p[0] += 1
                p[2].add(old[1])
                p[3][old[0]] = p[3].get(old[0], 0) + 1
                if old == new:
                    same += 1
                    continue
                p[1] += 1
                strict = run[0] == "intact" or run[0].endswith("+sealed")
                why = None if strict else intended(old, new)
                if why:
                    explained += 1
                    p[4][why] = p[4].get(why, 0) + 1
                else:
                    p[4]["unexplained"] = p[4].get("unexplained", 0) + 1
                    differ.append((run, old, new))

    for name, (n, bad, screens, statuses, whys) in per.items():
        exits = " ".join(f"{k}:{v}" for k, v in sorted(statuses.items()))
        told = "".join(f", {v} {k}" for k, v in sorted(whys.items()))
        print(f"{name:27} {n:5} runs {n - bad:5} identical {bad:4} differ{told}"
              f"; {len(screens):4} distinct screens, old exit status {exits}")
    print(f"{len(runs)} runs of {lists} key lists, {same} identical, {explained} differ as "
          f"intended, {len(differ)} differ otherwise (seed {a.seed})")
    for run, old, new in differ[: a.show]:
        show_difference(run, old, new)
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())

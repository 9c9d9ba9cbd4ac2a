#!/usr/bin/env python3
"""Runs every benchmark of an optimised build once and prints one table:
each figure beside its reference, measured in the same run, and whether
its budget holds.

    bench/table.py BUILD_DIR [--quick] [--only SECTION,...] [--out FILE]

BUILD_DIR is a build configured with -DVOLANTIS_BENCH=ON (make bench uses
build-bench/). Sections: tour (bytes and instructions per key), inprocess,
startup (start-up, memory, waiting, with the peers), pairs (the command
pairs below). --quick shortens every measurement (for trying the script,
not for figures). The raw figures go to BUILD_DIR/bench-raw.json. The exit
status is 1 when a budget does not hold.
"""
import argparse
import glob
import json
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# The browser sends no byte beyond what ncurses alone sends for the same
# screens (every step) and at most this times the strict least over the tour.
TOUR_BYTES_BUDGET = 1.15
# The browser's own part of a move (its instructions less ncurses alone's).
OWN_MOVE_BUDGET = 50000
# The scale edition against the sample, where both make the same change.
SCALE_BUDGET = 1.2
# CPU to the first screen on the sample edition, against ncurses alone
# showing the same two frames, linked as the browser is (the scale edition:
# within SCALE_BUDGET of the sample).
STARTUP_BUDGET = 1.15
# Peak memory: what the browser holds beyond ncurses alone (kB), and what
# the largest edition the formats allow adds to the sample's: the files are
# read a record at a time, never held whole (the scale edition's are 4.2 MB).
OWN_MEMORY_BUDGET_KB = 1024
SCALE_MEMORY_BUDGET_KB = 256
MOVES = ("item.next", "item.previous", "item.skip", "item.last", "item.first",
         "name.next", "name.previous", "name.skip", "name.last", "name.first", "name.letter",
         "keyword.next", "keyword.previous", "keyword.skip", "keyword.last", "keyword.first",
         "geo.next", "geo.previous", "geo.state", "geo.country")


class Pair:
    """Two commands timed side by side: `a` the reference, `b` measured
    against it (shell command lines, run in a scratch directory of the
    row's own). `budget`: b/a at most this (median of the pair-by-pair
    ratios of `measure`, "cpu" or "wall"); None shows the figure only.
    `setup` (a command line, or a function of the placeholders) runs once
    before the rounds; `rss_budget_kb` bounds b's peak
    memory and `seconds_budget` its median wall time; `check(tmp)` returns
    (ok, text) after the rounds. `share` makes
    the budget b's share of a's work: (answer file, whole file, command of
    the least answer); b/a may then be at most QUERY_SLACK times the sum
    of the share of the bytes of the whole that b's answer holds and the
    least answer's time (the most of 11 runs) over a's."""

    def __init__(self, name, a, b, budget=None, measure="cpu", setup=None, rss_budget_kb=None,
                 check=None, share=None, seconds_budget=None):
        self.name, self.a, self.b, self.budget, self.measure = name, a, b, budget, measure
        self.setup, self.rss_budget_kb, self.check = setup, rss_budget_kb, check
        self.share, self.seconds_budget = share, seconds_budget


# Rows for other programs: add a Pair here (see BENCHMARKS.md, "Adding a
# row"). Placeholders: {tool} {browser} {sample} {scale} {build} {tmp}.
# The browser's block checks: the scale edition's files under a tables file
# of format version 1 (sizes and whole checksums: each file is checked whole
# when it is opened, at start-up, and no block is checked after that), and
# under its own of version 2 (each block checked when first read), the same
# keys: start-up, 300 items and 300 keywords walked.
def checked_and_unchecked(places):
    """The scale edition's five files in tmp/v2, and its four under a tables
    file that has no block checksums in tmp/v1."""
    v2 = os.path.join(places["tmp"], "v2")
    os.makedirs(v2)
    for name in ("VDB.CDB", "VDB.RP", "VDB.KP", "VDB.NP", "VDB.TBL"):
        shutil.copyfile(os.path.join(places["scale"], name), os.path.join(v2, name))
    unchecked_copy(places["tool"], places["scale"], os.path.join(places["tmp"], "v1"))


WALK = "F2 " + "F3 " * 300 + "F10 F4 " + "F3 " * 300 + "F10"

def largest_site_page(tmp):
    """The largest page (or script or style) of the web edition in tmp/site,
    which the site keeps within 512 kB."""
    import os
    site = os.path.join(tmp, "site")
    sizes = [(os.path.getsize(os.path.join(site, n)), n) for n in os.listdir(site)
             if n.endswith((".html", ".js", ".css"))]
    size, name = max(sizes)
    return size <= 512 * 1024, "largest page %s, %d bytes (%.0f kB of 512), %d files" % (
        name, size, size / 1024, len(os.listdir(site)))


# What a query answers with is read and written at the cost per byte of the
# whole answer (the query without a selector) or less, plus answering at
# all; the slack is for the noise of timing a run of a few milliseconds,
# where a one-item answer is the least answer itself.
QUERY_SLACK = 1.1
# The constant: answering at all, with the least answer there is (one item).
LEAST_ANSWER = "{tool} query {scale} --item 1 > least.txt"


def query_pair(what, selector, share=True):
    return Pair("query %s against query (every item, no selector), scale edition" % what,
                a="{tool} query {scale} > all.txt",
                b="{tool} query {scale} %s > query.txt" % selector,
                share=("query.txt", "all.txt", LEAST_ANSWER) if share else None)


def book_pages(tmp):
    """The book's pages and size, as pdfinfo reads them where it is
    installed."""
    import os
    path = os.path.join(tmp, "book.pdf")
    size = os.path.getsize(path)
    try:
        info = subprocess.run(["pdfinfo", path], capture_output=True, text=True).stdout
        pages = re.search(r"^Pages:\s+(\d+)", info, re.M).group(1) + " pages, "
    except (OSError, AttributeError):
        pages = ""
    return size > 0, "%s%.1f MB" % (pages, size / 1e6)


def export_pair(what, selector, budget=None):
    return Pair("query %s against export --format text, scale edition" % what,
                a="{tool} export --format text {scale} > export.txt",
                b="{tool} query {scale} %s > query.txt" % selector, budget=budget)


PAIRS = [
    Pair("check against export --format text, scale edition",
         a="{tool} export --format text {scale} > export.txt",
         b="{tool} check {scale} > check.txt"),
    # A query reads what it answers with: a name (one item), a keyword and
    # an SCF (about a hundred items each), against writing every item.
    export_pair("--name (one item)", "--name '29-HOUR GARDEN HOTLINE 10'", budget=0.1),
    export_pair("--keyword (104 items)", "--keyword ZUNI-PUEBLO", budget=0.1),
    export_pair("--scf (105 items)", "--scf 010", budget=0.1),
    # The same answers against the query of every item (no whole check
    # first, as export makes): each at most its share of that query's work.
    query_pair("--name (one item)", "--name '29-HOUR GARDEN HOTLINE 10'"),
    query_pair("--keyword (104 items)", "--keyword ZUNI-PUEBLO"),
    query_pair("--state NY (4576 items)", "--state NY"),
    export_pair("--state NY (4576 items)", "--state NY"),
    # --text reads every item: against the export searched by grep.
    Pair("query --text WORD --format count against export --format text | grep -c WORD, "
         "scale edition",
         a="{tool} export --format text {scale} | grep -c HALIBUT > count.txt",
         b="{tool} query {scale} --text HALIBUT --format count > count.txt",
         budget=1.5),
    # The web edition: every page, its find's index and the contact cards,
    # against the JSON export of the same items.
    # Its pages are written as they are made, so it holds little more than
    # the items: at most 64 MB. It reads what the export reads and writes
    # some five times its bytes (120 MB of pages, cards and find index):
    # at most twice the export's time.
    Pair("site (the web edition) against export --format json, scale edition",
         a="{tool} export --format json {scale} > export.json",
         b="{tool} site {scale} site", budget=2.0,
         rss_budget_kb=64 * 1024, check=largest_site_page),
    # The directory book (A4, name order): every entry set, the indexes
    # made from the pages the entries landed on, the PDF written whole.
    Pair("book (the directory book, A4) against export --format json, scale edition",
         a="{tool} export --format json {scale} > export.json",
         b="{tool} book {scale} book.pdf --paper a4",
         seconds_budget=60, rss_budget_kb=256 * 1024, check=book_pages),
    Pair("browser, blocks checked as read (tables file v2) against whole files checked at "
         "start-up (v1), scale edition, start-up and 600 keys",
         a="{browser} -C v1 --print-screen '" + WALK + "' > a.txt",
         b="{browser} -C v2 --print-screen '" + WALK + "' > b.txt",
         setup=checked_and_unchecked),
]
PAIR_ROUNDS = 11


def run(cmd, **kw):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)
    if r.returncode != 0:
        sys.exit("failed: %s\n%s%s" % (" ".join(cmd), r.stdout[-2000:], r.stderr[:3000]))
    return r.stdout


def machine():
    model, cores = "?", os.cpu_count()
    try:
        out = subprocess.run(["lscpu"], stdout=subprocess.PIPE, text=True).stdout
        for line in out.splitlines():
            k, _, v = line.partition(":")
            if k.strip() == "Model name":
                model = v.strip()
    except OSError:
        pass
    return "%s, %d cores, Linux %s, load %.1f %.1f %.1f" % (model, cores, platform.release(),
                                                           *os.getloadavg())


class Table:
    def __init__(self):
        self.lines = []
        self.failed = []

    def title(self, text):
        self.lines += ["", text, "-" * len(text)]

    def verdict(self, ok, what):
        if not ok:
            self.failed.append(what)
        return "ok" if ok else "FAIL"

    def emit(self, header, rows):
        w = [max(len(str(r[i])) for r in [header] + rows) for i in range(len(header))]
        for n, r in enumerate([header] + rows):
            out = []
            for c, width in zip(r, w):
                c = str(c)
                numeric = n > 0 and re.match(r"^[-+0-9.,x%]+$", c) is not None
                out.append(c.rjust(width) if numeric else c.ljust(width))
            self.lines.append("  ".join(out).rstrip())


def groups_of(steps):
    """The tour's steps by label, in the tour's order."""
    out = {}
    for i, st in enumerate(steps):
        out.setdefault(st["label"], []).append(i)
    return out


# ------------------------------------------------------------ the tour

def unchecked_copy(tool, edition, into):
    """The four files of `edition` in `into` under a tables file of format
    version 1 sealed by the tool from its own: the same tables, sizes and
    whole checksums, no block checksums, so the browser checks each file
    whole as it opens it (at start-up) and no block as it reads."""
    os.makedirs(into)
    for name in ("VDB.CDB", "VDB.RP", "VDB.KP", "VDB.NP"):
        shutil.copyfile(os.path.join(edition, name), os.path.join(into, name))
    run([tool, "seal", "--no-blocks", os.path.join(edition, "VDB.TBL"), into])
    return into


def run_tours(bench, work, with_instructions):
    tours = {}
    editions = {"sample": os.path.join(bench, "..", "edition"),
                "scale": os.path.join(bench, "..", "scale-edition")}
    for ed, binary in (("sample", "volantis_tour_bench"), ("scale", "volantis_tour_bench_scale")):
        files = {k: os.path.join(work, "%s-%s" % (ed, k))
                 for k in ("first.screen", "startup.bytes", "startup.frames")}
        cmd = [os.path.join(bench, binary), "--first-screen=" + files["first.screen"],
               "--startup-bytes=" + files["startup.bytes"],
               "--startup-frames=" + files["startup.frames"]]
        if with_instructions:
            cmd.append("--valgrind=" + shutil.which("valgrind"))
            cmd.append("--unchecked-edition=" +
                       unchecked_copy(os.path.join(bench, "..", "volantis-edition"), editions[ed],
                                      os.path.join(work, ed + "-unchecked")))
        tours[ed] = json.loads(run(cmd))
        tours[ed]["files"] = files
    return tours


def bytes_table(t, tours):
    t.title("Bytes sent to the terminal per key, scripted tour, the cursor put on what the key brought "
            "(budget: one write per frame; no byte beyond ncurses alone placing it the same way on "
            "any step; at most %.2f x the strict least over the tour; 'cursor left': ncurses alone "
            "leaving the hidden cursor where each update ends, for what the placing costs)"
            % TOUR_BYTES_BUDGET)
    rows = []
    for ed in ("sample", "scale"):
        steps = tours[ed]["steps"]
        for label, idx in list(groups_of(steps).items()) + [("whole tour", range(len(steps)))]:
            g = [steps[i] for i in idx]
            n = len(g)
            sent, curses = sum(s["sent"] for s in g), sum(s["curses_sent"] for s in g)
            left = sum(s.get("curses_left_sent", 0) for s in g)
            least, full = sum(s["least"] for s in g), sum(s["full"] for s in g)
            writes = max(s["writes"] for s in g)
            beyond = [s for s in g if s["sent"] > s["curses_sent"]]
            ok = not beyond and writes <= 1
            why = "%s %s: %d of %d keys send more than ncurses alone%s" % (
                ed, label, len(beyond), n,
                "".join(" (%s: %d against %d)" % (s["key"], s["sent"], s["curses_sent"])
                        for s in beyond[:3]))
            if writes > 1:
                why += "; %d writes in a frame" % writes
            ratio = sent / least if least else 1.0
            if label == "whole tour":
                ok = ok and ratio <= TOUR_BYTES_BUDGET
                why += "; %.3f x the least over the tour" % ratio
            rows.append([ed, label, n, writes, "%.0f" % (sent / n), "%.0f" % (curses / n),
                         "%.0f" % (left / n), "%.0f" % (least / n), "%.0f" % (full / n), "%.2f" % ratio,
                         t.verdict(ok, "bytes per key: " + why)])
        rows.append([ed, "start-up (no key)", "", tours[ed]["startup_writes"],
                     tours[ed]["startup_sent"], "", "", "", tours[ed]["startup_full"], "",
                     t.verdict(tours[ed]["startup_writes"] <= 2, "start-up: %s in %d writes"
                               % (ed, tours[ed]["startup_writes"]))])
    t.emit(["edition", "step", "keys", "writes/frame", "sent/key", "ncurses alone/key",
            "ncurses, cursor left/key", "least/key", "full/key", "sent/least", "budget"], rows)


def instructions_table(t, tours):
    t.title("Instructions per key in a pty, drawing included (callgrind over the tour; budget: the "
            "browser's own part of a move at most %d on each step with the checks of the blocks it "
            "reads for the first time counted in it, the checks also shown apart as 'checks'; scale "
            "within %.1f x sample, checks apart, on each step where both editions make the same "
            "change)" % (OWN_MOVE_BUDGET, SCALE_BUDGET))
    sample, scale = tours["sample"]["steps"], tours["scale"]["steps"]
    rows = []
    for label, idx in groups_of(sample).items():
        if label == "main.unused":  # keys that change nothing
            continue
        n = len(idx)
        cols, bad = [label, n], []
        for ed, steps in (("sample", sample), ("scale", scale)):
            total = sum(steps[i]["instructions"] for i in idx)
            # The browser's own part, less the checks of blocks read for the
            # first time (counted apart: the same keys on the same files
            # under a tables file that has no block checksums, whose files
            # are checked whole at start-up and not again).
            own = [steps[i]["unchecked_instructions"] - steps[i]["curses_instructions"]
                   for i in idx]
            checks = [steps[i]["instructions"] - steps[i]["unchecked_instructions"] for i in idx]
            checked = [o + c for o, c in zip(own, checks)]
            cols += ["%.0f" % (total / n), "%.0f" % (sum(own) / n), "%.0f" % max(own),
                     "%.0f" % max(checks), "%.0f" % max(checked)]
            if label in MOVES and max(checked) > OWN_MOVE_BUDGET:
                bad.append("%s %s: the browser's own part %d with its checks on %s" % (
                    ed, label, max(checked), steps[idx[checked.index(max(checked))]]["key"]))
        same = [i for i in idx if sample[i]["change"] == scale[i]["change"]]
        if same:
            ratios = [scale[i]["unchecked_instructions"] / sample[i]["unchecked_instructions"]
                      for i in same]
            cols += ["%d of %d" % (len(same), n), "%.2f" % max(ratios)]
            if max(ratios) > SCALE_BUDGET:
                bad.append("%s: scale %.2f x sample where both make the same change" % (
                    label, max(ratios)))
        else:
            cols += ["0 of %d" % n, ""]
        cols.append(t.verdict(not bad, "instructions per key: " + "; ".join(bad)))
        rows.append(cols)
    # At start-up the other run checks every file whole: the difference is
    # not the cost of the block checks, and is not shown.
    rows.append(["start-up", 1, tours["sample"]["startup_instructions"], "", "", "", "",
                 tours["scale"]["startup_instructions"], "", "", "", "", "", "", ""])
    t.emit(["step", "keys", "sample/key", "own/key", "own, most", "checks, most",
            "own+checks, most", "scale/key", "own/key", "own, most", "checks, most",
            "own+checks, most", "same change", "scale/sample, most", "budget"], rows)


# ------------------------------------------------------------ in-process

def inprocess_table(t, bench, work):
    t.title("Instructions per key in-process, headless over the mode procedures (callgrind; "
            "budget: scale within %.1f x sample)" % SCALE_BUDGET)
    ir = {}
    for ed, binary in (("sample", "volantis_bench"), ("scale", "volantis_bench_scale")):
        prefix = os.path.join(work, "cg." + binary)
        out = run(["valgrind", "--tool=callgrind", "--collect-atstart=no",
                   "--callgrind-out-file=%s.%%p" % prefix, os.path.join(bench, binary)])
        keys = {}
        for line in out.splitlines():
            m = re.match(r"(\S+) keys=(\d+) units=(\d+)", line)
            if m:
                keys[m.group(1)] = (int(m.group(2)), int(m.group(3)))
        ir[ed] = {"order": list(keys)}
        for f in glob.glob(prefix + ".*"):
            name, total = None, None
            with open(f) as fh:
                for line in fh:
                    if line.startswith("desc: Trigger: Client Request: "):
                        name = line[len("desc: Trigger: Client Request: "):].strip()
                    elif line.startswith(("summary:", "totals:")):
                        total = int(line.split()[1])
            if name in keys and total is not None:
                ir[ed][name] = (total / keys[name][0], total / keys[name][1], keys[name])
    rows = []
    for n in ir["sample"]["order"]:
        if n not in ir["sample"] or n not in ir["scale"]:
            continue
        s, l = ir["sample"][n], ir["scale"][n]
        ratio = l[0] / s[0]
        per_unit = "%.0f, %.0f" % (s[1], l[1]) if s[2][0] > 1.5 * s[2][1] else ""
        rows.append([n, "%.0f" % s[0], "%.0f" % l[0], "%.2f" % ratio, per_unit,
                     t.verdict(ratio <= SCALE_BUDGET, "in-process: %s scale %.2f x sample" % (n, ratio))])
    t.emit(["scenario", "sample/key", "scale/key", "ratio", "per find (sample, scale)", "budget"], rows)
    return ir


# ------------------------------------------------------------ start-up

def peers(work):
    """Programs of the same kind, in the same pseudo-terminal: a pager on a
    file, a message box, an editor without its start-up files."""
    text = os.path.join(work, "peer.txt")
    with open(text, "w") as f:
        for i in range(100):
            f.write("%3d  A line of text of about the width of an item's line in the box.\n" % i)
    out = []
    if shutil.which("less"):
        out.append({"name": "less FILE", "argv": [shutil.which("less"), text], "dir": work,
                    "text": "peer.txt", "quit": "q"})
    if shutil.which("dialog"):
        out.append({"name": "dialog --msgbox", "argv": [shutil.which("dialog"), "--msgbox",
                                                        "A message in a box.", "10", "40"],
                    "dir": work, "text": "OK", "quit": "\r"})
    if shutil.which("vim"):
        out.append({"name": "vim -u NONE FILE", "argv": [shutil.which("vim"), "-u", "NONE", "-i",
                                                         "NONE", "-n", text],
                    "dir": work, "text": "100 lines", "quit": "\x1b:q!\r"})
    return out


def startup_tables(t, b, bench, work, tours, quick):
    sample, scale = tours["sample"]["files"], tours["scale"]["files"]
    floor_dir = os.path.join(work, "floor")
    os.makedirs(floor_dir, exist_ok=True)
    shutil.copy(sample["startup.bytes"], os.path.join(floor_dir, "first-screen.bytes"))
    reference = tours["sample"]["curses_floor"]
    targets = [
        {"name": "floor", "argv": [os.path.join(bench, "volantis_floor")], "dir": floor_dir},
        {"name": "ncurses alone", "argv": [reference, sample["startup.frames"], "--start-up"]},
        {"name": "ncurses alone, shared", "argv": [os.path.join(bench, "curses_floor_shared"),
                                                   sample["startup.frames"], "--start-up"]},
        {"name": "sample", "argv": [os.path.join(b, "volantis")], "dir": os.path.join(b, "edition")},
        {"name": "sample, shared twin", "argv": [os.path.join(b, "volantis-shared")],
         "dir": os.path.join(b, "edition")},
        {"name": "scale", "argv": [os.path.join(b, "volantis-scale")],
         "dir": os.path.join(b, "scale-edition"), "screen": scale["first.screen"]},
    ]
    for tg in targets:
        tg.setdefault("screen", sample["first.screen"])
    targets += peers(work)
    targets_file = os.path.join(work, "targets.json")
    with open(targets_file, "w") as f:
        json.dump(targets, f)
    pty = json.loads(run([os.path.join(bench, "volantis_pty_bench"), "--reps=%d" % (5 if quick else 41),
                          "--wait=%g" % (1 if quick else 10), targets_file]))
    names = [tg["name"] for tg in targets]
    med = lambda k, f: statistics.median(pty[k][f])
    ref_cpu = med("ncurses alone", "startup_cpu_ns")
    ref_shared = med("ncurses alone, shared", "startup_cpu_ns")
    t.title("Start-up to the first complete screen in a pty, median of %d started by turns (budget: "
            "the browser's CPU on the sample edition at most %.2f x ncurses alone showing its two "
            "frames, linked as it is; scale within %.1f x sample)" % (len(pty["floor"]["startup_s"]), STARTUP_BUDGET, SCALE_BUDGET))
    rows = []
    for k in names:
        cpu = med(k, "startup_cpu_ns")
        ok = ""
        if k == "sample":
            ok = t.verdict(cpu <= STARTUP_BUDGET * ref_cpu,
                           "start-up: sample CPU %.2f x ncurses alone" % (cpu / ref_cpu))
        if k == "scale":
            rs = cpu / med("sample", "startup_cpu_ns")
            ok = t.verdict(rs <= SCALE_BUDGET, "start-up: scale CPU %.2f x sample" % rs)
            ok += " (%.2f x sample)" % rs
        shared = "%.2f" % (cpu / ref_shared) if k in ("ncurses alone, shared", "sample, shared twin") else ""
        rows.append([k, "%.2f" % (med(k, "startup_s") * 1e3), "%.2f" % (cpu / 1e6),
                     "%.2f" % (cpu / ref_cpu), shared, ok])
    t.emit(["program", "ms", "CPU ms", "x ncurses alone", "x ncurses alone, shared", "budget"], rows)

    t.title("Peak memory (VmHWM; budget: the browser at most %d kB beyond ncurses alone, linked as "
            "it is; the scale edition at most %d kB beyond the sample)"
            % (OWN_MEMORY_BUDGET_KB, SCALE_MEMORY_BUDGET_KB))
    rows = []
    base = med("ncurses alone", "hwm_kb")
    peak = {k: max(med(k, "hwm_kb"), tours[k]["peak_kb"] if k in tours else 0) for k in names}
    for k in names:
        ok = ""
        if k in tours:
            bad = []
            if peak[k] - base > OWN_MEMORY_BUDGET_KB:
                bad.append("%d kB beyond ncurses alone" % (peak[k] - base))
            if k == "scale" and peak[k] - peak["sample"] > SCALE_MEMORY_BUDGET_KB:
                bad.append("%d kB beyond the sample" % (peak[k] - peak["sample"]))
            ok = t.verdict(not bad, "peak memory: %s %s" % (k, "; ".join(bad)))
        rows.append([k, "%d" % med(k, "hwm_kb"), "%d" % tours[k]["peak_kb"] if k in tours else "",
                     "%+d" % (peak[k] - base), "%.2f" % (peak[k] / base), ok])
    t.emit(["program", "kB at first screen", "kB after the tour", "kB beyond ncurses alone",
            "x ncurses alone", "budget"], rows)

    t.title("Waiting for a key (budget: the browser takes no CPU tick and no wake-up)")
    rows = []
    for k in names:
        w = pty[k]["wait"]
        wake = w["voluntary_switches"] + w["involuntary_switches"]
        ok = t.verdict(w["ticks"] == 0 and wake == 0, "waiting: %s %d ticks, %d wake-ups"
                       % (k, w["ticks"], wake)) if k.startswith(("sample", "scale")) else ""
        rows.append([k, "%g" % w["seconds"], w["ticks"], wake, w["cpu_ns"], ok])
    t.emit(["program", "seconds", "CPU ticks", "wake-ups", "CPU ns", "budget"], rows)
    return pty


# ------------------------------------------------------------ command pairs

def timed(command, cwd):
    """One run of a shell command line: CPU seconds (user + system, its
    children included), wall seconds, and the peak kB of its largest
    process as /usr/bin/time reads it from wait4 of the command's own
    shell, so that the harness, which the shell is forked from, is not
    counted in it."""
    mem = os.path.join(cwd, ".peak-kb")
    start = time.perf_counter()
    p = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", mem, "sh", "-c", command], cwd=cwd,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    err = p.stderr.read()
    _, status, ru = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        sys.exit("failed (status %d): %s\n%s" % (p.returncode, command, err.decode(errors="replace")[-2000:]))
    with open(mem) as f:
        kb = int(f.read().split()[-1])
    return {"cpu": ru.ru_utime + ru.ru_stime, "wall": wall, "kb": kb}


def pairs_table(t, b, work, quick):
    t.title("Command pairs, timed side by side (a b, then b a, ...; %d rounds after one warm-up; "
            "ratio: median of the pair-by-pair b/a)" % (3 if quick else PAIR_ROUNDS))
    places = {"tool": os.path.join(b, "volantis-edition"), "browser": os.path.join(b, "volantis"),
              "sample": os.path.join(b, "edition"), "scale": os.path.join(b, "scale-edition"),
              "build": b}
    rows, raw = [], {}
    for k, pair in enumerate(PAIRS):
        tmp = os.path.join(work, "pair%d" % k)
        os.makedirs(tmp)
        fill = dict(places, tmp=tmp)
        a, bb = pair.a.format(**fill), pair.b.format(**fill)
        if callable(pair.setup):
            pair.setup(fill)
        elif pair.setup:
            timed(pair.setup.format(**fill), tmp)
        timed(a, tmp), timed(bb, tmp)
        runs = {"a": [], "b": []}
        for r in range(3 if quick else PAIR_ROUNDS):
            for which in ("ab" if r % 2 == 0 else "ba"):
                runs[which].append(timed(a if which == "a" else bb, tmp))
        m = pair.measure
        ratios = [y[m] / x[m] if x[m] else float("inf") for x, y in zip(runs["a"], runs["b"])]
        ratio = statistics.median(ratios)
        med = lambda w, f: statistics.median(r[f] for r in runs[w])
        peak_b = max(r["kb"] for r in runs["b"])
        bad = []
        if pair.share:
            answer, whole, least_cmd = pair.share
            share = os.path.getsize(os.path.join(tmp, answer)) / os.path.getsize(
                os.path.join(tmp, whole))
            # The most of several runs: a run of a few milliseconds is
            # timed in scheduler ticks, and the constant must not be the
            # luckiest of them.
            least = max(timed(least_cmd.format(**fill), tmp)[m] for _ in range(11))
            pair.budget = QUERY_SLACK * (share + least / med("a", m))
            pair.budget_text = "b/a <= %.2f x (%.4f (its bytes) + %.4f (one item))" % (
                QUERY_SLACK, share, least / med("a", m))
        if pair.budget is not None and ratio > pair.budget:
            bad.append("b/a %.3f (%s), budget %.3f" % (ratio, m, pair.budget))
        if pair.rss_budget_kb is not None and peak_b > pair.rss_budget_kb:
            bad.append("b's peak %d kB, budget %d kB" % (peak_b, pair.rss_budget_kb))
        if pair.seconds_budget is not None and med("b", "wall") > pair.seconds_budget:
            bad.append("b took %.1f s, budget %g s" % (med("b", "wall"), pair.seconds_budget))
        note = ""
        if pair.check:
            ok, note = pair.check(tmp)
            if not ok:
                bad.append(note)
        verdict = (t.verdict(not bad, "pair: %s: %s" % (pair.name, "; ".join(bad)))
                   if pair.budget is not None or pair.rss_budget_kb or pair.check
                   or pair.seconds_budget else "")
        budget = "; ".join(
            ([("b/a <= %g (%s)" % (pair.budget, m))] if pair.budget is not None else []) +
            ([("b <= %g s" % pair.seconds_budget)] if pair.seconds_budget is not None else []) +
            ([("b <= %d MB" % (pair.rss_budget_kb // 1024))] if pair.rss_budget_kb else []))
        if pair.share:
            budget = pair.budget_text
        rows.append([pair.name, "%.3f" % med("a", "cpu"), "%.3f" % med("a", "wall"),
                     "%.3f" % med("b", "cpu"), "%.3f" % med("b", "wall"),
                     "%.3f" % ratio, "%.2f-%.2f" % (min(ratios), max(ratios)),
                     max(r["kb"] for r in runs["a"]), peak_b, budget, note, verdict])
        raw[pair.name] = {"a": a, "b": bb, "runs": runs}
    if rows:
        t.emit(["pair (a, then b)", "a CPU s", "a wall s", "b CPU s", "b wall s", "b/a",
                "b/a range", "a peak kB", "b peak kB", "budget", "", "verdict"], rows)
    return raw


# ------------------------------------------------------------ main

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--quick", action="store_true")
    ap.add_argument("--only", default="tour,inprocess,startup,pairs")
    ap.add_argument("--out")
    a = ap.parse_args()
    only = set(a.only.split(","))
    b = os.path.abspath(a.build)
    bench = os.path.join(b, "bench")
    for need in ["volantis_bench", "volantis_bench_scale", "volantis_tour_bench",
                 "volantis_tour_bench_scale", "volantis_pty_bench", "curses_floor_shared",
                 "volantis_floor"]:
        if not os.path.exists(os.path.join(bench, need)):
            sys.exit("%s: no %s; configure with -DVOLANTIS_BENCH=ON and build" % (b, need))
    work = tempfile.mkdtemp(prefix="volantis-bench-")
    t = Table()
    t.lines.append("Volantis benchmarks, one run of bench/table.py (%s build)" % os.path.basename(b))
    t.lines.append("Machine: " + machine())
    raw = {}
    if only & {"tour", "startup"}:
        raw["tours"] = run_tours(bench, work, "tour" in only)
    if "tour" in only:
        bytes_table(t, raw["tours"])
        instructions_table(t, raw["tours"])
    if "inprocess" in only:
        raw["inprocess"] = inprocess_table(t, bench, work)
    if "startup" in only:
        raw["startup"] = startup_tables(t, b, bench, work, raw["tours"], a.quick)
    if "pairs" in only:
        raw["pairs"] = pairs_table(t, b, work, a.quick)

    t.lines.append("")
    t.lines.append("Machine at the end: load %.1f %.1f %.1f" % os.getloadavg())
    if t.failed:
        t.lines.append("Budgets that do not hold (%d):" % len(t.failed))
        t.lines += ["  - " + f for f in t.failed]
    else:
        t.lines.append("Every budget holds.")
    text = "\n".join(t.lines) + "\n"
    sys.stdout.write(text)
    if a.out:
        with open(a.out, "w") as f:
            f.write(text)
    with open(os.path.join(b, "bench-raw.json"), "w") as f:
        json.dump(raw, f)
    shutil.rmtree(work, ignore_errors=True)
    return 1 if t.failed else 0


if __name__ == "__main__":
    sys.exit(main())

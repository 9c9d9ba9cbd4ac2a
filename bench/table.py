#!/usr/bin/env python3
"""Runs every benchmark of an optimised build once and prints one table:
each figure beside its reference, measured in the same run, and whether
its budget holds.

    bench/table.py BUILD_DIR [--quick] [--out FILE]

BUILD_DIR is a build configured with -DVOLANTIS_BENCH=ON (make bench uses
build-bench/). --quick shortens every measurement (for trying the script,
not for figures). The exit status is 1 when a budget does not hold.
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

BYTES_BUDGET = 1.25       # sent / least, on every step of the tour
TOUR_BYTES_BUDGET = 1.1   # sent / least over the whole tour
SCALE_BUDGET = 1.2        # scale edition / sample edition
STARTUP_BUDGET = 1.15     # browser / minimal ncurses program, CPU to the first screen
MEMORY_BUDGET = 1.25
MOVE_BUDGET = 150000      # instructions of one move in a pty, drawing included
MOVES = ("item.next", "item.previous", "item.skip", "item.last", "item.first",
         "name.next", "name.previous", "name.skip", "name.last", "name.first", "name.letter",
         "keyword.next", "keyword.previous", "keyword.skip", "keyword.last", "keyword.first",
         "geo.next", "geo.previous", "geo.state", "geo.country")
FIND_NAME_BUDGET = 17 + 2


def run(cmd, **kw):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)
    if r.returncode != 0:
        sys.exit("failed: %s\n%s%s" % (" ".join(cmd), r.stdout[-2000:], r.stderr[-2000:]))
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
    load = os.getloadavg()
    return "%s, %d cores, Linux %s, load %.1f %.1f %.1f" % (model, cores, platform.release(), *load)


class Table:
    def __init__(self):
        self.lines = []
        self.failed = []

    def title(self, text):
        self.lines.append("")
        self.lines.append(text)
        self.lines.append("-" * len(text))

    def row(self, cells, widths, header=False):
        out = []
        for c, w in zip(cells, widths):
            c = str(c)
            numeric = re.match(r"^[-+0-9.,x%]+$|^inf$", c) is not None
            out.append(c.rjust(w) if numeric and not header else c.ljust(w))
        self.lines.append("  ".join(out).rstrip())

    def verdict(self, ok, what):
        if not ok:
            self.failed.append(what)
        return "ok" if ok else "FAIL"

    def text(self):
        return "\n".join(self.lines) + "\n"


def widths_for(rows):
    return [max(len(str(r[i])) for r in rows) for i in range(len(rows[0]))]


def emit(t, header, rows):
    w = widths_for([header] + rows)
    t.row(header, w, header=True)
    for r in rows:
        t.row(r, w)


# ------------------------------------------------------------ in-process

def pin_to_one_cpu():
    """Every in-process run on the same processor, the last one this process
    may use: a run moved between processors, or one on a processor whose
    caches another run filled, is slower for reasons that are not its own."""
    os.sched_setaffinity(0, {max(os.sched_getaffinity(0))})


def google_benchmark(binary, name, quick):
    """CPU time per key and per unit of one scenario: the least of a few
    repetitions, the one the machine's other work disturbed least."""
    reps = 2 if quick else 3
    min_time = "0.02" if quick else "0.1"
    out = run([binary, "--benchmark_filter=^%s$" % name.replace(".", "[.]"), "--benchmark_format=json",
               "--benchmark_repetitions=%d" % reps, "--benchmark_min_time=%s" % min_time],
              preexec_fn=pin_to_one_cpu)
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    return ([b["s_per_key"] * 1e9 for b in runs], [b["s_per_unit"] * 1e9 for b in runs],
            runs[0]["keys_per_unit"])


def scenario_names(binary):
    out = run([binary, "--benchmark_list_tests=true"])
    return [l.strip() for l in out.splitlines() if l.strip()]


def instructions(binary, workdir):
    prefix = os.path.join(workdir, "cg." + os.path.basename(binary))
    out = run(["valgrind", "--tool=callgrind", "--collect-atstart=no",
               "--callgrind-out-file=%s.%%p" % prefix, binary, "--instructions"])
    keys = {}
    for line in out.splitlines():
        m = re.match(r"(\S+) keys=(\d+) units=(\d+)", line)
        if m:
            keys[m.group(1)] = (int(m.group(2)), int(m.group(3)))
    ir = {}
    for f in glob.glob(prefix + ".*"):
        name, total = None, None
        with open(f) as fh:
            for line in fh:
                if line.startswith("desc: Trigger: Client Request: "):
                    name = line[len("desc: Trigger: Client Request: "):].strip()
                elif line.startswith("summary:") or line.startswith("totals:"):
                    total = int(line.split()[1])
        if name in keys and total is not None:
            k, u = keys[name]
            ir[name] = (total / k, total / u)
    return ir


# ------------------------------------------------------------ main

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--quick", action="store_true")
    ap.add_argument("--out")
    a = ap.parse_args()
    b = os.path.abspath(a.build)
    bench = os.path.join(b, "bench")
    for need in ["volantis_bench", "volantis_bench_scale", "volantis_tour_bench",
                 "volantis_tour_bench_scale", "volantis_pty_bench", "minimal_ncurses",
                 "minimal_ncurses_linked_as_browser", "volantis_floor"]:
        if not os.path.exists(os.path.join(bench, need)):
            sys.exit("%s: no %s; configure with -DVOLANTIS_BENCH=ON and build" % (b, need))
    work = tempfile.mkdtemp(prefix="volantis-bench-")
    t = Table()
    t.lines.append("Volantis benchmarks, one run of bench/table.py (%s build)" % os.path.basename(b))
    t.lines.append("Machine: " + machine())

    # Bytes per key on the tour.
    tours = {}
    for ed, binary in (("sample", "volantis_tour_bench"), ("scale", "volantis_tour_bench_scale")):
        screen = os.path.join(work, "first-%s.screen" % ed)
        floor_dir = os.path.join(work, "floor-" + ed)
        os.makedirs(floor_dir, exist_ok=True)
        cmd = [os.path.join(bench, binary), "--first-screen=" + screen,
               "--startup-bytes=" + os.path.join(floor_dir, "first-screen.bytes")]
        if shutil.which("valgrind") and shutil.which("callgrind_control"):
            cmd.append("--valgrind=" + shutil.which("valgrind"))
        tours[ed] = json.loads(run(cmd))
        tours[ed]["screen"] = screen
        tours[ed]["floor_dir"] = floor_dir
    t.title("Bytes sent to the terminal per key, scripted tour (budget: one write per frame; at most %.2f x the strict least on every step, %.2f x over the tour)"
            % (BYTES_BUDGET, TOUR_BYTES_BUDGET))
    rows = []

    def ratio_of(sent, least):
        return sent / least if least else (0.0 if sent == 0 else float("inf"))

    def shown(r):
        return "inf" if r == float("inf") else "%.2f" % r

    for ed in ("sample", "scale"):
        groups = {}
        for st in tours[ed]["steps"]:
            g = groups.setdefault(st["label"], {"keys": 0, "sent": 0, "least": 0, "full": 0,
                                                "overhead": 0, "worst": 0.0, "over": 0,
                                                "over_drawing": 0, "writes": 0, "curses": 0,
                                                "curses_worst": 0.0, "curses_over": 0})
            g["writes"] = max(g["writes"], st.get("writes", -1))
            g["keys"] += 1
            g["sent"] += st["sent"]
            g["least"] += st["least"]
            g["full"] += st["full"]
            g["overhead"] += st["overhead"]
            g["curses"] += st["curses_sent"]
            drawn = st["sent"] - st["overhead"]
            if (drawn > BYTES_BUDGET * st["least"]) if st["least"] else drawn > 0:
                g["over_drawing"] += 1
            ratio = ratio_of(st["sent"], st["least"])
            g["worst"] = max(g["worst"], ratio)
            if ratio > BYTES_BUDGET:
                g["over"] += 1
            ratio = ratio_of(st["curses_sent"], st["least"])
            g["curses_worst"] = max(g["curses_worst"], ratio)
            if ratio > BYTES_BUDGET:
                g["curses_over"] += 1
        for label, g in groups.items():
            why = "" if g["over"] == 0 else (
                ", all through the frame overhead" if g["over_drawing"] == 0 else
                ", %d of them beyond the frame overhead" % g["over_drawing"])
            if g["over"]:
                why += ("; ncurses alone over it on %d of them, at most %s x"
                        % (g["curses_over"], shown(g["curses_worst"])) if g["curses_over"] else
                        "; ncurses alone within it")
            rows.append([ed, label, g["keys"], g["writes"], "%.0f" % (g["sent"] / g["keys"]),
                         "%.0f" % (g["overhead"] / g["keys"]),
                         "%.0f" % (g["curses"] / g["keys"]),
                         "%.0f" % (g["least"] / g["keys"]), "%.0f" % (g["full"] / g["keys"]),
                         shown(g["worst"]), shown(g["curses_worst"]),
                         t.verdict(g["over"] == 0 and g["writes"] <= 1,
                                   "bytes per key: %s %s (%d of %d keys over %.2f x the least%s; %d writes per frame at most)"
                                   % (ed, label, g["over"], g["keys"], BYTES_BUDGET, why, g["writes"]))])
        steps = tours[ed]["steps"]
        sent, least = sum(s["sent"] for s in steps), sum(s["least"] for s in steps)
        curses = sum(s["curses_sent"] for s in steps)
        whole = sent / least
        rows.append([ed, "whole tour", len(steps), max(s.get("writes", -1) for s in steps),
                     "%.0f" % (sent / len(steps)),
                     "%.0f" % (sum(s["overhead"] for s in steps) / len(steps)),
                     "%.0f" % (curses / len(steps)),
                     "%.0f" % (least / len(steps)),
                     "%.0f" % (sum(s["full"] for s in steps) / len(steps)), "%.2f" % whole,
                     "%.2f" % (curses / least),
                     t.verdict(whole <= TOUR_BYTES_BUDGET,
                               "bytes per key: %s whole tour %.2f x the least (ncurses alone %.2f x)"
                               % (ed, whole, curses / least))])
        rows.append([ed, "start-up (no key)", "", tours[ed].get("startup_writes", -1),
                     tours[ed]["startup_sent"], "", "", "", tours[ed]["startup_full"], "", "",
                     t.verdict(tours[ed].get("startup_writes", -1) <= 2,
                               "start-up: %s in %d writes" % (ed, tours[ed].get("startup_writes", -1)))])
    emit(t, ["edition", "step", "keys", "writes/frame", "sent/key", "of it frame overhead",
             "ncurses alone/key", "least/key", "full/key", "sent/least", "ncurses alone/least", "budget"], rows)

    # Instructions per key in a pty, drawing included.
    if all("startup_instructions" in tours[ed] for ed in tours):
        t.title("Instructions per key of the program in a pty, drawing included (callgrind over the tour; "
                "budget: scale within %.1f x sample; a move at most %d)" % (SCALE_BUDGET, MOVE_BUDGET))
        per = {}
        for ed in ("sample", "scale"):
            for st in tours[ed]["steps"]:
                e = per.setdefault(st["label"], {}).setdefault(ed, {"n": 0, "all": 0, "curses": 0})
                e["n"] += 1
                e["all"] += st["instructions"]
                e["curses"] += st["curses_instructions"]
        rows = []
        for label, eds in per.items():
            if label == "main.unused":
                continue
            n = eds["sample"]["n"]
            s_i, l_i = eds["sample"]["all"] / n, eds["scale"]["all"] / n
            s_c, l_c = eds["sample"]["curses"] / n, eds["scale"]["curses"] / n
            ratio = l_i / s_i if s_i else 0
            curses_ratio = l_c / s_c if s_c else 0
            own_ratio = (l_i - l_c) / (s_i - s_c) if s_i > s_c else 0
            ok = ratio <= SCALE_BUDGET
            note = "scale/sample %.2f (ncurses alone %.2f, the program's own part %.2f)" % (
                ratio, curses_ratio, own_ratio)
            if label in MOVES:
                ok = ok and max(s_i, l_i) <= MOVE_BUDGET
                note += ", a move"
            rows.append([label, n, "%.0f" % s_i, "%.0f" % s_c, "%.0f" % l_i, "%.0f" % l_c,
                         "%.2f" % ratio, "%.2f" % curses_ratio, "%.2f" % own_ratio,
                         t.verdict(ok, "instructions per key: %s %s (sample %.0f, scale %.0f; "
                                   "ncurses alone %.0f, %.0f)" % (label, note, s_i, l_i, s_c, l_c))])
        rows.append(["start-up", 1, tours["sample"]["startup_instructions"], "",
                     tours["scale"]["startup_instructions"], "",
                     "%.2f" % (tours["scale"]["startup_instructions"] / tours["sample"]["startup_instructions"]),
                     "", "", ""])
        emit(t, ["step", "keys", "sample instr/key", "ncurses alone", "scale instr/key", "ncurses alone",
                 "ratio", "ncurses alone ratio", "own part ratio", "budget"], rows)

    # CPU per key in-process.
    rounds = 1 if a.quick else 7
    t.title("CPU per key in-process, headless over the mode procedures on one processor, least of %d runs (budget: scale within %.1f x sample)"
            % (rounds * (2 if a.quick else 3), SCALE_BUDGET))
    names = scenario_names(os.path.join(bench, "volantis_bench"))
    scale_names = set(scenario_names(os.path.join(bench, "volantis_bench_scale")))
    ns = {"sample": {}, "scale": {}}
    for n in names:
        if n not in scale_names:
            continue
        # Sample and scale by turns, a few rounds, so that the machine's load
        # falls on both alike; each keeps its least time.
        got = {"sample": ([], [], 1.0), "scale": ([], [], 1.0)}
        for _ in range(rounds):
            for ed, binary in (("sample", "volantis_bench"), ("scale", "volantis_bench_scale")):
                k, u, kpu = google_benchmark(os.path.join(bench, binary), n, a.quick)
                got[ed] = (got[ed][0] + k, got[ed][1] + u, kpu)
        for ed in got:
            ns[ed][n] = (min(got[ed][0]), min(got[ed][1]), got[ed][2])
    ir = {"sample": {}, "scale": {}}
    if shutil.which("valgrind"):
        ir["sample"] = instructions(os.path.join(bench, "volantis_bench"), work)
        ir["scale"] = instructions(os.path.join(bench, "volantis_bench_scale"), work)
    rows = []
    for n in names:
        if n not in ns["scale"]:
            continue
        s_ns, s_unit, kpu = ns["sample"][n]
        l_ns, l_unit, _ = ns["scale"][n]
        r_ns = l_ns / s_ns
        s_ir = ir["sample"].get(n, (0, 0))
        l_ir = ir["scale"].get(n, (0, 0))
        r_ir = l_ir[0] / s_ir[0] if s_ir[0] else 0
        find = kpu > 1.5
        rows.append([n, "%.0f" % s_ns, "%.0f" % l_ns, "%.2f" % r_ns,
                     "%.0f" % s_ir[0], "%.0f" % l_ir[0], "%.2f" % r_ir,
                     ("%.0f ns, %.0f instr" % (s_unit, s_ir[1])) if find else "",
                     t.verdict(r_ns <= SCALE_BUDGET and r_ir <= SCALE_BUDGET,
                               "CPU per key: %s scale/sample %.2f (ns), %.2f (instructions)" % (n, r_ns, r_ir))])
    emit(t, ["scenario", "sample ns", "scale ns", "ratio", "sample instr", "scale instr", "ratio",
             "sample per find", "budget"], rows)

    # Start-up, memory, waiting.
    minimal_screen = os.path.join(work, "minimal.screen")
    with open(minimal_screen, "w") as f:
        f.write(("X" * 80 + "\n") * 25 + "~~ colours\n" + ("." * 80 + "\n") * 25)
    pty = json.loads(run([os.path.join(bench, "volantis_pty_bench"),
                          "--reps=%d" % (5 if a.quick else 41), "--wait=%g" % (1 if a.quick else 10),
                          "--target", "minimal", os.path.join(bench, "minimal_ncurses"), b, minimal_screen,
                          "--target", "minimal-static", os.path.join(bench, "minimal_ncurses_linked_as_browser"),
                          b, minimal_screen,
                          "--target", "floor", os.path.join(bench, "volantis_floor"), tours["sample"]["floor_dir"],
                          tours["sample"]["screen"],
                          "--target", "sample", os.path.join(b, "volantis"), os.path.join(b, "edition"),
                          tours["sample"]["screen"],
                          "--target", "scale", os.path.join(b, "volantis-scale"),
                          os.path.join(b, "scale-edition"), tours["scale"]["screen"]]))
    med = lambda k, f: statistics.median(pty[k][f])
    t.title("Start-up to the first complete screen in a pty, median of %d started by turns (budget: CPU %.2f x minimal; scale %.1f x sample)"
            % (len(pty["minimal"]["startup_s"]), STARTUP_BUDGET, SCALE_BUDGET))
    rows = []
    for k in ("floor", "minimal", "minimal-static", "sample", "scale"):
        ms = med(k, "startup_s") * 1e3
        cpu = med(k, "startup_cpu_ns") / 1e6
        rel = cpu / (med("minimal", "startup_cpu_ns") / 1e6)
        ok = ""
        if k in ("sample", "scale"):
            ok = t.verdict(rel <= STARTUP_BUDGET, "start-up: %s CPU %.2f x minimal" % (k, rel))
        if k == "scale":
            rs = med("scale", "startup_cpu_ns") / med("sample", "startup_cpu_ns")
            ok += ", scale/sample %.2f %s" % (rs, t.verdict(rs <= SCALE_BUDGET, "start-up: scale %.2f x sample" % rs))
        rows.append([k, "%.2f" % ms, "%.2f" % cpu, "%.2f" % rel, ok])
    emit(t, ["program", "ms", "CPU ms", "CPU x minimal", "budget"], rows)

    t.title("Peak memory (VmHWM; budget: %.2f x minimal)" % MEMORY_BUDGET)
    rows = []
    base = med("minimal", "hwm_kb")
    for k in ("floor", "minimal", "minimal-static", "sample", "scale"):
        first = med(k, "hwm_kb")
        after = tours[k]["peak_kb"] if k in tours else first
        worst = max(first, after)
        ok = "" if k in ("minimal", "minimal-static", "floor") else t.verdict(worst <= MEMORY_BUDGET * base,
                                                  "peak memory: %s %.2f x minimal" % (k, worst / base))
        rows.append([k, "%d" % first, "%d" % after if k in tours else "", "%.2f" % (worst / base), ok])
    emit(t, ["program", "kB at first screen", "kB after the tour", "x minimal", "budget"], rows)

    t.title("Waiting for a key (budget: no CPU tick and no wake-up)")
    rows = []
    for k in ("floor", "minimal", "minimal-static", "sample", "scale"):
        w = pty[k]["wait"]
        wake = w["voluntary_switches"] + w["involuntary_switches"]
        rows.append([k, "%g" % w["seconds"], w["ticks"], wake, w["cpu_ns"],
                     "" if k in ("minimal", "minimal-static", "floor") else t.verdict(w["ticks"] == 0 and wake == 0,
                                                          "waiting: %s %d ticks, %d wake-ups" % (k, w["ticks"], wake))])
    emit(t, ["program", "seconds", "CPU ticks", "wake-ups", "CPU ns", "budget"], rows)

    # Counted on the scale edition: the tests print what they counted.
    t.title("Reads counted (the guards of the test run, on both editions)")
    rows = []
    for ed, binary in (("sample", "volantis_perf_tests"), ("scale", "volantis_perf_tests_scale")):
        path = os.path.join(b, "tests", binary)
        if not os.path.exists(path):
            continue
        out = run([path, "--gtest_filter=CountedBudget.NameFind*:CountedBudget.StartUp*"])
        m = re.search(r"(\d+) names, (\d+) alphabet rows; most names read by one find: (\d+)", out)
        s = re.search(r"start-up reads (\d+) name records, (\d+) offset records, (\d+) item texts and (\d+) posting records \(keyword 1 has (\d+) items\)", out)
        if m:
            most = int(m.group(3))
            rows.append([ed, "names read by one NAME find, at most", most,
                         "%s names, %s alphabet rows" % (m.group(1), m.group(2)),
                         t.verdict(most <= FIND_NAME_BUDGET, "names per find: %s %d" % (ed, most))])
        if s:
            rows.append([ed, "records read at start-up (.NP .RP .CDB .KP)",
                         "%s %s %s %s" % s.groups()[:4], "keyword 1 has %s items" % s.group(5), "ok"])
    if rows:
        emit(t, ["edition", "what", "count", "", "budget"], rows)

    t.lines.append("")
    if t.failed:
        t.lines.append("Budgets that do not hold (%d):" % len(t.failed))
        for f in t.failed:
            t.lines.append("  - " + f)
    else:
        t.lines.append("Every budget holds.")
    text = t.text()
    sys.stdout.write(text)
    if a.out:
        with open(a.out, "w") as f:
            f.write(text)
    shutil.rmtree(work, ignore_errors=True)
    return 1 if t.failed else 0


if __name__ == "__main__":
    sys.exit(main())

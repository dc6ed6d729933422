#!/usr/bin/env python3
"""Turns the results of scripts/bench.sh into the figures of docs/performance.md.

    write_figures.py RESULTS_DIR [DOCS_FILE]

Prints the figures (Markdown). With DOCS_FILE, also puts them in that file in
place of what stands between its BEGIN and END markers.
"""
import glob
import json
import math
import os
import re
import shutil
import subprocess
import sys

BEGIN = "<!-- figures: begin (written by scripts/bench.sh) -->"
END = "<!-- figures: end -->"

# Targets of the end-to-end run without trace, as ratios to the floor.
INSTRUCTION_TARGET = 2.0
WALL_TARGET = 1.1
MEMORY_TARGET = 1.2
# Targets of the profile read, as ratios.
READ_ONCE_TARGET = 2.0

CASES = [
    ("plain", "`nvkeyctl '/i\"/bin/true\"'`, its profile beside it"),
    ("trace", "`nvkeyctl /z '/i\"/bin/true\"'`: trace on, seven boxes"),
    ("missing", "`nvkeyctl '/i\"/bin/true\"'`, no profile beside it"),
]

# Inclusive instruction counts worth showing, in the order of a run.
PHASES = [
    ("_dl_start", "the dynamic loader: mapping libc, relocating"),
    ("__libc_start_main", "from libc's start to the end of main"),
    ("main", "main: the whole program"),
    ("PosixPlatform::PosixPlatform", "platform start-up: command line, own path, lock"),
    ("setlocale", "setlocale"),
    ("RunProgram", "the run: stages, boxes, start of the installer"),
    ("Processor::ReadCommandLine", "command-line stage (switch parser)"),
    ("Processor::LoadProfile", "profile stage (path, profile read)"),
    ("ini::GetInt", "profile read (ini::GetInt)"),
    ("Processor::ExecProgram", "installer launch, all of it"),
    ("process::Start", "the start of the installer: posix_spawn and its set-up"),
    ("MessageReporter::TraceValue", "trace boxes"),
    ("iconv_open", "iconv_open"),
    ("_dl_relocate_object", "relocation of the loaded files"),
    ("_dl_runtime_resolve_xsave", "binding each libc function at its first call"),
    ("_GLOBAL__sub_I_eh_alloc.cc", "the C++ runtime's start-up (exception memory)"),
]


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def verdict(ok):
    return "met" if ok else "**missed**"


def median(values):
    values = sorted(values)
    n = len(values)
    return values[n // 2] if n % 2 else (values[n // 2 - 1] + values[n // 2]) / 2


def display_pair_figures(path):
    """The lines `KEY field=value ...` that spawn_pair, display_pair and
    box_pair write, by key."""
    figures = {}
    for line in read(path).splitlines():
        key, *fields = line.split()
        figures[key] = {k: float(v) for k, v in (f.split("=") for f in fields)}
    return figures


def pair_figures(results, name):
    """The figures of spawn_pair for one case: per batch, and their medians."""
    batches = [display_pair_figures(path)
               for path in sorted(glob.glob(os.path.join(results, "pair.%s.*" % name)))]
    merged = {}
    for key in ("a", "b", "ratio"):
        merged[key] = {field: median([b[key][field] for b in batches])
                       for field in batches[0][key]}
        merged[key + "_range"] = {field: (min(b[key][field] for b in batches),
                                          max(b[key][field] for b in batches))
                                  for field in batches[0][key]}
    merged["batches"] = len(batches)
    return merged


def instruction_counts(results, name):
    counts = [int(x) for x in read(os.path.join(results, "instructions." + name)).split()]
    return counts


def inclusive(results, name):
    """Inclusive instruction counts by function name (first seen wins)."""
    found = {}
    path = os.path.join(results, "annotate.%s.txt" % name)
    if not os.path.exists(path):
        return found
    for line in read(path).splitlines():
        m = re.match(r"\s*([\d,]+) \([\s\d.]+%\)\s+(\S+?):(.*) \[", line)
        if not m:
            continue
        count = int(m.group(1).replace(",", ""))
        function = m.group(3)
        base = function.split("(")[0].split("'")[0].split("@")[0]
        for phase, _ in PHASES:
            if base == phase or base.endswith(" " + phase):
                found.setdefault(phase, count)
    return found


def end_to_end(results, out):
    floor_counts = instruction_counts(results, "floor")
    floor = floor_counts[0]
    pairs = {name: pair_figures(results, name) for name, _ in CASES}
    out.append("### End to end (native, no display, `NVKEYCTL_BOXES=none`)\n")
    out.append("| run | instructions | × floor | wall, median | × floor | paired × | CPU, median | × floor | peak memory (`VmHWM`) | × floor | `ru_maxrss` | × floor |")
    out.append("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    b = pairs["plain"]["b"]
    out.append("| floor: `bench/min_launcher.c` | %s | 1.00 | %.3f ms | 1.00 | 1.00 | %.3f ms | 1.00 | %d KB | 1.00 | %d KB | 1.00 |"
               % (format(floor, ","), b["median_ns"] / 1e6, b["cpu_ns"] / 1e6, b["hwm_kb"],
                  b["maxrss_kb"]))
    for name, label in CASES:
        count = instruction_counts(results, name)[0]
        a, b, r = pairs[name]["a"], pairs[name]["b"], pairs[name]["ratio"]
        out.append("| %s | %s | %.2f | %.3f ms | %.3f | %.3f | %.3f ms | %.2f | %d KB | %.2f | %d KB | %.2f |"
                   % (label, format(count, ","), count / floor, a["median_ns"] / 1e6, r["time"],
                      r["paired"], a["cpu_ns"] / 1e6, r["cpu"], a["hwm_kb"], r["hwm"],
                      a["maxrss_kb"], r["maxrss"]))
    out.append("")
    spread = []
    for name in ["floor"] + [n for n, _ in CASES]:
        counts = instruction_counts(results, name)
        spread.append("%s %s" % (name, " / ".join(format(c, ",") for c in counts)))
    out.append("Instructions of three callgrind runs each: " + "; ".join(spread) + ".")
    runs = int(read(os.path.join(results, "runs")).strip())
    batches = pairs["plain"]["batches"]
    out.append("Wall time, CPU time and `ru_maxrss`: %d paired runs of each case "
               "against the floor, in %d batches (each run of the program next to one of the floor, "
               "in alternating order); each figure is the median over the batches of the batch's "
               "median, each ratio the median of the batches' ratios. The floor's row shows the "
               "floor as it ran beside the first case. Peak memory (`VmHWM`): as many runs again, "
               "paired the same way but apart from the timed ones, each traced by `spawn_pair` "
               "(the program alone, not what it starts), which reads `VmHWM` from "
               "`/proc/PID/status` when the process stops at its exit: the process's own peak "
               "resident set. `ru_maxrss` cannot read below the peak of the driver that forked "
               "the process, and reads low." % (runs, batches))
    out.append("")
    out.append("Spread of the ratios between batches (lowest – highest):\n")
    out.append("| run | wall × floor | paired × | CPU × floor | peak memory (`VmHWM`) × floor | `ru_maxrss` × floor |")
    out.append("|---|---:|---:|---:|---:|---:|")
    for name, _ in CASES:
        r = pairs[name]["ratio_range"]
        out.append("| %s | %.3f – %.3f | %.3f – %.3f | %.2f – %.2f | %.2f – %.2f | %.2f – %.2f |"
                   % (name, r["time"][0], r["time"][1], r["paired"][0], r["paired"][1],
                      r["cpu"][0], r["cpu"][1], r["hwm"][0], r["hwm"][1],
                      r["maxrss"][0], r["maxrss"][1]))
    if glob.glob(os.path.join(results, "pair.calibration.*")):
        r = pair_figures(results, "calibration")["ratio_range"]
        out.append("| the floor against itself | %.3f – %.3f | %.3f – %.3f | %.2f – %.2f | %.2f – %.2f | %.2f – %.2f |"
                   % (r["time"][0], r["time"][1], r["paired"][0], r["paired"][1],
                      r["cpu"][0], r["cpu"][1], r["hwm"][0], r["hwm"][1],
                      r["maxrss"][0], r["maxrss"][1]))
    b = pairs["plain"]["b_range"]
    out.append("")
    out.append("The floor's own peak memory ranged over %d – %d KB (`VmHWM`) between batches: "
               "the pages of libc that a run maps depend on where they fall in the page cache "
               "and in the address space, which changes from run to run."
               % (b["hwm_kb"][0], b["hwm_kb"][1]))
    out.append("")

    plain = pairs["plain"]
    count = instruction_counts(results, "plain")[0]
    out.append("Targets of the run without trace:\n")
    out.append("| target | figure | |")
    out.append("|---|---:|---|")
    out.append("| instructions at most %.1f × the floor | %.2f × | %s |"
               % (INSTRUCTION_TARGET, count / floor, verdict(count / floor <= INSTRUCTION_TARGET)))
    out.append("| median wall time at most %.2f × the floor's | %.3f × (paired: %.3f ×) | %s |"
               % (WALL_TARGET, plain["ratio"]["time"], plain["ratio"]["paired"],
                  verdict(plain["ratio"]["time"] <= WALL_TARGET)))
    out.append("| peak memory (`VmHWM`) at most %.1f × the floor's | %.2f × | %s |"
               % (MEMORY_TARGET, plain["ratio"]["hwm"],
                  verdict(plain["ratio"]["hwm"] <= MEMORY_TARGET)))
    out.append("")

    if os.path.exists(os.path.join(results, "pinned.1.program")):
        out.append("Pinned to one CPU and to two (`taskset`), %d pairs each:\n" % (runs // batches))
        out.append("| pair | one CPU, paired × | two CPUs, paired × |")
        out.append("|---|---:|---:|")
        for name, label in (("program", "the program against the floor"),
                            ("new-session", "the floor starting its program in a new session "
                                            "(`min_launcher_new_session`) against the floor")):
            ratios = [display_pair_figures(os.path.join(results, "pinned.%d.%s" % (cpus, name)))
                      ["ratio"]["paired"] for cpus in (1, 2)]
            out.append("| %s | %.3f | %.3f |" % (label, ratios[0], ratios[1]))
        out.append("")

    # Libraries the run without boxes loaded, and calls into the converters.
    loaded = []
    for path in sorted(glob.glob(os.path.join(results, "ld.plain.*"))):
        text = read(path)
        if "needed by /bin/true" in text:
            continue  # the started program's own
        for m in re.finditer(r"file=(\S+) \[\d+\];\s+(needed by|dynamically loaded by)", text):
            if m.group(1) not in loaded:
                loaded.append(m.group(1))
    out.append("Libraries that the run without trace loaded (`LD_DEBUG=files`): %s."
               % ", ".join("`%s`" % name for name in loaded))
    gui = [n for n in loaded if re.search(r"gtk|gdk|gio|glib|gobject|X11|xcb|cairo|pango", n)]
    out.append("GUI or X libraries among them: %s." % (", ".join(gui) if gui else "none"))
    for name, label in (("plain", "without trace"), ("trace", "with trace"),
                        ("missing", "without a profile")):
        path = os.path.join(results, "ltrace." + name)
        if not os.path.exists(path):
            continue
        calls = {"setlocale": 0, "iconv_open": 0, "dlopen": 0}
        for line in read(path).splitlines():
            m = re.search(r"->(\w+)\(", line)
            if m and m.group(1) in calls:
                calls[m.group(1)] += 1
        out.append("Calls (`ltrace`) in the run %s: %s."
                   % (label, ", ".join("%s %d" % (k, v) for k, v in calls.items())))
    out.append("")

    resident_memory(results, out)
    if os.path.exists(os.path.join(results, "program-bytes")):
        out.append("The program's file: %s bytes, of which code (`.text` and `.text.rare`) %s; the floor's: %s bytes.\n"
                   % (format(int(read(os.path.join(results, "program-bytes"))), ","),
                      format(int(read(os.path.join(results, "program-text-bytes"))), ","),
                      format(int(read(os.path.join(results, "floor-bytes"))), ",")))

    out.append("Where the instructions go (callgrind, inclusive counts of one run; a part "
               "includes the parts below it that it calls):\n")
    names = ["floor"] + [n for n, _ in CASES]
    found = {n: inclusive(results, n) for n in names}
    out.append("| part | " + " | ".join(names) + " |")
    out.append("|---|" + "---:|" * len(names))
    total = {n: instruction_counts(results, n)[0] for n in names}
    out.append("| the whole process | " + " | ".join(format(total[n], ",") for n in names) + " |")
    for phase, label in PHASES:
        if not any(phase in found[n] for n in names):
            continue
        cells = [format(found[n][phase], ",") if phase in found[n] else "" for n in names]
        out.append("| %s (`%s`) | %s |" % (label, phase, " | ".join(cells)))
    out.append("")


def resident_memory(results, out):
    """Resident memory by mapping at the end of nine runs each (median per mapping)."""
    cases = {}
    for name in ("floor", "plain"):
        runs = []
        for path in glob.glob(os.path.join(results, "smaps.%s.*" % name)):
            text = read(path)
            if "/usr/bin/true" in text or "/bin/true\n" in text:
                continue  # the started program's own
            mapping = {}
            for line in text.splitlines():
                kilobytes, label = line.split(" ", 1)
                if label.endswith("/min_launcher"):
                    label = "the floor's own file"
                elif label.endswith("/nvkeyctl"):
                    label = "the program's own file"
                mapping[label] = mapping.get(label, 0) + int(kilobytes)
            runs.append(mapping)
        cases[name] = runs
    if not cases["floor"] or not cases["plain"]:
        return
    labels = []
    for name in ("plain", "floor"):
        for run in cases[name]:
            for label in run:
                if label not in labels:
                    labels.append(label)
    out.append("Resident memory at the end of a run, by mapping (KB, the median of %d runs "
               "each; `bench/smaps_at_exit.c`, preloaded, reads `/proc/self/smaps` as the process "
               "exits):\n" % len(cases["plain"]))
    out.append("| mapping | floor | plain |")
    out.append("|---|---:|---:|")
    totals = {"floor": 0, "plain": 0}
    for label in labels:
        cells = []
        for name in ("floor", "plain"):
            value = median([run.get(label, 0) for run in cases[name]])
            totals[name] += value
            cells.append("%d" % value)
        out.append("| `%s` | %s |" % (label, " | ".join(cells)))
    out.append("| all | %d | %d |" % (totals["floor"], totals["plain"]))
    out.append("")


def benchmark_rows(path):
    data = json.loads(read(path))
    return data["benchmarks"], data.get("context", {})


def is_figure(row):
    """A single run, or the median of repetitions when there are some."""
    if row.get("run_type") == "aggregate":
        return row.get("aggregate_name") == "median"
    return row.get("run_type") == "iteration" and row.get("repetitions", 1) <= 1


def switch_parser(results, out):
    path = os.path.join(results, "switch_parser.json")
    if not os.path.exists(path):
        return
    rows, _ = benchmark_rows(path)
    out.append("### Switch parser: all lookups of a run (Setup, TestSwitch, two GetSwitchValue)\n")
    families = {}
    fits = {}
    for row in rows:
        name = row["name"]
        family = name.split("/")[0]
        if row.get("error_occurred"):
            out.append("**%s: %s**" % (name, row.get("error_message")))
        elif name.endswith("_BigO"):
            fits.setdefault(family[:-5], {})["BigO"] = row
        elif name.endswith("_RMS"):
            fits.setdefault(family[:-4], {})["RMS"] = row
        elif is_figure(row):
            families.setdefault(family, []).append(row)
    labels = {"BM_ManySwitches": "many switches (a thousand at 32767 bytes)",
              "BM_OneLongSwitch": "one switch whose quoted value fills the line"}
    for family, items in families.items():
        out.append("%s:\n" % labels.get(family, family))
        out.append("| bytes | switches | CPU time | ns per byte |")
        out.append("|---:|---:|---:|---:|")
        per_byte = []
        sizes = []
        cpu_times = []
        for row in items:
            size = int(row["name"].split("/")[1].split("_")[0])
            cpu_ns = row["cpu_time"] * {"us": 1e3, "ms": 1e6, "ns": 1.0, "s": 1e9}[row["time_unit"]]
            per_byte.append(cpu_ns / size)
            sizes.append(size)
            cpu_times.append(cpu_ns)
            switches = int(row["switches"]) if "switches" in row else 1
            out.append("| %d | %d | %.1f µs | %.1f |" % (size, switches, cpu_ns / 1e3, cpu_ns / size))
        fit = fits.get(family, {})
        big_o = fit.get("BigO", {})
        rms = fit.get("RMS", {})
        # The exponent k of time ~ size^k, fitted over all the sizes: 1 for
        # a linear cost, 2 for a quadratic one.
        xs = [math.log(size) for size in sizes]
        ys = [math.log(t) for t in cpu_times]
        mean_x, mean_y = sum(xs) / len(xs), sum(ys) / len(ys)
        exponent = (sum((x - mean_x) * (y - mean_y) for x, y in zip(xs, ys)) /
                    sum((x - mean_x) ** 2 for x in xs))
        out.append("")
        out.append("Time grows as size^%.3f over the sizes (least squares on the logarithms; 1 is "
                   "linear, 2 quadratic); Google Benchmark's own fit: %s, RMS %.0f %%; the cost "
                   "per byte ranges over %.1f – %.1f ns. Linear: %s."
                   % (exponent,
                      {"N": "O(N)", "lgN": "O(log N)", "NlgN": "O(N log N)", "N^2": "O(N²)",
                       "N^3": "O(N³)", "1": "O(1)"}.get(big_o.get("big_o", "?"), big_o.get("big_o", "?")),
                      rms.get("rms", 0) * 100, min(per_byte), max(per_byte),
                      verdict(0.9 <= exponent <= 1.1)))
        out.append("")


def profile_read(results, out):
    path = os.path.join(results, "profile_read.json")
    if not os.path.exists(path):
        return
    rows, _ = benchmark_rows(path)
    times = {}
    counters = {}
    for row in rows:
        if row.get("error_occurred"):
            out.append("**%s: %s**" % (row["name"], row.get("error_message")))
            continue
        if not is_figure(row):
            continue
        unit = {"us": 1e3, "ms": 1e6, "ns": 1.0, "s": 1e9}[row["time_unit"]]
        times[row["name"].split("/")[0]] = row["real_time"] * unit
        counters[row["name"].split("/")[0]] = row
    out.append("### Profile read: the integer entry at the end of a 10 MB profile\n")
    labels = [("BM_ReadOnce", "reading the file once (open, `read()` into a buffer, close)"),
              ("BM_IniGetInt", "`ini::GetInt` (the program's profile read)"),
              ("BM_InihParse", "inih (`ini_parse`, Debian's libinih-dev)")]
    once = times.get("BM_ReadOnce")
    out.append("| what | time | × reading once |")
    out.append("|---|---:|---:|")
    for key, label in labels:
        if key in times:
            out.append("| %s | %.2f ms | %.2f |" % (label, times[key] / 1e6, times[key] / once))
    paired = counters.get("BM_PairedRatio", {}).get("ratio")
    if paired is not None:
        out.append("| `ini::GetInt` and the read in pairs, one right after the other | | %.2f |"
                   % paired)
    out.append("")
    out.append("Each time is the median of ten repetitions, run in a shuffled order; the "
               "paired figure is the median of ten repetitions of the two in pairs (in turns, "
               "which goes first), each repetition `ini::GetInt`'s time over the read's.")
    out.append("")
    if "BM_IniGetInt" in times and once:
        ratio = paired if paired is not None else times["BM_IniGetInt"] / once
        out.append("Targets: at most %.1f × reading the file once: %.2f × (paired), %s; faster "
                   "than inih: %.2f × inih's time, %s."
                   % (READ_ONCE_TARGET, ratio, verdict(ratio <= READ_ONCE_TARGET),
                      times["BM_IniGetInt"] / times["BM_InihParse"],
                      verdict(times["BM_IniGetInt"] < times["BM_InihParse"])))
        out.append("")


# --- The desktop cases (bench/desktop_bench.sh) ---
# Targets of the window search, as paired ratios to the floor's wall time.
FRAMED_FLOOR_TARGET = 1.2
BARE_FLOOR_TARGET = 1.15
DESKTOP_INSTRUCTION_TARGET = 3.0
PEERS = [("xdotool", "`xdotool search --name`"), ("wmctrl", "`wmctrl -l`")]
# The desktops of the cases: none, and the window managers that frame the
# windows, as bench/desktop_bench.sh names them.
DESKTOPS = [("bare", "No window manager"),
            ("openbox", "Framed by openbox (each client a child of its frame)"),
            ("icewm", "Framed by icewm (each client in a container inside its frame)")]


def desktop_case(name):
    """(desktop, windows, WM_NAME only) of a case name such as icewm-200-wmname."""
    parts = name.split("-")
    return parts[0], int(parts[1]), parts[-1] == "wmname"


def desktop_label(name):
    _, windows, wm_name_only = desktop_case(name)
    titles = "" if windows == 0 else (", WM_NAME only" if wm_name_only else ", toolkit titles")
    return "%d windows%s" % (windows, titles)


def requests_of(results, name):
    figures = {}
    path = os.path.join(results, "desktop.%s.requests" % name)
    if os.path.exists(path):
        for line in read(path).splitlines():
            who, *fields = line.split()
            figures[who] = {k: int(v) for k, v in (f.split("=") for f in fields)}
    return figures


def slope(points):
    """Least-squares slope of (x, y) points."""
    mean_x = sum(x for x, _ in points) / len(points)
    mean_y = sum(y for _, y in points) / len(points)
    return (sum((x - mean_x) * (y - mean_y) for x, y in points) /
            sum((x - mean_x) ** 2 for x, _ in points))


def desktop(results, out, docs):
    out.append("### Window search on a display (native, `NVKEYCTL_BOXES=none`)\n")
    skipped = os.path.join(results, "desktop.skipped")
    if os.path.exists(skipped):
        out.append("Not measured: " + read(skipped).strip() + ".\n")
        return
    cases_path = os.path.join(results, "desktop.cases")
    if not os.path.exists(cases_path):
        return
    cases = read(cases_path).split()
    runs = int(read(os.path.join(results, "desktop.runs")).strip())
    peer_runs = int(read(os.path.join(results, "desktop.peer-runs")).strip())
    figures = {}
    for name in cases:
        figures[name] = {}
        for part in ("floor", "nodisplay", "xdotool", "wmctrl", "cpu1", "cpu2"):
            path = os.path.join(results, "desktop.%s.%s" % (name, part))
            if os.path.exists(path):
                figures[name][part] = display_pair_figures(path)
    desktops = [(d, label) for d, label in DESKTOPS
                if any(desktop_case(n)[0] == d for n in cases)]
    for desktop_name, heading in desktops:
        out.append("%s:\n" % heading)
        out.append("| display | ours, median | floor, median | × floor | paired × | requests, ours / floor | "
                   "round trips, ours / floor | × without a display | %s |"
                   % " | ".join("%s × ours" % label for _, label in PEERS))
        out.append("|---|---:|---:|---:|---:|---:|---:|---:|" + "---:|" * len(PEERS))
        for name in cases:
            if desktop_case(name)[0] != desktop_name:
                continue
            f = figures[name]
            a, b, r = f["floor"]["a"], f["floor"]["b"], f["floor"]["ratio"]
            requests = requests_of(results, name)
            ours, floor = requests.get("ours", {}), requests.get("floor", {})
            peers = []
            for peer, _ in PEERS:
                if peer in f:
                    peers.append("%.1f" % (f[peer]["b"]["median_ns"] / f[peer]["a"]["median_ns"]))
                else:
                    peers.append("–")
            out.append("| %s | %.3f ms | %.3f ms | %.3f | %.3f | %s / %s | %s / %s | %.2f | %s |"
                       % (desktop_label(name), a["median_ns"] / 1e6, b["median_ns"] / 1e6,
                          r["time"], r["paired"], ours.get("requests", "?"),
                          floor.get("requests", "?"), ours.get("rounds", "?"),
                          floor.get("rounds", "?"), f["nodisplay"]["ratio"]["paired"],
                          " | ".join(peers)))
        out.append("")
    out.append("`wmctrl -l` lists what a window manager lists, and without one ends at once "
               "with an error: –. Requests and round trips: one run of each through "
               "`bench/count_requests.py`, a proxy that counts the requests after the set-up, and "
               "as round trips the times the client sent after the server had answered. The "
               "floor, `bench/min_window_search.c`, libxcb %s: the atoms and the root's "
               "children, the client list, then under a list each listed client's parent with "
               "its titles (`_NET_WM_NAME` and `WM_NAME`) and the parents of the clients not yet "
               "placed in a child of the root's, a level a round, else every title of each child "
               "of the root's with its children, each round asked before any answer is read; it "
               "does not look for the windows a window manager does not list, nor at what makes "
               "a window count."
               % ("linked in" if read(os.path.join(results, "desktop.xcb-linking")).strip() == "static"
                  else "loaded as a shared library (no `libxcb.a` here)"))
    out.append("")

    # Cost per window: the slope of the median wall time over the counts of
    # windows with toolkit titles.
    out.append("Cost per window (the least-squares slope of the median wall time over 0, 50, 200 "
               "and 1000 windows with toolkit titles):\n")
    out.append("| | ours | floor | %s |" % " | ".join(label for _, label in PEERS))
    out.append("|---|---:|---:|" + "---:|" * len(PEERS))
    plot = {}
    for desktop_name, _ in desktops:
        shapes = [n for n in cases
                  if desktop_case(n)[0] == desktop_name and not desktop_case(n)[2]]
        series = {"ours": [], "floor": []}
        for name in shapes:
            windows = desktop_case(name)[1]
            f = figures[name]
            series["ours"].append((windows, f["floor"]["a"]["median_ns"] / 1e3))
            series["floor"].append((windows, f["floor"]["b"]["median_ns"] / 1e3))
            for peer, _ in PEERS:
                if peer in f:
                    series.setdefault(peer, []).append((windows, f[peer]["b"]["median_ns"] / 1e3))
        plot[desktop_name] = series
        cells = []
        for who in ["ours", "floor"] + [p for p, _ in PEERS]:
            points = series.get(who, [])
            cells.append("%.1f µs" % slope(points) if len(points) > 1 else "–")
        out.append("| %s | %s |" % (desktop_title(desktop_name), " | ".join(cells)))
    out.append("")
    if docs:
        picture = desktop_picture(results, plot, docs)
        if picture:
            out.append("![A run's wall time against the number of windows](%s)\n" % picture)

    out.append("Targets (paired ratio to the floor):\n")
    out.append("| target | figures | |")
    out.append("|---|---|---|")
    for desktop_name, _ in desktops[1:] + desktops[:1]:
        target = BARE_FLOOR_TARGET if desktop_name == "bare" else FRAMED_FLOOR_TARGET
        chosen = [n for n in cases
                  if desktop_case(n)[0] == desktop_name and desktop_case(n)[1] in (200, 1000)]
        ratios = [(n, figures[n]["floor"]["ratio"]["paired"]) for n in chosen]
        out.append("| %s at most %.2f × the floor at 200 and 1000 windows | %s | %s |"
                   % (desktop_title(desktop_name), target,
                      "; ".join("%s: %.3f" % (desktop_label(n), v) for n, v in ratios),
                      verdict(all(v <= target for _, v in ratios))))
    out.append("")

    pinned = [n for n in cases if "cpu1" in figures[n]]
    if pinned:
        out.append("Pinned (`taskset`), against the floor, paired:\n")
        out.append("| display | one CPU | two CPUs |")
        out.append("|---|---:|---:|")
        for name in pinned:
            f = figures[name]
            out.append("| %s, %s | %.3f | %.3f |"
                       % (desktop_label(name), desktop_title(desktop_case(name)[0]),
                          f["cpu1"]["ratio"]["paired"], f["cpu2"]["ratio"]["paired"]))
        out.append("")

    floor = instruction_counts(results, "floor")[0]
    counts = instruction_counts(results, "desktop-empty")
    ratio = counts[0] / floor
    out.append("Instructions of a run on the empty display (callgrind, three runs: %s): %.2f × "
               "the floor's %s, target at most %.1f ×: %s."
               % (" / ".join(format(c, ",") for c in counts), ratio, format(floor, ","),
                  DESKTOP_INSTRUCTION_TARGET, verdict(ratio <= DESKTOP_INSTRUCTION_TARGET)))
    found = {}
    path = os.path.join(results, "annotate.desktop-empty.txt")
    if os.path.exists(path):
        for line in read(path).splitlines():
            m = re.match(r"\s*([\d,]+) \([\s\d.]+%\)\s+(\S+?):(.*) \[", line)
            if m:
                for key in ("desktop::X11Connection::Open", "desktop::X11Windows::Find"):
                    if m.group(3).startswith(key):
                        found.setdefault(key, int(m.group(1).replace(",", "")))
    if found:
        out.append("Of them: opening the display (the connection, its cookie and its set-up) "
                   "%s, the search itself %s."
                   % (format(found.get("desktop::X11Connection::Open", 0), ","),
                      format(found.get("desktop::X11Windows::Find", 0), ",")))
    out.append("")
    out.append("How: each case an Xvfb display of its own, started with `-noreset` (a server with "
               "no client left would reset between runs, as a desktop's does not) on a number "
               "that has no lock file, no socket file and no abstract socket; "
               "`bench/make_windows.py` maps the windows and waits until each is mapped (and "
               "framed, under a window manager; icewm with its task bar, without its clock and "
               "monitors, which redraw every second). `spawn_pair` runs `nvkeyctl '/i\"/bin/true\"'` against "
               "the floor %d times each, and against each peer %d times each, paired and "
               "interleaved, all with `DISPLAY` set; `display_pair` runs it %d times with "
               "`DISPLAY` and %d times without. The paired ratio is the median of each run's "
               "ratio to the run beside it; a peer's figure is its median over ours."
               % (runs, peer_runs, runs, runs))
    out.append("")


def desktop_title(desktop_name):
    """How a table's row names a desktop."""
    return "bare" if desktop_name == "bare" else "framed by " + desktop_name


def desktop_picture(results, plot, docs):
    """Draws the wall times against the windows with gnuplot; answers the
    picture's path relative to the docs file, or None without gnuplot."""
    if shutil.which("gnuplot") is None:
        return None
    name = "window-search.png"
    data = os.path.join(results, "window-search.dat")
    lines = []
    index = []
    for desktop_name, series in plot.items():
        for who, points in series.items():
            index.append((desktop_name, who))
            lines.append("# %s %s" % (desktop_name, who))
            lines.extend("%d %.1f" % (x, y / 1e3) for x, y in points)
            lines.append("")
            lines.append("")
    with open(data, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    titles = {"ours": "nvkeyctl", "floor": "floor (libxcb)", "xdotool": "xdotool search --name",
              "wmctrl": "wmctrl -l"}
    # A colour a searcher, a mark a desktop.
    colours = {"ours": "#d62728", "floor": "#1f77b4", "xdotool": "#2ca02c", "wmctrl": "#9467bd"}
    points = {"bare": 5, "openbox": 7, "icewm": 9}
    plots = []
    for i, (desktop_name, who) in enumerate(index):
        plots.append("'%s' index %d with linespoints lw 2 lc rgb '%s' pt %d%s title '%s, %s'"
                     % (data, i, colours[who], points.get(desktop_name, 1),
                        " dt 2" if who == "floor" else "", titles[who],
                        desktop_title(desktop_name)))
    script = "\n".join([
        "set terminal pngcairo size 1000,640 font 'sans,10'",
        "set output '%s'" % os.path.join(os.path.dirname(os.path.abspath(docs)), name),
        "set logscale y",
        "set xlabel 'top-level windows'",
        "set ylabel 'wall time of a run, median (ms)'",
        "set key outside right",
        "set grid",
        "plot " + ", ".join(plots),
    ])
    subprocess.run(["gnuplot"], input=script, text=True, check=True)
    return name


FIRST_BOX_TARGET = 1.05


def first_box(results, out):
    path = os.path.join(results, "desktop.first-box")
    if not os.path.exists(path):
        return
    f = display_pair_figures(path)
    a, b, r = f["a"], f["b"], f["ratio"]
    out.append("### The first box (native, `NVKEYCTL_BOXES=gui`, empty Xvfb display)\n")
    out.append("| program, median | min_dialog, median | × min_dialog | paired × | target |")
    out.append("|---:|---:|---:|---:|---|")
    out.append("| %.1f ms | %.1f ms | %.3f | %.3f | at most %.2f ×: %s |"
               % (a["median_ns"] / 1e6, b["median_ns"] / 1e6, r["time"], r["paired"],
                  FIRST_BOX_TARGET, verdict(r["paired"] <= FIRST_BOX_TARGET)))
    out.append("")
    out.append("How: `bench/box_pair.c` starts `nvkeyctl '/z /i\"/bin/true\"'` and "
               "`bench/min_dialog` (one GTK message dialog with the first trace box's caption and "
               "text and the theme's information icon, GTK linked as usual) in turn, paired and "
               "interleaved, and times each from its start to the `MapNotify` of its window on "
               "the root (no window manager), then kills it.\n")


def windows_under_wine(results, out):
    batches = []
    for name in ("1", "2", "3", "find"):
        path = os.path.join(results, "wine." + name)
        if os.path.exists(path):
            figures = display_pair_figures(path)
            if "ratio" in figures:
                batches.append((name, figures))
    if not batches:
        return
    out.append("### The Windows program under Wine\n")
    out.append("`nvkeyctl.exe '/iC:\\windows\\system32\\hostname.exe'` (`NVKEYCTL_BOXES=none`, "
               "no profile; the run's transcript is checked first to hold the start) against "
               "`tests/platform/win32/bare_shell_start.exe`, which only calls `ShellExecuteW` on the same "
               "file, and in the last row against the same with `--find`, which first calls "
               "`FindWindowW` twice, as every run of the program does; all through `wine64`, in "
               "one Wine session kept open on an Xvfb display (as the Windows tests run), paired "
               "by `spawn_pair`.\n")
    out.append("| batch | program, median | floor, median | × floor | paired × |")
    out.append("|---|---:|---:|---:|---:|")
    plain = []
    for name, b in batches:
        label = "against the bare start with `--find`" if name == "find" else name
        if name != "find":
            plain.append(b["ratio"]["paired"])
        out.append("| %s | %.1f ms | %.1f ms | %.3f | %.3f |"
                   % (label, b["a"]["median_ns"] / 1e6, b["b"]["median_ns"] / 1e6,
                      b["ratio"]["time"], b["ratio"]["paired"]))
    out.append("")
    if plain:
        ratio = median(plain)
        out.append("Paired ratio against the bare start, the median of the batches: %.3f ×."
                   % ratio)
        out.append("")


def machine(results, out):
    path = os.path.join(results, "machine")
    if os.path.exists(path):
        out.append("Machine of this run: " + read(path).strip() + "\n")


def main():
    results = sys.argv[1]
    out = [BEGIN, ""]
    machine(results, out)
    end_to_end(results, out)
    desktop(results, out, sys.argv[2] if len(sys.argv) > 2 else None)
    first_box(results, out)
    switch_parser(results, out)
    profile_read(results, out)
    windows_under_wine(results, out)
    out.append(END)
    figures = "\n".join(out) + "\n"
    sys.stdout.write(figures)
    if len(sys.argv) > 2:
        docs = sys.argv[2]
        text = read(docs) if os.path.exists(docs) else BEGIN + "\n" + END + "\n"
        if BEGIN in text and END in text:
            head = text[: text.index(BEGIN)]
            tail = text[text.index(END) + len(END):]
            if tail.startswith("\n"):
                tail = tail[1:]
            text = head + figures + tail
        else:
            text = text.rstrip("\n") + "\n\n" + figures
        with open(docs, "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()

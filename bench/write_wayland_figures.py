#!/usr/bin/env python3
"""Writes the Wayland case's figures (bench/wayland_bench.sh) between the
"wayland figures" markers of docs/performance.md, and prints them.

    bench/write_wayland_figures.py RESULTS_DIR [DOCS]
"""

import os
import sys

BEGIN = "<!-- wayland figures: begin (written by scripts/bench.sh) -->"
END = "<!-- wayland figures: end -->"
CASES = [
    ("sway", "sway, %s native windows listed"),
    ("weston", "weston, which lists none"),
]


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def pair(path):
    figures = {}
    for line in read(path).splitlines():
        key, *fields = line.split()
        figures[key] = {k: float(v) for k, v in (f.split("=") for f in fields)}
    return figures


def counts(results, name):
    path = os.path.join(results, "instructions." + name)
    return [int(x) for x in read(path).split()] if os.path.exists(path) else []


def figures(results):
    out = ["### Window search on Wayland (native, `NVKEYCTL_BOXES=none`)", ""]
    skipped = os.path.join(results, "wayland.skipped")
    if os.path.exists(skipped):
        return out + ["Not measured: " + read(skipped).strip() + ".", ""]
    if not os.path.exists(os.path.join(results, "wayland.runs")):
        return out + ["Not measured.", ""]
    windows = read(os.path.join(results, "wayland.windows")).strip()
    out.append("| compositor | wall with it, median | wall without, median | paired × | CPU × "
               "without | instructions with it | without | added | the library's least: "
               "instructions added | wall added |")
    out.append("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for name, label in CASES:
        path = os.path.join(results, "wayland." + name)
        if not os.path.exists(path):
            continue
        f = pair(path)
        with_it = counts(results, "wayland-%s-with" % name)
        without = counts(results, "wayland-%s-without" % name)
        probe_with = counts(results, "wayland-probe-%s-with" % name)
        probe_without = counts(results, "wayland-probe-%s-without" % name)
        library = (format(probe_with[0] - probe_without[0], ",")
                   if probe_with and probe_without else "not measured")
        probe_path = os.path.join(results, "wayland.probe-" + name)
        library_wall = "not measured"
        if os.path.exists(probe_path):
            p = pair(probe_path)
            library_wall = "%.3f ms" % ((p["a"]["median_ns"] - p["b"]["median_ns"]) / 1e6)
        out.append("| %s | %.3f ms | %.3f ms | %.3f | %.2f | %s | %s | %s | %s | %s |"
                   % (label % windows if "%s" in label else label, f["a"]["median_ns"] / 1e6,
                      f["b"]["median_ns"] / 1e6, f["ratio"]["paired"], f["ratio"]["cpu"],
                      " / ".join(format(c, ",") for c in with_it),
                      " / ".join(format(c, ",") for c in without),
                      format(with_it[0] - without[0], ","), library, library_wall))
    out.append("")
    x_search = counts(results, "desktop-empty")
    plain = counts(results, "plain")
    if x_search and plain:
        out.append("The X search on an empty display (the desktop cases above) adds %s "
                   "instructions to the run without a display."
                   % format(x_search[0] - plain[0], ","))
        out.append("")
    runs = read(os.path.join(results, "wayland.runs")).strip()
    out.append("How: `bench/wayland_bench.sh` runs sway and weston headless, each with a runtime "
               "folder of its own; `bench/display_pair.c` runs `nvkeyctl '/i\"/bin/true\"'` %s "
               "times with `WAYLAND_DISPLAY` naming the compositor's socket and %s times without "
               "it, paired and interleaved; callgrind counts three runs of each side. The "
               "library's least is `bench/wayland_library_probe.c` (libwayland-client loaded "
               "at run time, connected, two round trips) less its run that does nothing, "
               "counted by callgrind and timed by `bench/spawn_pair.c` against that run."
               % (runs, runs))
    out.append("")
    return out


def main():
    results = sys.argv[1]
    text = "\n".join([BEGIN, ""] + figures(results) + [END]) + "\n"
    sys.stdout.write(text)
    if len(sys.argv) > 2:
        docs = sys.argv[2]
        current = read(docs) if os.path.exists(docs) else ""
        if BEGIN in current and END in current:
            head = current[: current.index(BEGIN)]
            tail = current[current.index(END) + len(END):]
            current = head + text.rstrip("\n") + tail
        else:
            current = current.rstrip("\n") + "\n\n" + text
        with open(docs, "w", encoding="utf-8") as f:
            f.write(current)


if __name__ == "__main__":
    main()

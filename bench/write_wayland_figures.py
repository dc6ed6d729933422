#!/usr/bin/env python3
"""Writes the Wayland case's figures (bench/wayland_bench.sh) between the
"wayland figures" markers of docs/performance.md, and prints them.

    bench/write_wayland_figures.py RESULTS_DIR [DOCS]
"""

import os
import re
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
    out += new_paths(results)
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
    out.append("The new paths run as the desktop's user, each paired with the same desktop "
               "without it (`bench/spawn_pair.c` for the box: two copies of the program, one "
               "whose first copy shows its box, one whose first copy holds its lock with its "
               "box in `file:` mode; `bench/display_pair.c` for KWin, with and without "
               "`WAYLAND_DISPLAY`), %s pairs each; the libraries are ld.so's (`LD_DEBUG=libs`), "
               "the new paths' functions callgrind's, callees included." % runs)
    out.append("")
    return out


# The new paths, each against the same desktop without it: (results name,
# what is measured, the run without it).
NEW_PATHS = [
    ("box", "the first copy's box found through its socket (weston)",
     "the same run, the first copy holding its lock with no socket: 1039 answered at once"),
    ("kwin-found", "a native window found through KWin's scripting (KWin, %s other windows)",
     "the same desktop without `WAYLAND_DISPLAY`: nothing searched that way, /bin/true started"),
    ("kwin-miss", "KWin's scripting that finds nothing, /bin/true started",
     "the same desktop without `WAYLAND_DISPLAY`: nothing searched that way, /bin/true started"),
]
# The functions of the new paths (the first copy's socket, KWin's scripting,
# the D-Bus client), by name.
NEW_FUNCTIONS = re.compile(r"BoxSocket|FindBox|PresentBox|AsksFirstCopy|ServesBoxes|ServedBox|"
                           r"ActivationToken|KWin|Dbus|DBus")


def libraries(results, name):
    path = os.path.join(results, "libs." + name)
    if not os.path.exists(path):
        return None
    return [os.path.basename(line) for line in read(path).split()]


def new_functions(results, name):
    """The new paths' functions that ran, with their instructions (callees
    included)."""
    path = os.path.join(results, "annotate.%s.txt" % name)
    if not os.path.exists(path):
        return None
    found = {}
    for line in read(path).splitlines():
        match = re.match(r"\s*([\d,]+) \(\s*[\d.]+%\)\s+[^:]*:(.*?)(?: \[.*\])?$", line)
        if match and NEW_FUNCTIONS.search(match.group(2)):
            function = re.sub(r"\(.*", "", match.group(2))
            found[function] = found.get(function, 0) + int(match.group(1).replace(",", ""))
    return found


def new_paths(results):
    out = []
    rows = []
    windows = read(os.path.join(results, "wayland.windows")).strip()
    for name, label, baseline in NEW_PATHS:
        path = os.path.join(results, "wayland." + name)
        if not os.path.exists(path):
            continue
        f = pair(path)
        with_it = counts(results, "wayland-%s-with" % name)
        without = counts(results, "wayland-%s-without" % name)
        loaded = libraries(results, "wayland-%s-with" % name)
        before = libraries(results, "wayland-%s-without" % name)
        added = "not measured"
        if loaded is not None and before is not None:
            added = ", ".join(sorted(set(loaded) - set(before))) or "none"
        rows.append("| %s | %s | %.3f ms | %.3f ms | %.3f | %s | %s | %s | %s |"
                    % (label % windows if "%s" in label else label, baseline,
                       f["a"]["median_ns"] / 1e6, f["b"]["median_ns"] / 1e6,
                       f["ratio"]["paired"], format(with_it[0], ",") if with_it else "—",
                       format(without[0], ",") if without else "—",
                       format(with_it[0] - without[0], ",") if with_it and without else "—",
                       added))
    if os.path.exists(os.path.join(results, "wayland.kwin-skipped")):
        rows.append("| KWin's scripting | not measured: %s | | | | | | | |"
                    % read(os.path.join(results, "wayland.kwin-skipped")).strip())
    if rows:
        out += ["#### The new paths, each against the same desktop without it", "",
                "| path | the run without it | wall with it, median | without, median | "
                "paired × | instructions with it | without | added | libraries added |",
                "|---|---|---:|---:|---:|---:|---:|---:|---|"] + rows + [""]
    plain = []
    for name, label in (("plain", "no display"), ("x", "an empty X display (Xvfb)")):
        loaded = libraries(results, "wayland-" + name)
        functions = new_functions(results, "wayland-" + name)
        instructions = counts(results, "wayland-" + name)
        if loaded is None or functions is None or not instructions:
            continue
        plain.append("| %s | %s | %s | %s (%s) |"
                     % (label, ", ".join(loaded), format(instructions[0], ","),
                        format(sum(functions.values()), ","),
                        ", ".join("%s %s" % (k, format(v, ",")) for k, v in
                                  sorted(functions.items(), key=lambda item: -item[1]))
                        or "none"))
    if plain:
        out += ["#### Nothing new without a display or on X", "",
                "| run | libraries loaded | instructions | of them in the new paths' functions |",
                "|---|---|---:|---|"] + plain + [""]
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

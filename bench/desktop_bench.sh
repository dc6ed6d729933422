#!/usr/bin/env bash
# The desktop cases of scripts/bench.sh: the program's window search on an X
# display, against the same run without a display.
#
#   bench/desktop_bench.sh RESULTS_DIR BENCH_BIN_DIR PROGRAM [RUNS]
#
# Three displays of Xvfb, each kept from resetting between runs (-noreset, as
# a desktop that always has clients): one holding 200 mapped, titled
# top-level windows (bench/make_windows.py), the same under openbox (every
# window framed), and an empty one. On each, display_pair runs
# `PROGRAM '/i"/bin/true"'` (boxes answered at once) with and without the
# display, paired; on the empty one callgrind also counts the run's
# instructions, and box_pair times the first box against bench/min_dialog.
# Writes desktop.<case> (display_pair's lines), desktop.first-box (box_pair's)
# and instructions.desktop-empty into RESULTS_DIR, or desktop.skipped with the
# reason when Xvfb or openbox is missing.
#
# shellcheck disable=SC2089,SC2090
set -euo pipefail
results=$1
bench=$2
program=$3
runs=${4:-200}
windows=200

for tool in Xvfb openbox; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing (Debian: apt-get install xvfb openbox)" >"$results/desktop.skipped"
    exit 0
  fi
done
rm -f "$results/desktop.skipped"

quiet=(env -i PATH=/usr/bin:/bin HOME="$HOME" LANG=C.UTF-8 NVKEYCTL_BOXES=none)
started=()
cleanup() {
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# Starts an Xvfb that picks a free display number; sets $display.
start_display() {
  local number_file
  number_file=$(mktemp)
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3>"$number_file" 2>/dev/null &
  started+=($!)
  for _ in $(seq 100); do
    [ -s "$number_file" ] && break
    sleep 0.1
  done
  display=:$(head -1 "$number_file")
  rm -f "$number_file"
}

# Starts make_windows on $display and waits for its "ready".
start_windows() {  # extra arguments of make_windows
  local ready
  ready=$(mktemp)
  DISPLAY=$display python3 "$(dirname "$0")/make_windows.py" "$windows" "$@" >"$ready" &
  started+=($!)
  for _ in $(seq 300); do
    grep -q ready "$ready" && break
    sleep 0.1
  done
  grep -q ready "$ready" || { echo "bench: the windows did not come up on $display" >&2; exit 1; }
  rm -f "$ready"
}

pair() {  # case
  echo "bench: desktop, $1 ($runs pairs)" >&2
  "${quiet[@]}" "$bench/display_pair" "$runs" "$display" -- "$program" '/i"/bin/true"' \
    >"$results/desktop.$1"
}

start_display
start_windows
pair bare

# CPU time (clock ticks) that process $1 has used so far.
cpu_ticks() {
  awk '{print $14 + $15}' "/proc/$1/stat"
}

# Waits until process $1 has used no CPU for half a second (at most 30 s):
# a window manager that has just framed many windows is busy for a while
# after they show, and its work would be counted in the first pairs.
settle() {
  local before after
  after=$(cpu_ticks "$1")
  for _ in $(seq 60); do
    before=$after
    sleep 0.5
    after=$(cpu_ticks "$1")
    [ "$after" = "$before" ] && return
  done
}

start_display
DISPLAY=$display openbox >/dev/null 2>&1 &
started+=($!)
window_manager=$!
start_windows --framed
settle "$window_manager"
pair wm

start_display
pair empty
rm -f "$results/instructions.desktop-empty"
for i in 1 2 3; do
  "${quiet[@]}" DISPLAY="$display" valgrind --tool=callgrind \
    --callgrind-out-file="$results/callgrind.desktop-empty.$i" "$program" '/i"/bin/true"' \
    2>"$results/callgrind.desktop-empty.$i.log"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$results/callgrind.desktop-empty.$i.log" \
    >>"$results/instructions.desktop-empty"
done
callgrind_annotate --inclusive=yes "$results/callgrind.desktop-empty.1" \
  >"$results/annotate.desktop-empty.txt" 2>/dev/null
# The first box: the time from the program's start to its first trace box
# mapped, against min_dialog's plain GTK dialog with the same caption, text
# and icon, on the empty display (no window manager: box_pair waits for the
# MapNotify of a child of the root).
echo "bench: desktop, the first box ($runs pairs)" >&2
env -i PATH=/usr/bin:/bin HOME="$HOME" LANG=C.UTF-8 NVKEYCTL_BOXES=gui DISPLAY="$display" \
  NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory \
  "$bench/box_pair" "$runs" -- "$program" '/z /i"/bin/true"' -- \
  "$bench/min_dialog" "NORVELLA セットアップ" '[CMDLINE] Command Line = /z /i"/bin/true"' \
  >"$results/desktop.first-box"
echo "$windows" >"$results/desktop.windows"
echo "$runs" >"$results/desktop.runs"

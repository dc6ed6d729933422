#!/usr/bin/env bash
# The desktop cases of scripts/bench.sh: the program's window search on X
# displays against the search floor (bench/min_window_search.c), against the
# peers a user would reach for (`xdotool search --name`, `wmctrl -l`) and
# against the same run without a display; the first box against a plain GTK
# dialog.
#
#   bench/desktop_bench.sh RESULTS_DIR BENCH_BIN_DIR PROGRAM [RUNS]
#
# Each case is an Xvfb display of its own, kept from resetting between runs
# (-noreset, as a desktop that always has clients), holding 0, 50, 200 or
# 1000 mapped, titled top-level windows (bench/make_windows.py), titled as
# toolkits title theirs or, at 200 and 1000, in WM_NAME alone; bare, framed
# by openbox (the client a child of the frame) and framed by icewm (the
# client in a container inside the frame). On each, spawn_pair runs
# `PROGRAM '/i"/bin/true"'`
# (boxes answered at once) against the floor and against each peer, and
# display_pair against the run without the display; count_requests.py counts
# each one's requests and round trips once. Writes, for each case,
# desktop.<case>.<floor|nodisplay|xdotool|wmctrl|requests> into RESULTS_DIR,
# a case being <bare|openbox|icewm>-<windows>[-wmname]; the program against
# the floor pinned to one CPU and to two (desktop.<case>.cpu1, .cpu2) at 200
# windows; the callgrind count of a run on
# the empty display (instructions.desktop-empty) and the first box
# (desktop.first-box); or desktop.skipped with the reason when a tool is
# missing.
#
# shellcheck disable=SC2089,SC2090
set -euo pipefail
results=$1
bench=$2
program=$3
runs=${4:-200}
peer_runs=${BENCH_PEER_RUNS:-10}
here=$(dirname "$0")

for tool in Xvfb openbox icewm xdotool wmctrl xprop taskset; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing (Debian: apt-get install xvfb openbox icewm xdotool wmctrl x11-utils)" \
      >"$results/desktop.skipped"
    exit 0
  fi
done
rm -f "$results/desktop.skipped"
cp "$bench/xcb-linking" "$results/desktop.xcb-linking"

quiet=(env -i PATH=/usr/bin:/bin HOME="$HOME" LANG=C.UTF-8 NVKEYCTL_BOXES=none)
# icewm reads its preferences from here, not from the user's own: its task bar
# kept, without the clock and the monitors, which redraw it every second and
# would be measured with the runs.
icewm_config=$results/desktop.icewm-config
mkdir -p "$icewm_config"
printf '%s\n' TaskBarShowClock=0 TaskBarShowCPUStatus=0 TaskBarShowMEMStatus=0 \
  TaskBarShowNetStatus=0 TaskBarShowMailboxStatus=0 TaskBarShowAPMStatus=0 \
  >"$icewm_config/preferences"
# The titles the program looks for; the floor and xdotool look for the same.
titles=("NORVELLA セットアップ" "NVKEYCTL")
started=()
cleanup() {
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# True when display number $1 is free: no lock file, no socket file and no
# abstract socket of that name. Xvfb -displayfd checks the first two only,
# and can land on a number whose abstract socket another server holds; the
# clients would then reach that server.
display_free() {
  [ ! -e "/tmp/.X$1-lock" ] && [ ! -e "/tmp/.X11-unix/X$1" ] &&
    ! grep -q " @/tmp/.X11-unix/X$1\$" /proc/net/unix
}

# Sets $number to a free display number, from a random start so that other
# jobs that do the same seldom meet.
free_number() {
  number=$((200 + RANDOM % 600))
  while ! display_free "$number"; do number=$((number + 1)); done
}

# Starts an Xvfb on a free number; sets $display. A server of
# another job that took the number in between makes ours fail: the next
# number is tried. Ours holds the lock file with its own process id.
start_display() {
  local pid
  for _ in $(seq 20); do
    free_number
    Xvfb ":$number" -noreset -nolisten tcp -screen 0 1280x1024x24 2>/dev/null &
    pid=$!
    for _ in $(seq 100); do
      if ! kill -0 "$pid" 2>/dev/null; then break; fi
      if [ -S "/tmp/.X11-unix/X$number" ] &&
        [ "$(tr -d ' ' <"/tmp/.X$number-lock" 2>/dev/null)" = "$pid" ]; then
        started+=("$pid")
        display=:$number
        return
      fi
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  echo "bench: no display could be started" >&2
  exit 1
}

# Starts window manager $1 (openbox or icewm) on $display, and waits until it
# names its check window on the root; sets $window_manager.
start_window_manager() {
  case $1 in
    openbox) DISPLAY=$display openbox >/dev/null 2>&1 & ;;
    icewm) DISPLAY=$display ICEWM_PRIVCFG=$icewm_config icewm >/dev/null 2>&1 & ;;
  esac
  window_manager=$!
  started+=("$window_manager")
  for _ in $(seq 100); do
    DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return
    sleep 0.1
  done
  echo "bench: $1 did not start on $display" >&2
  exit 1
}

# Starts make_windows on $display and waits for its "ready"; sets $windows_pid.
# The ready files are kept in RESULTS_DIR, not in /tmp, which other jobs on a
# shared machine clean: one went there while a case was being set up.
start_windows() {  # count, extra arguments of make_windows
  local ready=$results/desktop.windows-ready
  DISPLAY=$display python3 "$here/make_windows.py" "$@" >"$ready" &
  windows_pid=$!
  started+=("$windows_pid")
  for _ in $(seq 600); do
    grep -q ready "$ready" && break
    sleep 0.1
  done
  grep -q ready "$ready" || { echo "bench: the windows did not come up on $display" >&2; exit 1; }
  rm -f "$ready"
}

# CPU time (clock ticks) that process $1 has used so far.
cpu_ticks() {
  awk '{print $14 + $15}' "/proc/$1/stat"
}

# Waits until process $1 has used no CPU for half a second (at most 60 s):
# a window manager that has just framed many windows is busy for a while
# after they show, and its work would be counted in the first pairs.
settle() {
  local before after
  after=$(cpu_ticks "$1")
  for _ in $(seq 120); do
    before=$after
    sleep 0.5
    after=$(cpu_ticks "$1")
    [ "$after" = "$before" ] && return
  done
}

# The requests and round trips of each searcher, once, through a counting
# proxy on a display number of its own.
count_requests() {  # case
  local out=$results/desktop.$1.requests proxy_ready listen pid
  rm -f "$out"
  free_number
  listen=$number
  proxy_ready=$results/desktop.proxy-ready
  python3 "$here/count_requests.py" "$listen" "${display#:}" "$out.raw" >"$proxy_ready" &
  pid=$!
  for _ in $(seq 100); do
    grep -q ready "$proxy_ready" && break
    sleep 0.1
  done
  local searcher
  for searcher in ours floor xdotool wmctrl; do
    local before=0 after
    [ -f "$out.raw" ] && before=$(wc -l <"$out.raw")
    case $searcher in
      ours) "${quiet[@]}" DISPLAY=":$listen" "$program" '/i"/bin/true"' ;;
      floor) "${quiet[@]}" DISPLAY=":$listen" "$bench/min_window_search" "${titles[@]}" >/dev/null ;;
      xdotool) "${quiet[@]}" DISPLAY=":$listen" xdotool search --name "^${titles[0]}\$" >/dev/null || true ;;
      wmctrl) "${quiet[@]}" DISPLAY=":$listen" wmctrl -l >/dev/null 2>&1 || true ;;
    esac
    # The proxy writes its line when it sees the client go.
    for _ in $(seq 100); do
      after=0
      [ -f "$out.raw" ] && after=$(wc -l <"$out.raw")
      [ "$after" -gt "$before" ] && break
      sleep 0.05
    done
    echo "$searcher $(tail -1 "$out.raw")" >>"$out"
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -f "$out.raw" "$proxy_ready"
}

measure() {  # case, framed (0 or 1)
  local case=$1 framed=$2
  echo "bench: desktop, $case: against the floor, without the display ($runs pairs each)" >&2
  "${quiet[@]}" DISPLAY="$display" "$bench/spawn_pair" --no-memory "$runs" -- \
    "$program" '/i"/bin/true"' -- "$bench/min_window_search" "${titles[@]}" \
    >"$results/desktop.$case.floor"
  "${quiet[@]}" "$bench/display_pair" "$runs" "$display" -- "$program" '/i"/bin/true"' \
    >"$results/desktop.$case.nodisplay"
  echo "bench: desktop, $case: against the peers ($peer_runs pairs each)" >&2
  "${quiet[@]}" DISPLAY="$display" "$bench/spawn_pair" --peer "$peer_runs" -- \
    "$program" '/i"/bin/true"' -- /usr/bin/xdotool search --name "^${titles[0]}\$" \
    >"$results/desktop.$case.xdotool"
  # wmctrl lists only what a window manager lists: bare, it has nothing to do.
  if [ "$framed" = 1 ]; then
    "${quiet[@]}" DISPLAY="$display" "$bench/spawn_pair" --peer "$peer_runs" -- \
      "$program" '/i"/bin/true"' -- /usr/bin/wmctrl -l >"$results/desktop.$case.wmctrl"
  fi
  count_requests "$case"
}

# One CPU against two: the started program, in a new session, runs before
# the program's exit when they share a CPU.
pinned() {  # case
  local cpus
  for cpus in 1 2; do
    "${quiet[@]}" DISPLAY="$display" taskset -c "0-$((cpus - 1))" "$bench/spawn_pair" --no-memory \
      "$runs" -- "$program" '/i"/bin/true"' -- "$bench/min_window_search" "${titles[@]}" \
      >"$results/desktop.$1.cpu$cpus"
  done
}

cases=()
for desktop in bare openbox icewm; do
  framed=$([ "$desktop" = bare ] && echo 0 || echo 1)
  for shape in 0 50 200 1000 200-wmname 1000-wmname; do
    count=${shape%-wmname}
    arguments=("$count")
    [ "$framed" = 1 ] && arguments+=(--framed)
    [ "$shape" != "$count" ] && arguments+=(--wm-name-only)
    case=$desktop-$shape
    cases+=("$case")
    start_display
    [ "$framed" = 1 ] && start_window_manager "$desktop"
    start_windows "${arguments[@]}"
    [ "$framed" = 1 ] && settle "$window_manager"
    measure "$case" "$framed"
    [ "$shape" = 200 ] && pinned "$case"
    if [ "$case" = bare-0 ]; then
      # The empty display: the run's instructions, and the first box.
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
      # The time from the program's start to its first trace box mapped,
      # against min_dialog's plain GTK dialog with the same caption, text
      # and icon (no window manager: box_pair waits for the MapNotify of a
      # child of the root).
      echo "bench: desktop, the first box ($runs pairs)" >&2
      env -i PATH=/usr/bin:/bin HOME="$HOME" LANG=C.UTF-8 NVKEYCTL_BOXES=gui DISPLAY="$display" \
        NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory \
        "$bench/box_pair" "$runs" -- "$program" '/z /i"/bin/true"' -- \
        "$bench/min_dialog" "NORVELLA セットアップ" '[CMDLINE] Command Line = /z /i"/bin/true"' \
        >"$results/desktop.first-box"
    fi
    cleanup
    started=()
  done
done
printf '%s\n' "${cases[@]}" >"$results/desktop.cases"
echo "$runs" >"$results/desktop.runs"
echo "$peer_runs" >"$results/desktop.peer-runs"

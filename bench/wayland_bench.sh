#!/usr/bin/env bash
# The Wayland case of scripts/bench.sh: the program's window search over a
# compositor's list of toplevels, against the same run without a
# compositor, and against the least the Wayland client library would cost.
#
#   bench/wayland_bench.sh RESULTS_DIR BENCH_BIN_DIR PROGRAM [RUNS]
#
# Sway runs headless (as nobody when this runs as root: sway is not run as
# root) with 20 native windows of one foot server, titled "Window N", and
# weston runs headless with none (it lists no toplevels). On each,
# display_pair runs `PROGRAM '/i"/bin/true"'` (boxes answered at once) with
# and without WAYLAND_DISPLAY, paired, and callgrind counts the run's
# instructions with and without it; callgrind also counts
# bench/wayland_library_probe, which loads libwayland-client and makes the
# same two round trips, against its own run that does nothing.
# Writes wayland.<case> (display_pair's lines), wayland.probe-<case>
# (spawn_pair's: the probe against its run that does nothing),
# instructions.wayland-<case>
# and instructions.wayland-probe-<case> into RESULTS_DIR, or wayland.skipped
# with the reason when sway, foot or the library is missing.
#
# Then the new paths, each against the same desktop without it:
# - the first copy's box found through its socket on weston (the run beeps
#   and ends), against the same run where the first copy holds its lock but
#   shows its box in file: mode, so that no socket answers (the run beeps and
#   answers 1039 at once): wayland.box, instructions.wayland-box-{with,without};
# - KWin (kwin_wayland --virtual, no XWayland, 20 native windows of
#   weston-terminal): a native window titled NVKeyCtl found through KWin's scripting
#   interface, and, once it is closed, the search that finds nothing, each
#   against the same run without WAYLAND_DISPLAY, where nothing is searched
#   that way (that run starts /bin/true, as the search that finds nothing
#   does; the run that finds the window starts nothing): wayland.kwin-found,
#   wayland.kwin-miss, instructions.wayland-kwin-{found,miss}-{with,without}
#   and the libraries each side loaded (libs.wayland-kwin-found-{with,without});
#   or wayland.kwin-skipped with the reason;
# - a run without a display and a run on an empty Xvfb display: the libraries
#   they load (libs.wayland-plain, libs.wayland-x) and the instructions the
#   new paths' own functions execute in them (annotate.wayland-{plain,x}.txt).
# These runs are the desktop's user's (the socket answers only the same user,
# and KWin reads the script the program leaves in the user's runtime folder).
set -euo pipefail
results=$1
bench=$2
program=$3
runs=${4:-200}
windows=20

rm -f "$results"/wayland.* "$results"/instructions.wayland-* "$results"/libs.wayland-*
for tool in sway swaymsg foot footclient; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing (Debian: apt-get install sway foot)" >"$results/wayland.skipped"
    exit 0
  fi
done
as_user=()
if [ "$(id -u)" = 0 ]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

started=()
groups=()
folders=()
cleanup() {
  for group in "${groups[@]}"; do kill -- "-$group" 2>/dev/null || true; done
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
  for folder in "${folders[@]}"; do rm -rf "$folder"; done
}
trap cleanup EXIT

# A runtime folder of the compositor's user; sets $runtime.
new_runtime() {
  runtime=$(mktemp -d /tmp/nvkeyctl-wayland-bench.XXXXXX)
  folders+=("$runtime")
  [ ${#as_user[@]} -gt 0 ] && chown nobody "$runtime"
  chmod 700 "$runtime"
}

# Runs its arguments as the compositor's user, in its session.
session() {
  "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman "$@"
}

# Waits (at most 60 s) until the command succeeds.
wait_until() {  # what command...
  local what=$1
  shift
  for _ in $(seq 600); do
    "$@" && return
    sleep 0.1
  done
  echo "bench: gave up waiting for $what" >&2
  exit 1
}

# The compositor's socket, as its clients name it.
wayland_display() { basename "$(compgen -G "$runtime/wayland-*[0-9]" | head -1)"; }

# Starts its arguments in the background as session runs them, as the very
# process whose id it records (no shell in between, so that the clean-up
# ends the program itself); with "client" first, as a client of the
# compositor.
start() {  # [client] command...
  local display=()
  if [ "$1" = client ]; then
    shift
    display=(WAYLAND_DISPLAY="$(wayland_display)")
  fi
  "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman "${display[@]}" "$@" \
    >/dev/null 2>&1 &
  started+=($!)
}

socket_there() { compgen -G "$runtime/wayland-*[0-9]" >/dev/null; }

sway_windows() {
  session swaymsg -s "$(compgen -G "$runtime/sway-ipc.*")" -t get_tree |
    python3 -c 'import json, sys
def count(node):
    return bool(node.get("pid")) + sum(count(c) for c in node.get("nodes", []) + node.get("floating_nodes", []))
print(count(json.load(sys.stdin)))'
}

quiet=(env -i PATH=/usr/bin:/bin HOME="$HOME" LANG=C.UTF-8 NVKEYCTL_BOXES=none)

measure() {  # case
  local socket
  socket=$(compgen -G "$runtime/wayland-*[0-9]" | head -1)
  echo "bench: wayland, $1 ($runs pairs)" >&2
  "${quiet[@]}" "$bench/display_pair" "$runs" "WAYLAND_DISPLAY=$socket" -- \
    "$program" '/i"/bin/true"' >"$results/wayland.$1"
  "${quiet[@]}" WAYLAND_DISPLAY="$socket" "$bench/spawn_pair" --no-memory "$runs" -- \
    "$bench/wayland_library_probe" -- "$bench/wayland_library_probe" none \
    >"$results/wayland.probe-$1"
  for side in with without; do
    local variable=()
    [ "$side" = with ] && variable=(WAYLAND_DISPLAY="$socket")
    for i in 1 2 3; do
      "${quiet[@]}" "${variable[@]}" valgrind --tool=callgrind \
        --callgrind-out-file="$results/callgrind.wayland-$1-$side.$i" "$program" '/i"/bin/true"' \
        2>"$results/callgrind.wayland-$1-$side.$i.log"
      sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$results/callgrind.wayland-$1-$side.$i.log" \
        >>"$results/instructions.wayland-$1-$side"
      local probe=(none)
      [ "$side" = with ] && probe=()
      "${quiet[@]}" "${variable[@]}" valgrind --tool=callgrind \
        --callgrind-out-file="$results/callgrind.wayland-probe-$1-$side.$i" \
        "$bench/wayland_library_probe" "${probe[@]}" \
        2>"$results/callgrind.wayland-probe-$1-$side.$i.log" ||
        echo "bench: the library probe failed on $1" >&2
      sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$results/callgrind.wayland-probe-$1-$side.$i.log" \
        >>"$results/instructions.wayland-probe-$1-$side"
    done
  done
  callgrind_annotate --inclusive=yes "$results/callgrind.wayland-$1-with.1" \
    >"$results/annotate.wayland-$1.txt" 2>/dev/null
}

new_runtime
# Native windows only: no XWayland display is opened.
echo "xwayland disable" >"$runtime/sway.config"
start sway -c "$runtime/sway.config"
wait_until "sway's socket" socket_there
start client foot --server
wait_until "the foot server" compgen -G "$runtime/foot-*.sock"
for i in $(seq "$windows"); do
  session env WAYLAND_DISPLAY="$(wayland_display)" footclient --no-wait --title "Window $i" sleep 100000 >/dev/null 2>&1
done
wait_until "sway's $windows windows" test "$(sway_windows)" -ge "$windows"
measure sway

if command -v weston >/dev/null; then
  new_runtime
  start weston --backend=headless-backend.so --socket=wayland-1 --idle-time=0
  wait_until "weston's socket" socket_there
  measure weston
fi

# The desktop user's runs: boxes answered at once, in the runtime folder.
as_desktop_user() {
  "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
    LANG=C.UTF-8 NVKEYCTL_BOXES=none "$@"
}

# Copies of the program and its profile that the desktop's user runs, in two
# folders of one name length (each copy has a lock of its own); sets $copies.
program_copies() {
  copies=$(mktemp -d /tmp/nvkeyctl-wayland-copies.XXXXXX)
  folders+=("$copies")
  for side in a b; do
    mkdir "$copies/$side"
    cp "$program" "$copies/$side/nvkeyctl"
    cp "$(dirname "$program")"/norvella.ini "$copies/$side/" 2>/dev/null || true
  done
  [ ${#as_user[@]} -gt 0 ] && chown -R nobody "$copies"
  chmod 755 "$copies"
}

# Three runs' instructions (callgrind) of a command the desktop's user runs,
# and the functions that executed them.
counted() {  # name environment... -- command...
  local name=$1 environment=()
  shift
  while [ "$1" != -- ]; do
    environment+=("$1")
    shift
  done
  shift
  for i in 1 2 3; do
    as_desktop_user "${environment[@]}" valgrind --tool=callgrind \
      --callgrind-out-file="$copies/callgrind.out" "$@" 2>"$results/callgrind.$name.$i.log" || true
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$results/callgrind.$name.$i.log" \
      >>"$results/instructions.$name"
    mv "$copies/callgrind.out" "$results/callgrind.$name.$i"
  done
  callgrind_annotate --inclusive=yes --threshold=100 "$results/callgrind.$name.1" \
    >"$results/annotate.$name.txt" 2>/dev/null || true
}

# The libraries a run loads (ld.so's "calling init" lines), one a line.
libraries() {  # name environment... -- command...
  local name=$1 environment=()
  shift
  while [ "$1" != -- ]; do
    environment+=("$1")
    shift
  done
  shift
  as_desktop_user "${environment[@]}" LD_DEBUG=libs LD_DEBUG_OUTPUT="$copies/ld" "$@" || true
  cat "$copies"/ld.* | sed -n 's/.*calling init: //p' | sort -u >"$results/libs.$name"
  rm -f "$copies"/ld.*
}

transcript_of() {  # environment... -- command...: the events of one run
  local environment=()
  while [ "$1" != -- ]; do
    environment+=("$1")
    shift
  done
  shift
  rm -f "$copies/check.jsonl"
  as_desktop_user "${environment[@]}" NVKEYCTL_TRANSCRIPT="$copies/check.jsonl" "$@" || true
  sed 's/,"pid":[0-9]*//' "$copies/check.jsonl"
}

# The first copy's box found through its socket, on weston.
box_case() {
  local socket display
  program_copies
  display=WAYLAND_DISPLAY=$(wayland_display)
  start client env LANG=C.UTF-8 NVKEYCTL_BOXES=gui GDK_BACKEND=wayland NO_AT_BRIDGE=1 \
    GSETTINGS_BACKEND=memory XDG_DATA_DIRS=/usr/local/share:/usr/share "$copies/a/nvkeyctl"
  start client env LANG=C.UTF-8 NVKEYCTL_BOXES="file:$copies/never" \
    NVKEYCTL_TRANSCRIPT="$copies/b.first" "$copies/b/nvkeyctl"
  box_socket_there() { compgen -G "$runtime/*.box" >/dev/null; }
  wait_until "the first copy's box socket" box_socket_there
  wait_until "the other first copy's box" grep -q '"event":"box"' "$copies/b.first"
  # What each side does: found through the socket, or nothing answers.
  { transcript_of "$display" -- "$copies/a/nvkeyctl" '/i"/bin/true"'
    transcript_of "$display" -- "$copies/b/nvkeyctl" '/i"/bin/true"'
    echo "sockets: $(compgen -G "$runtime/*.box" | wc -l)"; } >"$results/wayland.box-check"
  grep -q '"event":"activate"' "$results/wayland.box-check" || {
    echo "bench: the first copy's box was not found" >&2
    exit 1
  }
  echo "bench: wayland, the first copy's box through its socket ($runs pairs)" >&2
  as_desktop_user "$display" "$bench/spawn_pair" --no-memory "$runs" -- \
    "$copies/a/nvkeyctl" '/i"/bin/true"' -- "$copies/b/nvkeyctl" '/i"/bin/true"' \
    >"$results/wayland.box"
  counted wayland-box-with "$display" -- "$copies/a/nvkeyctl" '/i"/bin/true"'
  counted wayland-box-without "$display" -- "$copies/b/nvkeyctl" '/i"/bin/true"'
  libraries wayland-box-with "$display" -- "$copies/a/nvkeyctl" '/i"/bin/true"'
  libraries wayland-box-without "$display" -- "$copies/b/nvkeyctl" '/i"/bin/true"'
}

# Native windows found through KWin's scripting interface.
kwin_case() {
  local kwin display bus found_window
  for tool in kwin_wayland dbus-run-session setsid weston-terminal; do
    if ! command -v "$tool" >/dev/null; then
      echo "$tool is missing (Debian: apt-get install kwin-wayland dbus weston)" \
        >"$results/wayland.kwin-skipped"
      return
    fi
  done
  new_runtime
  program_copies
  # A copy without the file capability that a sandbox may not grant; its
  # name must end so.
  mkdir "$runtime/bin"
  kwin=$runtime/bin/kwin_wayland
  cp "$(command -v kwin_wayland)" "$kwin"
  printf '#!/bin/sh\nenv > "%s.part" && mv "%s.part" "%s"\n' "$runtime/session.env" \
    "$runtime/session.env" "$runtime/session.env" >"$runtime/bin/session.sh"
  chmod 755 "$runtime/bin/session.sh"
  [ ${#as_user[@]} -gt 0 ] && chown -R nobody "$runtime/bin"
  # A session of its own (setsid): dbus-run-session does not end it with itself.
  start setsid dbus-run-session -- "$kwin" --virtual --socket wayland-nvkeyctl --width 1024 \
    --height 768 "$runtime/bin/session.sh"
  groups+=("${started[-1]}")
  wait_until "KWin's session" test -e "$runtime/session.env"
  bus=$(grep '^DBUS_SESSION_BUS_ADDRESS=' "$runtime/session.env")
  display=WAYLAND_DISPLAY=wayland-nvkeyctl
  # Terminals whose shell titles the window (foot does not run under KWin
  # here).
  cat >"$runtime/bin/titled.sh" <<'END'
#!/bin/sh
printf '\033]0;%s\007' "$TITLE"
exec sleep 100000
END
  chmod 755 "$runtime/bin/titled.sh"
  for i in $(seq "$windows"); do
    start env WAYLAND_DISPLAY=wayland-nvkeyctl TITLE="Window $i" weston-terminal \
      --shell="$runtime/bin/titled.sh"
  done
  start env WAYLAND_DISPLAY=wayland-nvkeyctl TITLE=NVKeyCtl weston-terminal \
    --shell="$runtime/bin/titled.sh"
  found_window=${started[-1]}
  found() { transcript_of "$display" "$bus" -- "$copies/a/nvkeyctl" '/i"/bin/true"' |
    grep -q '"event":"activate"'; }
  wait_until "the window titled NVKeyCtl to be found" found
  for outcome in found miss; do
    if [ "$outcome" = miss ]; then
      kill "$found_window"
      closed() { ! found; }
      wait_until "the window titled NVKeyCtl to be gone" closed
    fi
    transcript_of "$display" "$bus" -- "$copies/a/nvkeyctl" '/i"/bin/true"' \
      >"$results/wayland.kwin-$outcome-check"
    echo "bench: wayland, KWin's scripting, $outcome ($runs pairs)" >&2
    as_desktop_user "$bus" "$bench/display_pair" "$runs" "$display" -- \
      "$copies/a/nvkeyctl" '/i"/bin/true"' >"$results/wayland.kwin-$outcome"
    counted "wayland-kwin-$outcome-with" "$display" "$bus" -- "$copies/a/nvkeyctl" '/i"/bin/true"'
    counted "wayland-kwin-$outcome-without" "$bus" -- "$copies/a/nvkeyctl" '/i"/bin/true"'
    libraries "wayland-kwin-$outcome-with" "$display" "$bus" -- "$copies/a/nvkeyctl" '/i"/bin/true"'
    libraries "wayland-kwin-$outcome-without" "$bus" -- "$copies/a/nvkeyctl" '/i"/bin/true"'
  done
}

# A run without a display and one on an empty X display: what they load and
# what of the new paths they execute.
nothing_new_case() {
  local number
  new_runtime
  program_copies
  libraries wayland-plain -- "$copies/a/nvkeyctl" '/i"/bin/true"'
  counted wayland-plain -- "$copies/a/nvkeyctl" '/i"/bin/true"'
  if command -v Xvfb >/dev/null; then
    "${as_user[@]}" Xvfb -displayfd 3 -nolisten tcp 3>"$runtime/display" >/dev/null 2>&1 &
    started+=($!)
    wait_until "Xvfb's display" test -s "$runtime/display"
    number=$(cat "$runtime/display")
    libraries wayland-x DISPLAY=":$number" -- "$copies/a/nvkeyctl" '/i"/bin/true"'
    counted wayland-x DISPLAY=":$number" -- "$copies/a/nvkeyctl" '/i"/bin/true"'
  fi
}

if command -v weston >/dev/null; then
  box_case
fi
kwin_case
nothing_new_case
echo "$windows" >"$results/wayland.windows"
echo "$runs" >"$results/wayland.runs"

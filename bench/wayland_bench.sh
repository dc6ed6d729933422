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
set -euo pipefail
results=$1
bench=$2
program=$3
runs=${4:-200}
windows=20

rm -f "$results"/wayland.* "$results"/instructions.wayland-*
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
folders=()
cleanup() {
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
echo "$windows" >"$results/wayland.windows"
echo "$runs" >"$results/wayland.runs"

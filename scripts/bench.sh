#!/usr/bin/env bash
# Builds the benchmarks in a Release tree and runs them all: the program end
# to end against a minimal launcher, the switch parser by size of the command
# line, and a profile read against reading the file once and against inih.
# Prints the figures and writes them into docs/performance.md, between its
# "figures" markers. Not part of the test suite.
#
#   scripts/bench.sh [extra cmake configure arguments...]
#
# BENCH_RUNS      paired runs for wall time and memory (default 2000)
# BENCH_BUILD_DIR the Release tree (default build-bench)
# BENCH_NO_DOCS=1 print the figures, leave docs/performance.md as it is
# BENCH_JOBS      parallel build jobs (default: the number of CPUs)
# BENCH_DESKTOP_RUNS paired runs of each desktop case (default 200)
# BENCH_PEER_RUNS paired runs of each desktop case against each peer (default 10)
#
# Needs: cmake, g++, libbenchmark-dev, libinih-dev, valgrind, ltrace, python3; for the
# desktop cases xvfb, openbox, icewm, xdotool, wmctrl and libxcb1-dev, and gnuplot
# for their picture, for the Wayland case sway, foot and weston (skipped, and
# said so, without them); for the Windows program under Wine,
# g++-mingw-w64-x86-64-posix and wine64 (the Windows tree, build-windows or
# BENCH_WINDOWS_BUILD_DIR, is built when it is not there).
#
# The cases' arguments hold double quotes that are the program's own, and are
# split at blanks on purpose:
# shellcheck disable=SC2086,SC2089,SC2090
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BENCH_BUILD_DIR:-build-bench}
runs=${BENCH_RUNS:-2000}
jobs=${BENCH_JOBS:-$(nproc 2>/dev/null || echo 2)}

missing=()
for tool in cmake g++ pkg-config valgrind callgrind_annotate ltrace python3 taskset; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "bench: missing ${missing[*]} (Debian: apt-get install cmake g++ pkg-config valgrind ltrace python3 libbenchmark-dev libinih-dev)" >&2
  exit 1
fi

cmake --preset bench -B "$build" "$@" >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null

results=$build/bench-results
rm -rf "$results"
mkdir -p "$results"
results=$(cd "$results" && pwd)
bench=$(cd "$build/bench" && pwd)

# The program runs from a folder of its own, beside its default profile, which
# is there and leaves trace off; a copy in a folder of the same name length
# has none. The folders' paths have a fixed length wherever the clone is, as a
# run walks its own path character by character.
run=$(mktemp -d /tmp/nvkeyctl-bench.XXXXXX)
trap 'rm -rf "$run"' EXIT
mkdir "$run/with" "$run/none"
cp "$build/nvkeyctl" "$run/with/nvkeyctl"
cp "$build/nvkeyctl" "$run/none/nvkeyctl"
printf '[SETTINGS]\r\nNVKeyCtlDebug=0\r\n' >"$run/with/norvella.ini"
program=$run/with/nvkeyctl
echo "$runs" >"$results/runs"
echo "$program" >"$results/program"
{
  printf '%s, %s CPUs (%s), load average %s; ' "$(uname -sr)" "$(nproc)" \
    "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)" "$(cut -d' ' -f1-3 /proc/loadavg)"
  printf '%s, commit %s' "$(g++ --version | head -1)" "$(git rev-parse --short HEAD 2>/dev/null || echo unknown)"
  changed=$(git status --porcelain --untracked-files=no 2>/dev/null | awk '{print $2}' | tr '\n' ' ')
  [ -n "$changed" ] && printf ' with changes not committed yet in: %s' "$changed"
  echo
} >"$results/machine"
stat -c %s "$program" >"$results/program-bytes"
# The code: what a run executes (.text) and what it does not (.text.rare, cmake/native_layout.ld.in).
size -A "$program" | awk '$1 == ".text" || $1 == ".text.rare" {sum += $2} END {print sum}' >"$results/program-text-bytes"
stat -c %s "$bench/min_launcher" >"$results/floor-bytes"

# Every run sees the same small environment: no display, boxes answered at once.
quiet=(env -i PATH=/usr/bin:/bin HOME="$HOME" LANG=C.UTF-8 NVKEYCTL_BOXES=none)

# Each case's arguments, split at blanks as a shell user would type them; the
# double quotes are the program's own, part of the /i value.
declare -A case_program case_args
case_program[plain]=$run/with/nvkeyctl
case_args[plain]='/i"/bin/true"'
case_program[trace]=$run/with/nvkeyctl
case_args[trace]='/z /i"/bin/true"'
case_program[missing]=$run/none/nvkeyctl
case_args[missing]='/i"/bin/true"'
cases=(plain trace missing)

# Instructions (callgrind): three runs each, to show that the count holds.
instructions() {  # name command...
  local name=$1
  shift
  for i in 1 2 3; do
    "${quiet[@]}" valgrind --tool=callgrind --callgrind-out-file="$results/callgrind.$name.$i" \
      "$@" 2>"$results/callgrind.$name.$i.log"
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$results/callgrind.$name.$i.log" >>"$results/instructions.$name"
  done
  callgrind_annotate --inclusive=yes "$results/callgrind.$name.1" >"$results/annotate.$name.txt" 2>/dev/null
}
echo "bench: instructions (callgrind)" >&2
instructions floor "$bench/min_launcher"
for name in "${cases[@]}"; do
  instructions "$name" "${case_program[$name]}" ${case_args[$name]}
done

# Wall time, CPU time and peak memory: paired, interleaved runs, in batches,
# so that a change of the machine's state shows as a spread between batches.
batches=5
echo "$batches" >"$results/batches"
for batch in $(seq "$batches"); do
  for name in "${cases[@]}"; do
    echo "bench: wall time and memory, $name, batch $batch of $batches ($((runs / batches)) pairs)" >&2
    "${quiet[@]}" "$bench/spawn_pair" $((runs / batches)) -- "${case_program[$name]}" ${case_args[$name]} -- \
      "$bench/min_launcher" >"$results/pair.$name.$batch"
  done
  # The floor against itself: how far the ratios stray when nothing differs.
  "${quiet[@]}" "$bench/spawn_pair" $((runs / batches)) -- "$bench/min_launcher" -- \
    "$bench/min_launcher" >"$results/pair.calibration.$batch"
done

# One CPU against two (taskset): the program against the floor, and the floor
# that starts its program in a new session, as the program does, against the
# floor.
for cpus in 1 2; do
  echo "bench: pinned to $cpus CPU(s)" >&2
  "${quiet[@]}" taskset -c "0-$((cpus - 1))" "$bench/spawn_pair" --no-memory $((runs / batches)) -- \
    "$program" '/i"/bin/true"' -- "$bench/min_launcher" >"$results/pinned.$cpus.program"
  "${quiet[@]}" taskset -c "0-$((cpus - 1))" "$bench/spawn_pair" --no-memory $((runs / batches)) -- \
    "$bench/min_launcher_new_session" -- "$bench/min_launcher" >"$results/pinned.$cpus.new-session"
done

# Where the resident memory is at the end of a run, by mapping: nine runs each.
for i in $(seq 9); do
  "${quiet[@]}" SMAPS_AT_EXIT="$results/smaps.floor.$i" LD_PRELOAD="$bench/libsmaps_at_exit.so" \
    "$bench/min_launcher"
  "${quiet[@]}" SMAPS_AT_EXIT="$results/smaps.plain.$i" LD_PRELOAD="$bench/libsmaps_at_exit.so" \
    "$program" '/i"/bin/true"'
done

# What a run without boxes loads and converts.
echo "bench: libraries and conversions" >&2
"${quiet[@]}" LD_DEBUG=files LD_DEBUG_OUTPUT="$results/ld.plain" "$program" '/i"/bin/true"'
"${quiet[@]}" ltrace -e 'setlocale+iconv_open+dlopen' -o "$results/ltrace.plain" "$program" '/i"/bin/true"'
"${quiet[@]}" ltrace -e 'setlocale+iconv_open+dlopen' -o "$results/ltrace.trace" "$program" /z '/i"/bin/true"'
"${quiet[@]}" ltrace -e 'setlocale+iconv_open+dlopen' -o "$results/ltrace.missing" "${case_program[missing]}" '/i"/bin/true"'

# The switch parser.
echo "bench: switch parser" >&2
# Five repetitions of each size; the figures are their medians. Each size is
# first run for half a second unmeasured: the first sizes ran at up to half
# the speed of the later ones without it, as the processor had not yet
# settled.
repeat=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true
  --benchmark_min_warmup_time=0.5)
"$bench/switch_parser_bench" "${repeat[@]}" --benchmark_out="$results/switch_parser.json" \
  --benchmark_out_format=json \
  >"$results/switch_parser.txt" 2>&1

# The profile read.
if [ -x "$bench/profile_read_bench" ]; then
  echo "bench: profile read" >&2
  # Ten repetitions, in an order shuffled between the benchmarks, so that a
  # change of the machine's state spreads over all of them.
  "$bench/profile_read_bench" --benchmark_repetitions=10 --benchmark_report_aggregates_only=true \
    --benchmark_enable_random_interleaving=true --benchmark_out="$results/profile_read.json" \
    --benchmark_out_format=json >"$results/profile_read.txt" 2>&1
fi

# The desktop cases: the window search on Xvfb displays (bench/desktop_bench.sh).
echo "bench: desktop cases" >&2
bench/desktop_bench.sh "$results" "$bench" "$program" "${BENCH_DESKTOP_RUNS:-200}"
# The Wayland case: the window search over a compositor's list (bench/wayland_bench.sh).
echo "bench: wayland case" >&2
bench/wayland_bench.sh "$results" "$bench" "$program" "${BENCH_DESKTOP_RUNS:-200}"

# The Windows program under Wine, against a bare program that only calls
# ShellExecuteW (tests/platform/win32/bare_shell_start.cpp), when the Windows build
# (with its tests) is there: both start the same program of Wine's, in the
# tests' Wine prefix and one Wine session on the tests' virtual display.
windows_build=${BENCH_WINDOWS_BUILD_DIR:-build-windows}
# On a fresh clone the Windows tree is built here, where MinGW-w64 and Wine
# are installed (the test suite's Windows build is the same tree).
if [ ! -f "$windows_build/tests/platform/win32/bare_shell_start.exe" ] &&
  command -v x86_64-w64-mingw32-g++-posix >/dev/null && [ -x /usr/lib/wine/wine64 ]; then
  echo "bench: building the Windows program and its bench floor" >&2
  cmake --preset windows -B "$windows_build" >/dev/null
  cmake --build "$windows_build" -j"$jobs" --target nvkeyctl bare_shell_start session_keeper >/dev/null
fi
if [ -x "$windows_build/nvkeyctl.exe" ] && [ -f "$windows_build/tests/platform/win32/bare_shell_start.exe" ] &&
  [ -x /usr/lib/wine/wine64 ] && command -v Xvfb >/dev/null; then
  echo "bench: the Windows program under Wine" >&2
  prefix=$(cd "$windows_build" && pwd)/wineprefix
  wine_runs=${BENCH_WINE_RUNS:-100}
  tests/platform/win32/wine-run.sh "$prefix" "$windows_build/tests/platform/win32/bare_shell_start.exe" x >/dev/null 2>&1 || true
  tests/platform/win32/display.sh start "$prefix" "$windows_build/tests/platform/win32/session_keeper.exe"
  started='C:\windows\system32\hostname.exe'
  # The path has no blank, so it goes unquoted: Wine would escape quotes
  # inside an argument, and the program would look for a file named with them.
  wine_env=(env -i PATH=/usr/bin:/bin HOME="$HOME" DISPLAY="$(cut -d' ' -f1 "$prefix.display")"
    WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    WINELOADER=/usr/lib/wine/wine64 NVKEYCTL_BOXES=none)
  # A run that fails to start the file would be measured as a failure's cost.
  "${wine_env[@]}" NVKEYCTL_TRANSCRIPT="$results/wine.transcript" \
    /usr/lib/wine/wine64 "$windows_build/nvkeyctl.exe" "/i$started"
  if ! grep -q '"event":"launch".*"result":\(3[3-9]\|[4-9][0-9]\|[0-9]\{3,\}\)' "$results/wine.transcript"; then
    echo "bench: the Windows program did not start $started:" >&2
    cat "$results/wine.transcript" >&2
    tests/platform/win32/display.sh stop "$prefix"
    exit 1
  fi
  # Batches against the bare start, then one against the bare start that
  # also looks for two windows by title first, as every run does.
  for batch in 1 2 3 find; do
    floor=("$windows_build/tests/platform/win32/bare_shell_start.exe")
    [ "$batch" = find ] && floor+=(--find)
    "${wine_env[@]}" "$bench/spawn_pair" --no-memory $((wine_runs / 3)) -- \
      /usr/lib/wine/wine64 "$windows_build/nvkeyctl.exe" "/i$started" -- \
      /usr/lib/wine/wine64 "${floor[@]}" "$started" \
      >"$results/wine.$batch" || true
  done
  tests/platform/win32/display.sh stop "$prefix"
fi

docs=docs/performance.md
[ "${BENCH_NO_DOCS:-0}" = 1 ] && docs=
python3 bench/write_figures.py "$results" ${docs:+"$docs"}
python3 bench/write_wayland_figures.py "$results" ${docs:+"$docs"}

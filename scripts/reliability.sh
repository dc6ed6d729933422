#!/usr/bin/env bash
# Reliability checks beyond the ordinary test run (scripts/test-all.sh runs
# this after the native tests, whose reliability tests run the native program
# under valgrind's memcheck):
#
# 1. build-asan/: the whole program and test suite built with
#    AddressSanitizer, UndefinedBehaviorSanitizer (no recovery) and fault
#    injection, and its whole ctest run; among the tests, every allocation of
#    the real program failing in turn (tests/reliability), checked for leaks
#    by LeakSanitizer.
# 2. build-fuzz/: the libFuzzer targets of fuzz/ (clang), each run for
#    NVKEYCTL_FUZZ_SECONDS (20) on a copy of its seed corpus, all at once,
#    with the seed NVKEYCTL_FUZZ_SEED (1).
#
# Every step runs even when one before it failed; the script fails at the end
# if any did. Figures go to build-asan/reliability-figures.txt and
# build-fuzz/fuzz-figures.txt, and are printed at the end.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
fuzz_seconds=${NVKEYCTL_FUZZ_SECONDS:-20}
# A fixed seed makes a run follow the same mutations each time, so a finding
# can be repeated; set another to explore further.
fuzz_seed=${NVKEYCTL_FUZZ_SEED:-1}
failed=()

step() {
  local name=$1
  shift
  local began=$SECONDS
  echo "== $name"
  if "$@"; then
    echo "== $name: passed in $((SECONDS - began)) s"
  else
    echo "== $name: FAILED after $((SECONDS - began)) s"
    failed+=("$name")
  fi
}

sanitized_suite() {
  cmake --preset asan &&
    cmake --build build-asan -j"$jobs" &&
    rm -f build-asan/reliability-figures.txt &&
    ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
    UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build-asan --output-on-failure -j"$jobs"
}

fuzz_targets() {
  cmake --preset fuzz || return 1
  local targets=()
  for source in fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
  cmake --build build-fuzz -j"$jobs" --target "${targets[@]}" || return 1

  # Each target works on a copy of its corpus, so that nothing is written
  # into the repository; findings go to build-fuzz/artifacts/.
  rm -rf build-fuzz/corpus-run build-fuzz/artifacts build-fuzz/logs
  mkdir -p build-fuzz/corpus-run build-fuzz/artifacts build-fuzz/logs
  local pids=()
  for target in "${targets[@]}"; do
    local name=${target#fuzz_}
    cp -r "fuzz/corpus/$name" "build-fuzz/corpus-run/$name"
    build-fuzz/fuzz/"$target" -max_total_time="$fuzz_seconds" -seed="$fuzz_seed" -timeout=5 \
      -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$name-" \
      "build-fuzz/corpus-run/$name" > "build-fuzz/logs/$name.log" 2>&1 &
    pids+=($!)
  done
  local status=0 index=0
  : > build-fuzz/fuzz-figures.txt
  for target in "${targets[@]}"; do
    local name=${target#fuzz_}
    local result=passed
    wait "${pids[$index]}" || { result=FAILED; status=1; }
    index=$((index + 1))
    local runs corpus
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/logs/$name.log")
    corpus=$(find "build-fuzz/corpus-run/$name" -type f | wc -l)
    local seeds
    seeds=$(find "fuzz/corpus/$name" -type f | wc -l)
    if [ "$result" = passed ]; then
      echo "fuzz $name: passed, ${runs:-?} executions in $fuzz_seconds s, $seeds seeds -> $corpus inputs"
    else
      echo "fuzz $name: FAILED after ${runs:-?} executions (build-fuzz/logs/$name.log)"
    fi | tee -a build-fuzz/fuzz-figures.txt
    if [ "$result" = FAILED ]; then
      grep -E 'ERROR|SUMMARY|runtime error|fuzz_[a-z_]+\.cpp:[0-9]+|Test unit written' \
        "build-fuzz/logs/$name.log" | head -20
    fi
  done
  return $status
}

began=$SECONDS
step "sanitizer and fault-injection suite (build-asan)" sanitized_suite
step "fuzz targets, $fuzz_seconds s each (build-fuzz)" fuzz_targets

echo "== figures"
cat build-asan/reliability-figures.txt build-fuzz/fuzz-figures.txt 2>/dev/null
echo "== reliability checks took $((SECONDS - began)) s"
if [ ${#failed[@]} -gt 0 ]; then
  printf 'failed: %s\n' "${failed[@]}"
  exit 1
fi

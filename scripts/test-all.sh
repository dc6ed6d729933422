#!/usr/bin/env bash
# Builds everything and runs every test. Needs what install-test-deps.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

# The sources keep the project's format (.clang-format).
git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

cmake --preset native -DNVKEYCTL_WERROR=ON -DNVKEYCTL_TESTS=ON
cmake --build build -j"$jobs"
ctest --test-dir build --no-tests=error --output-on-failure -j"$jobs"

# The Windows program, cross-built with MinGW-w64; its tests run under Wine,
# on a virtual display of their own (tests/win32).
cmake --preset windows -DNVKEYCTL_WERROR=ON -DNVKEYCTL_TESTS=ON
cmake --build build-windows -j"$jobs"
ctest --test-dir build-windows --no-tests=error --output-on-failure -j"$jobs"

# Sanitizer and fault-injection builds with their tests, and the fuzz targets
# for a bounded time (docs/robustness.md).
scripts/reliability.sh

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

# The native packages; the .deb is installed on this machine, run from
# /usr/bin and removed again (as root: the CI's user).
cmake --build build --target package
version=$(sed -n 's/^project(nvkeyctl VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
deb=build/nvkeyctl_${version}_amd64.deb
test -f "build/nvkeyctl-$version-linux-x86_64.tar.gz"
dpkg-deb -I "$deb"
dpkg-deb -c "$deb"
test "$(dpkg-deb -f "$deb" Version)" = "$version"
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
if ! as_root dpkg -i "$deb"; then
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -f install -y
fi
test "$(/usr/bin/nvkeyctl --version)" = "nvkeyctl $version"
# The README's example, against the installed copy.
transcript=$(mktemp)
NVKEYCTL_BOXES=tty NVKEYCTL_TRANSCRIPT=$transcript /usr/bin/nvkeyctl /z '/i"/bin/echo installer started"' </dev/null
grep -q '"event":"launch","file":"/bin/echo","parameters":"installer started",.*"result":42' "$transcript"
rm -f "$transcript"
as_root dpkg -r nvkeyctl
# No error from lintian (warnings allowed), where it is installed.
if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb"
fi

# A distribution's build: its flags and hardening options, no warning, the
# C++ runtime shared.
(
  export CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
  cmake -S . -B build-distro -DCMAKE_BUILD_TYPE=None -DNVKEYCTL_WERROR=ON -DNVKEYCTL_TESTS=ON \
    -DNVKEYCTL_STATIC_RUNTIME=OFF
  cmake --build build-distro -j"$jobs"
  ctest --test-dir build-distro --no-tests=error --output-on-failure -j"$jobs"
)

# The Windows program, cross-built with MinGW-w64; its tests run under Wine,
# on a virtual display of their own (tests/win32).
cmake --preset windows -DNVKEYCTL_WERROR=ON -DNVKEYCTL_TESTS=ON
cmake --build build-windows -j"$jobs"
ctest --test-dir build-windows --no-tests=error --output-on-failure -j"$jobs"
cmake --build build-windows --target package
test -f "build-windows/nvkeyctl-$version-win64.zip"

# The 32-bit Windows program; its tests run under 32-bit Wine, in a prefix
# of its own.
cmake --preset windows-x86 -DNVKEYCTL_WERROR=ON -DNVKEYCTL_TESTS=ON
cmake --build build-windows-x86 -j"$jobs"
ctest --test-dir build-windows-x86 --no-tests=error --output-on-failure -j"$jobs"
cmake --build build-windows-x86 --target package
test -f "build-windows-x86/nvkeyctl-$version-win32.zip"

# Sanitizer and fault-injection builds with their tests, and the fuzz targets
# for a bounded time (docs/robustness.md).
scripts/reliability.sh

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

version=$(sed -n 's/^project(nvkeyctl VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)

# A .deb installed into a scratch root by dpkg, with a copy of this
# machine's package database and a log of its own: the dependencies are
# checked against what is installed here, the program runs from the scratch
# root, and it is removed again, leaving no file behind. Nothing of the
# machine changes (an nvkeyctl package installed here stays as it was), and
# no root is needed.
try_deb() {
  local deb=$1 scratch
  scratch=$(mktemp -d)
  mkdir -p "$scratch/root" "$scratch/admin/info" "$scratch/admin/updates"
  cp /var/lib/dpkg/status "$scratch/admin/status"
  touch "$scratch/admin/available"
  # The other packages' file lists, empty (their files are not in the
  # root), under both names dpkg may look for.
  dpkg-query -W -f='${Package}\n${binary:Package}\n' | sort -u |
    sed "s|.*|$scratch/admin/info/&.list|" | xargs touch
  local dpkg=(dpkg --admindir="$scratch/admin" --instdir="$scratch/root" --log="$scratch/dpkg.log"
    --force-script-chrootless --force-not-root)
  "${dpkg[@]}" -i "$deb"
  local program=$scratch/root/usr/bin/nvkeyctl
  test "$("$program" --version)" = "nvkeyctl $version"
  # The program is stripped: no symbol table.
  if readelf -S "$program" | grep -q '\.symtab'; then
    echo "$deb: the program is not stripped" >&2
    return 1
  fi
  # The README's example.
  NVKEYCTL_BOXES=tty NVKEYCTL_TRANSCRIPT="$scratch/transcript" "$program" /z \
    '/i"/bin/echo installer started"' </dev/null
  grep -q '"event":"launch","file":"/bin/echo","parameters":"installer started",.*"result":42' \
    "$scratch/transcript"
  # The installed documents: every relative link resolves beside them, and
  # every one that the manual page's SEE ALSO names is there.
  local doc=$scratch/root/usr/share/doc/nvkeyctl
  scripts/check-doc-links.py "$doc"
  local see_also
  see_also=$(zcat "$scratch/root/usr/share/man/man1/nvkeyctl.1.gz" | sed -n '/^\.SH SEE ALSO/,/^\.SH /p' |
    grep -o '/usr/share/doc/nvkeyctl/[^ ]*')
  test -n "$see_also"
  for path in $see_also; do
    if ! test -f "$scratch/root$path"; then
      echo "$deb: the manual page names $path, which is not installed" >&2
      return 1
    fi
  done
  "${dpkg[@]}" -r nvkeyctl
  test -z "$(find "$scratch/root" -type f)"
  rm -rf "$scratch"
}

# A tar.gz holds one folder with a README at its top, which says what the
# program needs: the libraries it links and the C library's version; the
# documents' relative links resolve in it.
check_tar() {
  local archive=$1 scratch top
  scratch=$(mktemp -d)
  tar -xzf "$archive" -C "$scratch"
  top=$scratch/$(basename "$archive" .tar.gz)
  test -x "$top/bin/nvkeyctl"
  grep -q "^nvkeyctl $version for Linux" "$top/README"
  local library
  for library in $(readelf -d "$top/bin/nvkeyctl" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
    grep -qF "$library" "$top/README"
  done
  local glibc
  glibc=$(readelf --wide --dyn-syms "$top/bin/nvkeyctl" | grep -o '@GLIBC_[0-9.]*' | cut -c8- |
    sort -uV | tail -1)
  grep -q "glibc $glibc or later" "$top/README"
  scripts/check-doc-links.py "$top/share/doc/nvkeyctl"
  rm -rf "$scratch"
}

# The native packages.
cmake --build build --target package
deb=build/nvkeyctl_${version}_amd64.deb
check_tar "build/nvkeyctl-$version-linux-x86_64.tar.gz"
dpkg-deb -I "$deb"
dpkg-deb -c "$deb"
test "$(dpkg-deb -f "$deb" Version)" = "$version"
try_deb "$deb"
# No error from lintian (warnings allowed), where it is installed.
if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb"
fi

# A distribution's build: its flags and hardening options from the
# environment (CMake takes CPPFLAGS as it takes the others), no warning, the
# C++ runtime shared; its package shows lintian no hardening tag.
(
  export CFLAGS="$(dpkg-buildflags --get CFLAGS)" CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS)"
  export CPPFLAGS="$(dpkg-buildflags --get CPPFLAGS)" LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
  cmake -S . -B build-distro -DCMAKE_BUILD_TYPE=None -DNVKEYCTL_WERROR=ON -DNVKEYCTL_TESTS=ON \
    -DNVKEYCTL_STATIC_RUNTIME=OFF
  cmake --build build-distro -j"$jobs"
  ctest --test-dir build-distro --no-tests=error --output-on-failure -j"$jobs"
  cmake --build build-distro --target package
  try_deb "build-distro/nvkeyctl_${version}_amd64.deb"
  check_tar "build-distro/nvkeyctl-$version-linux-x86_64.tar.gz"
  if command -v lintian >/dev/null; then
    tags=$(lintian --display-info "build-distro/nvkeyctl_${version}_amd64.deb")
    printf '%s\n' "$tags"
    if grep -q 'hardening-' <<<"$tags"; then exit 1; fi
  fi
)

# A Windows zip holds the program and its texts, each text with CRLF line
# ends throughout (Notepad of Windows 7 shows LF ones as one line).
check_zip() {
  python3 - "$1" <<'END'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    names = sorted(archive.namelist())
    if names != ["AUTOMATION.txt", "CHANGELOG.txt", "LICENSE.txt", "NEWS.txt", "README.txt",
                 "nvkeyctl.exe"]:
        sys.exit(f"{sys.argv[1]}: {names}")
    for name in names[:-1]:
        text = archive.read(name)
        if not text.endswith(b"\r\n") or text.count(b"\n") != text.count(b"\r\n"):
            sys.exit(f"{sys.argv[1]}: {name} has line ends other than CRLF")
        # Encoded alike: UTF-8, with the byte order mark Notepad knows it by
        # wherever the text goes beyond ASCII.
        body = text[3:] if text.startswith(b"\xef\xbb\xbf") else text
        body.decode("utf-8")
        if body.isascii() == (body is not text):
            sys.exit(f"{sys.argv[1]}: {name} has a byte order mark where it needs none, or none where it needs one")
END
}

# The Windows program, cross-built with MinGW-w64; its tests run under Wine,
# on a virtual display of their own (tests/platform/win32).
cmake --preset windows -DNVKEYCTL_WERROR=ON -DNVKEYCTL_TESTS=ON
cmake --build build-windows -j"$jobs"
ctest --test-dir build-windows --no-tests=error --output-on-failure -j"$jobs"
cmake --build build-windows --target package
check_zip "build-windows/nvkeyctl-$version-win64.zip"

# The 32-bit Windows program; its tests run under 32-bit Wine, in a prefix
# of its own.
cmake --preset windows-x86 -DNVKEYCTL_WERROR=ON -DNVKEYCTL_TESTS=ON
cmake --build build-windows-x86 -j"$jobs"
ctest --test-dir build-windows-x86 --no-tests=error --output-on-failure -j"$jobs"
cmake --build build-windows-x86 --target package
check_zip "build-windows-x86/nvkeyctl-$version-win32.zip"

# Sanitizer and fault-injection builds with their tests, and the fuzz targets
# for a bounded time (docs/robustness.md).
scripts/reliability.sh

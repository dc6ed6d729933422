#!/bin/sh
# Runs the Windows probe under Wine:  wine-probe.sh PREFIX PROBE [ARGUMENTS...]
#
# The probe gets a Wine prefix of its own in the build folder, set up once on
# first use under a lock (that first start takes many seconds). The process
# runs in a Japanese locale, so that Windows' ANSI code page, in which the
# profile functions read and write files without a byte-order mark, is code
# page 932. No display is used; Wine's own messages are silenced and its
# Mono and Gecko installers are never offered.
set -eu
prefix=$1
shift
WINEPREFIX=$prefix
WINEDEBUG=${NVKEYCTL_WINEDEBUG:--all}
WINEDLLOVERRIDES="mscoree,mshtml="
LC_ALL=ja_JP.UTF-8
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES LC_ALL
unset DISPLAY WAYLAND_DISPLAY
# The 64-bit loader itself where it is installed (as tests/win32/wine-run.sh).
if [ -x /usr/lib/wine/wine64 ]; then
  wine=${NVKEYCTL_WINE:-/usr/lib/wine/wine64}
else
  wine=${NVKEYCTL_WINE:-wine}
fi
WINELOADER=$wine
export WINELOADER

ready=$prefix/.nvkeyctl-ready
if [ ! -e "$ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -e "$ready" ]; then
      "$wine" wineboot --init >/dev/null 2>&1
      "${NVKEYCTL_WINESERVER:-wineserver}" -w
      touch "$ready"
    fi
  ) 9>"$prefix.lock"
fi
exec "$wine" "$@"

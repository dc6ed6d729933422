#!/bin/sh
# Runs a Windows program under Wine:  wine-run.sh PREFIX PROGRAM [ARGUMENTS...]
#
# Every test of the Windows build shares one Wine prefix, PREFIX, in the build
# folder. Setting one up costs many seconds, so it is done once, on first use,
# under a lock (tests run in parallel, and the build already runs the unit
# tests to list them). Wine's own messages are silenced; its Mono and Gecko
# installers are never offered.
#
# Programs see only the tests' own virtual display (display.sh), never the
# desktop of the person who runs the tests; without it they have none.
set -eu
prefix=$1
shift
WINEPREFIX=$prefix
WINEDEBUG=${NVKEYCTL_WINEDEBUG:--all}
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
# A 32-bit build's prefix is made for 32-bit programs (its build folder
# holds PREFIX.arch) and run by the 32-bit loader. Any other takes the 64-bit
# loader itself where it is installed: Debian's "wine" command picks the
# 32-bit loader whenever wine32 is installed too, and that loader cannot
# start a 64-bit prefix.
if [ -f "$prefix.arch" ]; then
  read -r WINEARCH <"$prefix.arch"
  export WINEARCH
  wine=${NVKEYCTL_WINE:-$( [ -x /usr/lib/wine/wine ] && echo /usr/lib/wine/wine || echo wine)}
elif [ -x /usr/lib/wine/wine64 ]; then
  wine=${NVKEYCTL_WINE:-/usr/lib/wine/wine64}
else
  wine=${NVKEYCTL_WINE:-wine}
fi
WINELOADER=$wine
export WINELOADER
wineserver=${NVKEYCTL_WINESERVER:-$(command -v wineserver || echo /usr/lib/wine/wineserver)}

ready=$prefix/.nvkeyctl-ready
if [ ! -e "$ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -e "$ready" ]; then
      if ! env -u DISPLAY "$wine" wineboot --init >"$prefix.boot.log" 2>&1; then
        echo "wine-run.sh: setting up the prefix failed:"
        tail -n 40 "$prefix.boot.log"
        exit 1
      fi
      # The Japanese texts of the boxes: the dialog fonts are replaced by a
      # CJK font of the machine (fonts-noto-cjk), as on a Japanese Windows.
      for font in "MS Shell Dlg" "MS Shell Dlg 2" "MS UI Gothic" "Tahoma" "Segoe UI"; do
        env -u DISPLAY "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' \
          /v "$font" /d "Noto Sans CJK JP" /f >/dev/null 2>&1
      done
      # One virtual desktop, which Wine draws whole (captions included), so
      # that no window manager is needed.
      env -u DISPLAY "$wine" reg add 'HKCU\Software\Wine\Explorer' \
        /v Desktop /d Default /f >/dev/null 2>&1
      env -u DISPLAY "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' \
        /v Default /d 1024x768 /f >/dev/null 2>&1
      "$wineserver" -w
      touch "$ready"
    fi
  ) 9>"$prefix.lock"
fi

unset DISPLAY
if [ -f "$prefix.display" ]; then
  read -r display pid <"$prefix.display" || true
  if [ -n "${pid:-}" ] && kill -0 "$pid" 2>/dev/null; then
    DISPLAY=$display
    export DISPLAY
  fi
fi
# Listing a test program's tests changes nothing, so a Wine start that fails
# (once the program ended with 1 having listed nothing) is tried again, the
# prefix's server restarted first, rather than failing the run. Should every
# attempt fail, what Wine said goes to standard output, which is all that
# CTest shows of a failed listing.
case " $* " in
  *" --gtest_list_tests "*)
    said=$(mktemp)
    trap 'rm -f "$said"' EXIT
    for attempt in 1 2 3 4; do
      if [ "$attempt" -eq 4 ]; then WINEDEBUG=err+all; export WINEDEBUG; fi
      if listed=$("$wine" "$@" 2>"$said") && [ -n "$listed" ]; then
        printf '%s\n' "$listed"
        exit 0
      else
        status=$?
      fi
      failures="${failures:-}wine-run.sh: listing the tests failed (attempt $attempt, status $status)
$(sed 's/^/  wine: /' "$said" | tail -n 40)
"
      "$wineserver" -k 2>/dev/null || true
      "$wineserver" -w 2>/dev/null || true
    done
    printf '%s' "$failures"
    exit 1
    ;;
esac
exec "$wine" "$@"

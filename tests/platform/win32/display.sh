#!/bin/sh
# display.sh start PREFIX KEEPER | stop PREFIX: the virtual X display of the
# Windows tests, and the one Wine session that they all run in.
#
# A Wine session draws every window of its programs on the display that it
# was started with, and a program that has no display cannot create windows.
# So the tests of the Windows build share one Xvfb display, started before
# them (a CTest fixture) and stopped after them; wine-run.sh hands it to
# every program that runs in PREFIX. Any Wine session of PREFIX that is
# already running is ended first, since it may have started without it, and
# a new one is started on the display and kept for the tests.
set -eu
action=$1
prefix=$2
state=$prefix.display
WINEPREFIX=$prefix
export WINEPREFIX
wineserver=${NVKEYCTL_WINESERVER:-$(command -v wineserver || echo /usr/lib/wine/wineserver)}

# The Xvfb that an earlier run recorded, if it is still that Xvfb.
recorded_xvfb() {
  [ -f "$state" ] || return 1
  pid=$(cut -d' ' -f2 "$state")
  [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ]
}

stop() {
  "$wineserver" -k 2>/dev/null || true
  if recorded_xvfb; then kill "$pid" 2>/dev/null || true; fi
  rm -f "$state" "$prefix.displayfd" "$prefix.session-ready"
}

case $action in
  start)
    stop
    mkdir -p "$(dirname "$prefix")"
    : >"$prefix.displayfd"
    # Xvfb picks a free display number and writes it once it is ready.
    Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp 9>"$prefix.displayfd" \
      </dev/null >/dev/null 2>&1 &
    pid=$!
    tries=0
    while [ ! -s "$prefix.displayfd" ]; do
      tries=$((tries + 1))
      if [ $tries -gt 100 ] || ! kill -0 $pid 2>/dev/null; then
        echo "display.sh: Xvfb did not start" >&2
        exit 1
      fi
      sleep 0.1
    done
    echo ":$(head -n1 "$prefix.displayfd") $pid" >"$state"
    # One Wine session for all the tests, started here on the display and
    # held open by KEEPER (session_keeper.exe) until stop: a session that
    # starts or ends while a test's programs start can leave one hanging, and
    # each start costs a second. The session's own programs (services, the
    # desktop) keep the standard handles of the program that started them, so
    # they get none of this script's.
    keeper=$3
    ready=$prefix.session-ready
    rm -f "$ready"
    "$wineserver" -p </dev/null >/dev/null 2>&1
    "$(dirname "$0")/wine-run.sh" "$prefix" "$keeper" "Z:$(echo "$ready" | tr / '\\')" \
      </dev/null >/dev/null 2>&1 &
    tries=0
    while [ ! -e "$ready" ]; do
      tries=$((tries + 1))
      if [ $tries -gt 600 ]; then
        echo "display.sh: the Wine session did not start" >&2
        exit 1
      fi
      sleep 0.1
    done
    ;;
  stop)
    stop
    ;;
  *)
    echo "usage: display.sh start PREFIX KEEPER | stop PREFIX" >&2
    exit 2
    ;;
esac

#!/bin/sh
# Runs the Windows probe under Wine:  wine-probe.sh PREFIX PROBE [ARGUMENTS...]
#
# The probe gets a Wine prefix of its own in the build folder, set up on first
# use by the Windows tests' own wrapper (tests/platform/win32/wine-run.sh), and no
# display. It runs in a Japanese locale, so that Windows' ANSI code page, in
# which the profile functions read and write files without a byte-order mark,
# is code page 932.
set -eu
LC_ALL=ja_JP.UTF-8
export LC_ALL
unset DISPLAY WAYLAND_DISPLAY
exec "$(dirname "$0")/../platform/win32/wine-run.sh" "$@"

#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine. Run as root.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
packages=(
  cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  # The native program's dialogs, window search and test display.
  libgtk-3-dev libx11-dev xvfb xauth xdotool x11-apps imagemagick fonts-noto-cjk
  adwaita-icon-theme shared-mime-info openbox groff-base
  # What the package recommends beside them (the sound player and its theme),
  # and the session services a box must not start where none runs.
  gnome-session-canberra dbus-x11 at-spi2-core
  # The X window managers that the guard's tests run under, and the private
  # session bus that some of them need.
  icewm kwin-x11 fluxbox xfwm4 metacity i3-wm mutter dbus-daemon
  # The Wayland desktops of the window search's tests: sway with XWayland and
  # a native terminal, and weston, which lists no windows.
  sway xwayland foot weston fonts-dejavu-core
  # KDE's and GNOME's compositors, each with its session bus and the tool
  # that asks it.
  kwin-wayland gnome-shell dbus dbus-bin libglib2.0-bin
  # GNOME's test clients (the system Python's GTK), and the namespaces that
  # give gnome-shell a /tmp of its own.
  python3-gi gir1.2-gtk-3.0 util-linux
  # The end-to-end test drivers, and the trace of the files a box opens.
  python3 strace
  # The Windows programs: cross compilers and Wine.
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64 wine
  # The packages: the Debian package's dependencies and its check.
  dpkg-dev lintian
  # Fuzzing, sanitizers and the format check.
  clang libclang-rt-14-dev valgrind clang-format
  # The benchmarks (scripts/bench.sh): the peer INI parser, a call tracer, the
  # window search's peers, the window manager that frames clients in containers,
  # and the picture of its figures.
  libinih-dev ltrace wmctrl icewm x11-utils gnuplot-nox
)
# The 32-bit Windows program's tests run under 32-bit Wine, from the i386
# architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  apt-get update -qq
fi
packages+=(wine32:i386)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

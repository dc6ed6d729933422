#!/usr/bin/env python3
"""The running-instance guard on GNOME's compositor: gnome-shell, headless
(--headless --wayland --virtual-monitor), with XWayland, run as an
unprivileged user under a system bus and a session bus of their own.

GNOME lets no client see or raise another client's windows: XWayland
windows are found and brought forward through X, the first copy's box
through its socket, and another program's native window is not found.

Which window has the focus is read from GNOME Shell's own account
(org.gnome.Shell.Introspect's GetWindows), which it gives only to a client
that owns the GTK portal back end's name: tests/system/gnome_client.py,
run by the system's Python with its GObject bindings, owns it.

Mutter takes the first free X display from :0 up and aborts while
/run/systemd/seats shows seats it cannot use, so the test runs itself in
private mount and network namespaces (unshare), with a /tmp of its own and
/run/systemd hidden.

NVKEYCTL_PROGRAM names the program under test.
"""

import glob
import json
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from harness import (CAPTION_TEXT, DESKTOP_DATA_DIRS, EXIT, PROGRAM, TITLE, WAIT_SECONDS, dos,
                     quoted, read_events, wait_for)
from wayland_test import RUNNABLE, USER, Desktop, DesktopCases

GNOME_SHELL = shutil.which("gnome-shell")
DBUS_DAEMON = shutil.which("dbus-daemon")
# The system's Python, with its GObject bindings, which the desktop's user can run.
SYSTEM_PYTHON = shutil.which("python3", path="/usr/bin:/bin")
CLIENT = os.path.join(HERE, "gnome_client.py")
# Set in the namespaces the test runs itself in.
IN_NAMESPACES = "NVKEYCTL_GNOME_TEST_NAMESPACES"

# What GNOME lets a second copy do with each case, as the README's table
# says it; the tests assert each.
FOCUSED = "found and focused"
FOCUSED_WITH_TOKEN = "found; focused only with an activation token"
NOT_REACHABLE = "not reachable"
GNOME_OUTCOMES = {
    "the first copy's box on XWayland": FOCUSED,
    "the first copy's native box": FOCUSED_WITH_TOKEN,
    "another program's XWayland window": FOCUSED,
    "another program's native window": NOT_REACHABLE,
}

SYSTEM_BUS_CONFIG = """\
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%(socket)s</listen>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
"""


def namespace_command():
    """unshare's command that makes private mount and network namespaces
    (and, for a user other than root, a user namespace to own them)."""
    command = ["unshare", "--mount", "--net", "--propagation", "private"]
    if os.geteuid() != 0:
        command[1:1] = ["--user", "--map-current-user"]
    return command


def missing():
    """Why the test cannot run here, or None."""
    if not RUNNABLE:
        return "needs the program and an unprivileged user"
    for tool, name in ((GNOME_SHELL, "gnome-shell"), (DBUS_DAEMON, "dbus-daemon"),
                       (shutil.which("unshare"), "unshare"), (shutil.which("gdbus"), "gdbus"),
                       (SYSTEM_PYTHON, "python3")):
        if not tool:
            return f"needs {name}"
    bindings = subprocess.run([SYSTEM_PYTHON, "-c", "import gi; gi.require_version('Gtk', '3.0')"],
                              capture_output=True, text=True)
    if bindings.returncode:
        return "needs the system Python's GTK 3 bindings (python3-gi, gir1.2-gtk-3.0)"
    if not os.environ.get(IN_NAMESPACES):
        tried = subprocess.run(namespace_command() + ["true"], capture_output=True, text=True)
        if tried.returncode:
            return "needs private mount and network namespaces: " + tried.stderr.strip()
    return None


MISSING = missing()


def mount_private_folders():
    """A /tmp of the test's own, and /run/systemd hidden. The source tree and
    the program under test stay where they are, should they lie in /tmp (a
    clone there, as CI may make): each is bound again from the /tmp that was."""
    kept = []
    for path in sorted({os.path.realpath(os.path.join(HERE, "..", "..")),
                        os.path.dirname(os.path.realpath(PROGRAM))}):
        if path.startswith("/tmp/") and not any(path.startswith(k + "/") for k in kept):
            kept.append(path)
    outer = os.open("/tmp", os.O_PATH | os.O_DIRECTORY)
    try:
        subprocess.run(["mount", "-t", "tmpfs", "tmpfs", "/tmp"], check=True)
        for path in kept:
            os.makedirs(path)
            # As the kernel finds it: mount would make the source a path
            # again, which would name the new /tmp.
            subprocess.run(["mount", "--no-canonicalize", "--bind",
                            "/proc/self/fd/%d/%s" % (outer, path[len("/tmp/"):]),
                            path], check=True, pass_fds=[outer])
    finally:
        os.close(outer)
    os.mkdir("/tmp/.X11-unix")
    os.chmod("/tmp/.X11-unix", 0o1777)
    if os.path.isdir("/run/systemd"):
        subprocess.run(["mount", "-t", "tmpfs", "tmpfs", "/run/systemd"], check=True)


def read_file(path):
    with open(path) as file:
        return file.read()


def no_core():
    # gnome-shell 43 may crash as it is ended; its end is no concern of the test.
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


@unittest.skipIf(MISSING, MISSING)
class GnomeShellTest(DesktopCases, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = None
        cls.agent = None
        try:
            cls.start_gnome_shell()
        except BaseException:
            # What gnome-shell said goes with its private /tmp.
            if os.path.exists(getattr(cls, "log_path", "")):
                with open(cls.log_path, errors="replace") as log:
                    sys.stderr.write(log.read()[-40000:])
            cls.tearDownClass()
            raise

    @classmethod
    def start_gnome_shell(cls):
        mount_private_folders()
        cls.desktop = Desktop("nvkeyctl-gnome-")
        runtime = cls.desktop.path("run")
        config = cls.desktop.path("system-bus.conf")
        system_bus = os.path.join(runtime, "system_bus")
        with open(config, "w") as file:
            file.write(SYSTEM_BUS_CONFIG % {"socket": system_bus})
        cls.bus = {"DBUS_SYSTEM_BUS_ADDRESS": "unix:path=" + system_bus,
                   "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(runtime, "bus")}
        cls.desktop.start([DBUS_DAEMON, "--config-file=" + config, "--nofork", "--nopidfile"])
        cls.desktop.start([DBUS_DAEMON, "--session", "--nofork", "--nopidfile",
                           "--address=" + cls.bus["DBUS_SESSION_BUS_ADDRESS"]])
        wait_for(lambda: os.path.exists(system_bus) and
                 os.path.exists(os.path.join(runtime, "bus")), "the buses")
        cls.log_path = cls.desktop.path("work", "gnome-shell.log")
        with open(cls.log_path, "wb") as log:
            cls.shell = subprocess.Popen(
                [GNOME_SHELL, "--headless", "--wayland", "--virtual-monitor", "1024x768"],
                cwd=cls.desktop.path("work"),
                # The settings and the accessibility bus of a real session.
                env=cls.desktop.environment(XDG_DATA_DIRS=DESKTOP_DATA_DIRS, GSETTINGS_BACKEND=None,
                                            NO_AT_BRIDGE=None, **cls.bus),
                user=USER[0], group=USER[1], extra_groups=[], stdin=subprocess.DEVNULL,
                stdout=log, stderr=subprocess.STDOUT, preexec_fn=no_core)
        cls.desktop.processes.append(cls.shell)

        def display():
            if cls.shell.poll() is not None:
                raise AssertionError(f"gnome-shell ended ({cls.shell.returncode})")
            with open(cls.log_path, errors="replace") as log:
                found = re.search(r"Using public X11 display (:\d+)", log.read())
            return found and found.group(1)

        cls.session_variables = dict(cls.bus, WAYLAND_DISPLAY="wayland-0",
                                     DISPLAY=wait_for(display, "gnome-shell's X display"),
                                     XAUTHORITY=wait_for(lambda: (glob.glob(os.path.join(
                                         runtime, ".mutter-Xwaylandauth.*")) or [None])[0],
                                         "XWayland's authority file"))

        def shell_answers():
            return subprocess.run(
                ["gdbus", "call", "--session", "-d", "org.gnome.Shell", "-o", "/org/gnome/Shell",
                 "-m", "org.freedesktop.DBus.Properties.Get", "org.gnome.Shell", "ShellVersion"],
                env=cls.desktop.environment(**cls.bus), user=USER[0], group=USER[1],
                extra_groups=[], capture_output=True).returncode == 0

        wait_for(shell_answers, "GNOME Shell on the session bus")
        cls.agent = subprocess.Popen([SYSTEM_PYTHON, CLIENT, "agent"], cwd=cls.desktop.path("work"),
                                     env=cls.desktop.environment(**cls.session_variables),
                                     user=USER[0], group=USER[1], extra_groups=[],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

        def overview_closed():
            # GNOME Shell starts in the overview, which Escape closes.
            if not cls.ask("overview"):
                return True
            cls.ask("key Escape")
            return False

        wait_for(overview_closed, "the overview to close")

    @classmethod
    def ask(cls, command):
        cls.agent.stdin.write(command + "\n")
        cls.agent.stdin.flush()
        return json.loads(cls.agent.stdout.readline())

    @classmethod
    def tearDownClass(cls):
        if cls.agent is not None:
            cls.agent.stdin.close()
            cls.agent.wait(timeout=WAIT_SECONDS)
        if cls.desktop is not None:
            cls.desktop.close()

    def windows(self):
        """Every window: (title, focused, X client)."""
        return [(window.get("title"), window["has-focus"], window["client-type"] == 1)
                for window in self.ask("windows")]

    def window(self, title):
        return next((window for window in self.windows() if window[0] == title), None)

    def session(self, **environment):
        return {name: value for name, value in dict(self.session_variables, **environment).items()
                if value is not None}

    def start(self, command, **environment):
        process = self.desktop.start(command, **self.session(**environment))
        self.started.append(process)
        return process

    def client_window(self, title, backend, token_file=None):
        self.start([SYSTEM_PYTHON, CLIENT, "window", title] + ([token_file] if token_file else []),
                   GDK_BACKEND=backend, XDG_DATA_DIRS=DESKTOP_DATA_DIRS)
        wait_for(lambda: self.window(title), f"the window {title}")

    def cover(self, token_file=None):
        """A native window that takes the focus from the others."""
        self.client_window("Cover", "wayland", token_file)
        wait_for(lambda: self.window("Cover")[1], "the cover to be focused")

    def run_second_copy(self, arguments=(), **environment):
        completed = subprocess.run(
            [self.desktop.program] + list(arguments), cwd=self.desktop.path("work"),
            env=self.desktop.environment(**self.session(NVKEYCTL_TRANSCRIPT=self.transcript,
                                                        **environment)),
            user=USER[0], group=USER[1], extra_groups=[], stdin=subprocess.DEVNULL,
            capture_output=True, timeout=WAIT_SECONDS)
        self.assertEqual(completed.returncode, 0)
        return read_events(self.transcript)

    def found(self, title):
        return [{"event": "beep", "type": 48}, {"event": "activate", "title": title}] + EXIT

    def focused(self, title):
        return (self.window(title) or (None, False))[1]

    def expect(self, case, title, token_file=None, **environment):
        """A second copy, run as the case's outcome on GNOME says."""
        outcome = GNOME_OUTCOMES[case]
        if outcome == FOCUSED:
            self.assertEqual(self.run_second_copy(**environment), self.found(title))
            wait_for(lambda: self.focused(title), f"{title} to be focused")
        elif outcome == FOCUSED_WITH_TOKEN:
            # Without a token the box is found and asked to come forward,
            # and GNOME keeps the focus where it is.
            self.assertEqual(self.run_second_copy(**environment), self.found(title))
            self.assertTrue(self.focused("Cover"))
            self.assertFalse(self.focused(title))
            # A token that the focused window got on a key press, as a
            # launcher hands one to the program it starts, lets it come.
            self.ask("key Shift_L")
            token = wait_for(lambda: os.path.exists(token_file) and read_file(token_file),
                             "the cover's activation token")
            os.unlink(self.transcript)
            self.assertEqual(self.run_second_copy(XDG_ACTIVATION_TOKEN=token, **environment),
                             self.found(title))
            wait_for(lambda: self.focused(title), f"{title} to be focused")
        else:
            self.assertEqual(outcome, NOT_REACHABLE)
            # Nothing is found, and with no copy running the installer starts.
            installer = self.installer()
            self.assertEqual(self.run_second_copy(["/i" + quoted(dos(installer))], **environment), [
                {"event": "launch", "file": dos(installer), "parameters": "",
                 "directory": dos(os.path.dirname(installer)), "show": 5, "result": 42}] + EXIT)
            wait_for(lambda: os.path.exists(installer + ".record"), "the installer")
            self.assertTrue(self.focused("Cover"))

    def installer(self):
        script = self.desktop.sandbox.recorder("work", "install", "setup.sh")
        for path in (script, os.path.dirname(script)):
            os.chown(path, *USER)
        return script

    def test_a_first_copys_box_in_the_session_goes_to_xwayland(self):
        first = self.first_copy_with_box()
        self.assertTrue(self.window(TITLE)[2], "the box is no X window")
        self.cover()
        self.expect("the first copy's box on XWayland", TITLE, NVKEYCTL_BOXES="none")
        self.assertIsNone(first.poll(), "the first copy is disturbed")

    def test_a_first_copys_native_box(self):
        for native in ({"GDK_BACKEND": "wayland"}, {"DISPLAY": None}):
            with self.subTest(**native):
                if os.path.exists(self.transcript):
                    os.unlink(self.transcript)
                first = self.first_copy_with_box(**native)
                self.assertFalse(self.window(TITLE)[2], "the box is an X window")
                token_file = self.desktop.path("work", "token")
                self.cover(token_file)
                self.expect("the first copy's native box", TITLE, token_file,
                            NVKEYCTL_BOXES="none", **native)
                self.assertIsNone(first.poll(), "the first copy is disturbed")
                self.tearDown()
                self.started = []
                os.unlink(token_file)

    def test_another_programs_x_window(self):
        self.client_window(CAPTION_TEXT, "x11")
        self.assertTrue(self.window(CAPTION_TEXT)[2], "the window is no X window")
        self.cover()
        self.expect("another program's XWayland window", CAPTION_TEXT)

    def test_another_programs_native_window(self):
        # GNOME gives no client another's windows (its Introspect interface
        # answers only the portal's back end), so the window is not there
        # for the search.
        self.client_window(CAPTION_TEXT, "wayland")
        self.assertFalse(self.window(CAPTION_TEXT)[2], "the window is an X window")
        self.cover()
        self.expect("another program's native window", CAPTION_TEXT)


class ReadmeTableTest(unittest.TestCase):
    """The README's table of desktops and cases says, in its GNOME column,
    what the GNOME test asserts."""

    def test_the_gnome_column_says_what_the_test_asserts(self):
        with open(os.path.join(HERE, "..", "..", "README.md"), encoding="utf-8") as file:
            rows = [[cell.strip() for cell in line.strip().strip("|").split("|")]
                    for line in file if line.startswith("| ")]
        header = next(row for row in rows if row[0] == "case")
        column = next(i for i, name in enumerate(header) if name.startswith("GNOME Shell"))
        cells = {row[0]: row[column] for row in rows if len(row) == len(header)}
        for case, outcome in GNOME_OUTCOMES.items():
            with self.subTest(case=case):
                self.assertTrue(cells[case].startswith(outcome), cells[case])


if __name__ == "__main__":
    if not MISSING and not os.environ.get(IN_NAMESPACES):
        os.environ[IN_NAMESPACES] = "1"
        os.execvp("unshare", namespace_command() + [sys.executable] + sys.argv)
    unittest.main()

#!/usr/bin/env python3
"""The running-instance guard on KDE's compositor: kwin_wayland, headless
(--virtual), with XWayland, run as an unprivileged user under a session bus
of its own. KWin lists no toplevels to clients: native windows are found
and brought forward through its scripting interface, XWayland windows
through X.

Which window is active is read from KWin's own account: a script that the
test loads prints it, and KWin writes a script's prints to its standard
error.

NVKEYCTL_PROGRAM names the program under test.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import CAPTION_TEXT, EXIT, TITLE, WAIT_SECONDS, read_events, wait_for
from wayland_test import RUNNABLE, USER, Desktop, DesktopCases

KWIN = shutil.which("kwin_wayland")
SOCKET = "wayland-nvkeyctl"

# Written by the program KWin starts once it is ready: the session's
# variables, as KWin hands them to the programs it starts. KWin goes on
# without it.
SESSION_SCRIPT = """\
#!/bin/sh
env > "%(file)s.part" && mv "%(file)s.part" "%(file)s"
"""

# A terminal's shell that titles its window, then waits.
TITLED_SHELL = """\
#!/bin/sh
printf '\\033]0;%s\\007' "$NVKEYCTL_TEST_TITLE"
exec sleep 600
"""

# Prints every window as "<tag> active minimised caption" (the caption
# percent-encoded), and "<tag> end". Plasma 6 names the list and the active
# window differently from Plasma 5.
REPORT_SCRIPT = """\
(function () {
  var windows = workspace.windowList ? workspace.windowList() : workspace.clientList();
  var active = workspace.activeWindow !== undefined ? workspace.activeWindow
                                                    : workspace.activeClient;
  for (var i = 0; i < windows.length; ++i) {
    print("%(tag)s " + (windows[i] === active ? 1 : 0) + " " + (windows[i].minimized ? 1 : 0) +
          " " + encodeURIComponent(windows[i].caption));
  }
  print("%(tag)s end");
})();
"""

# Makes the window titled %(title)s active, or minimises it.
ACT_SCRIPT = """\
(function () {
  var windows = workspace.windowList ? workspace.windowList() : workspace.clientList();
  for (var i = 0; i < windows.length; ++i) {
    if (windows[i].caption !== decodeURIComponent("%(title)s")) continue;
    if (%(minimise)s) {
      windows[i].minimized = true;
    } else if (workspace.activeWindow !== undefined) {
      workspace.activeWindow = windows[i];
    } else {
      workspace.activeClient = windows[i];
    }
  }
})();
"""


def group_alive(group):
    """True while a process of the process group `group` runs (not a zombie)."""
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[2]) == group and fields[0] != "Z":
            return True
    return False


def kwin_copy(folder):
    """A copy of kwin_wayland without its file capability (exec of the
    original fails where the bounding set lacks it); its Qt platform plugin
    wants the file's name to end so."""
    copy = os.path.join(folder, "kwin_wayland")
    shutil.copy(KWIN, copy)
    os.chown(copy, *USER)
    return copy


@unittest.skipUnless(RUNNABLE and KWIN and shutil.which("dbus-run-session") and
                     shutil.which("gdbus") and shutil.which("weston-terminal") and
                     shutil.which("xlogo"),
                     "needs the program, an unprivileged user, kwin_wayland, dbus-run-session, "
                     "gdbus, weston-terminal and xlogo")
class KWinTest(DesktopCases, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        try:
            cls.start_kwin()
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def start_kwin(cls):
        cls.kwin = None
        cls.desktop = Desktop("nvkeyctl-kwin-")
        folder = cls.desktop.path("bin")
        session_file = cls.desktop.path("work", "session")
        starter = os.path.join(folder, "session.sh")
        cls.shell = os.path.join(folder, "titled.sh")
        for path, text in ((starter, SESSION_SCRIPT % {"file": session_file}),
                           (cls.shell, TITLED_SHELL)):
            with open(path, "w") as file:
                file.write(text)
            os.chmod(path, 0o755)
        cls.log_path = cls.desktop.path("work", "kwin.log")
        cls.log = open(cls.log_path, "wb")
        cls.kwin = subprocess.Popen(
            ["dbus-run-session", "--", kwin_copy(folder), "--virtual", "--xwayland", "--socket",
             SOCKET, "--width", "1024", "--height", "768", starter],
            cwd=cls.desktop.path("work"), env=cls.desktop.environment(),
            user=USER[0], group=USER[1], extra_groups=[], stdin=subprocess.DEVNULL,
            stdout=cls.log, stderr=subprocess.STDOUT, start_new_session=True)

        def session():
            if not os.path.exists(session_file):
                return None
            with open(session_file) as file:
                return dict(line.rstrip("\n").split("=", 1) for line in file if "=" in line)

        variables = wait_for(session, "KWin's session")
        cls.session_variables = {name: variables[name] for name in
                                 ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        cls.reports = 0

    @classmethod
    def tearDownClass(cls):
        if cls.kwin is not None:
            # The session ends whole: the bus, KWin, its XWayland and what it
            # started are of its process group, which dbus-run-session does
            # not end with itself.
            os.killpg(cls.kwin.pid, signal.SIGTERM)
            try:
                cls.kwin.wait(timeout=WAIT_SECONDS)
            except subprocess.TimeoutExpired:
                pass
            wait_for(lambda: not group_alive(cls.kwin.pid) or os.killpg(cls.kwin.pid, signal.SIGKILL),
                     "KWin's session to end")
            cls.log.close()
        cls.desktop.close()

    def session(self, **environment):
        return {name: value for name, value in dict(self.session_variables, **environment).items()
                if value is not None}

    def script(self, text):
        """Loads and runs `text` in KWin, then unloads it."""
        path = self.desktop.path("work", "script.js")
        with open(path, "w") as file:
            file.write(text)
        os.chown(path, *USER)

        def gdbus(*arguments):
            return subprocess.run(["gdbus", "call", "--session", "-d", "org.kde.KWin"] +
                                  list(arguments), env=self.desktop.environment(**self.session()),
                                  user=USER[0], group=USER[1], extra_groups=[],
                                  capture_output=True, text=True, timeout=WAIT_SECONDS)

        loaded = gdbus("-o", "/Scripting", "-m", "org.kde.kwin.Scripting.loadScript", path,
                       "nvkeyctl-test")
        number = re.search(r"-?\d+", loaded.stdout).group(0)
        # Plasma 6 puts a script's object there, Plasma 5 at /<id>.
        if gdbus("-o", f"/Scripting/Script{number}", "-m", "org.kde.kwin.Script.run").returncode:
            gdbus("-o", f"/{number}", "-m", "org.kde.kwin.Script.run")
        return gdbus

    def windows(self):
        """Every window KWin manages: (caption, active, minimised)."""
        type(self).reports += 1
        tag = f"nvkeyctl-report-{self.reports}"
        gdbus = self.script(REPORT_SCRIPT % {"tag": tag})

        def report():
            with open(self.log_path, "rb") as log:
                lines = [line.decode("utf-8", "replace").split(tag + " ", 1)[1].strip()
                         for line in log if (tag + " ").encode() in line]
            return lines if lines and lines[-1] == "end" else None

        lines = wait_for(report, "KWin's report")
        gdbus("-o", "/Scripting", "-m", "org.kde.kwin.Scripting.unloadScript", "nvkeyctl-test")
        found = []
        for line in lines[:-1]:
            active, minimised, caption = line.split(" ", 2)
            found.append((urllib.parse.unquote(caption), active == "1", minimised == "1"))
        return found

    def window(self, title):
        return next((window for window in self.windows() if window[0] == title), None)

    def act(self, title, minimise=False):
        gdbus = self.script(ACT_SCRIPT % {"title": urllib.parse.quote(title),
                                          "minimise": "true" if minimise else "false"})
        gdbus("-o", "/Scripting", "-m", "org.kde.kwin.Scripting.unloadScript", "nvkeyctl-test")

    def start(self, command, **environment):
        process = self.desktop.start(command, **self.session(**environment))
        self.started.append(process)
        return process

    def native_window(self, title):
        self.start(["weston-terminal", "--shell=" + self.shell], DISPLAY=None,
                   NVKEYCTL_TEST_TITLE=title)
        wait_for(lambda: self.window(title), f"the window {title}")

    def cover(self):
        """A native window that takes the focus from the others."""
        self.native_window("Cover")
        self.act("Cover")
        wait_for(lambda: self.window("Cover")[1], "the cover to be active")

    def second_copy(self, title, **environment):
        """A second copy finds the window `title` and KWin makes it active."""
        completed = subprocess.run(
            [self.desktop.program], cwd=self.desktop.path("work"),
            env=self.desktop.environment(**self.session(NVKEYCTL_TRANSCRIPT=self.transcript,
                                                        **environment)),
            user=USER[0], group=USER[1], extra_groups=[], stdin=subprocess.DEVNULL,
            capture_output=True, timeout=WAIT_SECONDS)
        self.assertEqual(completed.returncode, 0)
        self.assertEqual(read_events(self.transcript), [
            {"event": "beep", "type": 48},
            {"event": "activate", "title": title}] + EXIT)
        wait_for(lambda: (self.window(title) or (None, False))[1], f"{title} to be active")
        self.assertFalse(self.window(title)[2], f"{title} is still minimised")

    def test_another_programs_native_window_is_brought_forward(self):
        self.native_window(CAPTION_TEXT)
        self.cover()
        self.second_copy(CAPTION_TEXT)

    def test_another_programs_minimised_native_window_is_restored(self):
        self.native_window(CAPTION_TEXT)
        self.cover()
        self.act(CAPTION_TEXT, minimise=True)
        wait_for(lambda: self.window(CAPTION_TEXT)[2], "the window to be minimised")
        self.second_copy(CAPTION_TEXT)

    def test_another_programs_x_window_is_brought_forward(self):
        self.start(["xlogo", "-title", CAPTION_TEXT])
        wait_for(lambda: self.window(CAPTION_TEXT), "the X window")
        self.cover()
        self.second_copy(CAPTION_TEXT)

    def test_a_first_copys_x_box_is_brought_forward(self):
        first = self.first_copy_with_box()
        self.cover()
        self.second_copy(TITLE, NVKEYCTL_BOXES="none")
        self.assertIsNone(first.poll(), "the first copy is disturbed")

    def test_a_first_copys_native_box_is_brought_forward(self):
        first = self.first_copy_with_box(GDK_BACKEND="wayland")
        self.cover()
        self.second_copy(TITLE, NVKEYCTL_BOXES="none")
        self.assertIsNone(first.poll(), "the first copy is disturbed")


if __name__ == "__main__":
    unittest.main()

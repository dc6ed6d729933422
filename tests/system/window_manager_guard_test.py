#!/usr/bin/env python3
"""The running-instance guard under real X window managers, each on an Xvfb
display of its own: a second copy finds the window of the title it looks for
however the window manager holds it, and the window manager brings it
forward. One test class per window manager, each its own ctest entry; a
window manager that is not installed is skipped.

What the window manager did is read from what it tells the X server: the
stacking order of its frames (children of the root window), the active window
it names on the root (_NET_ACTIVE_WINDOW), the clients' WM_STATE and whether
they are viewable.

NVKEYCTL_PROGRAM names the program under test.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
from dataclasses import dataclass, field

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import (CAPTION_TEXT, EXIT, MESSAGE_1024, PROGRAM, TITLE, WAIT_SECONDS, XServerTest,
                     box, read_events, signal_end, wait_for)

NORMAL_STATE = 1
ICONIC_STATE = 3

I3_CONFIG = """\
# Nothing started beside it (the system's configuration starts a bar and a
# first-run wizard); windows laid out as tabs, so that each new one covers the
# others as on a stacking desktop. Dialogs and pop-ups float.
workspace_layout tabbed
font pango:DejaVu Sans 8
"""


@dataclass
class Manager:
    """How a window manager is started for the tests, and what it cannot do."""

    command: list
    # Started under a session bus of its own (dbus-run-session).
    session_bus: bool = False
    # Files written into its home folder before it starts.
    files: dict = field(default_factory=dict)
    environment: dict = field(default_factory=dict)
    start_seconds: float = WAIT_SECONDS
    # Whether it has an iconic (minimised) state at all.
    iconifies: bool = True
    # Whether it keeps a minimised window mapped (stacked out of sight) rather
    # than unmapping it.
    maps_iconic: bool = False
    # Whether windows of one kind (dialogs, pop-ups: floating) always lie
    # over windows of the other (tiles), whatever was activated last.
    tiles: bool = False

    def start(self, display, home):
        """The window manager on `display`, in a process group of its own;
        its output goes to home/manager.log."""
        for name, text in self.files.items():
            path = os.path.join(home, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as out:
                out.write(text.replace("$HOME", home))
        runtime = os.path.join(home, "run")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "DISPLAY": display,
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_RUNTIME_DIR": runtime,
            "LANG": "C.UTF-8",
        }
        env.update(self.environment)
        command = ((["dbus-run-session", "--"] if self.session_bus else [])
                   + [argument.replace("$HOME", home) for argument in self.command])
        with open(os.path.join(home, "manager.log"), "wb") as log:
            return subprocess.Popen(command, cwd=home, env=env, stdin=subprocess.DEVNULL,
                                    stdout=log, stderr=log, start_new_session=True)


MANAGERS = {
    "openbox": Manager(["openbox", "--sm-disable"]),
    # Holds a client in a container inside its frame.
    "icewm": Manager(["icewm"]),
    # Holds a client in a wrapper inside its frame. It reaches for a session
    # bus (its global shortcuts service) and starts slowly.
    "kwin": Manager(["kwin_x11", "--replace"], session_bus=True,
                    environment={"QT_QPA_PLATFORM": "xcb"}, start_seconds=3 * WAIT_SECONDS),
    # Without a configuration of its own, the default one sets a wallpaper,
    # and the helper that sets it shows a message where it cannot.
    "fluxbox": Manager(["fluxbox"], files={".fluxbox/init": "session.configVersion: 13\n",
                                           ".fluxbox/overlay": "background: none\n"}),
    # Its settings come from a daemon on the session bus.
    "xfwm4": Manager(["xfwm4", "--replace"], session_bus=True),
    "metacity": Manager(["metacity", "--replace", "--sm-disable"], session_bus=True),
    "i3": Manager(["i3", "-c", "$HOME/i3.conf"], files={"i3.conf": I3_CONFIG},
                  iconifies=False, tiles=True),
    # A compositor that keeps minimised windows mapped, for their previews,
    # under a window of its own that covers the screen (its guard window).
    "mutter": Manager(["mutter", "--x11", "--replace", "--sm-disable"], session_bus=True,
                      maps_iconic=True),
}


class GuardUnderWindowManager(XServerTest):
    """The guard's cases under the window manager that a class below names."""

    manager_name = None
    screen = "1280x1024x24"
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        if cls.manager_name is None:
            raise unittest.SkipTest("the window managers' tests run in the classes below")
        manager = MANAGERS[cls.manager_name]
        cls.manager = manager
        for program in [manager.command[0]] + (["dbus-run-session"] if manager.session_bus
                                               else []):
            if not shutil.which(program):
                raise unittest.SkipTest(program + " is not installed")
        if not PROGRAM or not shutil.which("Xvfb"):
            raise unittest.SkipTest("needs the program (NVKEYCTL_PROGRAM) and Xvfb")
        super().setUpClass()
        cls.home = tempfile.mkdtemp(prefix=f"nvkeyctl-{cls.manager_name}-")
        cls.process = manager.start(cls.display_name, cls.home)
        try:
            cls.wait_for_window_manager(manager.start_seconds,
                                        lambda: cls.process.poll() is not None)
            if cls.process.poll() is not None:
                raise RuntimeError(f"{cls.manager_name} ended at its start: " + cls.log())
        except BaseException:
            cls.stop_manager()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.stop_manager()

    @classmethod
    def log(cls):
        with open(os.path.join(cls.home, "manager.log"), "rb") as log:
            return log.read()[-4000:].decode(errors="replace")

    @classmethod
    def stop_manager(cls):
        """Ends the window manager's process group: it, its session bus and
        whatever the bus started for it. Its display goes first, which ends
        every X client; a signal could come while fluxbox is inside Xlib, and
        its handler, which calls Xlib too, would wait for itself for good."""
        cls.x.close()
        cls.server.terminate()
        cls.server.wait()
        cls.x = cls.server = None
        try:
            cls.process.wait(timeout=WAIT_SECONDS)
        finally:
            # What the session bus started and is still on its way out.
            try:
                os.killpg(cls.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            cls.process.wait()
            shutil.rmtree(cls.home, ignore_errors=True)

    def managed(self, **properties):
        """A window of the test's, once the window manager has framed it."""
        window = self.window(**properties)
        self.wait(lambda: self.x.wm_state(window) == NORMAL_STATE
                  and self.x.frame(window) != window and self.x.is_viewable(window),
                  "the window manager to frame the window")
        return window

    def wait(self, condition, what):
        """wait_for, whose failure tells what the window manager shows of
        the test's windows."""
        try:
            return wait_for(condition, what)
        except AssertionError as failure:
            raise AssertionError(f"{failure}; {self.scene()}") from None

    def scene(self):
        stacking = self.x.stacking()
        windows = []
        listed = self.x.client_list()
        for window in listed + [w for w in self.windows if w not in listed]:
            frame = self.x.frame(window)
            windows.append(
                f"{window:#x}: WM_STATE {self.x.wm_state(window)}, "
                f"{' '.join(self.x.atoms(window, '_NET_WM_STATE')) or 'no _NET_WM_STATE'}, "
                f"{'viewable' if self.x.is_viewable(window) else 'not viewable'}, frame "
                f"{frame:#x} at {stacking.index(frame) if frame in stacking else None}")
        active = self.x.active_window()
        ended = self.process.poll()
        return ((f"active {active:#x}; " if active is not None else "no active window; ")
                + "; ".join(windows)
                + (f"; {self.manager_name} ended ({ended})" if ended is not None else "")
                + f"; its output: {self.log()[-1500:]}")

    def hidden(self, window):
        """Whether the window is minimised, as the window manager says."""
        return (self.x.wm_state(window) == ICONIC_STATE
                and "_NET_WM_STATE_HIDDEN" in self.x.atoms(window, "_NET_WM_STATE")
                and (self.manager.maps_iconic or not self.x.is_viewable(window)))

    def above(self, upper, lower):
        """Whether the frame of `upper` lies over that of `lower`."""
        frames = self.x.frame(upper), self.x.frame(lower)
        stacking = self.x.stacking()
        # A frame is missing for the moment it is being replaced.
        return (all(frame in stacking for frame in frames)
                and stacking.index(frames[0]) > stacking.index(frames[1]))

    def cover(self, *windows, **properties):
        """A window that the window manager has made active over `windows`."""
        cover = self.managed(utf8_title="a window over it", size=(1024, 768), **properties)
        self.x.activate(cover)
        self.wait(lambda: self.x.active_window() == cover, "the cover to be active")
        self.wait(lambda: all(self.above(cover, window) for window in windows),
                 "the cover to lie over the window")
        return cover

    def assert_guard_finds(self, title):
        completed = self.box.run([], display=self.display_name)
        self.assertEqual(completed.returncode, 0, completed.stderr)
        self.assertEqual(self.box.events(), [
            {"event": "beep", "type": 48}, {"event": "activate", "title": title}] + EXIT)

    def wait_until_active_over(self, window, cover):
        self.wait(lambda: self.x.active_window() == window, "the window to be active")
        self.wait(lambda: self.above(window, cover), "the window to be brought over the cover")

    def test_another_programs_window_is_brought_forward_and_made_active(self):
        target = self.managed(title=CAPTION_TEXT)
        cover = self.cover(target)
        self.assert_guard_finds(CAPTION_TEXT)
        self.wait_until_active_over(target, cover)

    def test_the_first_copys_box_is_brought_forward_and_made_active(self):
        transcript = self.box.path("first.jsonl")
        first = self.start_with_box(transcript)
        try:
            dialog = self.wait(lambda: self.x.find_mapped(TITLE), "the first copy's box")
            self.wait(lambda: self.x.wm_state(dialog) == NORMAL_STATE
                     and self.x.frame(dialog) != dialog, "the box to be framed")
            # A cover of the box's own kind: a window manager may keep dialogs
            # in a layer of their own (i3 floats them over its tiles).
            cover = self.cover(dialog, window_type="DIALOG")
            self.assert_guard_finds(TITLE)
            self.wait_until_active_over(dialog, cover)
            self.assertIsNone(first.poll(), "the first copy ended")
        finally:
            first.terminate()
            first.wait(timeout=WAIT_SECONDS)
        self.assertEqual(read_events(transcript), box(MESSAGE_1024) + signal_end(signal.SIGTERM))
        self.wait(lambda: self.x.find_mapped(TITLE) is None, "the box to go")

    def test_a_minimised_window_is_restored_and_made_active(self):
        target = self.managed(title=CAPTION_TEXT)
        self.x.iconify(target)
        if self.manager.iconifies:
            self.wait(lambda: self.hidden(target), "the window to be minimised")
        else:
            # It has no iconic state and leaves the request unanswered: once
            # it has framed a window mapped after the request, the window is
            # still a normal one.
            self.managed(utf8_title="a window mapped after the request")
            self.assertEqual(self.x.wm_state(target), NORMAL_STATE)
        self.assert_guard_finds(CAPTION_TEXT)
        self.wait(lambda: self.x.wm_state(target) == NORMAL_STATE and self.x.is_viewable(target)
                 and "_NET_WM_STATE_HIDDEN" not in self.x.atoms(target, "_NET_WM_STATE"),
                 "the window to be restored")
        self.wait(lambda: self.x.active_window() == target, "the window to be active")

    def test_the_pop_up_is_raised_over_its_owner_after_it(self):
        owner = self.managed(title=CAPTION_TEXT)
        popup = self.managed(utf8_title="its pop-up", transient_for=owner)
        # A tiling window manager floats the pop-up over the tiles: a cover
        # over it floats too (a dialog), and lies over the tiled owner
        # whichever is active.
        cover = self.cover(owner, popup, window_type="DIALOG" if self.manager.tiles else None)
        self.assert_guard_finds(CAPTION_TEXT)
        # The pop-up was brought forward last: it is the active one, over
        # its owner and the cover.
        self.wait_until_active_over(popup, cover)
        self.wait(lambda: self.above(popup, owner), "the pop-up over its owner")
        if not self.manager.tiles:
            self.wait(lambda: self.above(owner, cover), "the owner to be brought over the cover")


class OpenboxGuardTest(GuardUnderWindowManager):
    manager_name = "openbox"


class IcewmGuardTest(GuardUnderWindowManager):
    manager_name = "icewm"


class KwinGuardTest(GuardUnderWindowManager):
    manager_name = "kwin"


class FluxboxGuardTest(GuardUnderWindowManager):
    manager_name = "fluxbox"


class Xfwm4GuardTest(GuardUnderWindowManager):
    manager_name = "xfwm4"


class MetacityGuardTest(GuardUnderWindowManager):
    manager_name = "metacity"


class I3GuardTest(GuardUnderWindowManager):
    manager_name = "i3"


class MutterGuardTest(GuardUnderWindowManager):
    manager_name = "mutter"


if __name__ == "__main__":
    unittest.main()

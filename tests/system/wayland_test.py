#!/usr/bin/env python3
"""The running-instance guard on a Wayland desktop: sway, headless, with
XWayland, run as an unprivileged user (nobody when the test runs as root)
with a runtime directory of its own; and weston, which lists no toplevels.

What the compositor did is read from its own account of its windows
(`swaymsg -t get_tree`): which one is focused and which are visible. Its
windows are laid out as tabs, so that only the focused one of a workspace is
visible.

NVKEYCTL_PROGRAM names the program under test.
"""

import json
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import (CAPTION_TEXT, DESKTOP_DATA_DIRS, EXIT, MESSAGE_1024, PROGRAM, TITLE,
                     WAIT_SECONDS, Sandbox, box, read_events, wait_for)

SWAY_CONFIG = """\
xwayland enable
workspace_layout tabbed
"""

# An X client of the desktop's user (XWayland lets no other user in): a
# window and its pop-up, transient for it, both kept until it is ended.
POP_UP_CLIENT = """\
import signal, sys
sys.path.insert(0, sys.argv[1])
import x11_client
x = x11_client.Display(sys.argv[2])
owner = x.create(title=sys.argv[3])
popup = x.create(title=sys.argv[4], mapped=False)
x.set_transient_for(popup, owner)
x.x.XMapWindow(x.display, popup)
x.sync()
signal.pause()
"""


def desktop_user():
    """The user the compositor and every program of the test run as: the
    test's own, or nobody when the test runs as root (sway is not run as
    root). None when there is no such user."""
    if os.geteuid() != 0:
        return os.geteuid(), os.getegid()
    try:
        entry = pwd.getpwnam("nobody")
    except KeyError:
        return None
    return entry.pw_uid, entry.pw_gid


USER = desktop_user()
RUNNABLE = bool(PROGRAM and USER)


class Desktop:
    """A folder the desktop's user owns, with a copy of the program under
    test (the build may be in a folder that only root enters), and the
    programs started there as that user, with nothing of the test's
    environment."""

    def __init__(self, prefix):
        self.sandbox = Sandbox(prefix=prefix)
        self.processes = []
        self.program = self.sandbox.path("bin", "nvkeyctl")
        os.makedirs(os.path.dirname(self.program))
        shutil.copy(PROGRAM, self.program)
        for folder, _, files in os.walk(self.sandbox.root):
            os.chown(folder, *USER)
            for name in files:
                os.chown(os.path.join(folder, name), *USER)

    def path(self, *parts):
        return self.sandbox.path(*parts)

    def environment(self, **extra):
        env = self.sandbox.environment(**extra)
        return {name: value for name, value in env.items() if value is not None}

    def start(self, command, **environment):
        process = subprocess.Popen(command, cwd=self.path("work"),
                                   env=self.environment(**environment),
                                   user=USER[0], group=USER[1], extra_groups=[],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.processes.append(process)
        return process

    def output(self, command, **environment):
        return subprocess.run(command, cwd=self.path("work"), env=self.environment(**environment),
                              user=USER[0], group=USER[1], extra_groups=[],
                              stdin=subprocess.DEVNULL, capture_output=True, check=True,
                              timeout=WAIT_SECONDS).stdout

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=WAIT_SECONDS)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.sandbox.remove()


def wayland_socket(runtime):
    names = [name for name in os.listdir(runtime)
             if name.startswith("wayland-") and not name.endswith(".lock")]
    return names[0] if names else None


class DesktopCases:
    """What the guard's tests on a desktop share. Each test has a transcript
    of its own; the programs it started (`self.started`, through the class's
    `start`) are ended after it, and the next waits until the desktop shows
    none of their windows (the class's `windows`)."""

    def setUp(self):
        self.transcript = self.desktop.path("work", f"{self.id().rsplit('.', 1)[-1]}.jsonl")
        self.started = []

    def tearDown(self):
        for process in self.started:
            process.terminate()
            process.wait(timeout=WAIT_SECONDS)
        wait_for(lambda: not self.windows(), "the test's windows to be gone")

    def first_copy_with_box(self, **environment):
        """A first copy that shows message 1024 in a dialog and waits."""
        first = self.start([self.desktop.program], NVKEYCTL_BOXES="gui",
                           NVKEYCTL_TRANSCRIPT=self.desktop.path("work", "first.jsonl"),
                           XDG_DATA_DIRS=DESKTOP_DATA_DIRS, **environment)
        wait_for(lambda: self.window(TITLE), "the first copy's box")
        return first


@unittest.skipUnless(RUNNABLE and shutil.which("sway") and shutil.which("foot") and
                     shutil.which("xlogo"),
                     "needs the program, an unprivileged user, sway, foot and xlogo")
class SwayTest(DesktopCases, unittest.TestCase):
    """A second copy on sway brings forward the window it finds, native or
    XWayland, whatever sway's policy for X clients' activation."""

    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop("nvkeyctl-sway-")
        config = cls.desktop.path("sway.config")
        with open(config, "w") as file:
            file.write(SWAY_CONFIG)
        runtime = cls.desktop.path("run")
        cls.desktop.start(["sway", "-c", config], WLR_BACKENDS="headless",
                          WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        cls.wayland = wait_for(lambda: wayland_socket(runtime), "sway's socket")
        cls.ipc = wait_for(lambda: next((os.path.join(runtime, name) for name in os.listdir(runtime)
                                         if name.startswith("sway-ipc.")), None),
                           "sway's command socket")
        # Sway's XWayland display, as sway hands it to the programs it starts.
        display_file = cls.desktop.path("work", "display")
        cls.swaymsg("exec", f"echo $DISPLAY > {display_file}.part && mv {display_file}.part "
                            f"{display_file}")

        def display():
            if not os.path.exists(display_file):
                return None
            with open(display_file) as file:
                return file.read().strip() or None

        cls.display = wait_for(display, "sway's X display")

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    @classmethod
    def swaymsg(cls, *arguments):
        return json.loads(cls.desktop.output(["swaymsg", "-s", cls.ipc] + list(arguments)))

    def setUp(self):
        self.swaymsg("focus_on_window_activation", "urgent")
        super().setUp()

    def windows(self):
        """Every window: (title, focused, visible, in the scratchpad)."""
        found = []

        def walk(node, scratchpad):
            scratchpad = scratchpad or node.get("name") == "__i3_scratch"
            if node.get("pid"):
                found.append((node.get("name"), node["focused"], node.get("visible", False),
                              scratchpad))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child, scratchpad)

        walk(self.swaymsg("-t", "get_tree"), False)
        return found

    def window(self, title):
        return next((window for window in self.windows() if window[0] == title), None)

    def focused_and_visible(self, title):
        window = self.window(title)
        return window is not None and window[1] and window[2] and not window[3]

    def session(self, **environment):
        """The desktop session's variables, with `environment` over them."""
        return dict(dict(WAYLAND_DISPLAY=self.wayland, DISPLAY=self.display), **environment)

    def start(self, command, **environment):
        process = self.desktop.start(command, **self.session(**environment))
        self.started.append(process)
        return process

    def native_window(self, title):
        self.start(["foot", "--title", title, "sleep", "600"])
        wait_for(lambda: self.window(title), f"the window {title}")

    def x_window(self, title):
        self.start(["xlogo", "-title", title])
        wait_for(lambda: self.window(title), f"the X window {title}")

    def cover(self):
        """A native window that takes the focus and covers the others."""
        self.native_window("Cover")
        self.swaymsg('[title="^Cover$"]', "focus")
        wait_for(lambda: self.focused_and_visible("Cover"), "the cover to be focused")

    def second_copy(self, title, focused=None, **environment):
        """A second copy finds the window `title` and brings it forward, or
        its pop-up `focused` after it."""
        completed = subprocess.run([self.desktop.program], cwd=self.desktop.path("work"),
                                   env=self.desktop.environment(**self.session(
                                       NVKEYCTL_TRANSCRIPT=self.transcript, **environment)),
                                   user=USER[0], group=USER[1], extra_groups=[],
                                   stdin=subprocess.DEVNULL, capture_output=True,
                                   timeout=WAIT_SECONDS)
        self.assertEqual(completed.returncode, 0)
        self.assertEqual(read_events(self.transcript), [
            {"event": "beep", "type": 48},
            {"event": "activate", "title": title}] + EXIT)
        focused = focused or title
        wait_for(lambda: self.focused_and_visible(focused), f"{focused} to be focused and visible")

    def test_a_native_window_behind_another_is_brought_forward(self):
        self.native_window(CAPTION_TEXT)
        self.cover()
        self.second_copy(CAPTION_TEXT)
        self.assertFalse(self.window("Cover")[2], "the cover is still shown")

    def test_a_native_window_in_the_scratchpad_is_brought_forward(self):
        self.native_window(CAPTION_TEXT)
        self.swaymsg(f'[title="^{CAPTION_TEXT}$"]', "move", "scratchpad")
        wait_for(lambda: self.window(CAPTION_TEXT)[3], "the window to be in the scratchpad")
        self.cover()
        self.second_copy(CAPTION_TEXT)

    def test_x_windows_are_brought_forward_under_either_activation_policy(self):
        for policy in ("urgent", "focus"):
            with self.subTest(policy=policy):
                self.swaymsg("focus_on_window_activation", policy)
                if os.path.exists(self.transcript):
                    os.unlink(self.transcript)
                self.x_window(CAPTION_TEXT)
                self.cover()
                self.second_copy(CAPTION_TEXT)
                self.tearDown()
                self.started = []

    def test_an_x_windows_pop_up_known_only_through_x_is_brought_forward_after_it(self):
        # Sway reports no parents: the pop-up is known by its WM_TRANSIENT_FOR.
        folder = self.desktop.path("bin")
        shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "x11_client.py"),
                    folder)
        script = os.path.join(folder, "pop_up_client.py")
        with open(script, "w") as file:
            file.write(POP_UP_CLIENT)
        # The system's Python, which the desktop's user can run.
        python = shutil.which("python3", path="/usr/bin:/bin")
        self.start([python, script, folder, self.display, CAPTION_TEXT, "Pop-up"])
        wait_for(lambda: self.window(CAPTION_TEXT) and self.window("Pop-up"),
                 "the X window and its pop-up")
        self.cover()
        self.second_copy(CAPTION_TEXT, focused="Pop-up")

    def test_a_first_copys_x_box_is_brought_forward_under_either_activation_policy(self):
        for policy in ("urgent", "focus"):
            with self.subTest(policy=policy):
                self.swaymsg("focus_on_window_activation", policy)
                if os.path.exists(self.transcript):
                    os.unlink(self.transcript)
                first = self.first_copy_with_box()
                self.cover()
                self.second_copy(TITLE, NVKEYCTL_BOXES="none")
                self.assertIsNone(first.poll(), "the first copy is disturbed")
                self.tearDown()
                self.started = []

    def test_a_first_copys_wayland_box_is_found_without_an_x_display(self):
        first = self.first_copy_with_box(DISPLAY=None)
        self.cover()
        self.second_copy(TITLE, NVKEYCTL_BOXES="none", DISPLAY=None)
        self.assertIsNone(first.poll(), "the first copy is disturbed")


@unittest.skipUnless(RUNNABLE and shutil.which("weston") and shutil.which("weston-terminal"),
                     "needs the program, an unprivileged user, weston and weston-terminal")
class WestonTest(unittest.TestCase):
    """Weston lists no toplevels: other programs' windows are not found, and
    the first copy's box is found through its socket."""

    def setUp(self):
        self.desktop = Desktop("nvkeyctl-weston-")
        self.desktop.start(["weston", "--backend=headless-backend.so", "--socket=wayland-1",
                            "--idle-time=0"])
        wait_for(lambda: wayland_socket(self.desktop.path("run")), "weston's socket")

    def tearDown(self):
        self.desktop.close()

    def second_copy(self, **environment):
        completed = subprocess.run([self.desktop.program], cwd=self.desktop.path("work"),
                                   env=self.desktop.environment(WAYLAND_DISPLAY="wayland-1",
                                                                **environment),
                                   user=USER[0], group=USER[1], extra_groups=[],
                                   stdin=subprocess.DEVNULL, capture_output=True,
                                   timeout=WAIT_SECONDS)
        self.assertEqual(completed.returncode, 0)
        return self.desktop.sandbox.events()

    def test_a_window_titled_with_the_caption_text_is_not_found(self):
        # Weston tells no client of its windows: the terminal's window is
        # there once the shell inside it runs, which sets its title first.
        ready = self.desktop.path("work", "ready")
        shell = self.desktop.path("work", "shell.sh")
        with open(shell, "w") as file:
            file.write(f"#!/bin/sh\nprintf '\\033]0;{CAPTION_TEXT}\\007'\n"
                       f"touch {ready}\nexec sleep 600\n")
        os.chmod(shell, 0o755)
        self.desktop.start(["weston-terminal", "--shell=" + shell], WAYLAND_DISPLAY="wayland-1")
        wait_for(lambda: os.path.exists(ready), "the terminal's window")
        self.assertEqual(self.second_copy(), box(MESSAGE_1024) + EXIT)

    def test_a_first_copys_box_is_found_through_its_socket(self):
        first_transcript = self.desktop.path("work", "first.jsonl")
        first = self.desktop.start([self.desktop.program], WAYLAND_DISPLAY="wayland-1",
                                   NVKEYCTL_BOXES="gui", NVKEYCTL_TRANSCRIPT=first_transcript,
                                   XDG_DATA_DIRS="/usr/local/share:/usr/share")
        wait_for(lambda: any(event["event"] == "box" for event in read_events(first_transcript)),
                 "the first copy's box")
        wait_for(lambda: [name for name in os.listdir(self.desktop.path("run"))
                          if name.endswith(".box")], "the first copy's socket")
        self.assertEqual(os.stat(self.desktop.path("run")).st_mode & 0o777, 0o700)
        for token in ({}, {"XDG_ACTIVATION_TOKEN": "not-a-token-weston-gave"}):
            with self.subTest(token=token):
                self.desktop.sandbox.clear_transcript()
                self.assertEqual(self.second_copy(**token), [
                    {"event": "beep", "type": 48},
                    {"event": "activate", "title": TITLE}] + EXIT)
                self.assertIsNone(first.poll(), "the first copy is disturbed")


if __name__ == "__main__":
    unittest.main()

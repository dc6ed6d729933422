#!/usr/bin/env python3
"""What a box on an X display brings beside its window, and how it is drawn:
its sound (or the bell where the sound cannot be played), no daemon left
behind the run, and every character of its text inside the box at display
scales 1 and 2.
"""

import os
import shutil
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from harness import (DESKTOP_DATA_DIRS, EXIT, MESSAGE_1024, PROGRAM, TITLE, WAIT_SECONDS,
                     Sandbox, XServerTest, box, press_until_it_ends, start_xvfb, wait_for)


FAILING_PLAYER = """#!/bin/sh
# A sound player on a machine without a sound device.
echo "ALSA lib pcm.c:2666:(snd_pcm_open_noupdate) Unknown PCM default" >&2
echo "Failed to play sound: File or data not found" >&2
exit 1
"""
PLAYING_PLAYER = """#!/bin/sh
# A sound player that plays the sound, and chatters.
echo "playing $2" >&2
echo "played"
"""


def live_processes_of(sandbox):
    """The processes, not yet ended, that run with the sandbox's home folder
    in their environment: the run's and whatever it started, however far they
    have gone from it (a daemon is its own parent's no longer)."""
    marker = ("HOME=" + sandbox.path("home")).encode() + b"\0"
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as stat_file:
                state = stat_file.read().rsplit(b")", 1)[1].split()[0]
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if state != b"Z" and marker in environ.read() + b"\0":
                    with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                        found.append(cmdline.read().replace(b"\0", b" ").decode(errors="replace"))
        except OSError:
            continue
    return found


@unittest.skipUnless(PROGRAM and shutil.which("Xvfb") and shutil.which("xdotool"),
                     "needs the program, Xvfb and xdotool to press OK")
class DesktopServicesTest(XServerTest):
    """What a box brings with it beside its window: its sound, and nothing
    that outlives the run."""

    def run_box(self, extra_path=None, without=()):
        """A run that shows message 1024 on the display, answered by Return,
        with the variables `without` unset; answers its standard error once
        it and all it started have ended."""
        path = os.environ.get("PATH", "/usr/bin:/bin")
        if extra_path:
            path = extra_path + ":" + path
        env = self.box.environment(boxes="gui", display=self.display_name,
                                   XDG_DATA_DIRS=DESKTOP_DATA_DIRS, PATH=path)
        for name in without:
            del env[name]
        errors = self.box.path("stderr.txt")
        with open(errors, "wb") as stderr:
            run = subprocess.Popen([PROGRAM], cwd=self.box.path("work"), env=env,
                                   stdin=subprocess.DEVNULL, stdout=stderr, stderr=stderr)
        try:
            dialog = wait_for(lambda: self.x.find_mapped(TITLE), "the box")
            press_until_it_ends(["windowfocus", "--sync", str(dialog), "key", "Return"],
                                self.display_name, run, "the box to close on Return")
        finally:
            if run.poll() is None:
                run.kill()
                run.wait()
        self.assertEqual(run.returncode, 0)
        self.assertEqual(self.box.events(), box(MESSAGE_1024) + EXIT)
        wait_for(lambda: not live_processes_of(self.box),
                 "the run's processes to end: " + repr(live_processes_of(self.box)))
        with open(errors, "rb") as stderr:
            return stderr.read().decode(errors="replace")

    def test_a_sound_that_cannot_be_played_rings_the_bell_instead(self):
        import x11_client
        players = [("a player without a sound device", FAILING_PLAYER, 1),
                   ("a player that plays", PLAYING_PLAYER, 0)]
        if shutil.which("canberra-gtk-play") and not os.path.exists("/dev/snd"):
            players.append(("the desktop's player on this machine without sound", None, 1))
        for name, script, rings in players:
            with self.subTest(name):
                self.box.remove()
                self.box = Sandbox()
                folder = None
                if script is not None:
                    folder = self.box.path("bin")
                    os.makedirs(folder)
                    with open(os.path.join(folder, "canberra-gtk-play"), "w") as player:
                        player.write(script)
                    os.chmod(os.path.join(folder, "canberra-gtk-play"), 0o755)
                bells = x11_client.BellWatch(self.display_name)
                try:
                    self.assertEqual(self.run_box(folder), "")
                    # The bell's request was sent before its ringer ended.
                    self.assertEqual(bells.rings(), rings)
                finally:
                    bells.close()

    def test_a_run_on_a_desktop_without_session_bus_leaves_no_daemon(self):
        # No session bus runs (the runtime folder is the sandbox's own) and
        # the toolkit is left to its defaults: it would launch a bus, and an
        # accessibility bus with it, where it finds none.
        self.assertEqual(self.run_box(without=("NO_AT_BRIDGE", "GSETTINGS_BACKEND")), "")


def ppm_pixels(data):
    """(width, height, rows of (r, g, b)) of a binary PPM picture."""
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    position += 1
    width, height = int(fields[1]), int(fields[2])
    pixels = data[position:position + width * height * 3]
    rows = [[tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
            for y in range(height)]
    return width, height, rows


@unittest.skipUnless(PROGRAM and shutil.which("Xvfb") and shutil.which("import"),
                     "needs the program, Xvfb and ImageMagick's import for screenshots")
class DisplayScaleTest(unittest.TestCase):
    """Boxes on displays of a large scale (GDK_SCALE) and the same boxes at
    scale 1, on screens of the same size in the display's own pixels."""

    BACKGROUND = (192, 192, 192)

    def setUp(self):
        self.box = Sandbox()

    def tearDown(self):
        self.box.remove()

    def screenshot(self, screen, scale, arguments):
        import x11_client
        server, display = start_xvfb(screen)
        x = x11_client.Display(display)
        try:
            # Scroll bars that are always drawn, where a text is wider or
            # higher than its room, rather than only under the pointer.
            run = subprocess.Popen([PROGRAM] + arguments, cwd=self.box.path("work"),
                                   env=self.box.environment(boxes="gui", display=display,
                                                            GDK_SCALE=str(scale),
                                                            GTK_OVERLAY_SCROLLING="0"),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
            try:
                dialog = wait_for(lambda: x.find_mapped(TITLE), "the box")
                _, _, screen_width, _ = x.geometry(x.root)

                shots = []

                def drawn():
                    shot = subprocess.run(["import", "-window", str(dialog), "ppm:-"],
                                          env=dict(os.environ, DISPLAY=display),
                                          capture_output=True, timeout=WAIT_SECONDS)
                    if shot.returncode != 0:
                        return None
                    picture = ppm_pixels(shot.stdout)
                    # Drawn once its corner shows the background and the text
                    # is there, in black, and two shots in a row agree: a
                    # window caught before or while it is painted is neither.
                    _, _, rows = picture
                    if rows[0][0] != self.BACKGROUND or not any((0, 0, 0) in row for row in rows):
                        return None
                    shots.append(picture)
                    return picture if len(shots) > 1 and shots[-2] == picture else None

                picture = wait_for(drawn, "the box to be drawn")
                saved = os.environ.get("NVKEYCTL_SCREENSHOTS")
                if saved:
                    subprocess.run(["import", "-window", str(dialog),
                                    os.path.join(saved, f"box-scale{scale}.png")],
                                   env=dict(os.environ, DISPLAY=display), timeout=WAIT_SECONDS)
                return screen_width, picture
            finally:
                run.terminate()
                run.wait(timeout=WAIT_SECONDS)
        finally:
            x.close()
            server.terminate()
            server.wait()

    def assert_text_fits(self, screen_width, scale, picture):
        width, height, rows = picture
        self.assertLessEqual(width, screen_width * 62 // 100, "the box is wider than 60 %")
        # A scroll bar is a long bar of one colour across the box: no row and
        # no column of the box has a run of other than its background that
        # long. Text, icon and button leave the background between them.
        def longest_run(pixels):
            longest = run = 0
            for pixel in pixels:
                run = run + 1 if pixel != self.BACKGROUND else 0
                longest = max(longest, run)
            return longest
        self.assertLess(max(longest_run(row) for row in rows), width // 2,
                        "a horizontal scroll bar: the text is wider than the box")
        columns = [[rows[y][x] for y in range(height)] for x in range(width)]
        self.assertLess(max(longest_run(column) for column in columns), height // 2,
                        "a vertical scroll bar: the text is higher than the box")

    def test_every_character_of_a_text_lies_inside_the_box_at_scale_1_and_2(self):
        long_path = "\\missing\\" + "installerfolder\\" * 12 + "setup.sh"
        for arguments in ([], ["/i" + long_path]):
            layouts = {}
            for screen, scale in (("640x512x24", 1), ("1280x1024x24", 2)):
                with self.subTest(arguments=arguments, scale=scale):
                    screen_width, picture = self.screenshot(screen, scale, arguments)
                    self.assert_text_fits(screen_width, scale, picture)
                    layouts[scale] = picture[:2]
            # The same box, drawn at twice the size.
            if len(layouts) == 2:
                self.assertEqual(layouts[2], (layouts[1][0] * 2, layouts[1][1] * 2))


if __name__ == "__main__":
    unittest.main()

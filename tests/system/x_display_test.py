#!/usr/bin/env python3
"""The guard and the window search on an X display, and the boxes there.

On an Xvfb display without a window manager: the boxes show, take the
keyboard and close, and a second copy finds the first one's dialog (or a
minimised window and its pop-up) and brings it forward, reading titles
without an X library. On a display that takes only its cookie: the search
authorises as a desktop's clients do. Under openbox: a window it does not
list is found, and a box keeps its size and stays on the screen. The guard
under every window manager is in window_manager_guard_test.py.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from harness import (CAPTION_TEXT, DESKTOP_DATA_DIRS, EXIT, MESSAGE_1024, PROGRAM, TITLE,
                     WAIT_SECONDS, Sandbox, XServerTest, box, message_1049, press_until_it_ends,
                     read_events, signal_end, start_xvfb, wait_for)


@unittest.skipUnless(PROGRAM and shutil.which("Xvfb"), "needs the program and Xvfb")
class DisplayTest(XServerTest):
    """No window manager runs: the windows are children of the root window."""

    def close_the_dialog(self, first, transcript):
        """Presses Return in the dialog of `first` (message 1024) until it
        ends, and checks that its run ended as it should."""
        try:
            dialog = wait_for(lambda: self.x.find_mapped(TITLE), "the dialog")
            # The toolkit takes keys in the dialog only some time after it is
            # mapped: Return is pressed again until the dialog has gone.
            press_until_it_ends(["windowfocus", "--sync", str(dialog), "key", "Return"],
                                self.display_name, first, "the dialog to close on Return")
            self.assertEqual(first.wait(timeout=WAIT_SECONDS), 0)
        finally:
            if first.poll() is None:
                first.kill()
                first.wait()
        self.assertEqual(read_events(transcript), box(MESSAGE_1024) + EXIT)

    @unittest.skipUnless(shutil.which("xdotool"), "needs xdotool to press OK")
    def test_a_box_shows_and_closes_even_where_its_icon_cannot_be_loaded(self):
        transcript = self.box.path("first.jsonl")
        # Without the desktop's data folders there is no MIME database and no
        # icon theme: the box, whose icon the program draws, shows all the same.
        first = self.start_with_box(transcript, data_dirs=self.box.path("share"))
        self.close_the_dialog(first, transcript)

    @unittest.skipUnless(shutil.which("xdotool") and shutil.which("strace"),
                         "needs xdotool to press OK and strace to see the files opened")
    def test_a_box_reads_no_icon_theme_and_no_mime_database(self):
        # The box icons are drawn by the program: with the desktop's data
        # folders at hand, no icon theme's index or cache and no MIME file is
        # opened. (The sound player reads its sound theme's index.theme, in
        # the sounds folder: that is no icon theme.)
        transcript = self.box.path("first.jsonl")
        opened = self.box.path("opened.txt")
        first = subprocess.Popen(["strace", "-f", "-qq", "-e", "trace=open,openat",
                                  "-o", opened, PROGRAM], cwd=self.box.path("work"),
                                 # LeakSanitizer, in a sanitizer build, refuses
                                 # to run under a tracer.
                                 env=dict(self.box.environment(boxes="gui",
                                                               display=self.display_name,
                                                               NVKEYCTL_TRANSCRIPT=transcript,
                                                               XDG_DATA_DIRS=DESKTOP_DATA_DIRS),
                                          ASAN_OPTIONS="detect_leaks=0"),
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.close_the_dialog(first, transcript)
        with open(opened, encoding="utf-8", errors="replace") as calls:
            paths = [line for line in calls if "open" in line]
        self.assertTrue(any("libgtk-3" in line for line in paths), "the box was not traced")
        read = [line for line in paths
                if any(part in line for part in ("/icons/", "icon-theme.cache", "/mime/"))]
        self.assertEqual(read, [], "".join(read))

    @unittest.skipUnless(shutil.which("xdotool"), "needs xdotool to press Return")
    def test_a_box_takes_the_keyboard_where_no_window_manager_runs(self):
        # OK has the focus from the start, as in Windows' message box: Space
        # presses it as Return and Escape do.
        for key in ("Return", "space", "Escape"):
            with self.subTest(key=key):
                transcript = self.box.path(f"first-{key}.jsonl")
                first = self.start_with_box(transcript)
                try:
                    dialog = wait_for(lambda: self.x.find_mapped(TITLE), "the dialog")
                    # The pointer stays away from the box, which is in the
                    # middle of the screen: the key goes where the focus is,
                    # and nowhere else.
                    subprocess.run(["xdotool", "mousemove", "--sync", "0", "0"],
                                   env=dict(os.environ, DISPLAY=self.display_name),
                                   capture_output=True, timeout=WAIT_SECONDS)
                    wait_for(lambda: self.x.focus() == dialog, "the dialog to take the focus")
                    press_until_it_ends(["key", key], self.display_name, first,
                                        f"the dialog to close on {key}")
                    self.assertEqual(first.wait(timeout=WAIT_SECONDS), 0)
                finally:
                    if first.poll() is None:
                        first.kill()
                        first.wait()
                self.assertEqual(read_events(transcript), box(MESSAGE_1024) + EXIT)
                wait_for(lambda: self.x.find_mapped(TITLE) is None, "the dialog to go")

    def test_the_guard_finds_the_first_copys_dialog_and_brings_it_forward(self):
        first_transcript = self.box.path("first.jsonl")
        first = self.start_with_box(first_transcript)
        try:
            dialog = wait_for(lambda: self.x.find_mapped(TITLE), "the first copy's dialog")
            cover = self.window(utf8_title="a window over the dialog", size=(1024, 768))
            stacking = self.x.stacking()
            self.assertLess(stacking.index(dialog), stacking.index(cover))

            completed = self.box.run([], display=self.display_name)
            self.assertEqual(completed.returncode, 0)
            self.assertEqual(self.box.events(), [
                {"event": "beep", "type": 48},
                {"event": "activate", "title": TITLE}] + EXIT)
            stacking = self.x.stacking()
            self.assertGreater(stacking.index(dialog), stacking.index(cover),
                               "the dialog was not brought forward")
            self.assertIsNone(first.poll())
        finally:
            first.terminate()
            first.wait(timeout=WAIT_SECONDS)
        # Ended by the test's SIGTERM, which its end line tells.
        self.assertEqual(read_events(first_transcript),
                         box(MESSAGE_1024) + signal_end(signal.SIGTERM))

    def test_the_guard_restores_a_minimised_window_and_raises_its_popup(self):
        # No window manager runs: the test marks the window iconic itself.
        owner = self.window(title=CAPTION_TEXT, mapped=False)
        self.x.set_iconic(owner)
        popup = self.window(utf8_title="its pop-up")
        self.x.set_transient_for(popup, owner)
        cover = self.window(utf8_title="a window over both")
        # A window bearing the application title comes second: the caption
        # text is looked for first.
        other = self.window(utf8_title=TITLE)

        completed = self.box.run([], display=self.display_name)
        self.assertEqual(completed.returncode, 0)
        self.assertEqual(self.box.events(), [
            {"event": "beep", "type": 48},
            {"event": "activate", "title": CAPTION_TEXT}] + EXIT)
        self.assertTrue(self.x.is_mapped(owner), "the minimised window was not restored")
        stacking = self.x.stacking()
        self.assertEqual(stacking[-2:], [owner, popup])
        self.assertLess(stacking.index(cover), stacking.index(owner))
        self.assertLess(stacking.index(other), stacking.index(owner))

    @unittest.skipUnless(sys.platform.startswith("linux"), "needs /proc to find the helper")
    def test_a_signal_ends_a_run_whose_dialog_waits_and_its_helper_with_it(self):
        transcript = self.box.path("first.jsonl")
        first = self.start_with_box(transcript)
        try:
            wait_for(lambda: self.x.find_mapped(TITLE), "the dialog")
            helpers = children_of(first.pid)
            self.assertTrue(helpers, "no helper process")
            first.send_signal(signal.SIGINT)
            self.assertEqual(first.wait(timeout=WAIT_SECONDS), -signal.SIGINT)
        finally:
            if first.poll() is None:
                first.kill()
                first.wait()
        self.assertEqual(read_events(transcript), box(MESSAGE_1024) + signal_end(signal.SIGINT))
        wait_for(lambda: all(ended(helper) for helper in helpers), "the helper to end")
        wait_for(lambda: self.x.find_mapped(TITLE) is None, "the dialog to go")

    @unittest.skipIf("ASAN_OPTIONS" in os.environ, "a sanitizer's frames are larger")
    def test_a_run_with_a_display_needs_little_stack(self):
        import ctypes
        import resource

        # The kernel starts a program's stack up to 8 KiB below its top, at
        # random, and that gap counts against the limit; the run is measured
        # without it (ADDR_NO_RANDOMIZE), so that the limit is the program's.
        personality = ctypes.CDLL(None, use_errno=True).personality
        no_randomize = 0x0040000

        def limit():
            personality(no_randomize)
            resource.setrlimit(resource.RLIMIT_STACK, (16384, 16384))
        self.window(title="a window to read")
        completed = subprocess.run([PROGRAM], cwd=self.box.path("work"),
                                   env=self.box.environment(display=self.display_name),
                                   stdin=subprocess.DEVNULL, capture_output=True,
                                   timeout=WAIT_SECONDS, preexec_fn=limit)
        self.assertEqual(completed.returncode, 0)
        self.assertEqual(self.box.events(), box(MESSAGE_1024) + EXIT)

    def test_a_compound_text_title_is_read_in_every_locale_without_a_library(self):
        # The application title as Xlib writes it in a Japanese locale: the
        # katakana in JIS X 0208, on the right half.
        katakana = bytes([0x25, 0x3B, 0x25, 0x43, 0x25, 0x48, 0x25, 0x22, 0x25, 0x43, 0x25, 0x57])
        self.window(compound_title=b"NORVELLA \x1b$)B" + bytes(b | 0x80 for b in katakana))
        for locale in ("C", "C.UTF-8"):
            with self.subTest(locale=locale):
                self.box.clear_transcript()
                completed = self.box.run([], display=self.display_name, LC_ALL=locale,
                                         LD_DEBUG="files")
                self.assertEqual(completed.returncode, 0)
                self.assertEqual(self.box.events(), [
                    {"event": "beep", "type": 48},
                    {"event": "activate", "title": TITLE}] + EXIT)
                self.assertFalse("libX11" in completed.stderr.decode(errors="replace"),
                                 "Xlib was loaded")

    def test_a_run_that_shows_no_dialog_loads_no_toolkit(self):
        completed = subprocess.run([PROGRAM], cwd=self.box.path("work"),
                                   env=self.box.environment(boxes="none",
                                                            display=self.display_name,
                                                            LD_DEBUG="files"),
                                   capture_output=True, timeout=WAIT_SECONDS)
        loaded = completed.stderr.decode(errors="replace")
        self.assertEqual(self.box.events(), box(MESSAGE_1024) + EXIT)
        # The window search speaks the X protocol itself: no X library at all.
        for library in ("libX11.so", "libxcb", "libXau", "libXdmcp", "libgtk-3", "libgdk-3",
                        "libgio-2"):
            self.assertNotIn(library, loaded)

    def test_without_a_display_no_window_is_found(self):
        self.window(utf8_title=CAPTION_TEXT)
        completed = self.box.run([], display=None)
        self.assertEqual(completed.returncode, 0)
        self.assertEqual(self.box.events(), box(MESSAGE_1024) + EXIT)


def children_of(pid):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == pid:
                found.append(int(entry))
    return found


def ended(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
    except OSError:
        return True


@unittest.skipUnless(PROGRAM and shutil.which("Xvfb") and shutil.which("xauth"),
                     "needs the program, Xvfb and xauth")
class CookieDisplayTest(unittest.TestCase):
    """A display that takes only connections with its cookie, as a desktop's
    display manager starts it: the window search finds the cookie in
    $XAUTHORITY, else in ~/.Xauthority, and without it there is no display."""

    def setUp(self):
        import x11_client
        self.box = Sandbox()
        self.authority = self.box.path("run", "Xauthority")
        cookie = os.urandom(16).hex()
        # The server reads its cookies at the start, whatever display they
        # name; the clients' entry names the display it got.
        self.xauth("add", ":0", ".", cookie)
        self.server, self.display_name = start_xvfb(auth=self.authority)
        self.xauth("add", self.display_name, ".", cookie)
        saved = os.environ.get("XAUTHORITY")
        os.environ["XAUTHORITY"] = self.authority
        try:
            self.x = x11_client.Display(self.display_name)
        finally:
            if saved is None:
                del os.environ["XAUTHORITY"]
            else:
                os.environ["XAUTHORITY"] = saved
        self.window = self.x.create(utf8_title=TITLE)

    def tearDown(self):
        self.x.destroy(self.window)
        self.x.close()
        self.server.terminate()
        self.server.wait()
        self.box.remove()

    def xauth(self, *arguments):
        subprocess.run(["xauth", "-q", "-f", self.authority] + list(arguments), check=True,
                       capture_output=True, timeout=WAIT_SECONDS)

    def test_the_search_authorises_with_the_users_cookie(self):
        found = [{"event": "beep", "type": 48}, {"event": "activate", "title": TITLE}] + EXIT
        home_authority = self.box.path("home", ".Xauthority")
        cases = [
            ("XAUTHORITY", {"XAUTHORITY": self.authority}, found),
            ("the home folder's file", {"XAUTHORITY": ""}, found),
            ("no cookie", {"XAUTHORITY": self.box.path("run", "missing")}, box(MESSAGE_1024) + EXIT),
        ]
        shutil.copy(self.authority, home_authority)
        for name, environment, events in cases:
            with self.subTest(name):
                self.box.clear_transcript()
                completed = self.box.run([], display=self.display_name, **environment)
                self.assertEqual(completed.returncode, 0, completed.stderr)
                self.assertEqual(self.box.events(), events)


@unittest.skipUnless(PROGRAM and shutil.which("Xvfb") and shutil.which("openbox"),
                     "needs the program, Xvfb and a window manager (openbox)")
class WindowManagerTest(XServerTest):
    """What openbox makes of a window it does not list and of the boxes, on a
    screen of a common size. The guard's cases under openbox and the other
    window managers are in window_manager_guard_test.py."""

    screen = "1280x1024x24"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.home = tempfile.mkdtemp(prefix="nvkeyctl-wm-")
        cls.manager = subprocess.Popen(
            ["openbox", "--sm-disable"], env=dict(os.environ, DISPLAY=cls.display_name,
                                                  HOME=cls.home),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cls.wait_for_window_manager()

    @classmethod
    def tearDownClass(cls):
        cls.manager.terminate()
        cls.manager.wait()
        shutil.rmtree(cls.home, ignore_errors=True)
        super().tearDownClass()

    def test_a_window_the_window_manager_does_not_list_is_found(self):
        # A window that the window manager neither frames nor lists, over a
        # managed one: the search finds it as the child of the root's it is.
        cover = self.window(utf8_title="a window under it")
        wait_for(lambda: self.x.wm_state(cover) == 1, "the window to be managed")
        unlisted = self.window(title=CAPTION_TEXT, override_redirect=True)
        self.assertEqual(self.x.parent(unlisted), self.x.root)
        self.x.raise_window(self.x.frame(cover))

        self.box.run([], display=self.display_name)
        self.assertEqual(self.box.events(), [
            {"event": "beep", "type": 48},
            {"event": "activate", "title": CAPTION_TEXT}] + EXIT)
        stacking = self.x.stacking()
        self.assertGreater(stacking.index(unlisted), stacking.index(self.x.frame(cover)),
                           "the window was not brought forward")

    def test_a_box_keeps_its_size_and_offers_no_maximising(self):
        first = self.start_with_box(self.box.path("first.jsonl"))
        try:
            dialog = wait_for(lambda: self.x.find_mapped(TITLE), "the dialog")
            wait_for(lambda: self.x.wm_state(dialog) == 1, "the dialog to be managed")
            self.assertEqual(self.x.atoms(dialog, "_NET_WM_WINDOW_TYPE"),
                             ["_NET_WM_WINDOW_TYPE_DIALOG"])
            _, _, width, height = self.x.geometry(dialog)
            hints = self.x.size_hints(dialog)
            self.assertEqual((hints["min"], hints["max"]), ((width, height), (width, height)))
            # The Motif hints that window managers read for the functions
            # and buttons of a frame: moving and closing only; a border, a
            # title and its menu, no handle to resize and no maximise button.
            functions_and_decorations, move, close, border, title, menu = 3, 4, 32, 2, 8, 16
            self.assertEqual(self.x.motif_hints(dialog)[:3],
                             [functions_and_decorations, move | close, border | title | menu])
            allowed = self.x.atoms(dialog, "_NET_WM_ALLOWED_ACTIONS")
            for action in ("_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                           "_NET_WM_ACTION_MAXIMIZE_VERT"):
                self.assertNotIn(action, allowed)
        finally:
            first.terminate()
            first.wait(timeout=WAIT_SECONDS)
        # The next test looks for a box of the same title.
        wait_for(lambda: self.x.find_mapped(TITLE) is None, "the box to go")

    @unittest.skipUnless(shutil.which("xdotool"), "needs xdotool to click OK")
    def test_a_long_box_lies_inside_the_screen_with_its_ok_button_on_it(self):
        # Message 1049 quotes the whole installer command line: here about
        # 3000 bytes, without a blank to wrap at.
        installer = "\\missing\\" + "installerfolder\\" * 185 + "setup.sh"
        run = subprocess.Popen([PROGRAM, "/i" + installer], cwd=self.box.path("work"),
                               env=self.box.environment(boxes="gui", display=self.display_name),
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        try:
            dialog = wait_for(lambda: self.x.find_mapped(TITLE), "the box")
            wait_for(lambda: self.x.wm_state(dialog) == 1 and self.x.frame(dialog) != dialog,
                     "the box to be managed")
            _, _, screen_width, screen_height = self.x.geometry(self.x.root)
            left, top, width, height = self.x.geometry(self.x.frame(dialog))
            self.assertGreaterEqual(left, 0)
            self.assertGreaterEqual(top, 0)
            self.assertLessEqual(left + width, screen_width, "the box passes the screen's edge")
            self.assertLessEqual(top + height, screen_height, "the box passes the screen's foot")
            left, top, width, height = self.x.geometry(dialog)
            self.assertLessEqual(width, screen_width * 62 // 100, "the box is wider than 60 %")

            # OK is the only button, at the foot of the box on its right: a
            # click there closes the box, and the run ends. The toolkit takes
            # input only some time after the box is mapped: it is clicked
            # again until the run has ended.
            press_until_it_ends(["mousemove", "--sync", str(left + width - 45),
                                 str(top + height - 24), "click", "1"],
                                self.display_name, run, "the box to close on a click at OK")
            self.assertEqual(run.returncode, 0)
        finally:
            if run.poll() is None:
                run.kill()
                run.wait()
        events = self.box.events()
        self.assertEqual([e for e in events if e["event"] == "box"],
                         box(message_1049(installer, 3))[1:])
        self.assertEqual(events[-1:], EXIT)


if __name__ == "__main__":
    unittest.main()

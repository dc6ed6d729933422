#!/usr/bin/env python3
"""A display that stops answering or goes away while a run uses it: each test
has an Xvfb server of its own, to stop or to kill; what the display cannot
show goes to the terminal, and the run goes to its end.
"""

import os
import shutil
import signal
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from harness import (EXIT, MESSAGE_1024, PROGRAM, TITLE, WAIT_SECONDS, Sandbox, box, dos,
                     quoted, signal_end, start_xvfb, wait_for, wait_until_it_handles)


def trace_boxes(script):
    """The seven boxes of the trace run `/z /i<script>`, as the tty mode writes
    them."""
    installer = dos(script)
    return [("information", f'[CMDLINE] Command Line = /z /i{quoted(installer)}'),
            ("exclamation", "[CMDLINE] User Profile Name = "),
            ("information", f"[CMDLINE] Installer Command Line = {installer}"),
            ("information", "[LOADPROF] Exe File Name = "),
            ("information", "[LOADPROF] User Profile Name = "),
            ("information", f"[EXECPROG] Exec Program Command Line = {installer}"),
            ("information", "[EXECPROG] ShellExecute Paramters :\n"
                            f"File Name = {installer}\nParameters = \n"
                            f"Default Directory = {dos(os.path.dirname(script))}")]


@unittest.skipUnless(PROGRAM and shutil.which("Xvfb"), "needs the program and Xvfb")
class DisplayLossTest(unittest.TestCase):
    """A display that stops answering or goes away: each test has an Xvfb
    server of its own, to stop or to kill."""

    def setUp(self):
        import x11_client
        self.box = Sandbox()
        self.server, self.display_name = start_xvfb()
        self.x = x11_client.Display(self.display_name)
        self.script = self.box.recorder("install", "setup.sh")

    def tearDown(self):
        if self.x is not None:
            self.x.close()
        if self.server.poll() is None:
            self.server.send_signal(signal.SIGCONT)
            self.server.kill()
        self.server.wait()
        self.box.remove()

    def kill_server(self):
        # The test's own connection goes first: Xlib ends a process whose
        # display goes away.
        self.x.close()
        self.x = None
        self.server.kill()
        self.server.wait()

    def start_trace_run(self):
        return subprocess.Popen([PROGRAM, "/z", "/i" + quoted(dos(self.script))],
                                cwd=self.box.path("work"),
                                env=self.box.environment(boxes="gui", display=self.display_name),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)

    def assert_run_went_to_its_end(self, events):
        self.assertEqual([e["event"] for e in events].count("box"), 7, events)
        self.assertEqual(events[-2]["event"], "launch")
        self.assertEqual(events[-2]["result"], 42)
        self.assertEqual(events[-1:], EXIT)
        wait_for(lambda: os.path.exists(self.script + ".record"), "the started installer")

    def assert_on_the_terminal(self, stderr, boxes):
        for icon, text in boxes:
            self.assertIn(f"{TITLE} [{icon}]\n{text}", stderr)

    def test_a_display_that_does_not_answer_counts_as_none(self):
        self.x.close()
        self.x = None
        self.server.send_signal(signal.SIGSTOP)
        for boxes in ("none", "auto"):
            with self.subTest(boxes=boxes):
                self.box.clear_transcript()
                if os.path.exists(self.script + ".record"):
                    os.unlink(self.script + ".record")
                try:
                    completed = subprocess.run(
                        [PROGRAM, "/z", "/i" + quoted(dos(self.script))],
                        cwd=self.box.path("work"),
                        env=self.box.environment(boxes=boxes, display=self.display_name),
                        stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
                except subprocess.TimeoutExpired:
                    self.fail("the run waits for a display that does not answer")
                self.assertEqual(completed.returncode, 0, completed.stderr)
                self.assert_run_went_to_its_end(self.box.events())
                if boxes == "auto":
                    self.assert_on_the_terminal(completed.stderr.decode(),
                                                trace_boxes(self.script))

    @unittest.skipUnless(sys.platform.startswith("linux"), "needs /proc to see the handler")
    def test_a_signal_ends_a_run_that_waits_for_a_stopped_display(self):
        self.x.close()
        self.x = None
        self.server.send_signal(signal.SIGSTOP)
        run = subprocess.Popen([PROGRAM], cwd=self.box.path("work"),
                               env=self.box.environment(boxes="none", display=self.display_name),
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        try:
            wait_until_it_handles(run, signal.SIGTERM)
            run.send_signal(signal.SIGTERM)
            self.assertEqual(run.wait(timeout=WAIT_SECONDS), -signal.SIGTERM)
        finally:
            if run.poll() is None:
                run.kill()
                run.wait()
        self.assertEqual(self.box.events()[-1:], signal_end(signal.SIGTERM))

    def test_a_display_killed_while_a_box_waits_leaves_the_rest_to_the_terminal(self):
        run = self.start_trace_run()
        try:
            wait_for(lambda: self.x.find_mapped(TITLE), "the first box")
            self.kill_server()
            _, stderr = run.communicate(timeout=WAIT_SECONDS)
        finally:
            if run.poll() is None:
                run.kill()
                run.communicate()
        self.assertEqual(run.returncode, 0, stderr)
        self.assert_run_went_to_its_end(self.box.events())
        # The box that waited was not answered: it is shown again, with the rest.
        self.assert_on_the_terminal(stderr.decode(), trace_boxes(self.script))

    @unittest.skipUnless(shutil.which("xdotool"), "needs xdotool to press OK")
    def test_a_display_gone_after_the_last_box_ends_the_run_as_usual(self):
        run = subprocess.Popen([PROGRAM], cwd=self.box.path("work"),
                               env=self.box.environment(boxes="gui", display=self.display_name),
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
        try:
            dialog = wait_for(lambda: self.x.find_mapped(TITLE), "the box")
            # The run is held while its box is answered and the display
            # goes, so that it meets the lost display only after its box.
            run.send_signal(signal.SIGSTOP)
            subprocess.run(["xdotool", "windowfocus", "--sync", str(dialog), "key", "Return"],
                           env=dict(os.environ, DISPLAY=self.display_name),
                           capture_output=True, timeout=WAIT_SECONDS)
            wait_for(lambda: self.x.find_mapped(TITLE) is None, "the box to close")
            self.kill_server()
            run.send_signal(signal.SIGCONT)
            _, stderr = run.communicate(timeout=WAIT_SECONDS)
        finally:
            if run.poll() is None:
                run.send_signal(signal.SIGCONT)
                run.kill()
                run.communicate()
        self.assertEqual(run.returncode, 0, stderr)
        self.assertEqual(self.box.events(), box(MESSAGE_1024) + EXIT)
        self.assertNotIn(MESSAGE_1024, stderr.decode())


if __name__ == "__main__":
    unittest.main()

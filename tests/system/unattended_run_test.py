#!/usr/bin/env python3
"""Runs of the native program without a display: the start of the installer
and of documents, the command lines it cannot hold and the longest it holds,
the terminal's box, and a second copy turned away by the first one's lock.
"""

import os
import pty
import shutil
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from harness import (AUTOMATION_DOC, EXIT, MESSAGE_1024, MESSAGE_1025, MESSAGE_1039, PROGRAM,
                     TITLE, WAIT_SECONDS, Sandbox, box, dos, message_1049, programs_started,
                     quoted, read_events, read_record, read_terminal_box, traced_command,
                     wait_for)


@unittest.skipUnless(PROGRAM, "NVKEYCTL_PROGRAM names the program under test")
class UnattendedRunTest(unittest.TestCase):
    """The native program's own runs. The runs that every build shares are in
    the table of scenarios (tests/scenarios), run by scenario_table_test.py."""

    def setUp(self):
        self.box = Sandbox()

    def tearDown(self):
        self.box.remove()

    def test_a_started_program_has_a_session_of_its_own_and_not_the_lock(self):
        script = self.box.recorder("install", "bin", "run.sh")
        completed = self.box.run(["/i" + quoted(dos(script))])
        self.assertEqual(completed.returncode, 0, completed.stderr)
        wait_for(lambda: os.path.exists(script + ".record"), "the started script")
        record = read_record(script)
        with open(script + ".record.stat") as stat_file:
            pid = int(stat_file.read().split()[0])
        self.assertEqual(record["session"], pid)
        self.assertFalse([fd for fd in record["fds"] if fd.startswith(self.box.path("run"))],
                         record["fds"])

    def test_a_path_with_a_drive_letter_names_nothing(self):
        command_line = "D:\\INSTALL\\SETUP.EXE /S"
        self.box.run(["/i" + quoted(command_line)])
        self.assertEqual(self.box.events(), [
            {"event": "launch", "file": "D:\\INSTALL\\SETUP.EXE", "parameters": "/S",
             "directory": "D:\\INSTALL", "show": 5, "result": 2}]
            + box(message_1049(command_line, 2)) + EXIT)

    def test_a_document_opens_with_the_program_the_desktop_associates(self):
        viewer = self.box.recorder("tools", "viewer.sh")
        applications = self.box.path("data", "applications")
        os.makedirs(applications)
        with open(os.path.join(applications, "nvkeyctl-test-viewer.desktop"), "w") as entry:
            entry.write("[Desktop Entry]\nType=Application\nName=Test viewer\n"
                        f"Exec={viewer} %f\nMimeType=text/plain;\n")
        with open(self.box.path("config", "mimeapps.list"), "w") as defaults:
            defaults.write("[Default Applications]\ntext/plain=nvkeyctl-test-viewer.desktop\n")
        document = self.box.path("install", "readme.txt")
        os.makedirs(os.path.dirname(document))
        with open(document, "w") as text:
            text.write("Read me first.\n")

        self.box.run(["/i" + quoted(dos(document) + " /ignored")])
        self.assertEqual(self.box.events(), [
            {"event": "launch", "file": dos(document), "parameters": "/ignored",
             "directory": dos(os.path.dirname(document)), "show": 5, "result": 42}] + EXIT)
        wait_for(lambda: os.path.exists(viewer + ".record"), "the associated program")
        record = read_record(viewer)
        self.assertEqual(record["argv"], [document])
        self.assertEqual(record["cwd"], os.path.dirname(document))

    @unittest.skipUnless(shutil.which("strace"), "needs strace to see every program started")
    def test_the_documents_program_is_never_looked_for_in_the_working_folder(self):
        # An entry that names its program without a folder; a program of that
        # name in the document's folder (where it is started) and in the
        # working folder, and another along an absolute entry of PATH. The
        # trace shows every program the run and its children start.
        applications = self.box.path("data", "applications")
        os.makedirs(applications)
        with open(os.path.join(applications, "nvkeyctl-test-viewer.desktop"), "w") as entry:
            entry.write("[Desktop Entry]\nType=Application\nName=Test viewer\n"
                        "Exec=nvkeyctl-test-viewer %f\nMimeType=text/plain;\n")
        with open(self.box.path("config", "mimeapps.list"), "w") as defaults:
            defaults.write("[Default Applications]\ntext/plain=nvkeyctl-test-viewer.desktop\n")
        document = self.box.path("install", "readme.txt")
        os.makedirs(os.path.dirname(document))
        with open(document, "w") as text:
            text.write("Read me first.\n")
        for folder in ("install", "work", "tools"):
            self.box.recorder(folder, "nvkeyctl-test-viewer")
        traced = self.box.path("execs.txt")
        tools = self.box.path("tools")
        cases = [(":", None), (".", None), ("", None), (tools + "::.", tools)]
        for path, folder in cases:
            with self.subTest(PATH=path):
                self.box.clear_transcript()
                completed = subprocess.run(
                    traced_command(traced, [PROGRAM, "/i" + quoted(dos(document))]),
                    cwd=self.box.path("work"),
                    # LeakSanitizer, in a sanitizer build, refuses to run
                    # under a tracer.
                    env=dict(self.box.environment(PATH=path), ASAN_OPTIONS="detect_leaks=0"),
                    stdin=subprocess.DEVNULL, capture_output=True, timeout=WAIT_SECONDS)
                self.assertEqual(completed.returncode, 0)
                started = programs_started(traced)
                viewers = [name for name in started if name.endswith("nvkeyctl-test-viewer")]
                expected = [os.path.join(folder, "nvkeyctl-test-viewer")] if folder else []
                self.assertEqual(viewers, expected, started)

    def long_command_line(self, script, size, filler="x"):
        """/i"<script> <filler>...": `size` bytes of code page 932 in all."""
        prefix = "/i" + '"' + dos(script).replace("\\", "\\\\") + " "
        room = size - len(prefix) - 1
        count = room // len(filler.encode("cp932"))
        parameter = filler * count + "x" * (room - count * len(filler.encode("cp932")))
        text = prefix + parameter + '"'
        self.assertEqual(len(text.encode("cp932")), size)
        return text, parameter

    def test_a_command_line_that_cannot_be_held_is_refused_with_1025(self):
        script = self.box.recorder("install", "run.sh")
        start = ("/i" + quoted(dos(script)) + " ").encode()
        long_ascii, _ = self.long_command_line(script, 32768)
        long_kanji, _ = self.long_command_line(script, 32768, "表")
        rows = [
            ("invalid UTF-8", [start + b"\xff\xfe"]),
            ("a cut UTF-8 sequence", [start + "表".encode()[:2]]),
            ("U+2212, which glibc would turn into a look-alike", [start + "−".encode()]),
            ("32768 bytes", [long_ascii]),
            ("32768 bytes in two arguments", [long_ascii[:100], long_ascii[101:]]),
            ("32768 bytes of code page 932", [long_kanji]),
        ]
        for what, arguments in rows:
            with self.subTest(what):
                self.box.clear_transcript()
                completed = self.box.run(arguments)
                self.assertEqual(completed.returncode, 0)
                self.assertEqual(self.box.events(), box(MESSAGE_1025) + EXIT)
                self.assertFalse(os.path.exists(script + ".record.argv"))

    def test_32767_bytes_are_held_whole(self):
        script = self.box.recorder("install", "run.sh")
        for filler in ("x", "表"):
            with self.subTest(filler=filler):
                for name in os.listdir(os.path.dirname(script)):
                    if ".record" in name:
                        os.unlink(os.path.join(os.path.dirname(script), name))
                command_line, parameter = self.long_command_line(script, 32767, filler)
                self.box.clear_transcript()
                completed = self.box.run([command_line])
                self.assertEqual(completed.returncode, 0)
                self.assertEqual([e["event"] for e in self.box.events()], ["launch", "exit"])
                self.assertEqual(self.box.events()[0]["parameters"], parameter)
                wait_for(lambda: os.path.exists(script + ".record"), "the started script")
                self.assertEqual(read_record(script)["argv"], [parameter])

    def test_a_dialog_without_a_display_is_the_terminals_box_exactly(self):
        # The desktop's sound player, where it is installed, is on PATH: no
        # word of it or of a toolkit reaches standard error.
        for boxes in ("gui", "tty"):
            with self.subTest(boxes=boxes):
                self.box.clear_transcript()
                completed = self.box.run([], boxes=boxes)
                self.assertEqual(completed.returncode, 0)
                self.assertEqual(self.box.events(), box(MESSAGE_1024) + EXIT)
                self.assertEqual(completed.stderr.decode(),
                                 f"\a{TITLE} [exclamation]\n{MESSAGE_1024}\n")

    def test_the_terminals_box_is_written_as_the_docs_show_it(self):
        # docs/automation.md shows the box of a run with no command line, the
        # BEL before its caption written as ^G.
        with open(AUTOMATION_DOC, encoding="utf-8") as doc:
            shown = doc.read().split("    $ NVKEYCTL_BOXES=tty nvkeyctl ", 1)[1]
        lines = shown.split("\n\n", 1)[0].splitlines()[1:]
        self.assertTrue(lines, "no box under the command")
        completed = self.box.run([], boxes="tty")
        self.assertEqual(completed.stderr.decode().replace("\a", "^G"),
                         "".join(line.removeprefix("    ") + "\n" for line in lines))

    def test_a_run_without_boxes_loads_no_toolkit_and_no_converter(self):
        completed = subprocess.run([PROGRAM, " "], cwd=self.box.path("work"),
                                   env=self.box.environment(boxes="none", LD_DEBUG="files",
                                                            NVKEYCTL_TRANSCRIPT=""),
                                   capture_output=True, timeout=WAIT_SECONDS)
        loaded = completed.stderr.decode(errors="replace")
        self.assertIn("file=libc.so.6", loaded)  # the trace works at all
        for library in ("libgtk-3", "libgdk-3", "libX11", "libgio-2", "gconv"):
            self.assertNotIn(library, loaded)


@unittest.skipUnless(PROGRAM, "NVKEYCTL_PROGRAM names the program under test")
class SecondCopyTest(unittest.TestCase):
    def setUp(self):
        self.box = Sandbox()

    def tearDown(self):
        self.box.remove()

    def test_a_second_copy_gets_1039_while_the_first_waits_at_a_terminal_box(self):
        master, slave = pty.openpty()
        first_transcript = self.box.path("first.jsonl")
        first = subprocess.Popen([PROGRAM], cwd=self.box.path("work"),
                                 env=self.box.environment(boxes="tty",
                                                          NVKEYCTL_TRANSCRIPT=first_transcript),
                                 stdin=slave, stdout=slave, stderr=slave)
        os.close(slave)
        try:
            shown = read_terminal_box(self, master, "the first copy shows no box")
            self.assertIn(f"{TITLE} [exclamation]\r\n{MESSAGE_1024}\r\n".encode(), shown)

            completed = self.box.run([])
            self.assertEqual(completed.returncode, 0)
            self.assertEqual(self.box.events(), box(MESSAGE_1039) + EXIT)
            self.assertIsNone(first.poll(), "the first copy is disturbed")

            os.write(master, b"\n")
            self.assertEqual(first.wait(timeout=WAIT_SECONDS), 0)
        finally:
            if first.poll() is None:
                first.kill()
                first.wait()
            os.close(master)
        self.assertEqual(read_events(first_transcript), box(MESSAGE_1024) + EXIT)

        # The lock went with the first copy.
        self.box.clear_transcript()
        self.box.run([])
        self.assertEqual(self.box.events(), box(MESSAGE_1024) + EXIT)


if __name__ == "__main__":
    unittest.main()

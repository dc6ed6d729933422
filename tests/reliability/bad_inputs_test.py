#!/usr/bin/env python3
"""Bad command lines, profiles and locales given to the real program.

Each row runs the program (NVKEYCTL_PROGRAM) with NVKEYCTL_BOXES=none under
the checker of NVKEYCTL_RUNNER (valgrind's memcheck for an ordinary build;
nothing for a sanitizer build, whose own checks run in the program). Each
run must end with exit code 0 and the end line, with nothing reported by the
checker (no invalid access, no use of an undefined value, no leak), and show
what the row expects: its boxes in order and the shell's answer to any start.
"""

import concurrent.futures
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (MESSAGE_1039, PROGRAM, RUNNER, WAIT_SECONDS, Sandbox, checker_report,
                     read_events, record_figure, write_script)  # noqa: E402

M1024 = "48 このサブ プログラムは、単独では使用できません。"
M1025 = "48 コマンド ラインを読み取ることができませんでした。"
M1039 = "48 " + MESSAGE_1039


def m1049(command_line, number):
    return '48 "%s" プログラムを実行することができませんでした。(%d)' % (command_line, number)


MISSING = ["launch 2", m1049("missing", 2)]
TRACE = [
    '64 [CMDLINE] Command Line = /z /uUSER.INI /i"setup.sh /S"',
    "64 [CMDLINE] User Profile Name = USER.INI",
    "64 [CMDLINE] Installer Command Line = setup.sh /S",
    "64 [LOADPROF] Exe File Name = {catalog}\\nvkeyctl",
    "64 [LOADPROF] User Profile Name = {catalog}\\USER.INI",
    "64 [EXECPROG] Exec Program Command Line = setup.sh /S",
    "64 [EXECPROG] ShellExecute Paramters :\nFile Name = setup.sh\nParameters = /S\n"
    "Default Directory = ",
    "launch 42",
]
LONG_FILE = "B" * 30000
INVALID_UTF8 = b"/i\xff\xfe\xc0\xaf".decode("utf-8", "surrogateescape")

# Profiles the rows name, beside the program.
PROFILES = {
    "USER.INI": b"[SETTINGS]\r\nNVKeyCtlDebug=0\r\n",
    "GARBAGE.INI": b"\x81\xff[SETTINGS\x81]\r\nNVKeyCtlDebug=\xff\xfe9999\r\n\x00\x1a\x81" * 50,
    "WRAPS.INI": b"[SETTINGS]\nNVKeyCtlDebug=4294967296\n",
    "HUGE.INI": b"[SETTINGS]\r\nNVKeyCtlDebug=" + b"9" * 100000 + b"\r\n",
    "UTF16.INI": b"\xff\xfe" + "[SETTINGS]\r\nNVKeyCtlDebug=1\r\n".encode("utf-16-le"),
}

# name, arguments, extra environment, expected boxes ("type text") and
# starts ("launch <shell answer>"), in order
ROWS = [
    ("no command line", [], {}, [M1024]),
    ("blanks only", [" ", "\t"], {}, []),
    ("full trace", ["/z", "/uUSER.INI", '/i"setup.sh /S"'], {}, TRACE),
    ("installer missing", ["/imissing"], {}, MISSING),
    ("bytes invalid in UTF-8", [INVALID_UTF8], {}, [M1025]),
    ("U+00A5, no code page 932 form", ["/i\u00a5x"], {}, [M1025]),
    # An ASCII locale reads UTF-8, and refuses what code page 932 cannot hold.
    ("non-ASCII (UTF-8) in an ASCII locale", ["/i表"], {"LC_ALL": "C"},
     ["launch 2", m1049("表", 2)]),
    ("U+00A5 in an ASCII locale", ["/i\u00a5x"], {"LC_ALL": "C"}, [M1025]),
    ("bytes invalid in UTF-8 in an ASCII locale", [INVALID_UTF8], {"LC_ALL": "C"}, [M1025]),
    ("32767 bytes, the most held", ["/imissing", " " * 32757], {}, MISSING),
    ("32768 bytes", ["/imissing", " " * 32758], {}, [M1025]),
    ("installer line of 30000 bytes", ['/i"%s"' % LONG_FILE], {},
     ["launch 2", m1049(LONG_FILE, 2)]),
    ("profile name of 300 bytes", ["/u" + "A" * 300, "/imissing"], {}, MISSING),
    ("profile is a FIFO", ["/uFIFO.INI", "/imissing"], {}, MISSING),
    ("profile is a folder", ["/uFOLDER.INI", "/imissing"], {}, MISSING),
    ("profile of garbage bytes", ["/uGARBAGE.INI", "/imissing"], {}, MISSING),
    ("trace value wraps to 0", ["/uWRAPS.INI", "/imissing"], {}, MISSING),
    ("trace value of 100000 digits", ["/uHUGE.INI", "/imissing"], {},
     ["64 [LOADPROF] User Profile Name = {catalog}\\HUGE.INI",
      "64 [EXECPROG] Exec Program Command Line = missing",
      "64 [EXECPROG] ShellExecute Paramters :\nFile Name = missing\nParameters = \n"
      "Default Directory = "] + MISSING),
    ("UTF-16 profile", ["/uUTF16.INI", "/imissing"], {},
     ["64 [LOADPROF] User Profile Name = {catalog}\\UTF16.INI",
      "64 [EXECPROG] Exec Program Command Line = missing",
      "64 [EXECPROG] ShellExecute Paramters :\nFile Name = missing\nParameters = \n"
      "Default Directory = "] + MISSING),
    ("unbalanced quote", ['/i"a \\" b', '/u"'], {}, ["launch 2", m1049('a " b /u', 2)]),
    ("trail byte equal to a backslash", ['/i"表\\ /x"'], {}, ["launch 3", m1049("表\\ /x", 3)]),
    ("profile path leaving the folder", ["/u..\\..\\..\\..\\etc\\passwd", "/imissing"], {},
     MISSING),
]


def compact(events):
    shown = []
    for event in events:
        if event["event"] == "box":
            shown.append("%d %s" % (event["type"], event["text"]))
        elif event["event"] == "launch":
            shown.append("launch %d" % event["result"])
    return shown


def dos(path):
    return path.replace("/", "\\")


@unittest.skipUnless(PROGRAM, "NVKEYCTL_PROGRAM names the program under test")
class BadInputTest(unittest.TestCase):
    def setUp(self):
        self.sandbox = Sandbox()
        self.addCleanup(self.sandbox.remove)
        for name, contents in PROFILES.items():
            with open(os.path.join(self.sandbox.catalog, name), "wb") as profile:
                profile.write(contents)
        os.mkfifo(os.path.join(self.sandbox.catalog, "FIFO.INI"))
        os.mkdir(os.path.join(self.sandbox.catalog, "FOLDER.INI"))
        write_script(os.path.join(self.sandbox.catalog, "setup.sh"), "#!/bin/sh\n")

    def check_run(self, name, result, expected):
        code, stderr, events = result
        with self.subTest(row=name):
            self.assertEqual(code, 0, stderr.decode("utf-8", "replace")[-4000:])
            self.assertIsNone(checker_report(stderr))
            self.assertTrue(events, "no transcript")
            self.assertEqual(events[-1]["event"], "exit")
            self.assertEqual(events[-1]["code"], 0)
            catalog = dos(self.sandbox.catalog)
            self.assertEqual(compact(events), [e.replace("{catalog}", catalog) for e in expected])

    def test_each_bad_input_gets_its_answer_and_nothing_else(self):
        def run(index):
            _, arguments, environment, _ = ROWS[index]
            return self.sandbox.run(arguments, self.sandbox.path("row-%d.jsonl" % index),
                                    **environment)

        began = time.monotonic()
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
            results = list(pool.map(run, range(len(ROWS))))
        seconds = time.monotonic() - began
        for (name, _, _, expected), result in zip(ROWS, results):
            self.check_run(name, result, expected)
        record_figure("bad inputs: %d rows, each exit 0 with its expected boxes, %s; %.1f s"
                      % (len(ROWS), "under " + RUNNER[0] if RUNNER else "sanitizers in the build",
                         seconds))

    def test_a_second_copy_while_the_first_waits_gets_1039(self):
        # The first copy runs unchecked and waits at its first box; the second
        # shares its lock.
        press = self.sandbox.path("press-ok")
        shared = self.sandbox.new_run_directory()
        first_transcript = self.sandbox.path("first.jsonl")
        first = subprocess.Popen(
            [self.sandbox.program, "/z", "/imissing"], cwd=self.sandbox.catalog,
            env=self.sandbox.environment(shared, first_transcript, boxes="file:" + press),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: first.poll() is None and first.kill())
        deadline = time.monotonic() + WAIT_SECONDS
        while not any(e["event"] == "box" for e in read_events(first_transcript)):
            self.assertLess(time.monotonic(), deadline, "the first copy shows no box")
            self.assertIsNone(first.poll(), "the first copy ended at once")
            time.sleep(0.02)
        second = self.sandbox.run(["/z", "/imissing"], self.sandbox.path("second.jsonl"),
                                  runtime_directory=shared)
        with open(press, "w"):
            pass
        first.wait(timeout=WAIT_SECONDS)
        self.check_run("second copy", second, [M1039])


if __name__ == "__main__":
    unittest.main()

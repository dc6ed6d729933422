#!/usr/bin/env python3
"""A file system call that fails while the shell looks at the file to start.

The ordinary native program runs with a preloaded library of ours
(NVKEYCTL_FAIL_CALL_LIBRARY, fail_call.c) that fails `stat` or `access` of
one file with a chosen error. Only "not there" and "not executable" are
answers about a file: any other failure is the start failing with the
shell's number for it (5 access denied, 8 out of memory), and never makes the
program open the file as a document or start another file of the same name
found further on.
"""

import errno
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import PROGRAM, Sandbox, wait_until, write_script  # noqa: E402

LIBRARY = os.environ.get("NVKEYCTL_FAIL_CALL_LIBRARY", "")
INSTALLER = """#!/bin/sh
echo "$0" >> "%s"
"""


@unittest.skipUnless(PROGRAM and LIBRARY, "NVKEYCTL_PROGRAM and NVKEYCTL_FAIL_CALL_LIBRARY")
class FailedCallTest(unittest.TestCase):
    def setUp(self):
        self.sandbox = Sandbox()
        self.addCleanup(self.sandbox.remove)
        # The program runs as it is: a checker would replace the calls.
        self.sandbox.command = lambda arguments: [self.sandbox.program] + list(arguments)
        self.started = self.sandbox.path("started")
        for folder in ("sub", "bin1", "bin2"):
            os.makedirs(os.path.join(self.sandbox.catalog, folder))
        for name in ("setup.sh", "sub/setup.sh", "bin1/setup.sh", "bin2/setup.sh",
                     "bin2/only.sh"):
            write_script(os.path.join(self.sandbox.catalog, name), INSTALLER % self.started)
        with open(os.path.join(self.sandbox.catalog, "readme.txt"), "w") as document:
            document.write("a document\n")

    def launch(self, arguments, **fault):
        transcript = self.sandbox.path("transcript.jsonl")
        if os.path.exists(transcript):
            os.remove(transcript)
        if os.path.exists(self.started):
            os.remove(self.started)
        path = "%s/bin1:%s/bin2" % (self.sandbox.catalog, self.sandbox.catalog)
        code, stderr, events = self.sandbox.run(arguments, transcript, PATH=path,
                                                LD_PRELOAD=LIBRARY, **fault)
        self.assertEqual(code, 0, stderr)
        self.assertEqual(events[-1]["event"], "exit")
        launches = [event for event in events if event["event"] == "launch"]
        self.assertEqual(len(launches), 1, events)
        return launches[0]["result"]

    def started_programs(self):
        if not os.path.exists(self.started):
            return []
        with open(self.started) as lines:
            return [os.path.relpath(line.strip(), self.sandbox.catalog)
                    for line in lines.read().splitlines()]

    def test_a_call_that_fails_is_the_start_failing(self):
        # what, command line, the call, the end of the path that fails, its
        # error, the shell's answer
        rows = [
            ("named with its folder", ['/i"sub\\\\setup.sh"'], "stat", "/sub/setup.sh",
             errno.EACCES, 5),
            ("named with its folder, no memory to check it may run",
             ['/i"sub\\\\setup.sh"'], "access", "/sub/setup.sh", errno.ENOMEM, 8),
            ("named alone, in the working folder (another along PATH)", ['/i"setup.sh"'],
             "stat", "catalog/setup.sh", errno.EACCES, 5),
            ("named alone, in the working folder, no memory", ['/i"setup.sh"'], "stat",
             "catalog/setup.sh", errno.ENOMEM, 8),
            ("named alone, along PATH, no memory", ['/i"only.sh"'], "stat", "/bin2/only.sh",
             errno.ENOMEM, 8),
            ("named alone, along PATH, not to be seen", ['/i"only.sh"'], "stat",
             "/bin2/only.sh", errno.EACCES, 5),
            ("a document that cannot be looked at", ['/i"readme.txt"'], "stat", "/readme.txt",
             errno.EACCES, 5),
            ("a document, no memory to check it may run", ['/i"readme.txt"'], "access",
             "/readme.txt", errno.ENOMEM, 8),
        ]
        for what, arguments, call, path, error, result in rows:
            with self.subTest(what):
                self.assertEqual(self.launch(arguments, NVKEYCTL_FAIL_CALL=call,
                                             NVKEYCTL_FAIL_PATH=path,
                                             NVKEYCTL_FAIL_ERRNO=error), result)
                self.assertEqual(self.started_programs(), [])

    def test_not_there_and_not_to_be_seen_along_path_are_passed_over(self):
        # A file that is not there is an answer: PATH is looked along.
        self.assertEqual(self.launch(['/i"setup.sh"'], NVKEYCTL_FAIL_CALL="stat",
                                     NVKEYCTL_FAIL_PATH="catalog/setup.sh",
                                     NVKEYCTL_FAIL_ERRNO=errno.ENOENT), 42)
        self.wait_for_start("bin1/setup.sh")
        # An entry of PATH not to be seen is passed over, as execvp does.
        os.remove(os.path.join(self.sandbox.catalog, "setup.sh"))
        self.assertEqual(self.launch(['/i"setup.sh"'], NVKEYCTL_FAIL_CALL="stat",
                                     NVKEYCTL_FAIL_PATH="/bin1/setup.sh",
                                     NVKEYCTL_FAIL_ERRNO=errno.EACCES), 42)
        self.wait_for_start("bin2/setup.sh")

    def test_a_document_opened_where_its_library_ends_its_process(self):
        # GIO ends the process it runs in when it cannot make a thread: the
        # run opens documents from a child, and goes on to its end.
        applications = self.sandbox.path("home", ".local", "share", "applications")
        os.makedirs(applications)
        with open(os.path.join(applications, "nvkeyctl-test-viewer.desktop"), "w") as entry:
            entry.write("[Desktop Entry]\nType=Application\nName=Test viewer\n"
                        "Exec=%s %%f\nMimeType=text/plain;\n"
                        % os.path.join(self.sandbox.catalog, "setup.sh"))
        with open(self.sandbox.path("config", "mimeapps.list"), "w") as defaults:
            defaults.write("[Default Applications]\ntext/plain=nvkeyctl-test-viewer.desktop\n")
        self.assertEqual(self.launch(['/i"readme.txt"']), 42)
        self.wait_for_start("setup.sh")
        self.assertEqual(self.launch(['/i"readme.txt"'], NVKEYCTL_FAIL_CALL="pthread_create",
                                     NVKEYCTL_FAIL_PATH="", NVKEYCTL_FAIL_ERRNO=errno.EAGAIN), 27)
        self.assertEqual(self.started_programs(), [])

    def wait_for_start(self, name):
        wait_until(lambda: name in self.started_programs())
        self.assertIn(name, self.started_programs())


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""SIGTERM aimed at the moments where it could split what belongs together.

The ordinary native program runs with a preloaded library of ours
(NVKEYCTL_RAISE_SIGNAL_LIBRARY, raise_signal.c) that sends it SIGTERM at one
chosen moment: as the installer's start returns, before its launch line is
written; right after the end line is written; as the process exits. A start
and its launch line are one step: the signal waits, then ends the run with
the line in place. From the end line on, a signal waits for the exit: the
run has exactly one end line and exits as it says.
"""

import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import PROGRAM, Sandbox, wait_until, write_script  # noqa: E402

LIBRARY = os.environ.get("NVKEYCTL_RAISE_SIGNAL_LIBRARY", "")
INSTALLER = """#!/bin/sh
echo started >> "$(dirname "$0")/started"
"""
LAUNCH = {"event": "launch", "file": "setup.sh", "parameters": "/S", "directory": "",
          "show": 5, "result": 42}


@unittest.skipUnless(PROGRAM and LIBRARY, "NVKEYCTL_PROGRAM and NVKEYCTL_RAISE_SIGNAL_LIBRARY")
class SignalWindowTest(unittest.TestCase):
    def test_the_signal_waits_for_what_it_would_split(self):
        # the moment, the events, how the process ends
        rows = [
            ("spawn", [LAUNCH, {"event": "exit", "signal": signal.SIGTERM}], -signal.SIGTERM),
            ("end-line", [LAUNCH, {"event": "exit", "code": 0}], 0),
            ("exit", [LAUNCH, {"event": "exit", "code": 0}], 0),
        ]
        for moment, events, status in rows:
            with self.subTest(moment):
                sandbox = Sandbox()
                self.addCleanup(sandbox.remove)
                # The program runs as it is: a checker would replace the calls.
                sandbox.command = lambda arguments, s=sandbox: [s.program] + list(arguments)
                write_script(os.path.join(sandbox.catalog, "setup.sh"), INSTALLER)
                transcript = sandbox.path("transcript.jsonl")
                code, stderr, seen = sandbox.run(['/i"setup.sh /S"'], transcript,
                                                 LD_PRELOAD=LIBRARY, NVKEYCTL_RAISE_AT=moment)
                for event in seen:
                    event.pop("pid", None)
                self.assertEqual(seen, events, stderr)
                self.assertEqual(code, status)
                # The start recorded did start.
                started = os.path.join(sandbox.catalog, "started")
                self.assertTrue(wait_until(lambda: os.path.exists(started)))


if __name__ == "__main__":
    unittest.main()

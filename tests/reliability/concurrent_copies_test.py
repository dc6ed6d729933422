#!/usr/bin/env python3
"""Twenty copies of the program started at once with the same command line.

All of them share one runtime directory (so one instance lock), as copies
started by one user do, and there is no display. Boxes are answered only
once the test creates a file (NVKEYCTL_BOXES=file:PATH), so each copy stops
at its first box: the copy that holds the lock at its first trace box, every
other one at message 1039. The file is created only when all twenty have
written their box to their transcripts, so all twenty are alive at once.

Then: exactly one copy started the installer (its transcript has the one
launch and the installer recorded one start); every other one showed 1039
(without a display no window can be brought forward) and nothing else; all
ended with exit code 0 and nothing reported by a sanitizer, in time.
"""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (MESSAGE_1039, PROGRAM, WAIT_SECONDS, Sandbox, box, checker_report,
                     read_events, record_figure, write_script)  # noqa: E402
from transcript_lines import read_line  # noqa: E402  (on the path that harness made)

COPIES = 20
# The installer records its process id and stays a while, as an installer does.
INSTALLER = """#!/bin/sh
echo $$ >> "$(dirname "$0")/started"
sleep 2
"""


def whole_lines(path):
    """The lines of `path` written whole so far. A program may be appending
    while the test reads: a last line without its line feed is not taken
    yet."""
    try:
        with open(path, "rb") as lines:
            data = lines.read()
    except FileNotFoundError:
        return []
    return data.split(b"\n")[:-1]


def complete_events(path):
    """The events of the transcript at `path` written whole so far."""
    return [read_line(line) for line in whole_lines(path)]


@unittest.skipUnless(PROGRAM, "NVKEYCTL_PROGRAM names the program under test")
class ConcurrentCopiesTest(unittest.TestCase):
    def test_twenty_copies_at_once_start_the_installer_once(self):
        sandbox = Sandbox()
        self.addCleanup(sandbox.remove)
        installer = os.path.join(sandbox.catalog, "setup.sh")
        write_script(installer, INSTALLER)
        started = os.path.join(sandbox.catalog, "started")
        press = sandbox.path("press-ok")
        shared_run_directory = sandbox.new_run_directory()
        arguments = ["/z", '/i"%s"' % installer]

        copies = []
        for i in range(COPIES):
            transcript = sandbox.path("transcript-%d.jsonl" % i)
            env = sandbox.environment(shared_run_directory, transcript, boxes="file:" + press)
            process = subprocess.Popen(sandbox.command(arguments), cwd=sandbox.catalog, env=env,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.PIPE)
            copies.append((process, transcript))
        self.addCleanup(lambda: [p.kill() for p, _ in copies if p.poll() is None])

        def boxes_shown():
            return sum(any(e["event"] == "box" for e in complete_events(t)) for _, t in copies)

        deadline = time.monotonic() + WAIT_SECONDS
        while boxes_shown() < COPIES and time.monotonic() < deadline:
            self.assertTrue(all(p.poll() is None for p, _ in copies),
                            "a copy ended before every copy was waiting at a box")
            time.sleep(0.02)
        self.assertEqual(boxes_shown(), COPIES, "not every copy reached its first box")
        alive_together = sum(p.poll() is None for p, _ in copies)
        with open(press, "w"):
            pass

        outcomes = []
        for process, transcript in copies:
            _, stderr = process.communicate(timeout=WAIT_SECONDS)
            self.assertEqual(process.returncode, 0, stderr.decode("utf-8", "replace"))
            self.assertIsNone(checker_report(stderr))
            outcomes.append(read_events(transcript))

        starters = [events for events in outcomes
                    if any(e["event"] == "launch" for e in events)]
        self.assertEqual(len(starters), 1)
        self.assertEqual([e["result"] for e in starters[0] if e["event"] == "launch"], [42])
        refused = [events for events in outcomes if events is not starters[0]]
        for events in refused:
            self.assertEqual(events[:2], box(MESSAGE_1039, 48))
            self.assertEqual(events[2]["event"], "exit")
            self.assertEqual(events[2]["code"], 0)
            self.assertEqual(len(events), 3)

        # The installer runs on after the copy that started it has ended:
        # its line is waited for, whole.
        deadline = time.monotonic() + WAIT_SECONDS
        while not whole_lines(started) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(len(whole_lines(started)), 1)
        record_figure("concurrent copies: %d started, %d alive together at their first box; "
                      "%d started the installer, %d showed 1039, all exit 0"
                      % (COPIES, alive_together, len(starters), len(refused)))


if __name__ == "__main__":
    unittest.main()

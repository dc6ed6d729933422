#!/usr/bin/env python3
"""Every text allocation of a real run fails in turn.

The program under test (NVKEYCTL_PROGRAM) is a fault-injection build: it
makes allocation NVKEYCTL_FAIL_ALLOC_AT fail and writes the count of
allocations on the transcript's end line. For each scenario a clean run gives
the count C; then the scenario runs once for every N from 1 to C, and once
with N = C + 1 (past the last allocation, so nothing fails).

Each failing run must go as the clean run went up to the failure, then show
exactly one fatal box (memory exhaustion) and end: the end line, exit code 0,
no allocation after the failure (the report of running out of memory needs
none), and nothing reported by the sanitizer or checker it runs under (a
leak of the failed run makes LeakSanitizer or valgrind fail it). No run that
failed before the start starts the installer.
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (FATAL_MEMORY, FATAL_TYPE, PROGRAM, RECORDING_INSTALLER, Sandbox, box,
                     checker_report, record_figure, sweep, write_script)  # noqa: E402

PROFILE = b"[SETTINGS]\r\nNVKeyCtlDebug=0\r\n"
# name, command line, whether the installer is there (without it the shell's
# refusal, 2, gives message 1049)
SCENARIOS = [
    ("full trace", ["/z", "/uUSER.INI", '/i"setup.sh /S"'], True),
    ("refused start", ["/z", "/uUSER.INI", '/i"missing.sh /S"'], False),
]


def launches(events):
    return [event for event in events if event["event"] == "launch"]


@unittest.skipUnless(PROGRAM, "NVKEYCTL_PROGRAM names a fault-injection build of the program")
class AllocationFailureTest(unittest.TestCase):
    def run_scenario(self, name, arguments, installer):
        sandbox = Sandbox()
        self.addCleanup(sandbox.remove)
        with open(os.path.join(sandbox.catalog, "USER.INI"), "wb") as profile:
            profile.write(PROFILE)
        started = os.path.join(sandbox.catalog, "started")
        if installer:
            write_script(os.path.join(sandbox.catalog, "setup.sh"), RECORDING_INSTALLER)

        def run(n):
            transcript = sandbox.path("transcript-%d.jsonl" % n)
            extra = {"NVKEYCTL_FAIL_ALLOC_AT": n} if n else {}
            return sandbox.run(arguments, transcript, **extra)

        code, stderr, clean = run(0)
        self.assertEqual(code, 0, stderr)
        self.assertIsNone(checker_report(stderr))
        self.assertEqual(clean[-1]["event"], "exit")
        count = clean[-1]["allocations"]
        self.assertGreater(count, 0)
        self.assertEqual([event["result"] for event in launches(clean)], [42 if installer else 2])
        clean_before_end = clean[:-1]

        results, seconds = sweep(run, count)

        after_launch = 0
        for n in range(1, count + 1):
            code, stderr, events = results[n]
            with self.subTest(scenario=name, failing_allocation=n):
                self.assertEqual(code, 0, stderr.decode("utf-8", "replace"))
                self.assertIsNone(checker_report(stderr))
                self.assertEqual(events[-3:], box(FATAL_MEMORY, FATAL_TYPE) + [
                    {"event": "exit", "code": 0, "allocations": n}])
                before = events[:-3]
                self.assertEqual(before, clean_before_end[:len(before)])
                if launches(before):
                    after_launch += 1
        code, stderr, events = results[count + 1]
        self.assertEqual(code, 0, stderr)
        self.assertIsNone(checker_report(stderr))
        self.assertEqual(events, clean)

        # The installer records every start; the runs that recorded a launch
        # are exactly the ones that started it.
        expected = ["none"] + [str(n) for n in range(1, count + 2)
                               if launches(results[n][2])]
        if installer:
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and len(read_lines(started)) < len(expected):
                time.sleep(0.05)
            self.assertEqual(sorted(line.split()[1] for line in read_lines(started)),
                             sorted(expected))
        else:
            self.assertFalse(os.path.exists(started))
        record_figure("allocation failures, %s: %d allocations in the clean run; %d runs each "
                      "failing one (%d of them after the start), one fatal box each, exit 0, "
                      "no leak; %.1f s with %d at a time"
                      % (name, count, count, after_launch, seconds, os.cpu_count() or 2))

    def test_every_allocation_fails_in_turn(self):
        for name, arguments, installer in SCENARIOS:
            with self.subTest(scenario=name):
                self.run_scenario(name, arguments, installer)


def read_lines(path):
    if not os.path.exists(path):
        return []
    with open(path) as lines:
        return lines.read().splitlines()


if __name__ == "__main__":
    unittest.main()

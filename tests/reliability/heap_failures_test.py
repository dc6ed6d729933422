#!/usr/bin/env python3
"""Every heap allocation of a real run fails in turn.

The ordinary native program runs with a preloaded library of ours
(NVKEYCTL_FAIL_MALLOC_LIBRARY, fail_malloc.c) that makes the Nth allocation
call (malloc, calloc, realloc and the aligned forms) after main is entered
fail, and writes how many calls the run made. For each scenario a clean run
gives the count C; then the scenario runs once for every N from 1 to C, and
once with N = C + 1 (past the last allocation, so nothing fails).

Each failing run must go as the clean run went up to the failure, then show
exactly one fatal box (memory exhaustion) and end: the end line, exit code 0.
The installer records every start: it is started exactly by the runs whose
transcript records the start, so a start is never left without its line.
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (FATAL_MEMORY, FATAL_TYPE, PROGRAM, Sandbox, box, record_figure,  # noqa: E402
                     sweep, write_script)

LIBRARY = os.environ.get("NVKEYCTL_FAIL_MALLOC_LIBRARY", "")
INSTALLER = """#!/bin/sh
echo "$$ $NVKEYCTL_SWEEP_N" >> "$(dirname "$0")/started"
"""
# name, command line, profile, whether the installer is there
SCENARIOS = [
    ("full trace", ["/z", "/uUSER.INI", '/i"setup.sh /S"'], b"[SETTINGS]\r\nNVKeyCtlDebug=0\r\n",
     True),
    ("refused start", ["/z", "/uUSER.INI", '/i"missing.sh /S"'],
     b"[SETTINGS]\r\nNVKeyCtlDebug=0\r\n", False),
    ("profile turns trace on", ["/uUSER.INI", '/i"setup.sh /S"'],
     b"[SETTINGS]\r\nNVKeyCtlDebug=1\r\n", True),
]


def launches(events):
    return [event for event in events if event["event"] == "launch"]


def installers_running(catalog):
    """True while a process runs a script of `catalog` (an installer started)."""
    folders = {os.fsencode(catalog), os.fsencode(os.path.realpath(catalog))}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(os.path.join("/proc", entry, "cmdline"), "rb") as arguments:
                words = arguments.read().split(b"\0")
        except OSError:
            continue
        if any(os.path.dirname(word) in folders and word.endswith(b"setup.sh") for word in words):
            return True
    return False


def read_lines(path):
    if not os.path.exists(path):
        return []
    with open(path) as lines:
        return lines.read().splitlines()


@unittest.skipUnless(PROGRAM and LIBRARY, "NVKEYCTL_PROGRAM and NVKEYCTL_FAIL_MALLOC_LIBRARY")
class HeapFailureTest(unittest.TestCase):
    def run_scenario(self, name, arguments, profile, installer):
        sandbox = Sandbox()
        self.addCleanup(sandbox.remove)
        # The program runs as it is: a checker would replace the allocator.
        sandbox.command = lambda arguments: [sandbox.program] + list(arguments)
        with open(os.path.join(sandbox.catalog, "USER.INI"), "wb") as out:
            out.write(profile)
        started = os.path.join(sandbox.catalog, "started")
        if installer:
            write_script(os.path.join(sandbox.catalog, "setup.sh"), INSTALLER)

        def run(n):
            transcript = sandbox.path("transcript-%d.jsonl" % n)
            count_file = sandbox.path("count-%d" % n)
            code, stderr, events = sandbox.run(
                arguments, transcript, LD_PRELOAD=LIBRARY, NVKEYCTL_FAIL_MALLOC_AT=n,
                NVKEYCTL_MALLOC_COUNT_FILE=count_file, NVKEYCTL_SWEEP_N=n)
            return code, stderr, events, read_lines(count_file)

        code, stderr, clean, counted = run(0)
        self.assertEqual(code, 0, stderr)
        self.assertEqual(clean[-1], {"event": "exit", "code": 0})
        count = int(counted[0])
        self.assertGreater(count, 0)
        self.assertEqual([event["result"] for event in launches(clean)], [42 if installer else 2])

        results, seconds = sweep(run, count)

        after_launch = 0
        for n in range(1, count + 1):
            code, stderr, events, _ = results[n]
            with self.subTest(scenario=name, failing_allocation=n):
                self.assertEqual(code, 0, stderr.decode("utf-8", "replace"))
                self.assertEqual(events[-3:], box(FATAL_MEMORY, FATAL_TYPE) + [
                    {"event": "exit", "code": 0}])
                before = events[:-3]
                self.assertEqual(before, clean[:len(before)])
                if launches(before):
                    after_launch += 1
        code, stderr, events, _ = results[count + 1]
        self.assertEqual(code, 0, stderr)
        self.assertEqual(events, clean)

        # Nothing is started after the failure, and every start has its
        # line: the runs that started the installer are exactly those whose
        # transcript records the start. Every run has ended, so every
        # installer it started is running or done; once none is running,
        # each has written its line.
        recorded = {"0"} | {str(n) for n in range(1, count + 2) if launches(results[n][2])}
        if installer:
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and (installers_running(sandbox.catalog)
                                                   or len(read_lines(started)) < len(recorded)):
                time.sleep(0.05)
            runs = [line.split()[1] for line in read_lines(started)]
            self.assertEqual(len(runs), len(set(runs)))
            self.assertEqual(set(runs), recorded)
        else:
            self.assertFalse(os.path.exists(started))
        record_figure("heap failures, %s: %d allocation calls after main in the clean run; "
                      "%d runs each failing one (%d of them after the launch line), one fatal box "
                      "each, exit 0, every start with its line; %.1f s with %d at a time"
                      % (name, count, count, after_launch, seconds, os.cpu_count() or 2))

    def test_every_allocation_fails_in_turn(self):
        for name, arguments, profile, installer in SCENARIOS:
            with self.subTest(scenario=name):
                self.run_scenario(name, arguments, profile, installer)


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""The automation variables and the transcript (docs/automation.md): the
transcript's keys as the docs list them, runs that share a transcript told
apart by their pid, and a mistake in NVKEYCTL_BOXES or NVKEYCTL_TRANSCRIPT
said on standard error without changing the run.
"""

import json
import os
import select
import signal
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "scenarios"))

from harness import (AUTOMATION_DOC, EXIT, MESSAGE_1024, PROGRAM, TITLE, WAIT_SECONDS,
                     Sandbox, box, dos, quoted, wait_for, wait_until_it_handles,
                     without_allocations)
from transcript_lines import line_pid, read_line


def documented_keys():
    """The keys of each event, in order, as docs/automation.md lists them."""
    with open(AUTOMATION_DOC, encoding="utf-8") as text:
        rows = text.read().split("### Events", 1)[1].split("\n\n", 2)[1].splitlines()[2:]
    keys = {}
    for row in rows:
        event, listed = row.split("|")[1:3]
        keys[event.strip().replace("`", "")] = [k.strip(" `") for k in listed.split(",")]
    return keys


BOXES_MISTAKE = ("nvkeyctl: NVKEYCTL_BOXES={} is none of gui, tty, none, file:PATH, auto;"
                 " boxes are shown as in tty\n")
TRANSCRIPT_FAILURE = ("nvkeyctl: NVKEYCTL_TRANSCRIPT={}: cannot be opened or written;"
                      " the lines of this run that it cannot take are lost\n")


@unittest.skipUnless(PROGRAM, "NVKEYCTL_PROGRAM names the program under test")
class AutomationTest(unittest.TestCase):
    """What docs/automation.md says of the transcript holds; runs that share
    a transcript are told apart, and a mistake in the automation variables is
    said on standard error without changing the run."""

    def setUp(self):
        self.box = Sandbox()

    def tearDown(self):
        self.box.remove()

    def start(self, arguments=(), boxes="none", **environment):
        return subprocess.Popen([PROGRAM] + list(arguments), cwd=self.box.path("work"),
                                env=self.box.environment(boxes=boxes, **environment),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE)

    def test_the_transcripts_keys_are_those_the_docs_list_in_order(self):
        documented = documented_keys()
        script = self.box.recorder("install", "run.sh")
        completed = self.box.run(["/z", "/i" + quoted(dos(script) + " /S")])
        self.assertEqual(completed.returncode, 0)
        first_run = len(self.box.events())
        # A second run ended by a signal while its box waits.
        run = self.start(boxes="file:" + self.box.path("ok"))
        try:
            wait_for(lambda: len(self.box.events()) == first_run + 2, "the second run's box")
            run.send_signal(signal.SIGTERM)
            self.assertEqual(run.wait(timeout=WAIT_SECONDS), -signal.SIGTERM)
        finally:
            if run.poll() is None:
                run.kill()
                run.wait()
            run.stderr.close()
        with open(self.box.transcript, "rb") as transcript:
            lines = [json.loads(line, object_pairs_hook=list) for line in transcript]
        seen = set()
        for pairs in lines:
            # A fault-injection build's count, which the docs name apart.
            keys = [key for key, _ in pairs if key != "allocations"]
            event = "exit (by a signal)" if "signal" in keys else dict(pairs)["event"]
            seen.add(event)
            self.assertEqual(keys, documented[event], event)
        self.assertEqual(seen, set(documented) - {"activate"})

    def test_runs_sharing_a_transcript_are_told_apart_by_their_pid(self):
        # Each with a lock of its own, so that neither is the other's second
        # copy, whichever starts first.
        own_runtime = self.box.path("run-second")
        os.makedirs(own_runtime, mode=0o700)
        runs = [self.start(), self.start(["/z", "/uNONE.INI"], XDG_RUNTIME_DIR=own_runtime)]
        for run in runs:
            self.assertEqual(run.wait(timeout=WAIT_SECONDS), 0)
            run.stderr.close()
        with open(self.box.transcript, "rb") as transcript:
            lines = transcript.read().splitlines()
        by_run = {run.pid: [without_allocations(read_line(line)) for line in lines
                            if line_pid(line) == run.pid]
                  for run in runs}
        self.assertEqual(sum(len(events) for events in by_run.values()), len(lines))
        self.assertEqual(by_run[runs[0].pid], box(MESSAGE_1024) + EXIT)
        self.assertEqual(by_run[runs[1].pid][-1], EXIT[0])

    def test_an_unknown_boxes_value_is_said_and_boxes_are_as_in_tty(self):
        for value in ("non", "GUI", "file:", "tty "):
            with self.subTest(value=value):
                self.box.clear_transcript()
                completed = self.box.run([], boxes=value)
                self.assertEqual(completed.returncode, 0)
                self.assertEqual(self.box.events(), box(MESSAGE_1024) + EXIT)
                self.assertEqual(completed.stderr.decode(), BOXES_MISTAKE.format(value) +
                                 f"\a{TITLE} [exclamation]\n{MESSAGE_1024}\n")

    def test_a_transcript_that_cannot_be_written_is_said_once(self):
        script = self.box.recorder("install", "run.sh")
        for what, path in (("a missing folder", self.box.path("no", "such", "x.jsonl")),
                           ("a folder", self.box.path("work"))):
            with self.subTest(what):
                # Trace boxes, a start and the end line: every line is lost.
                completed = self.box.run(["/z", "/i" + quoted(dos(script))],
                                         NVKEYCTL_TRANSCRIPT=path)
                self.assertEqual(completed.returncode, 0)
                self.assertEqual(completed.stderr.decode(), TRANSCRIPT_FAILURE.format(path))
                wait_for(lambda: os.path.exists(script + ".record"), "the started script")
                os.unlink(script + ".record")

    def test_a_signal_after_a_lost_line_says_nothing_more(self):
        path = self.box.path("no", "such", "x.jsonl")
        run = self.start(boxes="file:" + self.box.path("ok"), NVKEYCTL_TRANSCRIPT=path)
        said = b""

        def read_stderr():
            nonlocal said
            while select.select([run.stderr], [], [], 0)[0]:
                chunk = os.read(run.stderr.fileno(), 4096)
                if not chunk:
                    return True
                said += chunk
            return said.endswith(b"\n")
        try:
            wait_for(read_stderr, "the line on standard error")
            self.assertEqual(said.decode(), TRANSCRIPT_FAILURE.format(path))
            wait_until_it_handles(run, signal.SIGTERM)
            run.send_signal(signal.SIGTERM)
            self.assertEqual(run.wait(timeout=WAIT_SECONDS), -signal.SIGTERM)
            self.assertEqual(run.stderr.read(), b"")
        finally:
            if run.poll() is None:
                run.kill()
                run.wait()
            run.stderr.close()


if __name__ == "__main__":
    unittest.main()

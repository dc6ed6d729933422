#!/usr/bin/env python3
"""What a run is started with and what reaches it while it runs: standard
streams closed or without a reader, signals ignored, at their default or
sent (SIGTERM, SIGINT and SIGHUP end a run with its end line), limits on file
size and address space, a PATH without the working folder, an inherited
socket, a transcript that is a FIFO.
"""

import os
import pty
import select
import shutil
import signal
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "scenarios"))

from harness import (EXIT, MESSAGE_1024, PROGRAM, WAIT_SECONDS, Sandbox, box, dos,
                     programs_started, quoted, read_events, read_terminal_box, signal_end,
                     traced_command, wait_for)
from transcript_lines import read_line


# Generous: a run that is held at all is held for good.
FIFO_RUN_SECONDS = 30


# An installer that records its standard streams and its signal state.
STREAMS_RECORDER = """#!/bin/sh
out="$0.streams"
fds="$(for n in 0 1 2; do echo "$n $(readlink /proc/$$/fd/$n)"; done)"
printf '%s\\n' "$fds" > "$out.fds"
# Read by the shell itself: a child such as grep could see the shell in the
# middle of starting it, with every signal blocked for that moment.
while read -r field value; do
  case "$field" in Sig*) echo "$field $value" ;; esac
done < /proc/$$/status > "$out.signals"
: > "$out"
"""
SIGPIPE_BIT = 1 << (13 - 1)
GLIBC_INTERNAL_SIGNALS = (1 << (32 - 1)) | (1 << (33 - 1))


@unittest.skipUnless(PROGRAM, "NVKEYCTL_PROGRAM names the program under test")
class RunEnvironmentTest(unittest.TestCase):
    """What a run inherits from what starts it: its standard streams, signal
    state, limits, PATH and descriptors, and a transcript that is a FIFO."""

    def setUp(self):
        self.box = Sandbox()

    def tearDown(self):
        self.box.remove()

    def streams_recorder(self):
        script = self.box.path("install", "streams.sh")
        os.makedirs(os.path.dirname(script), exist_ok=True)
        with open(script, "w") as out:
            out.write(STREAMS_RECORDER)
        os.chmod(script, 0o755)
        for name in os.listdir(os.path.dirname(script)):
            if name.startswith("streams.sh."):
                os.unlink(os.path.join(os.path.dirname(script), name))
        return script

    def assert_traced_run_ended_well(self, returncode, script, what=""):
        """Exit 0, the installer started and the transcript whole to its end line."""
        self.assertEqual(returncode, 0, what)
        wait_for(lambda: os.path.exists(script + ".streams"), "the started installer")
        events = self.box.events()
        self.assertEqual([e["event"] for e in events], ["beep", "box"] * 7 + ["launch", "exit"])
        self.assertEqual(events[-2]["result"], 42)
        self.assertEqual(events[-1], EXIT[0])

    def test_a_closed_standard_stream_is_opened_on_dev_null(self):
        for descriptor in (0, 1, 2):
            with self.subTest(closed=descriptor):
                script = self.streams_recorder()
                self.box.clear_transcript()
                for name in os.listdir(self.box.path("run")):
                    os.unlink(self.box.path("run", name))
                completed = subprocess.run(
                    ["/bin/sh", "-c", f'exec "$0" "$@" {descriptor}<&-', PROGRAM, "/z",
                     "/i" + quoted(dos(script))],
                    cwd=self.box.path("work"), env=self.box.environment(boxes="tty"),
                    stdin=subprocess.DEVNULL, capture_output=True, timeout=WAIT_SECONDS)
                self.assert_traced_run_ended_well(completed.returncode, script)
                # The lock took no standard stream's number: nothing went into it.
                locks = os.listdir(self.box.path("run"))
                self.assertEqual(len(locks), 1, locks)
                self.assertEqual(os.path.getsize(self.box.path("run", locks[0])), 0)
                with open(script + ".streams.fds") as fds:
                    streams = dict(line.rstrip("\n").split(" ", 1) for line in fds)
                self.assertEqual(streams[str(descriptor)], "/dev/null")

    def test_a_box_on_a_standard_error_without_reader_counts_as_answered(self):
        for boxes in ("tty", "auto"):
            with self.subTest(boxes=boxes):
                script = self.streams_recorder()
                self.box.clear_transcript()
                read_end, write_end = os.pipe()
                os.close(read_end)
                try:
                    completed = subprocess.run(
                        [PROGRAM, "/z", "/i" + quoted(dos(script))], cwd=self.box.path("work"),
                        env=self.box.environment(boxes=boxes), stdin=subprocess.DEVNULL,
                        stdout=subprocess.DEVNULL, stderr=write_end, timeout=WAIT_SECONDS)
                finally:
                    os.close(write_end)
                self.assert_traced_run_ended_well(completed.returncode, script)

    def test_the_started_program_begins_with_every_signal_at_its_default(self):
        script = self.streams_recorder()
        # Started with SIGPIPE ignored, as this test runner has it.
        completed = subprocess.run(
            [PROGRAM, "/i" + quoted(dos(script))], cwd=self.box.path("work"),
            env=self.box.environment(), stdin=subprocess.DEVNULL, capture_output=True,
            timeout=WAIT_SECONDS, restore_signals=False)
        self.assertEqual(completed.returncode, 0)
        wait_for(lambda: os.path.exists(script + ".streams"), "the started installer")
        with open(script + ".streams.signals") as signals:
            state = dict(line.split(":") for line in signals)
        ignored = int(state["SigIgn"], 16)
        self.assertFalse(ignored & SIGPIPE_BIT, state["SigIgn"])
        # glibc's posix_spawn starts its own two internal signals (32 and 33)
        # ignored; every other signal is at its default.
        self.assertEqual(ignored & ~GLIBC_INTERNAL_SIGNALS, 0, state["SigIgn"])
        self.assertEqual(int(state["SigBlk"], 16), 0)

    @unittest.skipUnless(shutil.which("strace"), "needs strace to see every program started")
    def test_a_file_size_limit_never_ends_a_run(self):
        # The transcript and standard error (terminal boxes) are files that
        # may not grow past 200 bytes: what does not fit is lost.
        import resource

        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (200, 200))
        # The installer is held to the limit too: it only leaves a mark.
        script = self.box.path("install", "setup.sh")
        os.makedirs(os.path.dirname(script), exist_ok=True)
        with open(script, "w") as installer:
            installer.write('#!/bin/sh\n: > "$0.record"\n')
        os.chmod(script, 0o755)
        with open(self.box.path("stderr.txt"), "wb") as error:
            completed = subprocess.run(
                [PROGRAM, "/z", "/i" + quoted(dos(script))], cwd=self.box.path("work"),
                env=self.box.environment(boxes="tty"), stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=error, timeout=WAIT_SECONDS,
                preexec_fn=limit)
        self.assertEqual(completed.returncode, 0)
        wait_for(lambda: os.path.exists(script + ".record"), "the started installer")
        self.assertLessEqual(os.path.getsize(self.box.transcript), 200)
        self.assertEqual(os.path.getsize(self.box.path("stderr.txt")), 200)

    @unittest.skipUnless(shutil.which("strace"), "needs strace to see every program started")
    def test_no_program_of_its_own_is_run_from_the_working_folder(self):
        # A program named as the desktop's sound player, in the folder the
        # run starts in; boxes "gui" play the desktop's sounds (without a
        # display the box itself goes to standard error). The trace follows
        # every process the run starts and ends only when the last has ended.
        player = self.box.recorder("work", "canberra-gtk-play")
        traced = self.box.path("execs.txt")
        cases = [("PATH empty", {"PATH": ""}), ("PATH only an empty entry", {"PATH": ":"}),
                 ("PATH relative", {"PATH": "."}), ("PATH unset", None)]
        for name, change in cases:
            with self.subTest(name):
                self.box.clear_transcript()
                env = self.box.environment(boxes="gui")
                if change is None:
                    del env["PATH"]
                else:
                    env.update(change)
                completed = subprocess.run(
                    traced_command(traced, [PROGRAM]),
                    cwd=self.box.path("work"), env=dict(env, ASAN_OPTIONS="detect_leaks=0"),
                    stdin=subprocess.DEVNULL, capture_output=True, timeout=WAIT_SECONDS)
                self.assertEqual(completed.returncode, 0)
                self.assertEqual(self.box.events(), box(MESSAGE_1024) + EXIT)
                started = programs_started(traced)
                self.assertFalse(any(name.endswith("canberra-gtk-play")
                                     and ("/work/" in name or name.startswith("./"))
                                     for name in started), started)
                self.assertFalse(os.path.exists(player + ".record"), "the player was run")

    def test_no_variable_or_inherited_socket_makes_a_run_a_box_helper(self):
        import socket
        ours, theirs = socket.socketpair()
        try:
            # The socket as descriptor 3, the variable naming it.
            completed = subprocess.run(
                ["/bin/sh", "-c", f'exec "$0" 3<&{theirs.fileno()}', PROGRAM],
                cwd=self.box.path("work"), pass_fds=[theirs.fileno()],
                env=self.box.environment(NVKEYCTL_BOX_HELPER_SOCKET="3"),
                stdin=subprocess.DEVNULL, capture_output=True, timeout=FIFO_RUN_SECONDS)
        except subprocess.TimeoutExpired:
            self.fail("the run waits as a box helper")
        finally:
            ours.close()
            theirs.close()
        self.assertEqual(completed.returncode, 0)
        self.assertEqual(self.box.events(), box(MESSAGE_1024) + EXIT)

    @unittest.skipIf("ASAN_OPTIONS" in os.environ, "a sanitizer's shadow memory needs no limit")
    def test_any_address_space_limit_ends_the_run_with_its_end_line(self):
        # From limits the loader cannot start the program under, up past
        # those a whole run fits in: each run either never starts or ends
        # with exit code 0 and its end line (a memory fatal box, or the run).
        import resource
        ended = 0
        for kilobytes in range(1024, 16384, 8):
            def limit(size=kilobytes * 1024):
                resource.setrlimit(resource.RLIMIT_AS, (size, size))
            self.box.clear_transcript()
            completed = subprocess.run([PROGRAM], cwd=self.box.path("work"),
                                       env=self.box.environment(), stdin=subprocess.DEVNULL,
                                       capture_output=True, timeout=WAIT_SECONDS,
                                       preexec_fn=limit)
            if completed.returncode == 127 and not self.box.events():
                continue  # the loader could not map the program or its libraries
            self.assertEqual(completed.returncode, 0, (kilobytes, completed.stderr))
            self.assertEqual(self.box.events()[-1:], EXIT, kilobytes)
            ended += 1
            if ended == 40:
                break
        self.assertEqual(ended, 40)

    def test_a_transcript_fifo_that_takes_no_line_never_holds_the_run(self):
        fifo = self.box.path("transcript.fifo")
        os.mkfifo(fifo)
        press = self.box.path("press-ok")
        # Lines longer than a pipe holds: a reader that never reads fills it.
        long_parameters = "p" * 30000
        rows = [("no reader", None), ("a reader that reads one line and goes", "one line"),
                ("a reader that never reads", "never")]
        for what, reader in rows:
            with self.subTest(what):
                script = self.streams_recorder()
                if os.path.exists(press):
                    os.unlink(press)
                reading = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK) if reader else None
                if reader != "one line":
                    open(press, "w").close()
                run = subprocess.Popen(
                    [PROGRAM, "/z", "/i" + quoted(dos(script) + " " + long_parameters)],
                    cwd=self.box.path("work"),
                    env=self.box.environment(boxes="file:" + press, NVKEYCTL_TRANSCRIPT=fifo),
                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
                try:
                    if reader == "one line":
                        # The run waits at its first box, its line written.
                        received = b""
                        deadline = time.monotonic() + WAIT_SECONDS
                        while b"\n" not in received:
                            self.assertLess(time.monotonic(), deadline, "no line in the FIFO")
                            select.select([reading], [], [], 0.1)
                            try:
                                received += os.read(reading, 65536)
                            except BlockingIOError:
                                pass
                        self.assertEqual(read_line(received.split(b"\n")[0], run.pid),
                                         {"event": "beep", "type": 64})
                        os.close(reading)
                        reading = None
                        open(press, "w").close()
                    try:
                        returncode = run.wait(timeout=FIFO_RUN_SECONDS)
                    except subprocess.TimeoutExpired:
                        self.fail(f"the run did not end within {FIFO_RUN_SECONDS} s")
                finally:
                    if run.poll() is None:
                        run.kill()
                        run.wait()
                    if reading is not None:
                        os.close(reading)
                self.assertEqual(returncode, 0)
                wait_for(lambda: os.path.exists(script + ".streams"), "the started installer")


@unittest.skipUnless(PROGRAM and sys.platform.startswith("linux"),
                     "needs the program and /proc to see its handlers")
class SignalTest(unittest.TestCase):
    """SIGTERM, SIGINT and SIGHUP end a run at once, with its end line, and
    the program ends by the same signal."""

    def setUp(self):
        self.box = Sandbox()

    def tearDown(self):
        self.box.remove()

    def test_a_signal_ends_a_run_that_waits_at_a_terminal_box(self):
        master, slave = pty.openpty()
        run = subprocess.Popen([PROGRAM], cwd=self.box.path("work"),
                               env=self.box.environment(boxes="tty"),
                               stdin=slave, stdout=slave, stderr=slave)
        os.close(slave)
        try:
            read_terminal_box(self, master, "no box")
            run.send_signal(signal.SIGTERM)
            self.assertEqual(run.wait(timeout=WAIT_SECONDS), -signal.SIGTERM)
        finally:
            if run.poll() is None:
                run.kill()
                run.wait()
            os.close(master)
        self.assertEqual(read_events(self.box.transcript, run.pid),
                         box(MESSAGE_1024) + signal_end(signal.SIGTERM))

    def test_a_signal_ends_a_run_that_waits_for_a_file_box_to_be_answered(self):
        for number in (signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=number):
                self.box.clear_transcript()
                run = subprocess.Popen(
                    [PROGRAM], cwd=self.box.path("work"),
                    env=self.box.environment(boxes="file:" + self.box.path("ok")),
                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
                try:
                    wait_for(lambda: len(self.box.events()) == 2, "the box")
                    run.send_signal(number)
                    self.assertEqual(run.wait(timeout=WAIT_SECONDS), -number)
                finally:
                    if run.poll() is None:
                        run.kill()
                        run.wait()
                self.assertEqual(read_events(self.box.transcript, run.pid),
                                 box(MESSAGE_1024) + signal_end(number))

    def test_a_run_started_with_a_signal_ignored_keeps_it_ignored(self):
        # As nohup starts a program: SIGHUP does not end it.
        run = subprocess.Popen([PROGRAM], cwd=self.box.path("work"),
                               env=self.box.environment(boxes="file:" + self.box.path("ok")),
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL,
                               preexec_fn=lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
        try:
            wait_for(lambda: len(self.box.events()) == 2, "the box")
            run.send_signal(signal.SIGHUP)
            with open(self.box.path("ok"), "w"):
                pass
            self.assertEqual(run.wait(timeout=WAIT_SECONDS), 0)
        finally:
            if run.poll() is None:
                run.kill()
                run.wait()
        self.assertEqual(self.box.events(), box(MESSAGE_1024) + EXIT)


if __name__ == "__main__":
    unittest.main()

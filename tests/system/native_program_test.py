#!/usr/bin/env python3
"""End-to-end runs of the native program (build/nvkeyctl), unattended.

Each test runs the real binary in a temporary folder of its own, with its own
runtime directory (so its own instance lock), drives it through
NVKEYCTL_BOXES and reads what it did from NVKEYCTL_TRANSCRIPT. Programs that
it starts are small shell scripts that record their arguments, working
directory, session and open files.

NVKEYCTL_PROGRAM names the program under test; the display tests start an
Xvfb server of their own.
"""

import glob
import json
import os
import pty
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scenarios"))
from transcript_lines import line_pid, read_line  # noqa: E402

PROGRAM = os.environ.get("NVKEYCTL_PROGRAM", "")
WAIT_SECONDS = 60
# Generous: a run that is held at all is held for good.
FIFO_RUN_SECONDS = 30
# How long one key press is given to close a dialog before it is pressed again.
PRESS_SECONDS = 2
DESKTOP_DATA_DIRS = "/usr/local/share:/usr/share"
AUTOMATION_DOC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs",
                              "automation.md")
LEAK_SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "toolkit_leaks.supp")

# The program's fixed texts (string table), as the transcript shows them.
TITLE = "NORVELLA セットアップ"
CAPTION_TEXT = "NVKeyCtl"
MESSAGE_1024 = "このサブ プログラムは、単独では使用できません。"
MESSAGE_1025 = "コマンド ラインを読み取ることができませんでした。"
MESSAGE_1039 = ("サブ プログラムは、バック グラウンドで処理を実行しています。\n"
                "処理が終了するまで、しばらくお待ちください。")


def message_1049(command_line, number):
    return f'"{command_line}" プログラムを実行することができませんでした。({number})'


def quoted(value):
    """A switch value in double quotes: inside them the switch parser reads
    backslash escapes, so backslashes and quotes are escaped."""
    return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'


def dos(path):
    return path.replace("/", "\\")


def wait_for(condition, what, seconds=WAIT_SECONDS):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.05)
    raise AssertionError("gave up waiting for " + what)


def read_terminal_box(test, master, what):
    """Reads the terminal behind `master` until a box waits there for Enter,
    and gives what it showed; fails `test` with `what` when nothing comes."""
    shown = b""
    while b"[OK: press Enter]" not in shown:
        ready, _, _ = select.select([master], [], [], WAIT_SECONDS)
        test.assertTrue(ready, what + ": " + repr(shown))
        shown += os.read(master, 4096)
    return shown


def press_until_it_ends(xdotool, display, process, what):
    """Runs the xdotool command on `display` again, each given PRESS_SECONDS,
    until `process` has ended."""
    def press_and_see_it_end():
        try:
            subprocess.run(["xdotool"] + xdotool, env=dict(os.environ, DISPLAY=display),
                           capture_output=True, timeout=PRESS_SECONDS)
            process.wait(timeout=PRESS_SECONDS)
        except subprocess.TimeoutExpired:
            pass
        return process.poll() is not None

    wait_for(press_and_see_it_end, what)


RECORDER = """#!/bin/sh
# Records what this program was started with, then says it is done.
out="$(dirname "$0")/$(basename "$0").record"
pwd > "$out.cwd"
: > "$out.argv"
for argument in "$@"; do printf '%s\\0' "$argument" >> "$out.argv"; done
cat /proc/$$/stat > "$out.stat"
for descriptor in /proc/$$/fd/*; do readlink "$descriptor"; done > "$out.fds" 2>/dev/null
: > "$out"
"""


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


def traced_command(prefix, command):
    """`command` under strace, every program any of its processes starts
    written to a file of that process's own (PREFIX.PID), so that no line of
    one is split by another's."""
    for old in glob.glob(prefix + ".*"):
        os.remove(old)
    return [shutil.which("strace"), "-ff", "-qq", "-e", "trace=execve", "-o", prefix] + command


def programs_started(prefix):
    """The programs that the processes traced to PREFIX.* started."""
    started = []
    for path in sorted(glob.glob(prefix + ".*")):
        with open(path, encoding="utf-8", errors="replace") as calls:
            started += [line.split('"')[1] for line in calls
                        if line.startswith("execve(") and line.rstrip().endswith("= 0")]
    return started


class Sandbox:
    """A temporary folder with what one run needs."""

    def __init__(self, prefix="nvkeyctl-system-", parent=None):
        self.root = tempfile.mkdtemp(prefix=prefix, dir=parent)
        for name in ("run", "home", "config", "data", "share", "work"):
            os.makedirs(os.path.join(self.root, name), mode=0o700)
        self.transcript = os.path.join(self.root, "transcript.jsonl")

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def recorder(self, *parts):
        path = self.path(*parts)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as script:
            script.write(RECORDER)
        os.chmod(path, 0o755)
        return path

    def environment(self, boxes="none", display=None, **extra):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "LC_ALL": "C.UTF-8",
            "HOME": self.path("home"),
            "XDG_RUNTIME_DIR": self.path("run"),
            "XDG_CONFIG_HOME": self.path("config"),
            "XDG_DATA_HOME": self.path("data"),
            "XDG_DATA_DIRS": self.path("share"),
            "NVKEYCTL_BOXES": boxes,
            "NVKEYCTL_TRANSCRIPT": self.transcript,
            # The toolkit without accessibility bus or settings daemon.
            "NO_AT_BRIDGE": "1",
            "GSETTINGS_BACKEND": "memory",
        }
        if display is not None:
            env["DISPLAY"] = display
        # A build with sanitizers keeps its options; the toolkit's own
        # lifetime caches are no leaks of the program's.
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        env["LSAN_OPTIONS"] = os.environ.get("LSAN_OPTIONS", "suppressions=" + LEAK_SUPPRESSIONS)
        env.update(extra)
        return env

    def run(self, arguments, cwd=None, program=PROGRAM, **environment):
        completed = subprocess.run([program] + list(arguments), cwd=cwd or self.path("work"),
                                   env=self.environment(**environment), stdin=subprocess.DEVNULL,
                                   capture_output=True, timeout=WAIT_SECONDS)
        return completed

    def events(self, path=None):
        return read_events(path or self.transcript)

    def clear_transcript(self):
        if os.path.exists(self.transcript):
            os.unlink(self.transcript)


def without_allocations(event):
    """A fault-injection build adds the count of allocations to the end
    line; it is left out so both builds compare."""
    if event["event"] == "exit":
        event.pop("allocations", None)
    return event


def read_events(path, pid=None):
    """The transcript's events, each line's "pid" checked (against `pid`,
    when given) and left out, and the end line as both builds write it."""
    if not os.path.exists(path):
        return []
    with open(path, "rb") as transcript:
        return [without_allocations(read_line(line, pid)) for line in transcript]


def box(text, type_=48):
    return [{"event": "beep", "type": type_},
            {"event": "box", "type": type_, "caption": TITLE, "text": text}]


EXIT = [{"event": "exit", "code": 0}]


def read_record(script):
    with open(script + ".record.argv", "rb") as argv:
        arguments = argv.read().split(b"\0")[:-1]
    with open(script + ".record.cwd") as cwd:
        directory = cwd.read().rstrip("\n")
    with open(script + ".record.stat") as stat_file:
        fields = stat_file.read().rsplit(")", 1)[1].split()
    with open(script + ".record.fds") as fds:
        descriptors = fds.read().splitlines()
    # After the command name: state, parent, process group, session.
    return {"argv": [a.decode() for a in arguments], "cwd": directory,
            "session": int(fields[3]), "fds": descriptors}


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


TRACE_ON = "[SETTINGS]\r\nNVKeyCtlDebug=1\r\n"
GCONV_FOLDER = "/usr/lib/x86_64-linux-gnu/gconv"


def write_text(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as out:
        out.write(text)


def box_texts(events):
    return [e["text"] for e in events if e["event"] == "box"]


@unittest.skipUnless(PROGRAM, "NVKEYCTL_PROGRAM names the program under test")
class FoldersAndLocalesTest(unittest.TestCase):
    """Where profiles are read from, and texts in the locales users have."""

    def setUp(self):
        self.box = Sandbox()
        # The real path: the program's own path is the one the system gives.
        self.root = os.path.realpath(self.box.root)

    def tearDown(self):
        self.box.remove()

    def copy_program(self, folder, name="nvkeyctl"):
        os.makedirs(folder, exist_ok=True)
        program = os.path.join(folder, name)
        shutil.copy2(PROGRAM, program)
        return program

    def test_names_of_a_cd_rom_mounted_in_lower_case_are_found(self):
        # The catalog names the disc's files in capitals; here they are in
        # lower case, beside a folder of names that differ only in case.
        disc = os.path.join(self.root, "cdrom")
        script = self.box.recorder("cdrom", "setup.sh")
        with open(os.path.join(disc, "user.ini"), "w") as profile:
            profile.write("[SETTINGS]\nNVKeyCtlDebug=1\n")
        for twin in ("Twins", "twins"):
            self.box.recorder("cdrom", twin, "setup.sh")
        upper = dos(self.root) + "\\CDROM\\"
        cases = [
            ("lower-case names", upper + "SETUP.SH", 42, script),
            ("two names differ only in case, none exact", upper + "TWINS\\SETUP.SH", 3, None),
        ]
        for name, installer, result, started in cases:
            with self.subTest(name):
                self.box.clear_transcript()
                completed = self.box.run(["/u" + quoted(upper + "USER.INI"),
                                          "/i" + quoted(installer)])
                self.assertEqual(completed.returncode, 0, completed.stderr)
                events = self.box.events()
                # The profile, found as user.ini, turned trace on: three
                # boxes of trace, and 1049 where nothing was started.
                self.assertEqual([e["event"] for e in events].count("box"),
                                 3 if result == 42 else 4, events)
                launches = [e for e in events if e["event"] == "launch"]
                self.assertEqual([(e["file"], e["result"]) for e in launches],
                                 [(installer, result)])
                if started:
                    wait_for(lambda: os.path.exists(started + ".record"), "the started script")
                    self.assertEqual(read_record(started)["cwd"], disc)

    def test_a_module_folder_longer_than_a_piece_is_not_cut_into_its_sibling(self):
        # A directory part of 258 bytes; its first 255 bytes name the sibling
        # folder "x" of "xyz".
        parent = os.path.join(self.root, "p" * (258 - len(self.root) - len("//xyz/")))
        folder = os.path.join(parent, "xyz")
        self.assertEqual(len(folder) + 1, 258)
        program = self.copy_program(folder, "n")
        write_text(os.path.join(parent, "x", "norvella.ini"), TRACE_ON)
        write_text(os.path.join(parent, "x", "USER.INI"), TRACE_ON)
        for arguments in (["/imissing"], ["/uUSER.INI", "/imissing"]):
            with self.subTest(arguments=arguments):
                self.box.clear_transcript()
                completed = self.box.run(arguments, program=program)
                self.assertEqual(completed.returncode, 0)
                self.assertEqual(box_texts(self.box.events()), [message_1049("missing", 2)])
        # In trace mode the module path shows as unknown.
        self.box.clear_transcript()
        self.box.run(["/z"], program=program)
        self.assertIn("[LOADPROF] Exe File Name = ", box_texts(self.box.events()))
        self.assertIn("[LOADPROF] User Profile Name = norvella.ini", box_texts(self.box.events()))

    def test_a_bare_name_with_an_unknown_module_folder_reads_the_profile_folder(self):
        # A backslash in a folder name: no DOS path holds it, so the module
        # folder is unknown and the profile name is used unchanged.
        program = self.copy_program(os.path.join(self.root, "odd\\folder"))
        write_text(self.box.path("work", "norvella.ini"), TRACE_ON)
        self.box.run(["/imissing"], program=program)
        self.assertEqual(box_texts(self.box.events()), [message_1049("missing", 2)])

        write_text(self.box.path("config", "nvkeyctl", "norvella.ini"), TRACE_ON)
        self.box.clear_transcript()
        self.box.run(["/imissing"], program=program)
        self.assertEqual(box_texts(self.box.events())[0],
                         "[LOADPROF] User Profile Name = norvella.ini")

    def test_an_ascii_locale_starts_a_japanese_installer_path_with_its_arguments(self):
        script = self.box.recorder("インストール", "セットアップ.sh")
        parameters = "/S 表示 \"日本 語\""
        completed = self.box.run(["/i" + quoted(dos(script) + " " + parameters)], LC_ALL="C")
        self.assertEqual(completed.returncode, 0, completed.stderr)
        events = self.box.events()
        self.assertEqual([e["event"] for e in events], ["launch", "exit"], events)
        self.assertEqual(events[0]["file"], dos(script))
        self.assertEqual(events[0]["result"], 42)
        wait_for(lambda: os.path.exists(script + ".record"), "the started script")
        self.assertEqual(read_record(script)["argv"], ["/S", "表示", "日本 語"])

    def test_an_ascii_locale_knows_a_japanese_module_folder(self):
        folder = os.path.join(self.root, "カタログ")
        program = self.copy_program(folder)
        write_text(os.path.join(folder, "norvella.ini"), TRACE_ON)
        self.box.run([" "], program=program, LC_ALL="C")
        self.assertEqual(box_texts(self.box.events()),
                         ["[LOADPROF] User Profile Name = " + dos(folder) + "\\norvella.ini"])

    def run_without_converters(self, arguments, **environment):
        """A run in a mount namespace where the converter modules' folder is
        an empty one."""
        empty = self.box.path("empty")
        os.makedirs(empty, exist_ok=True)
        hidden = f'mount --bind "$0" {GCONV_FOLDER} && exec "$@"'
        return subprocess.run(
            ["unshare", "-m", "/bin/sh", "-c", hidden, empty] + arguments,
            cwd=self.box.path("work"), env=self.box.environment(**environment),
            stdin=subprocess.DEVNULL, capture_output=True, timeout=WAIT_SECONDS)

    @unittest.skipUnless(os.geteuid() == 0 and os.path.isdir(GCONV_FOLDER),
                         "hiding the converter modules takes root and glibc's folder of them")
    def test_without_converter_modules_the_texts_are_whole(self):
        # The modules are hidden at all: iconv has no code page 932.
        probe = self.run_without_converters(["iconv", "-f", "UTF-8", "-t", "CP932"])
        self.assertNotEqual(probe.returncode, 0, probe.stderr)

        script = self.box.recorder("インストール", "run.sh")
        for locale in ("C.UTF-8", "C"):
            with self.subTest(locale=locale):
                for name in os.listdir(os.path.dirname(script)):
                    if ".record" in name:
                        os.unlink(os.path.join(os.path.dirname(script), name))
                self.box.clear_transcript()
                command_line = "/z /u表.INI /i" + quoted(dos(script) + " 引数")
                completed = self.run_without_converters(
                    [PROGRAM] + command_line.split(" ", 2), LC_ALL=locale)
                self.assertEqual(completed.returncode, 0, completed.stderr)
                events = self.box.events()
                boxes = [e for e in events if e["event"] == "box"]
                self.assertEqual(len(boxes), 7, events)
                self.assertEqual({b["caption"] for b in boxes}, {TITLE})
                self.assertEqual(boxes[0]["text"], "[CMDLINE] Command Line = " + command_line)
                self.assertEqual(boxes[1]["text"], "[CMDLINE] User Profile Name = 表.INI")
                self.assertFalse([b for b in boxes if "\ufffd" in b["text"]], boxes)
                self.assertEqual(events[-2]["event"], "launch")
                self.assertEqual(events[-2]["result"], 42)
                wait_for(lambda: os.path.exists(script + ".record"), "the started script")
                self.assertEqual(read_record(script)["argv"], ["引数"])

        # A box on the terminal, in UTF-8 whatever the locale.
        self.box.clear_transcript()
        completed = self.run_without_converters([PROGRAM], boxes="tty", LC_ALL="C")
        self.assertIn(f"{TITLE} [exclamation]\n{MESSAGE_1024}\n", completed.stderr.decode())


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


def start_xvfb(screen="1024x768x24", auth=None):
    """An Xvfb server on a free display; answers (process, display name).
    With `auth`, the server takes only the cookies of that authority file."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                               "-screen", "0", screen] + (["-auth", auth] if auth else []),
                              pass_fds=[write_end],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], WAIT_SECONDS)
        chunk = os.read(read_end, 64) if ready else b""
        if not chunk:
            server.kill()
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return server, ":" + number.decode().strip()


class XServerTest(unittest.TestCase):
    """Tests on an Xvfb display of their own, with windows of their own."""

    screen = "1024x768x24"

    @classmethod
    def setUpClass(cls):
        import x11_client
        cls.server, cls.display_name = start_xvfb(cls.screen)
        cls.x = x11_client.Display(cls.display_name)

    @classmethod
    def tearDownClass(cls):
        cls.x.close()
        cls.server.terminate()
        cls.server.wait()

    def setUp(self):
        self.box = Sandbox()
        self.windows = []

    def tearDown(self):
        for window in self.windows:
            self.x.destroy(window)
        self.box.remove()

    @classmethod
    def wait_for_window_manager(cls, seconds=WAIT_SECONDS, ended=lambda: False):
        """Waits until a window manager runs on the display and frames a
        window mapped there, or `ended()`. A request that comes while
        openbox starts can stay unread until its next event comes: the root
        window is touched at each look at the first window, which is one."""
        wait_for(lambda: cls.x.window_manager_runs() or ended(), "the window manager", seconds)
        first = cls.x.create(title="a window manager's first window")
        try:
            def framed():
                cls.x.touch_root()
                return cls.x.wm_state(first) == 1 or ended()
            wait_for(framed, "the window manager to frame a window", seconds)
        finally:
            cls.x.destroy(first)

    def window(self, **properties):
        window = self.x.create(**properties)
        self.windows.append(window)
        return window

    def start_with_box(self, transcript, data_dirs=DESKTOP_DATA_DIRS):
        """A first copy that shows message 1024 in a dialog on the display."""
        return subprocess.Popen([PROGRAM], cwd=self.box.path("work"),
                                env=self.box.environment(boxes="gui", display=self.display_name,
                                                         NVKEYCTL_TRANSCRIPT=transcript,
                                                         XDG_DATA_DIRS=data_dirs),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)


@unittest.skipUnless(PROGRAM and shutil.which("Xvfb"), "needs the program and Xvfb")
class DisplayTest(XServerTest):
    """No window manager runs: the windows are children of the root window."""

    def close_the_dialog(self, first, transcript):
        """Presses Return in the dialog of `first` (message 1024) until it
        ends, and checks that its run ended as it should."""
        try:
            dialog = wait_for(lambda: self.x.find_mapped(TITLE), "the dialog")
            # The toolkit takes keys in the dialog only some time after it is
            # mapped: Return is pressed again until the dialog has gone.
            press_until_it_ends(["windowfocus", "--sync", str(dialog), "key", "Return"],
                                self.display_name, first, "the dialog to close on Return")
            self.assertEqual(first.wait(timeout=WAIT_SECONDS), 0)
        finally:
            if first.poll() is None:
                first.kill()
                first.wait()
        self.assertEqual(read_events(transcript), box(MESSAGE_1024) + EXIT)

    @unittest.skipUnless(shutil.which("xdotool"), "needs xdotool to press OK")
    def test_a_box_shows_and_closes_even_where_its_icon_cannot_be_loaded(self):
        transcript = self.box.path("first.jsonl")
        # Without the desktop's data folders there is no MIME database and no
        # icon theme: the box, whose icon the program draws, shows all the same.
        first = self.start_with_box(transcript, data_dirs=self.box.path("share"))
        self.close_the_dialog(first, transcript)

    @unittest.skipUnless(shutil.which("xdotool") and shutil.which("strace"),
                         "needs xdotool to press OK and strace to see the files opened")
    def test_a_box_reads_no_icon_theme_and_no_mime_database(self):
        # The box icons are drawn by the program: with the desktop's data
        # folders at hand, no icon theme's index or cache and no MIME file is
        # opened. (The sound player reads its sound theme's index.theme, in
        # the sounds folder: that is no icon theme.)
        transcript = self.box.path("first.jsonl")
        opened = self.box.path("opened.txt")
        first = subprocess.Popen(["strace", "-f", "-qq", "-e", "trace=open,openat",
                                  "-o", opened, PROGRAM], cwd=self.box.path("work"),
                                 # LeakSanitizer, in a sanitizer build, refuses
                                 # to run under a tracer.
                                 env=dict(self.box.environment(boxes="gui",
                                                               display=self.display_name,
                                                               NVKEYCTL_TRANSCRIPT=transcript,
                                                               XDG_DATA_DIRS=DESKTOP_DATA_DIRS),
                                          ASAN_OPTIONS="detect_leaks=0"),
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.close_the_dialog(first, transcript)
        with open(opened, encoding="utf-8", errors="replace") as calls:
            paths = [line for line in calls if "open" in line]
        self.assertTrue(any("libgtk-3" in line for line in paths), "the box was not traced")
        read = [line for line in paths
                if any(part in line for part in ("/icons/", "icon-theme.cache", "/mime/"))]
        self.assertEqual(read, [], "".join(read))

    @unittest.skipUnless(shutil.which("xdotool"), "needs xdotool to press Return")
    def test_a_box_takes_the_keyboard_where_no_window_manager_runs(self):
        # OK has the focus from the start, as in Windows' message box: Space
        # presses it as Return and Escape do.
        for key in ("Return", "space", "Escape"):
            with self.subTest(key=key):
                transcript = self.box.path(f"first-{key}.jsonl")
                first = self.start_with_box(transcript)
                try:
                    dialog = wait_for(lambda: self.x.find_mapped(TITLE), "the dialog")
                    # The pointer stays away from the box, which is in the
                    # middle of the screen: the key goes where the focus is,
                    # and nowhere else.
                    subprocess.run(["xdotool", "mousemove", "--sync", "0", "0"],
                                   env=dict(os.environ, DISPLAY=self.display_name),
                                   capture_output=True, timeout=WAIT_SECONDS)
                    wait_for(lambda: self.x.focus() == dialog, "the dialog to take the focus")
                    press_until_it_ends(["key", key], self.display_name, first,
                                        f"the dialog to close on {key}")
                    self.assertEqual(first.wait(timeout=WAIT_SECONDS), 0)
                finally:
                    if first.poll() is None:
                        first.kill()
                        first.wait()
                self.assertEqual(read_events(transcript), box(MESSAGE_1024) + EXIT)
                wait_for(lambda: self.x.find_mapped(TITLE) is None, "the dialog to go")

    def test_the_guard_finds_the_first_copys_dialog_and_brings_it_forward(self):
        first_transcript = self.box.path("first.jsonl")
        first = self.start_with_box(first_transcript)
        try:
            dialog = wait_for(lambda: self.x.find_mapped(TITLE), "the first copy's dialog")
            cover = self.window(utf8_title="a window over the dialog", size=(1024, 768))
            stacking = self.x.stacking()
            self.assertLess(stacking.index(dialog), stacking.index(cover))

            completed = self.box.run([], display=self.display_name)
            self.assertEqual(completed.returncode, 0)
            self.assertEqual(self.box.events(), [
                {"event": "beep", "type": 48},
                {"event": "activate", "title": TITLE}] + EXIT)
            stacking = self.x.stacking()
            self.assertGreater(stacking.index(dialog), stacking.index(cover),
                               "the dialog was not brought forward")
            self.assertIsNone(first.poll())
        finally:
            first.terminate()
            first.wait(timeout=WAIT_SECONDS)
        # Ended by the test's SIGTERM, which its end line tells.
        self.assertEqual(read_events(first_transcript),
                         box(MESSAGE_1024) + signal_end(signal.SIGTERM))

    def test_the_guard_restores_a_minimised_window_and_raises_its_popup(self):
        # No window manager runs: the test marks the window iconic itself.
        owner = self.window(title=CAPTION_TEXT, mapped=False)
        self.x.set_iconic(owner)
        popup = self.window(utf8_title="its pop-up")
        self.x.set_transient_for(popup, owner)
        cover = self.window(utf8_title="a window over both")
        # A window bearing the application title comes second: the caption
        # text is looked for first.
        other = self.window(utf8_title=TITLE)

        completed = self.box.run([], display=self.display_name)
        self.assertEqual(completed.returncode, 0)
        self.assertEqual(self.box.events(), [
            {"event": "beep", "type": 48},
            {"event": "activate", "title": CAPTION_TEXT}] + EXIT)
        self.assertTrue(self.x.is_mapped(owner), "the minimised window was not restored")
        stacking = self.x.stacking()
        self.assertEqual(stacking[-2:], [owner, popup])
        self.assertLess(stacking.index(cover), stacking.index(owner))
        self.assertLess(stacking.index(other), stacking.index(owner))

    @unittest.skipUnless(sys.platform.startswith("linux"), "needs /proc to find the helper")
    def test_a_signal_ends_a_run_whose_dialog_waits_and_its_helper_with_it(self):
        transcript = self.box.path("first.jsonl")
        first = self.start_with_box(transcript)
        try:
            wait_for(lambda: self.x.find_mapped(TITLE), "the dialog")
            helpers = children_of(first.pid)
            self.assertTrue(helpers, "no helper process")
            first.send_signal(signal.SIGINT)
            self.assertEqual(first.wait(timeout=WAIT_SECONDS), -signal.SIGINT)
        finally:
            if first.poll() is None:
                first.kill()
                first.wait()
        self.assertEqual(read_events(transcript), box(MESSAGE_1024) + signal_end(signal.SIGINT))
        wait_for(lambda: all(ended(helper) for helper in helpers), "the helper to end")
        wait_for(lambda: self.x.find_mapped(TITLE) is None, "the dialog to go")

    @unittest.skipIf("ASAN_OPTIONS" in os.environ, "a sanitizer's frames are larger")
    def test_a_run_with_a_display_needs_little_stack(self):
        import ctypes
        import resource

        # The kernel starts a program's stack up to 8 KiB below its top, at
        # random, and that gap counts against the limit; the run is measured
        # without it (ADDR_NO_RANDOMIZE), so that the limit is the program's.
        personality = ctypes.CDLL(None, use_errno=True).personality
        no_randomize = 0x0040000

        def limit():
            personality(no_randomize)
            resource.setrlimit(resource.RLIMIT_STACK, (16384, 16384))
        self.window(title="a window to read")
        completed = subprocess.run([PROGRAM], cwd=self.box.path("work"),
                                   env=self.box.environment(display=self.display_name),
                                   stdin=subprocess.DEVNULL, capture_output=True,
                                   timeout=WAIT_SECONDS, preexec_fn=limit)
        self.assertEqual(completed.returncode, 0)
        self.assertEqual(self.box.events(), box(MESSAGE_1024) + EXIT)

    def test_a_compound_text_title_is_read_in_every_locale_without_a_library(self):
        # The application title as Xlib writes it in a Japanese locale: the
        # katakana in JIS X 0208, on the right half.
        katakana = bytes([0x25, 0x3B, 0x25, 0x43, 0x25, 0x48, 0x25, 0x22, 0x25, 0x43, 0x25, 0x57])
        self.window(compound_title=b"NORVELLA \x1b$)B" + bytes(b | 0x80 for b in katakana))
        for locale in ("C", "C.UTF-8"):
            with self.subTest(locale=locale):
                self.box.clear_transcript()
                completed = self.box.run([], display=self.display_name, LC_ALL=locale,
                                         LD_DEBUG="files")
                self.assertEqual(completed.returncode, 0)
                self.assertEqual(self.box.events(), [
                    {"event": "beep", "type": 48},
                    {"event": "activate", "title": TITLE}] + EXIT)
                self.assertFalse("libX11" in completed.stderr.decode(errors="replace"),
                                 "Xlib was loaded")

    def test_a_run_that_shows_no_dialog_loads_no_toolkit(self):
        completed = subprocess.run([PROGRAM], cwd=self.box.path("work"),
                                   env=self.box.environment(boxes="none",
                                                            display=self.display_name,
                                                            LD_DEBUG="files"),
                                   capture_output=True, timeout=WAIT_SECONDS)
        loaded = completed.stderr.decode(errors="replace")
        self.assertEqual(self.box.events(), box(MESSAGE_1024) + EXIT)
        # The window search speaks the X protocol itself: no X library at all.
        for library in ("libX11.so", "libxcb", "libXau", "libXdmcp", "libgtk-3", "libgdk-3",
                        "libgio-2"):
            self.assertNotIn(library, loaded)

    def test_without_a_display_no_window_is_found(self):
        self.window(utf8_title=CAPTION_TEXT)
        completed = self.box.run([], display=None)
        self.assertEqual(completed.returncode, 0)
        self.assertEqual(self.box.events(), box(MESSAGE_1024) + EXIT)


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


def signal_end(number):
    return [{"event": "exit", "signal": number}]


def wait_until_it_handles(process, number):
    """Waits until `process` has its handler of signal `number` installed."""
    def handled():
        with open(f"/proc/{process.pid}/status") as status:
            for line in status:
                if line.startswith("SigCgt:"):
                    return int(line.split()[1], 16) & (1 << (number - 1))
        return False
    wait_for(handled, f"the handler of signal {number}")


def children_of(pid):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == pid:
                found.append(int(entry))
    return found


def ended(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
    except OSError:
        return True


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


@unittest.skipUnless(PROGRAM and shutil.which("Xvfb") and shutil.which("xauth"),
                     "needs the program, Xvfb and xauth")
class CookieDisplayTest(unittest.TestCase):
    """A display that takes only connections with its cookie, as a desktop's
    display manager starts it: the window search finds the cookie in
    $XAUTHORITY, else in ~/.Xauthority, and without it there is no display."""

    def setUp(self):
        import x11_client
        self.box = Sandbox()
        self.authority = self.box.path("run", "Xauthority")
        cookie = os.urandom(16).hex()
        # The server reads its cookies at the start, whatever display they
        # name; the clients' entry names the display it got.
        self.xauth("add", ":0", ".", cookie)
        self.server, self.display_name = start_xvfb(auth=self.authority)
        self.xauth("add", self.display_name, ".", cookie)
        saved = os.environ.get("XAUTHORITY")
        os.environ["XAUTHORITY"] = self.authority
        try:
            self.x = x11_client.Display(self.display_name)
        finally:
            if saved is None:
                del os.environ["XAUTHORITY"]
            else:
                os.environ["XAUTHORITY"] = saved
        self.window = self.x.create(utf8_title=TITLE)

    def tearDown(self):
        self.x.destroy(self.window)
        self.x.close()
        self.server.terminate()
        self.server.wait()
        self.box.remove()

    def xauth(self, *arguments):
        subprocess.run(["xauth", "-q", "-f", self.authority] + list(arguments), check=True,
                       capture_output=True, timeout=WAIT_SECONDS)

    def test_the_search_authorises_with_the_users_cookie(self):
        found = [{"event": "beep", "type": 48}, {"event": "activate", "title": TITLE}] + EXIT
        home_authority = self.box.path("home", ".Xauthority")
        cases = [
            ("XAUTHORITY", {"XAUTHORITY": self.authority}, found),
            ("the home folder's file", {"XAUTHORITY": ""}, found),
            ("no cookie", {"XAUTHORITY": self.box.path("run", "missing")}, box(MESSAGE_1024) + EXIT),
        ]
        shutil.copy(self.authority, home_authority)
        for name, environment, events in cases:
            with self.subTest(name):
                self.box.clear_transcript()
                completed = self.box.run([], display=self.display_name, **environment)
                self.assertEqual(completed.returncode, 0, completed.stderr)
                self.assertEqual(self.box.events(), events)


@unittest.skipUnless(PROGRAM and shutil.which("Xvfb") and shutil.which("openbox"),
                     "needs the program, Xvfb and a window manager (openbox)")
class WindowManagerTest(XServerTest):
    """What openbox makes of a window it does not list and of the boxes, on a
    screen of a common size. The guard's cases under openbox and the other
    window managers are in window_manager_guard_test.py."""

    screen = "1280x1024x24"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.home = tempfile.mkdtemp(prefix="nvkeyctl-wm-")
        cls.manager = subprocess.Popen(
            ["openbox", "--sm-disable"], env=dict(os.environ, DISPLAY=cls.display_name,
                                                  HOME=cls.home),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cls.wait_for_window_manager()

    @classmethod
    def tearDownClass(cls):
        cls.manager.terminate()
        cls.manager.wait()
        shutil.rmtree(cls.home, ignore_errors=True)
        super().tearDownClass()

    def test_a_window_the_window_manager_does_not_list_is_found(self):
        # A window that the window manager neither frames nor lists, over a
        # managed one: the search finds it as the child of the root's it is.
        cover = self.window(utf8_title="a window under it")
        wait_for(lambda: self.x.wm_state(cover) == 1, "the window to be managed")
        unlisted = self.window(title=CAPTION_TEXT, override_redirect=True)
        self.assertEqual(self.x.parent(unlisted), self.x.root)
        self.x.raise_window(self.x.frame(cover))

        self.box.run([], display=self.display_name)
        self.assertEqual(self.box.events(), [
            {"event": "beep", "type": 48},
            {"event": "activate", "title": CAPTION_TEXT}] + EXIT)
        stacking = self.x.stacking()
        self.assertGreater(stacking.index(unlisted), stacking.index(self.x.frame(cover)),
                           "the window was not brought forward")

    def test_a_box_keeps_its_size_and_offers_no_maximising(self):
        first = self.start_with_box(self.box.path("first.jsonl"))
        try:
            dialog = wait_for(lambda: self.x.find_mapped(TITLE), "the dialog")
            wait_for(lambda: self.x.wm_state(dialog) == 1, "the dialog to be managed")
            self.assertEqual(self.x.atoms(dialog, "_NET_WM_WINDOW_TYPE"),
                             ["_NET_WM_WINDOW_TYPE_DIALOG"])
            _, _, width, height = self.x.geometry(dialog)
            hints = self.x.size_hints(dialog)
            self.assertEqual((hints["min"], hints["max"]), ((width, height), (width, height)))
            # The Motif hints that window managers read for the functions
            # and buttons of a frame: moving and closing only; a border, a
            # title and its menu, no handle to resize and no maximise button.
            functions_and_decorations, move, close, border, title, menu = 3, 4, 32, 2, 8, 16
            self.assertEqual(self.x.motif_hints(dialog)[:3],
                             [functions_and_decorations, move | close, border | title | menu])
            allowed = self.x.atoms(dialog, "_NET_WM_ALLOWED_ACTIONS")
            for action in ("_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                           "_NET_WM_ACTION_MAXIMIZE_VERT"):
                self.assertNotIn(action, allowed)
        finally:
            first.terminate()
            first.wait(timeout=WAIT_SECONDS)
        # The next test looks for a box of the same title.
        wait_for(lambda: self.x.find_mapped(TITLE) is None, "the box to go")

    @unittest.skipUnless(shutil.which("xdotool"), "needs xdotool to click OK")
    def test_a_long_box_lies_inside_the_screen_with_its_ok_button_on_it(self):
        # Message 1049 quotes the whole installer command line: here about
        # 3000 bytes, without a blank to wrap at.
        installer = "\\missing\\" + "installerfolder\\" * 185 + "setup.sh"
        run = subprocess.Popen([PROGRAM, "/i" + installer], cwd=self.box.path("work"),
                               env=self.box.environment(boxes="gui", display=self.display_name),
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        try:
            dialog = wait_for(lambda: self.x.find_mapped(TITLE), "the box")
            wait_for(lambda: self.x.wm_state(dialog) == 1 and self.x.frame(dialog) != dialog,
                     "the box to be managed")
            _, _, screen_width, screen_height = self.x.geometry(self.x.root)
            left, top, width, height = self.x.geometry(self.x.frame(dialog))
            self.assertGreaterEqual(left, 0)
            self.assertGreaterEqual(top, 0)
            self.assertLessEqual(left + width, screen_width, "the box passes the screen's edge")
            self.assertLessEqual(top + height, screen_height, "the box passes the screen's foot")
            left, top, width, height = self.x.geometry(dialog)
            self.assertLessEqual(width, screen_width * 62 // 100, "the box is wider than 60 %")

            # OK is the only button, at the foot of the box on its right: a
            # click there closes the box, and the run ends. The toolkit takes
            # input only some time after the box is mapped: it is clicked
            # again until the run has ended.
            press_until_it_ends(["mousemove", "--sync", str(left + width - 45),
                                 str(top + height - 24), "click", "1"],
                                self.display_name, run, "the box to close on a click at OK")
            self.assertEqual(run.returncode, 0)
        finally:
            if run.poll() is None:
                run.kill()
                run.wait()
        events = self.box.events()
        self.assertEqual([e for e in events if e["event"] == "box"],
                         box(message_1049(installer, 3))[1:])
        self.assertEqual(events[-1:], EXIT)


FAILING_PLAYER = """#!/bin/sh
# A sound player on a machine without a sound device.
echo "ALSA lib pcm.c:2666:(snd_pcm_open_noupdate) Unknown PCM default" >&2
echo "Failed to play sound: File or data not found" >&2
exit 1
"""
PLAYING_PLAYER = """#!/bin/sh
# A sound player that plays the sound, and chatters.
echo "playing $2" >&2
echo "played"
"""


def live_processes_of(sandbox):
    """The processes, not yet ended, that run with the sandbox's home folder
    in their environment: the run's and whatever it started, however far they
    have gone from it (a daemon is its own parent's no longer)."""
    marker = ("HOME=" + sandbox.path("home")).encode() + b"\0"
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as stat_file:
                state = stat_file.read().rsplit(b")", 1)[1].split()[0]
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if state != b"Z" and marker in environ.read() + b"\0":
                    with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                        found.append(cmdline.read().replace(b"\0", b" ").decode(errors="replace"))
        except OSError:
            continue
    return found


@unittest.skipUnless(PROGRAM and shutil.which("Xvfb") and shutil.which("xdotool"),
                     "needs the program, Xvfb and xdotool to press OK")
class DesktopServicesTest(XServerTest):
    """What a box brings with it beside its window: its sound, and nothing
    that outlives the run."""

    def run_box(self, extra_path=None, without=()):
        """A run that shows message 1024 on the display, answered by Return,
        with the variables `without` unset; answers its standard error once
        it and all it started have ended."""
        path = os.environ.get("PATH", "/usr/bin:/bin")
        if extra_path:
            path = extra_path + ":" + path
        env = self.box.environment(boxes="gui", display=self.display_name,
                                   XDG_DATA_DIRS=DESKTOP_DATA_DIRS, PATH=path)
        for name in without:
            del env[name]
        errors = self.box.path("stderr.txt")
        with open(errors, "wb") as stderr:
            run = subprocess.Popen([PROGRAM], cwd=self.box.path("work"), env=env,
                                   stdin=subprocess.DEVNULL, stdout=stderr, stderr=stderr)
        try:
            dialog = wait_for(lambda: self.x.find_mapped(TITLE), "the box")
            press_until_it_ends(["windowfocus", "--sync", str(dialog), "key", "Return"],
                                self.display_name, run, "the box to close on Return")
        finally:
            if run.poll() is None:
                run.kill()
                run.wait()
        self.assertEqual(run.returncode, 0)
        self.assertEqual(self.box.events(), box(MESSAGE_1024) + EXIT)
        wait_for(lambda: not live_processes_of(self.box),
                 "the run's processes to end: " + repr(live_processes_of(self.box)))
        with open(errors, "rb") as stderr:
            return stderr.read().decode(errors="replace")

    def test_a_sound_that_cannot_be_played_rings_the_bell_instead(self):
        import x11_client
        players = [("a player without a sound device", FAILING_PLAYER, 1),
                   ("a player that plays", PLAYING_PLAYER, 0)]
        if shutil.which("canberra-gtk-play") and not os.path.exists("/dev/snd"):
            players.append(("the desktop's player on this machine without sound", None, 1))
        for name, script, rings in players:
            with self.subTest(name):
                self.box.remove()
                self.box = Sandbox()
                folder = None
                if script is not None:
                    folder = self.box.path("bin")
                    os.makedirs(folder)
                    with open(os.path.join(folder, "canberra-gtk-play"), "w") as player:
                        player.write(script)
                    os.chmod(os.path.join(folder, "canberra-gtk-play"), 0o755)
                bells = x11_client.BellWatch(self.display_name)
                try:
                    self.assertEqual(self.run_box(folder), "")
                    # The bell's request was sent before its ringer ended.
                    self.assertEqual(bells.rings(), rings)
                finally:
                    bells.close()

    def test_a_run_on_a_desktop_without_session_bus_leaves_no_daemon(self):
        # No session bus runs (the runtime folder is the sandbox's own) and
        # the toolkit is left to its defaults: it would launch a bus, and an
        # accessibility bus with it, where it finds none.
        self.assertEqual(self.run_box(without=("NO_AT_BRIDGE", "GSETTINGS_BACKEND")), "")


def ppm_pixels(data):
    """(width, height, rows of (r, g, b)) of a binary PPM picture."""
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    position += 1
    width, height = int(fields[1]), int(fields[2])
    pixels = data[position:position + width * height * 3]
    rows = [[tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
            for y in range(height)]
    return width, height, rows


@unittest.skipUnless(PROGRAM and shutil.which("Xvfb") and shutil.which("import"),
                     "needs the program, Xvfb and ImageMagick's import for screenshots")
class DisplayScaleTest(unittest.TestCase):
    """Boxes on displays of a large scale (GDK_SCALE) and the same boxes at
    scale 1, on screens of the same size in the display's own pixels."""

    BACKGROUND = (192, 192, 192)

    def setUp(self):
        self.box = Sandbox()

    def tearDown(self):
        self.box.remove()

    def screenshot(self, screen, scale, arguments):
        import x11_client
        server, display = start_xvfb(screen)
        x = x11_client.Display(display)
        try:
            # Scroll bars that are always drawn, where a text is wider or
            # higher than its room, rather than only under the pointer.
            run = subprocess.Popen([PROGRAM] + arguments, cwd=self.box.path("work"),
                                   env=self.box.environment(boxes="gui", display=display,
                                                            GDK_SCALE=str(scale),
                                                            GTK_OVERLAY_SCROLLING="0"),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
            try:
                dialog = wait_for(lambda: x.find_mapped(TITLE), "the box")
                _, _, screen_width, _ = x.geometry(x.root)

                shots = []

                def drawn():
                    shot = subprocess.run(["import", "-window", str(dialog), "ppm:-"],
                                          env=dict(os.environ, DISPLAY=display),
                                          capture_output=True, timeout=WAIT_SECONDS)
                    if shot.returncode != 0:
                        return None
                    picture = ppm_pixels(shot.stdout)
                    # Drawn once its corner shows the background and the text
                    # is there, in black, and two shots in a row agree: a
                    # window caught before or while it is painted is neither.
                    _, _, rows = picture
                    if rows[0][0] != self.BACKGROUND or not any((0, 0, 0) in row for row in rows):
                        return None
                    shots.append(picture)
                    return picture if len(shots) > 1 and shots[-2] == picture else None

                picture = wait_for(drawn, "the box to be drawn")
                saved = os.environ.get("NVKEYCTL_SCREENSHOTS")
                if saved:
                    subprocess.run(["import", "-window", str(dialog),
                                    os.path.join(saved, f"box-scale{scale}.png")],
                                   env=dict(os.environ, DISPLAY=display), timeout=WAIT_SECONDS)
                return screen_width, picture
            finally:
                run.terminate()
                run.wait(timeout=WAIT_SECONDS)
        finally:
            x.close()
            server.terminate()
            server.wait()

    def assert_text_fits(self, screen_width, scale, picture):
        width, height, rows = picture
        self.assertLessEqual(width, screen_width * 62 // 100, "the box is wider than 60 %")
        # A scroll bar is a long bar of one colour across the box: no row and
        # no column of the box has a run of other than its background that
        # long. Text, icon and button leave the background between them.
        def longest_run(pixels):
            longest = run = 0
            for pixel in pixels:
                run = run + 1 if pixel != self.BACKGROUND else 0
                longest = max(longest, run)
            return longest
        self.assertLess(max(longest_run(row) for row in rows), width // 2,
                        "a horizontal scroll bar: the text is wider than the box")
        columns = [[rows[y][x] for y in range(height)] for x in range(width)]
        self.assertLess(max(longest_run(column) for column in columns), height // 2,
                        "a vertical scroll bar: the text is higher than the box")

    def test_every_character_of_a_text_lies_inside_the_box_at_scale_1_and_2(self):
        long_path = "\\missing\\" + "installerfolder\\" * 12 + "setup.sh"
        for arguments in ([], ["/i" + long_path]):
            layouts = {}
            for screen, scale in (("640x512x24", 1), ("1280x1024x24", 2)):
                with self.subTest(arguments=arguments, scale=scale):
                    screen_width, picture = self.screenshot(screen, scale, arguments)
                    self.assert_text_fits(screen_width, scale, picture)
                    layouts[scale] = picture[:2]
            # The same box, drawn at twice the size.
            if len(layouts) == 2:
                self.assertEqual(layouts[2], (layouts[1][0] * 2, layouts[1][1] * 2))


@unittest.skipUnless(PROGRAM, "NVKEYCTL_PROGRAM names the program under test")
class InformationRequestTest(unittest.TestCase):
    """`--help` and `--version`, as the whole command line, are answered on
    standard output before any run; every other command line is run."""

    def setUp(self):
        self.box = Sandbox()

    def tearDown(self):
        self.box.remove()

    def assert_answered_without_a_run(self, completed):
        self.assertEqual((completed.returncode, completed.stderr), (0, b""))
        self.assertFalse(os.path.exists(self.box.transcript), "a transcript line")
        self.assertEqual(os.listdir(self.box.path("run")), [], "a lock file")

    def test_version_prints_the_projects_version(self):
        version = os.environ.get("NVKEYCTL_VERSION", "")
        completed = self.box.run(["--version"])
        self.assert_answered_without_a_run(completed)
        if version:
            self.assertEqual(completed.stdout, f"nvkeyctl {version}\n".encode())
        else:
            self.assertRegex(completed.stdout.decode(), r"^nvkeyctl [0-9]+\.[0-9]+\.[0-9]+\n$")

    def test_help_prints_the_usage(self):
        completed = self.box.run(["--help"], boxes="gui")
        self.assert_answered_without_a_run(completed)
        usage = completed.stdout.decode()
        self.assertTrue(usage.startswith("Usage: nvkeyctl "), usage)
        for topic in ("/z", "/u", "/i", "NVKEYCTL_BOXES", "NVKEYCTL_TRANSCRIPT", "norvella.ini",
                      "unknown switches are ignored", "\\\\"):
            self.assertIn(topic, usage)

    def test_a_run_of_a_blank_command_line_takes_the_lock(self):
        # What the answers above are compared with: a run leaves its lock file.
        self.box.run([" "])
        self.assertEqual(self.box.events(), EXIT)
        self.assertNotEqual(os.listdir(self.box.path("run")), [])

    def test_any_other_command_line_keeps_the_switch_rules(self):
        rows = [
            ("an unknown switch", ["-help"]),
            ("a word after it", ["--help", "x"]),
            ("an empty argument after it", ["--help", ""]),
            ("a blank before it", [" --version"]),
            ("capitals", ["--HELP"]),
            ("the two together", ["--help --version"]),
        ]
        for what, arguments in rows:
            with self.subTest(what):
                self.box.clear_transcript()
                completed = self.box.run(arguments)
                self.assertEqual((completed.returncode, completed.stdout), (0, b""))
                self.assertEqual(self.box.events(), EXIT)

    def test_an_output_that_cannot_be_written_is_given_up(self):
        for request in ("--help", "--version"):
            with self.subTest(request, output="a pipe without reader"):
                read_end, write_end = os.pipe()
                os.close(read_end)
                try:
                    completed = subprocess.run(
                        [PROGRAM, request], env=self.box.environment(), stdout=write_end,
                        stderr=subprocess.PIPE, timeout=WAIT_SECONDS)
                finally:
                    os.close(write_end)
                self.assertEqual((completed.returncode, completed.stderr), (0, b""))
            with self.subTest(request, output="a full device"):
                with open("/dev/full", "wb") as full:
                    completed = subprocess.run(
                        [PROGRAM, request], env=self.box.environment(), stdout=full,
                        stderr=subprocess.PIPE, timeout=WAIT_SECONDS)
                self.assertEqual((completed.returncode, completed.stderr), (0, b""))
            with self.subTest(request, output="closed"):
                completed = subprocess.run(
                    [PROGRAM, request], env=self.box.environment(), stdout=subprocess.DEVNULL,
                    stderr=subprocess.PIPE, timeout=WAIT_SECONDS,
                    preexec_fn=lambda: os.close(1))
                self.assertEqual((completed.returncode, completed.stderr), (0, b""))
            self.assertFalse(os.path.exists(self.box.transcript))


if __name__ == "__main__":
    unittest.main()

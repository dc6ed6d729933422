"""What the system tests of the native program (build/nvkeyctl) share.

Each test runs the real binary in a Sandbox: a temporary folder of its own,
with its own runtime directory (so its own instance lock), driven through
NVKEYCTL_BOXES; what it did is read from NVKEYCTL_TRANSCRIPT. Programs that
it starts are small shell scripts that record their arguments, working
directory, session and open files (RECORDER, read_record). Beside those: the
program's fixed texts, waits with a deadline, the terminal's box, programs
seen started under strace, and an Xvfb server of a test's own (start_xvfb,
XServerTest).

NVKEYCTL_PROGRAM names the program under test.
"""

import glob
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scenarios"))
from transcript_lines import read_line  # noqa: E402


PROGRAM = os.environ.get("NVKEYCTL_PROGRAM", "")
WAIT_SECONDS = 60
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

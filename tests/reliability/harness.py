"""Shared pieces of the reliability tests: a private folder for each run of
the real program, its environment, and what its transcript says.

Every run gets its own runtime directory (so its own instance lock, unless a
test shares one on purpose), its own transcript and no display, so that no
toolkit is loaded and boxes are answered by NVKEYCTL_BOXES.
"""

import concurrent.futures
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scenarios"))
from transcript_lines import read_line  # noqa: E402

PROGRAM = os.environ.get("NVKEYCTL_PROGRAM", "")
# A command that runs the program under a checker (valgrind ...), or empty.
RUNNER = shlex.split(os.environ.get("NVKEYCTL_RUNNER", ""))
WAIT_SECONDS = 120

TITLE = "NORVELLA セットアップ"
FATAL_MEMORY = ("メモリが足りなくなったため、処理を続行することができません。\n"
                "プログラムを終了します。")
FATAL_TYPE = 4112
MESSAGE_1039 = ("サブ プログラムは、バック グラウンドで処理を実行しています。\n"
                "処理が終了するまで、しばらくお待ちください。")

# What a sanitizer or checker prints when it finds something.
CHECKER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                 "UndefinedBehaviorSanitizer", "Invalid read", "Invalid write",
                 "definitely lost in", "Conditional jump or move depends")

# An installer that says it was started: it appends its process id and the
# failing allocation of the run that started it to `started` beside it.
RECORDING_INSTALLER = """#!/bin/sh
echo "$$ ${NVKEYCTL_FAIL_ALLOC_AT:-none}" >> "$(dirname "$0")/started"
"""


def checker_report(stderr):
    """The first line of a sanitizer's or checker's report in `stderr`, or None."""
    text = stderr.decode("utf-8", "replace") if isinstance(stderr, bytes) else stderr
    for line in text.splitlines():
        if any(mark in line for mark in CHECKER_MARKS):
            return line
    return None


def record_figure(line):
    """Appends one line of measured figures to $NVKEYCTL_FIGURES, when set."""
    figures = os.environ.get("NVKEYCTL_FIGURES")
    if figures:
        with open(figures, "a") as out:
            out.write(line + "\n")
    print(line)


def read_events(path, pid=None):
    """The transcript's events, each line's "pid" checked (against `pid`,
    when given) and left out."""
    if not os.path.exists(path):
        return []
    with open(path, "rb") as transcript:
        return [read_line(line, pid) for line in transcript]


def box(text, type_):
    return [{"event": "beep", "type": type_},
            {"event": "box", "type": type_, "caption": TITLE, "text": text}]


def wait_until(condition, seconds=60):
    """True once `condition()` is, polled until `seconds` have passed;
    else False."""
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


def write_script(path, body):
    with open(path, "w") as script:
        script.write(body)
    os.chmod(path, 0o755)


class Sandbox:
    """A temporary folder with a copy of the program and what runs need."""

    def __init__(self, program=PROGRAM):
        self.root = tempfile.mkdtemp(prefix="nvkeyctl-reliability-")
        self.catalog = self.path("catalog")
        os.makedirs(self.catalog)
        for name in ("home", "config"):
            os.makedirs(self.path(name), mode=0o700)
        self.program = os.path.join(self.catalog, "nvkeyctl")
        shutil.copy2(program, self.program)
        self._runs = 0

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def new_run_directory(self):
        """A runtime directory of its own: a lock that no other run holds."""
        self._runs += 1
        directory = self.path("run-%d" % self._runs)
        os.makedirs(directory, mode=0o700)
        return directory

    def environment(self, runtime_directory, transcript, boxes="none", **extra):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "LC_ALL": "C.UTF-8",
            "HOME": self.path("home"),
            "XDG_CONFIG_HOME": self.path("config"),
            "XDG_RUNTIME_DIR": runtime_directory,
            "NVKEYCTL_BOXES": boxes,
            "NVKEYCTL_TRANSCRIPT": transcript,
        }
        # Sanitizer settings the build wants (leak checking on, reports to stderr).
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        env.update({key: str(value) for key, value in extra.items()})
        return env

    def command(self, arguments):
        return RUNNER + [self.program] + list(arguments)

    def run(self, arguments, transcript, runtime_directory=None, **environment):
        """One run to its end: (exit code, stderr, events)."""
        env = self.environment(runtime_directory or self.new_run_directory(), transcript,
                               **environment)
        completed = subprocess.run(self.command(arguments), cwd=self.catalog, env=env,
                                   stdin=subprocess.DEVNULL, capture_output=True,
                                   timeout=WAIT_SECONDS)
        return completed.returncode, completed.stderr, read_events(transcript)


def sweep(run, count):
    """run(n) for every n from 1 to count + 1 (past the last one), side by
    side; answers {n: result} and the seconds it took."""
    workers = os.cpu_count() or 2
    began = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        results = dict(zip(range(1, count + 2), pool.map(run, range(1, count + 2))))
    return results, time.monotonic() - began

#!/usr/bin/env python3
"""nvkeyctl.exe end to end, under Wine.

Each test copies the program into a folder of its own (its name holds the
character 表, whose second byte is a backslash), starts it with an exact
command line through rawlaunch.exe, and compares the transcript that the
program wrote (NVKEYCTL_TRANSCRIPT) with the expected events.

SharedScenarios: the table of scenarios that the native program runs too
(tests/scenarios), with the Windows paths.
Unattended: NVKEYCTL_BOXES=none (or file:PATH), no window is shown.
OnDisplay: real message boxes on the tests' virtual display, closed by
press_ok.exe; a look at the pixels of one box.

The environment names the pieces (tests/platform/win32/CMakeLists.txt sets it):
NVKEYCTL_WINE_RUN, NVKEYCTL_WINE_PREFIX, NVKEYCTL_EXE, NVKEYCTL_HELPERS.
NVKEYCTL_SCREENSHOT, when set, names a PNG file that gets the picture of the
box that OnDisplay looks at.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scenarios"))
from scenario_table import comparable, is_recorder, names, scenario_for
from scenarios import launch, refused
from transcript_lines import read_line

WINE_RUN = os.environ.get("NVKEYCTL_WINE_RUN", "")
PREFIX = os.environ.get("NVKEYCTL_WINE_PREFIX", "")
PROGRAM = os.environ.get("NVKEYCTL_EXE", "")
HELPERS = os.environ.get("NVKEYCTL_HELPERS", "")

# Waits that end a test whose program hangs; never measures anything.
RUN_TIMEOUT = 120
POLL = 0.1

TITLE = "NORVELLA セットアップ"
TEXT_1024 = "このサブ プログラムは、単独では使用できません。"
TEXT_1039 = ("サブ プログラムは、バック グラウンドで処理を実行しています。\n"
             "処理が終了するまで、しばらくお待ちください。")


def box(box_type, text):
    """The events of one box: its sound, then the box itself."""
    return [{"event": "beep", "type": box_type},
            {"event": "box", "type": box_type, "caption": TITLE, "text": text}]


EXIT = [{"event": "exit", "code": 0}]


def windows_path(host_path):
    """The host path as Wine's drive Z: shows it."""
    return "Z:" + os.path.abspath(host_path).replace("/", "\\")


def display():
    """The tests' virtual display (display.sh), or None."""
    try:
        with open(PREFIX + ".display", encoding="ascii") as state:
            return state.read().split()[0]
    except (OSError, IndexError):
        return None


class Rig:
    """A test's own folder, the program copies in it, and their runs."""

    def __init__(self):
        # No blank, "-" or "/" in the path: the tests hand it to the program
        # unquoted, where those characters would end a switch value.
        self.root = tempfile.mkdtemp(prefix="nvkeyctl_", dir="/tmp")
        self.folder = os.path.join(self.root, "表示")
        os.mkdir(self.folder)
        self.runs = 0

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def install(self, folder=None):
        """Copies nvkeyctl.exe into `folder` (the test's folder by default);
        answers the copy's Windows path."""
        folder = folder or self.folder
        os.makedirs(folder, exist_ok=True)
        target = os.path.join(folder, "nvkeyctl.exe")
        shutil.copyfile(PROGRAM, target)
        return windows_path(target)

    def add_file(self, name, content):
        path = os.path.join(self.folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(content)
        return windows_path(path)

    def add_recorder(self, name):
        path = os.path.join(self.folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copyfile(os.path.join(HELPERS, "recorder.exe"), path)
        return windows_path(path)

    def start(self, command_line, boxes="none", cwd=None, environment=None):
        """Starts rawlaunch.exe with the exact `command_line`; answers the
        process and the host path of the run's transcript."""
        self.runs += 1
        transcript = os.path.join(self.root, "transcript-%d.jsonl" % self.runs)
        command_file = os.path.join(self.root, "command-%d.txt" % self.runs)
        with open(command_file, "w", encoding="utf-8", newline="") as out:
            out.write(command_line)
        env = {k: v for k, v in os.environ.items() if not k.startswith("NVKEYCTL_")}
        env["NVKEYCTL_BOXES"] = boxes
        env["NVKEYCTL_TRANSCRIPT"] = windows_path(transcript)
        env["NVKEYCTL_RECORD"] = windows_path(os.path.join(self.root, "record.txt"))
        env.update(environment or {})
        process = subprocess.Popen(
            [WINE_RUN, PREFIX, os.path.join(HELPERS, "rawlaunch.exe"),
             windows_path(command_file)],
            cwd=cwd or self.folder, env=env,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        return process, transcript

    def finish(self, process):
        try:
            out, err = process.communicate(timeout=RUN_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise AssertionError("the run did not end; Windows programs running:\n"
                                 + windows_processes()) from None
        if process.returncode != 0:
            raise AssertionError("exit code %d\n%s%s" % (
                process.returncode, out.decode(errors="replace"), err.decode(errors="replace")))

    def run(self, command_line, boxes="none", cwd=None, environment=None):
        """Runs the program to its end; answers its transcript's events."""
        process, transcript = self.start(command_line, boxes, cwd, environment)
        self.finish(process)
        return read_transcript(transcript)

    def record(self):
        """What the recorder was started with, once it has written it."""
        path = os.path.join(self.root, "record.txt")
        deadline = time.monotonic() + RUN_TIMEOUT
        while not os.path.exists(path):
            if time.monotonic() > deadline:
                raise AssertionError("the started program wrote no record")
            time.sleep(POLL)
        with open(path, encoding="utf-8") as record:
            lines = record.read().splitlines()
        return {"directory": lines[0].split("=", 1)[1],
                "arguments": [line.split("=", 1)[1] for line in lines[1:]]}


def windows_processes():
    """The Windows programs of this machine, for a report on a hung run."""
    listing = subprocess.run(["ps", "-eo", "pid,etime,args"], capture_output=True,
                             text=True).stdout
    return "".join(line + "\n" for line in listing.splitlines() if ".exe" in line)


def read_transcript(path, pid=None):
    """The transcript's events, each line's "pid" checked (against `pid`,
    the Windows process id, when given) and left out."""
    try:
        with open(path, encoding="utf-8") as transcript:
            return [read_line(line, pid) for line in transcript]
    except FileNotFoundError:
        return []


def wait_for_events(path, count):
    """Waits until the transcript at `path` has `count` events."""
    deadline = time.monotonic() + RUN_TIMEOUT
    while len(read_transcript(path)) < count:
        if time.monotonic() > deadline:
            raise AssertionError("the transcript stayed at %r" % read_transcript(path))
        time.sleep(POLL)


# The program's name at the head of the command line, quoted or not (the
# test's folder has no blank); a blank parts it from the text that follows.
PROGRAM_NAME_FORMS = {
    "quoted program name": '"{}"',
    "unquoted program name": "{}",
}


class SharedScenarios(unittest.TestCase):
    """The table of scenarios shared with the native program."""

    def test_every_scenario_gives_the_tables_transcript(self):
        for form, program_name in PROGRAM_NAME_FORMS.items():
            for name in names():
                with self.subTest(scenario=name, form=form):
                    self.run_scenario(name, program_name)

    def run_scenario(self, name, program_name):
        rig = Rig()
        self.addCleanup(rig.remove)
        exe = rig.install()
        scenario = scenario_for("windows", name, exe, windows_path(rig.folder), "SETUP.EXE")
        for file_name, content in scenario["files"].items():
            host_name = file_name.replace("\\", "/")
            if is_recorder(content):
                rig.add_recorder(host_name)
            else:
                rig.add_file(host_name, content)
        text = scenario["command"]
        command_line = program_name.format(exe) + (" " + text if text else "")
        events = rig.run(command_line, environment=scenario["environment"])
        self.assertEqual(comparable(events), comparable(scenario["events"]))
        if "record" in scenario:
            self.assertEqual(rig.record(), scenario["record"])


class Unattended(unittest.TestCase):
    """Runs without windows: every box answers OK at once, or when a file
    appears."""

    def setUp(self):
        self.rig = Rig()
        self.addCleanup(self.rig.remove)

    def test_running_copy_without_window_gives_1039(self):
        exe = self.rig.install()
        go = os.path.join(self.rig.root, "go")
        first, first_transcript = self.rig.start('"%s"' % exe, boxes="file:" + windows_path(go))
        self.addCleanup(self.release, first, go)
        # The first copy now holds its box until `go` exists.
        wait_for_events(first_transcript, 2)
        self.assertEqual(self.rig.run('"%s" /z' % exe), box(48, TEXT_1039) + EXIT)
        # Another program file is another program: no previous instance.
        other = self.rig.install(os.path.join(self.rig.root, "other"))
        self.assertEqual(self.rig.run('"%s"' % other), box(48, TEXT_1024) + EXIT)
        with open(go, "w", encoding="ascii"):
            pass
        self.rig.finish(first)
        self.assertEqual(read_transcript(first_transcript), box(48, TEXT_1024) + EXIT)


    def test_mistakes_in_the_automation_variables_are_said_on_standard_error(self):
        exe = self.rig.install()
        missing = windows_path(os.path.join(self.rig.root, "no", "such", "x.jsonl"))
        process, _ = self.rig.start('"%s"' % exe, boxes="non",
                                    environment={"NVKEYCTL_TRANSCRIPT": missing})
        _, err = process.communicate(timeout=RUN_TIMEOUT)
        self.assertEqual(process.returncode, 0)
        said = err.decode("utf-8", errors="replace")
        # Wine adds lines of its own; the program's are there, each once,
        # and the box is the terminal's, never a window that waits.
        self.assertEqual(said.count("nvkeyctl: NVKEYCTL_BOXES=non is none of gui, tty, none, "
                                    "file:PATH, auto; boxes are shown as in tty\n"), 1, said)
        self.assertEqual(said.count("nvkeyctl: NVKEYCTL_TRANSCRIPT=%s: cannot be opened or "
                                    "written; the lines of this run that it cannot take are "
                                    "lost\n" % missing), 1, said)
        self.assertIn(TEXT_1024, said)

    def test_the_documented_ways_through_wine_hand_over_the_line_as_written(self):
        # The READMEs' lines, each run as a user runs it, with `wine` the
        # tests' Wine and prefix; the installer is not there (2 or 3), but
        # the launch line shows what the program read.
        forms = {
            "a batch file": "printf '%s\\r\\n' 'nvkeyctl.exe /uUSER.INI "
                            "/i\"D:\\\\INSTALL\\\\SETUP.EXE /S\"' > run.bat && wine cmd /c run.bat",
            "one line": "Q='\"' wine cmd /c 'nvkeyctl.exe /uUSER.INI "
                        "/i%Q%D:\\\\INSTALL\\\\SETUP.EXE /S%Q%'",
        }
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")
        for readme in ("README.md", os.path.join("docs", "README-windows.txt.in")):
            with open(os.path.join(source, readme), encoding="utf-8") as text:
                lines = [line.strip() for line in text]
            for form, line in forms.items():
                self.assertTrue(line in lines, "%s lacks the line of %s" % (readme, form))
        self.rig.install()
        for form, line in forms.items():
            with self.subTest(form):
                transcript = os.path.join(self.rig.root, "wine-%d.jsonl" % len(form))
                env = dict(os.environ, NVKEYCTL_BOXES="none",
                           NVKEYCTL_TRANSCRIPT=windows_path(transcript))
                script = 'wine() { "$WINE_RUN" "$PREFIX" "$@"; }\n' + line + "\n"
                completed = subprocess.run(
                    ["sh", "-c", script], cwd=self.rig.folder, timeout=RUN_TIMEOUT,
                    env=dict(env, WINE_RUN=WINE_RUN, PREFIX=PREFIX), capture_output=True)
                self.assertEqual(completed.returncode, 0, completed.stderr)
                launches = [e for e in read_transcript(transcript) if e["event"] == "launch"]
                self.assertEqual([(e["file"], e["parameters"], e["directory"]) for e in launches],
                                 [("D:\\INSTALL\\SETUP.EXE", "/S", "D:\\INSTALL")])

    def test_names_the_shell_cannot_hold_are_refused_as_missing(self):
        exe = self.rig.install()
        folder = windows_path(self.rig.folder)
        # A file name of 1000 or 5000 units in a folder that is held: 2.
        for length in (1000, 5000):
            with self.subTest(file_name=length):
                name = folder + "\\" + "a" * (length - len(folder) - 5) + ".exe"
                self.assertEqual(len(name), length)
                self.assertEqual(self.rig.run('"%s" /i%s' % (exe, name)),
                                 refused(name, "", folder, 2))
        # A program that exists in a folder of more than 259 units: 3, and
        # it is not started.
        deep = self.rig.add_recorder("/".join(["d" * 200] * 5) + "/setup.exe")
        self.assertEqual(self.rig.run('"%s" /i%s' % (exe, deep)),
                         refused(deep, "", deep.rsplit("\\", 1)[0], 3))
        self.assertFalse(os.path.exists(os.path.join(self.rig.root, "record.txt")))
        # A program whose name is shorter than the limit is started.
        # (Wine's shell itself finds no file whose name is longer than 255
        # units.)
        subfolder = "d" * 200
        held = self.rig.add_recorder(
            subfolder + "/" + "s" * (255 - len(folder + "\\" + subfolder + "\\.exe")) + ".exe")
        self.assertEqual(len(held), 255)
        self.assertEqual(comparable(self.rig.run('"%s" /i%s' % (exe, held))),
                         comparable(launch(held, "", held.rsplit("\\", 1)[0], 33) + EXIT))
        self.assertEqual(self.rig.record(),
                         {"directory": held.rsplit("\\", 1)[0], "arguments": []})

    def release(self, process, go):
        """Lets a copy that waits for `go` end, should the test stop early."""
        if process.poll() is None:
            with open(go, "w", encoding="ascii"):
                pass
            process.communicate(timeout=RUN_TIMEOUT)


def colour_histogram(png, left, top, right, bottom):
    """Pixel counts by colour (r, g, b) inside the rectangle of `png`."""
    output = subprocess.run(
        ["convert", png, "-crop", "%dx%d+%d+%d" % (right - left, bottom - top, left, top),
         "+repage", "-depth", "8", "-format", "%c", "histogram:info:-"],
        check=True, capture_output=True, text=True).stdout
    counts = {}
    for line in output.splitlines():
        match = re.match(r"\s*(\d+):\s*\(\s*(\d+),\s*(\d+),\s*(\d+)", line)
        if match:
            count, red, green, blue = (int(group) for group in match.groups())
            counts[(red, green, blue)] = counts.get((red, green, blue), 0) + count
    return counts


# The dialog colours that the program sets: a light grey face, black text.
GREY = (192, 192, 192)
BLACK = (0, 0, 0)


def most_common(counts):
    return max(counts, key=counts.get) if counts else None


def top_colours(counts):
    return sorted(counts.items(), key=lambda item: -item[1])[:5]


def text_shade(colour):
    """True for black, the face's grey, or a shade between the two, as the
    smoothed edges of black text on the grey face are drawn."""
    red, green, blue = colour
    return red == green == blue and red <= GREY[0]


def drawn_in_dialog_colours(face_colours, text_colours):
    return (most_common(face_colours) == GREY and most_common(text_colours) == GREY
            and BLACK in text_colours and all(text_shade(c) for c in text_colours))


class OnDisplay(unittest.TestCase):
    """Real message boxes on the virtual display."""

    def setUp(self):
        if display() is None:
            self.fail("no virtual display: run through ctest (display.sh)")
        self.rig = Rig()
        self.addCleanup(self.rig.remove)

    def press_ok(self, describe_only=False, foreground=False):
        """Waits for the program's box (and, with `foreground`, until it is
        the foreground window); answers what press_ok.exe saw."""
        arguments = [WINE_RUN, PREFIX, os.path.join(HELPERS, "press_ok.exe")]
        if describe_only:
            arguments.append("--describe")
        if foreground:
            arguments.append("--foreground")
        result = subprocess.run(arguments + [TITLE], capture_output=True, timeout=RUN_TIMEOUT)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        return json.loads(result.stdout.decode("utf-8"))

    def close_box(self, process):
        """Closes the box of a copy that still shows one, should the test
        stop early: a box left open would be found by the next test."""
        if process.poll() is None:
            subprocess.run([WINE_RUN, PREFIX, os.path.join(HELPERS, "press_ok.exe"), TITLE],
                           capture_output=True, timeout=RUN_TIMEOUT)
            process.communicate(timeout=RUN_TIMEOUT)

    def test_box_shows_dialog_colours_and_closes_with_ok(self):
        exe = self.rig.install()
        process, transcript = self.rig.start('"%s"' % exe, boxes="gui")
        self.addCleanup(self.close_box, process)
        seen = self.press_ok(describe_only=True)
        self.assertEqual(seen["text"], TEXT_1024)

        # Inside the frame, the face; the 4-pixel margin leaves out the frame
        # and the caption's edge. The text's own rectangle holds only the
        # text and the face behind it.
        caption = 24
        face = (seen["left"] + 4, seen["top"] + caption, seen["right"] - 4, seen["bottom"] - 4)
        text = (seen["textLeft"], seen["textTop"], seen["textRight"], seen["textBottom"])
        shot = os.path.join(self.rig.root, "screen.png")
        # A box is drawn some time after it is shown: the screen is looked at
        # again until it shows the box drawn, or the wait ends.
        deadline = time.monotonic() + RUN_TIMEOUT
        while True:
            subprocess.run(["import", "-display", display(), "-window", "root", shot], check=True)
            face_colours = colour_histogram(shot, *face)
            text_colours = colour_histogram(shot, *text)
            if drawn_in_dialog_colours(face_colours, text_colours) or \
                    time.monotonic() > deadline:
                break
            time.sleep(POLL)
        self.assertEqual(most_common(face_colours), GREY, "box face not light grey: %r"
                         % top_colours(face_colours))
        self.assertEqual(most_common(text_colours), GREY, "text not on light grey: %r"
                         % top_colours(text_colours))
        self.assertIn(BLACK, text_colours, "no black text: %r" % top_colours(text_colours))
        self.assertEqual([colour for colour in text_colours if not text_shade(colour)], [],
                         "text in other colours than black on light grey")
        if os.environ.get("NVKEYCTL_SCREENSHOT"):
            margin = 24
            subprocess.run(
                ["convert", shot, "-crop", "%dx%d+%d+%d" % (
                    seen["right"] - seen["left"] + 2 * margin,
                    seen["bottom"] - seen["top"] + 2 * margin,
                    max(seen["left"] - margin, 0), max(seen["top"] - margin, 0)),
                 "+repage", os.environ["NVKEYCTL_SCREENSHOT"]], check=True)

        self.press_ok()
        self.rig.finish(process)
        self.assertEqual(read_transcript(transcript), box(48, TEXT_1024) + EXIT)

    def test_second_copy_brings_first_copys_box_forward(self):
        exe = self.rig.install()
        first, first_transcript = self.rig.start('"%s"' % exe, boxes="gui")
        self.addCleanup(self.close_box, first)
        self.press_ok(describe_only=True)
        # The same program file again, with a command line it never reads:
        # the box titled with the application title is found and activated.
        self.assertEqual(self.rig.run('"%s" /z' % exe),
                         [{"event": "beep", "type": 48},
                          {"event": "activate", "title": TITLE}] + EXIT)
        self.assertTrue(self.press_ok(foreground=True)["foreground"])
        self.rig.finish(first)
        self.assertEqual(read_transcript(first_transcript), box(48, TEXT_1024) + EXIT)

    def test_second_copy_takes_the_foreground_from_another_programs_window(self):
        exe = self.rig.install()
        first, first_transcript = self.rig.start('"%s"' % exe, boxes="gui")
        self.addCleanup(self.close_box, first)
        self.press_ok(describe_only=True)
        # Another program's window takes the foreground from the box.
        other = subprocess.Popen([WINE_RUN, PREFIX, "notepad"], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.addCleanup(self.end_process, other)
        deadline = time.monotonic() + RUN_TIMEOUT
        while self.press_ok(describe_only=True)["foreground"]:
            self.assertLess(time.monotonic(), deadline, "the other window never took the focus")
            time.sleep(POLL)
        self.assertEqual(self.rig.run('"%s" /z' % exe),
                         [{"event": "beep", "type": 48},
                          {"event": "activate", "title": TITLE}] + EXIT)
        self.assertTrue(self.press_ok(foreground=True)["foreground"])
        self.rig.finish(first)

    def end_process(self, process):
        if process.poll() is None:
            process.kill()
            process.wait(timeout=RUN_TIMEOUT)


if __name__ == "__main__":
    missing = [name for name, value in (("NVKEYCTL_WINE_RUN", WINE_RUN),
                                        ("NVKEYCTL_WINE_PREFIX", PREFIX),
                                        ("NVKEYCTL_EXE", PROGRAM),
                                        ("NVKEYCTL_HELPERS", HELPERS)) if not value]
    if missing:
        sys.exit("program_test.py: set " + ", ".join(missing) + " (ctest does)")
    unittest.main()

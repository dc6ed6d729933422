#!/usr/bin/env python3
"""The command line and the profile of a run: where profiles are read from
(the module's folder, the user's, a disc mounted in lower case), texts in the
locales users have and without the converter modules, and `--help` and
`--version`, answered before any run.
"""

import os
import shutil
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from harness import (EXIT, MESSAGE_1024, PROGRAM, TITLE, WAIT_SECONDS, Sandbox, dos,
                     message_1049, quoted, read_record, wait_for)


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

#!/usr/bin/env python3
"""`cmake --install` puts the program and its manual page in place, and the
manual page reads without warnings.

CMAKE_COMMAND and NVKEYCTL_BUILD_DIR name CMake and the build folder."""

import os
import shutil
import subprocess
import tempfile
import unittest

CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
BUILD = os.environ.get("NVKEYCTL_BUILD_DIR", "")


@unittest.skipUnless(BUILD, "NVKEYCTL_BUILD_DIR names the build folder")
class InstallTest(unittest.TestCase):
    def setUp(self):
        self.prefix = tempfile.mkdtemp(prefix="nvkeyctl-install-")

    def tearDown(self):
        shutil.rmtree(self.prefix, ignore_errors=True)

    def test_the_program_and_its_manual_page_are_installed(self):
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", self.prefix], check=True,
                       capture_output=True)
        program = os.path.join(self.prefix, "bin", "nvkeyctl")
        page = os.path.join(self.prefix, "share", "man", "man1", "nvkeyctl.1")
        self.assertTrue(os.access(program, os.X_OK), program)
        self.assertTrue(os.path.isfile(page), page)

        # The installed program runs: a blank command line shows nothing.
        runtime = os.path.join(self.prefix, "run")
        os.mkdir(runtime, 0o700)
        transcript = os.path.join(self.prefix, "transcript.jsonl")
        completed = subprocess.run(
            [program, " "], capture_output=True, timeout=60,
            env={"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8", "XDG_RUNTIME_DIR": runtime,
                 "NVKEYCTL_BOXES": "none", "NVKEYCTL_TRANSCRIPT": transcript})
        self.assertEqual(completed.returncode, 0)
        with open(transcript) as lines:
            written = lines.read().splitlines()
        # Only the end line (a fault-injection build adds its allocation count).
        self.assertEqual(len(written), 1)
        self.assertTrue(written[0].startswith('{"event":"exit","code":0'), written)

        if shutil.which("groff"):
            rendered = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z", page],
                                      capture_output=True, text=True)
            self.assertEqual((rendered.returncode, rendered.stderr), (0, ""))
        with open(page) as text:
            manual = text.read()
        for topic in ("/z", "/u", "/i", "NVKEYCTL_BOXES", "NVKEYCTL_TRANSCRIPT",
                      "norvella.ini", "win.ini", ".lock", "EXIT STATUS", "EXAMPLES"):
            self.assertIn(topic, manual)


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""A profile writer killed at random moments never leaves a torn profile.

The writer (NVKEYCTL_PROFILE_WRITER, a program of ours over the POSIX
profile functions) rewrites one entry of a large profile for ever,
alternating two values of different lengths. The test kills it with SIGKILL
at a random moment after its first write, many times, and each time the
profile must be, byte for byte, the profile with one value or the profile
with the other: as before the write that was cut short, or as after it. The
next write, one that changes nothing as well, leaves nothing of the killed
writers beside the profile.
"""

import os
import random
import signal
import subprocess
import sys
import shutil
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import WAIT_SECONDS, record_figure  # noqa: E402

WRITER = os.environ.get("NVKEYCTL_PROFILE_WRITER", "")
KILLS = int(os.environ.get("NVKEYCTL_KILLS", "200"))
SECTION, ENTRY = "SETTINGS", "NVKeyCtlDebug"
SHORT, LONG = "1", "0x" + "F" * 4000


def profile_with(value):
    """A profile of about 600 kB: the entry among many other sections."""
    lines = ["[S%05d]\r\nkey=%s\r\n" % (i, "v" * 60) for i in range(8000)]
    lines.insert(4000, "[%s]\r\n%s=%s\r\n" % (SECTION, ENTRY, value))
    return "".join(lines).encode("ascii")


@unittest.skipUnless(WRITER, "NVKEYCTL_PROFILE_WRITER names the profile writer")
class CrashSafeWriteTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="nvkeyctl-crash-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.path = os.path.join(self.folder, "USER.INI")

    def read(self):
        with open(self.path, "rb") as profile:
            return profile.read()

    def write_once(self, value):
        """The profile after one write of `value`, and how long the write took."""
        began = time.monotonic()
        subprocess.run([WRITER, "once", self.path, SECTION, ENTRY, value], check=True,
                       timeout=WAIT_SECONDS)
        return self.read(), time.monotonic() - began

    def test_a_killed_writer_leaves_the_profile_as_before_or_as_after(self):
        before = profile_with(SHORT)
        with open(self.path, "wb") as profile:
            profile.write(before)
        # The two states a write can leave; a write changes the value alone.
        after, first_took = self.write_once(LONG)
        self.assertEqual(after, profile_with(LONG))
        restored, second_took = self.write_once(SHORT)
        self.assertEqual(restored, before)
        # Kill moments spread over about two writes after the first one.
        window = first_took + second_took

        # NVKEYCTL_SEED repeats the kill moments of an earlier run.
        seed = int(os.environ.get("NVKEYCTL_SEED", str(time.time_ns() % 10**9)))
        rng = random.Random(seed)
        seen = {before: 0, after: 0}
        writes = 0
        began = time.monotonic()
        contents = before
        killed = os.getpid()  # the last writer killed
        for kill in range(KILLS):
            # Every write changes the profile: the first one writes the value
            # it does not hold.
            values = [LONG, SHORT] if contents == before else [SHORT, LONG]
            writer = subprocess.Popen([WRITER, "loop", self.path, SECTION, ENTRY] + values,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            # Killed while it writes: after its first write is done, at a
            # random moment of the next two.
            if writer.stdout.read(1) != b".":
                self.fail("the writer stopped: " +
                          writer.stderr.read().decode("utf-8", "replace"))
            time.sleep(rng.uniform(0, window))
            writer.send_signal(signal.SIGKILL)
            done, _ = writer.communicate(timeout=WAIT_SECONDS)
            self.assertEqual(writer.returncode, -signal.SIGKILL)
            killed = writer.pid
            writes += 1 + len(done)
            contents = self.read()
            with self.subTest(kill=kill):
                self.assertIn(contents, seen,
                              "a torn profile of %d bytes (seed %d)" % (len(contents), seed))
            if contents in seen:
                seen[contents] += 1
        seconds = time.monotonic() - began
        # A killed writer may leave its new file beside the profile; the next
        # write removes it, whichever value the last kill left and whether
        # the write changes the profile or not. One more file is named as a
        # killed writer names its new file, so that the write that changes
        # nothing has one to remove wherever the last kill fell.
        leftovers = [name for name in os.listdir(self.folder) if name != "USER.INI"]
        with open(os.path.join(self.folder, ".USER.INI.%d.0" % killed), "wb") as made:
            made.write(after[:len(after) // 2])
        held = self.read()
        unchanged, _ = self.write_once(SHORT if held == before else LONG)
        self.assertEqual(unchanged, held)
        self.assertEqual(os.listdir(self.folder), ["USER.INI"])
        changed, _ = self.write_once(LONG if held == before else SHORT)
        self.assertEqual(changed, after if held == before else before)
        self.assertEqual(os.listdir(self.folder), ["USER.INI"])
        record_figure("crash-safe writes: %d kills (seed %d) during %d completed writes of a "
                      "%d-byte profile; left with the one value %d, with the other %d, torn %d; "
                      "%d new files left beside it by the last kill; with one more made, none after a "
                      "write that changes nothing, none after one that changes it; %.1f s"
                      % (KILLS, seed, writes, len(before), seen[before], seen[after],
                         KILLS - seen[before] - seen[after], len(leftovers), seconds))


if __name__ == "__main__":
    unittest.main()

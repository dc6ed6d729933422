#!/usr/bin/env python3
"""The shared table of scenarios (tests/scenarios) run by the native program.

Each scenario runs in a sandbox of its own, with the program copied into a
folder that holds 表, started in that folder, once for each way that a POSIX
caller can hand over the same command-line text. Its transcript must equal
the table's, line by line and key by key.

NVKEYCTL_PROGRAM names the program under test.
"""

import os
import shutil
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "scenarios"))

from harness import PROGRAM, Sandbox, dos, read_events, read_record, wait_for
from scenario_table import comparable, is_recorder, names, scenario_for

INSTALLER = "setup.sh"

# The program's arguments are joined by single blanks: the whole text as one
# argument, or an argument for each piece between blanks, give the same text.
ARGUMENT_FORMS = {
    "one argument": lambda text: [text] if text else [],
    "an argument per blank": lambda text: text.split(" "),
}


@unittest.skipUnless(PROGRAM, "NVKEYCTL_PROGRAM names the program under test")
class ScenarioTableTest(unittest.TestCase):
    def test_every_scenario_gives_the_tables_transcript(self):
        for form, arguments_of in ARGUMENT_FORMS.items():
            for name in names():
                with self.subTest(scenario=name, form=form):
                    self.run_scenario(name, arguments_of)

    def run_scenario(self, name, arguments_of):
        # In /tmp, whose path has no "-", like the random part of the name.
        sandbox = Sandbox(prefix="nvkeyctl_", parent="/tmp")
        self.addCleanup(sandbox.remove)
        folder = sandbox.path("表示")
        os.makedirs(folder)
        program = os.path.join(folder, "nvkeyctl")
        shutil.copy2(PROGRAM, program)
        scenario = scenario_for("posix", name, dos(program), dos(folder), INSTALLER)

        recorders = []
        for file_name, content in scenario["files"].items():
            path = os.path.join(folder, *file_name.split("\\"))
            if is_recorder(content):
                recorders.append(sandbox.recorder(path))
            else:
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as out:
                    out.write(content)

        completed = sandbox.run(arguments_of(scenario["command"]), cwd=folder, program=program,
                                **scenario["environment"])
        self.assertEqual(completed.returncode, 0, completed.stderr)
        self.assertEqual(comparable(read_events(sandbox.transcript)),
                         comparable(scenario["events"]))

        if "record" in scenario:
            self.assertEqual(len(recorders), 1, "a record needs one recorder")
            wait_for(lambda: os.path.exists(recorders[0] + ".record"), "the started program")
            record = read_record(recorders[0])
            self.assertEqual({"directory": dos(record["cwd"]), "arguments": record["argv"]},
                             scenario["record"])


if __name__ == "__main__":
    unittest.main()

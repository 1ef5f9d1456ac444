"""The hostile class run by a checker an ordinary user started (ORDINARY_UID, with setpriv from
root, as CI runs): in bubblewrap every escape is refused and files past the bound are a
failure; without it, standard error says so before the first run, every format says so, and
--require-isolation refuses to run. Exits with 77, which CTest takes for a skip, where no
ordinary user can be had."""

import csv
import io
import json
import os
import sys
import tempfile
import unittest

from support import (ESCAPES, HOSTILE, PROBES, as_ordinary_user, ordinary_user_problem,
                     refusing_bwrap)

PROBLEM = ordinary_user_problem()
if PROBLEM:
    print(f"skipped: no ordinary user: {PROBLEM}", file=sys.stderr)
    sys.exit(77)

PROGRAMS = [os.path.join(HOSTILE, name) for name in ESCAPES + ("tmpfs_filler",)]


class AsOrdinaryUser(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        os.chmod(folder.name, 0o755)
        self.refusing = os.path.dirname(refusing_bwrap(folder.name))

    def test_in_bubblewrap_every_escape_is_refused(self):
        done = as_ordinary_user("--cases", PROBES, "--format", "json", "held", *PROGRAMS)
        data = json.loads(done.stdout)
        if data["sandbox"]["kind"] != "bubblewrap":
            self.skipTest(f"bubblewrap cannot start as an ordinary user here: "
                          f"{data['sandbox']['note']}")
        self.assertEqual(done.stderr, "")
        report = {os.path.basename(row["executable"]): row for row in data["executables"]}
        for name in ESCAPES:
            with self.subTest(escape=name):
                self.assertEqual(report[name]["passed"], 1, report[name])
        messages = [failure["message"] for check in report["tmpfs_filler"]["checks"]
                    for failure in check["failures"]]
        self.assertTrue(any(message.startswith("wrote more files than a run may")
                            for message in messages), messages)

    def test_without_bubblewrap_every_format_says_the_runs_are_not_isolated(self):
        program = os.path.join(HOSTILE, "shadow_reader")
        table = [("csv", lambda out: [row[-1] for row in csv.reader(io.StringIO(out))],
                  ["isolation", "none"]),
                 ("json", lambda out: json.loads(out)["sandbox"]["kind"], "none"),
                 ("text", lambda out: out.splitlines()[-1].split(" (")[0],
                  "ran without isolation")]
        for name, read, want in table:
            with self.subTest(format=name):
                done = as_ordinary_user("--cases", PROBES, "--format", name, "held", program,
                                        path=self.refusing)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(read(done.stdout), want)
                [line] = done.stderr.splitlines()
                self.assertTrue(line.startswith("lernprogramme-check: the runs are not "
                                                "isolated here (bubblewrap cannot start"), line)
        done = as_ordinary_user("--require-isolation", "--cases", PROBES, "held", program,
                                path=self.refusing)
        self.assertEqual((done.returncode, done.stdout), (2, ""))
        self.assertIn("--require-isolation: the runs are not isolated here", done.stderr)


if __name__ == "__main__":
    unittest.main()

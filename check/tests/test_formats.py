"""The report formats parse back and carry their documented fields; the usage errors get one
line and exit status 2."""

import csv
import io
import json
import os
import shutil
import tempfile
import unittest
from unittest import mock
import xml.etree.ElementTree as ET

from support import EXERCISE, SOURCE, check, learner, report


def run_format(name, *executables):
    return check("--cases", EXERCISE, "--timeout", "3", "--format", name, "--points",
                 "greeting=4", "greeting", *executables)


class Formats(unittest.TestCase):
    def test_json(self):
        status, out, _ = run_format("json", learner("correct"), learner("wrong_status"))
        self.assertEqual(status, 1)
        data = json.loads(out)
        self.assertEqual(data["program"], "greeting")
        first, second = data["executables"]
        self.assertEqual((first["passed"], first["total"], first["points"],
                          first["max_points"]), (3, 3, 6, 6))
        greeting = second["checks"][0]
        self.assertEqual((greeting["name"], greeting["passed"], greeting["demand"],
                          greeting["counted"], greeting["points"]),
                         ("greeting", False, "exact", True, 0))
        self.assertEqual([(f["what"], f["line"]) for f in greeting["failures"]],
                         [("status", None)])
        self.assertIn("main must return 0", greeting["hint"])

    def test_junit(self):
        status, out, _ = run_format("junit", learner("correct"), learner("prompt_newline"))
        self.assertEqual(status, 1)
        suites = ET.fromstring(out)
        self.assertEqual([suite.get("failures") for suite in suites], ["0", "2"])
        failure = suites[1].find("testcase[@name='greeting']/failure")
        self.assertIn("line 1", failure.get("message"))
        self.assertIn("expected:", failure.text)
        for suite in suites:
            times = [float(case.get("time")) for case in suite.iter("testcase")]
            self.assertEqual(len(times), 3)
            self.assertTrue(all(time > 0 for time in times), times)
            self.assertAlmostEqual(float(suite.get("time")), sum(times), places=2)
            self.assertEqual(suite.find("properties/property").get("name"), "sandbox")

    def test_gradescope_visibility_status_and_what_cannot_run(self):
        cases = tempfile.TemporaryDirectory()
        self.addCleanup(cases.cleanup)
        for name in os.listdir(EXERCISE):
            shutil.copy(os.path.join(EXERCISE, name), cases.name)
        with open(os.path.join(cases.name, "later.case"), "w") as f:
            f.write("# Shown once the grades are out.\nvisibility: after_published\n"
                    "choice: open\n--- stdin\nBerta\n--- stdout\n"
                    "Wie heißt du? Grüß dich, Berta!\n")
        status, out, _ = check("--cases", cases.name, "--format", "gradescope", "greeting",
                               learner("correct"))
        self.assertEqual(status, 0)
        tests = {test["name"]: test for test in json.loads(out)["tests"]}
        self.assertEqual([(name, t["visibility"], t.get("status")) for name, t in tests.items()],
                         [("greeting", "visible", "passed"),
                          ("later (not counted)", "after_published", None),
                          ("no_name", "visible", "passed"), ("terminal", "visible", "passed")])
        self.assertIn("not counted", tests["later (not counted)"]["output"])
        status, out, _ = check("--cases", cases.name, "--format", "gradescope", "greeting",
                               os.path.join(cases.name, "missing"))
        self.assertEqual(status, 2)
        data = json.loads(out)
        self.assertEqual((data["score"], data["max_score"]), (0, 3))
        [test] = data["tests"]
        self.assertEqual((test["status"], test["score"], test["max_score"]), ("failed", 0, 3))
        self.assertIn("missing: no such file", test["output"])

    def test_hidden_cases_show_no_bytes_in_any_format(self):
        hidden = tempfile.TemporaryDirectory()
        self.addCleanup(hidden.cleanup)
        with open(os.path.join(hidden.name, "secret.case"), "w") as f:
            f.write("# A grader's own case.\n--- stdin\nBerta\n--- stdout\n"
                    "Wie heißt du? Grüß dich, Berta!\n")
        for name in report.FORMATS:
            with self.subTest(format=name):
                status, out, _ = check("--cases", EXERCISE, "--hidden-cases", hidden.name,
                                       "--case", "greeting", "--case", "secret", "--format",
                                       name, "greeting", learner("prompt_newline"))
                self.assertEqual(status, 1)
                self.assertNotIn("Berta", out)
                if name != "csv":
                    # The visible case shows its bytes, the hidden one what failed and how.
                    self.assertIn("Anna", out)
                    self.assertIn("standard output differs from the hidden case", out)
                    self.assertIn("a line end after … where the text must go on on the same "
                                  "line", out)
        status, out, _ = check("--cases", EXERCISE, "--hidden-cases", hidden.name, "--format",
                               "gradescope", "greeting", learner("correct"))
        visibility = {test["name"]: test["visibility"] for test in json.loads(out)["tests"]}
        self.assertEqual(visibility, {"greeting": "visible", "no_name": "visible",
                                      "secret": "hidden", "terminal": "visible"})

    def test_a_wrapper_word_may_start_with_a_dash(self):
        for words in (["--wrapper", "env", "--wrapper", "-u", "--wrapper", "HOME"],
                      ["--wrapper=env", "--wrapper=-u", "--wrapper=HOME"]):
            with self.subTest(words=words):
                status, out, err = check(*words, "--cases", EXERCISE, "greeting",
                                         learner("correct"))
                self.assertEqual((status, err), (0, ""), out)
                self.assertIn("3 of 3 checks pass", out)

    def test_gradescope(self):
        status, out, _ = run_format("gradescope", learner("latin1"))
        self.assertEqual(status, 1)
        data = json.loads(out)
        self.assertEqual((data["score"], data["max_score"]), (0, 6))
        self.assertEqual([(t["name"], t["score"], t["max_score"]) for t in data["tests"]],
                         [("greeting", 0, 4), ("no_name", 0, 1), ("terminal", 0, 1)])
        self.assertIn("Latin-1", data["tests"][0]["output"])

    def test_csv(self):
        status, out, _ = run_format("csv", learner("correct"), learner("crash"))
        self.assertEqual(status, 1)
        self.assertEqual(list(csv.reader(io.StringIO(out))),
                         [["executable", "passed", "total", "points", "max_points", "error"],
                          [learner("correct"), "3", "3", "6", "6", ""],
                          [learner("crash"), "1", "3", "1", "6", ""]])

    def test_not_counted_and_refusal_in_the_programs_cases(self):
        cases = os.path.join(SOURCE, "{program}", "tests")
        status, out, _ = check("--list", "datecalc", cases_root=cases)
        self.assertEqual(status, 0)
        self.assertIn("hyphens: Hyphens as separators", out)
        self.assertIn("[not counted]", out)
        self.assertIn("error_text: Text instead of a date. [asks a refusal only]", out)

    def test_colour_only_at_a_terminal_and_never_with_no_color(self):
        class Terminal(io.StringIO):
            def isatty(self):
                return True

        table = [(Terminal(), {}, True), (Terminal(), {"NO_COLOR": "1"}, False),
                 (io.StringIO(), {}, False)]
        for stream, environment, coloured in table:
            with self.subTest(environment=environment, tty=stream.isatty()):
                rest = {k: v for k, v in os.environ.items() if k != "NO_COLOR"}
                with mock.patch.dict(os.environ, {**rest, **environment}, clear=True):
                    mark = report.Colours(stream).mark("FAIL")
                self.assertEqual(mark != "FAIL", coloured)

    def test_usage_errors(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        with open(os.path.join(folder.name, "bad.case"), "w") as f:
            f.write("--- stdot\n")
        table = [
            (["--cases", folder.name, "greeting"], "bad.case:1: unknown section \"stdot\""),
            (["nosuch"], "no cases for 'nosuch'; the programs: Fakultaet, Fibonacci"),
            (["--cases", EXERCISE, "--case", "nosuch", "greeting"], "no case nosuch"),
            (["--format", "yaml", "datecalc"], "invalid choice: 'yaml'"),
            (["--timeout", "0", "datecalc"], "must be above 0"),
            (["--cases", EXERCISE, "--format", "gradescope", "greeting", "a", "b"],
             "reports one executable"),
            (["--cases", EXERCISE, "--points", "greeting=2", "--points", "nosuch=3",
              "greeting"], "--points nosuch: no such case; the cases: greeting, no_name, "
                           "terminal"),
            (["--cases", EXERCISE, "--output", "/nonexistent/grades.csv", "greeting"],
             "--output /nonexistent/grades.csv: no folder /nonexistent"),
            (["--cases", EXERCISE, "--memory", "-1", "greeting"], "'-1' is below 0"),
        ]
        for argv, message in table:
            with self.subTest(argv=argv):
                status, out, err = check(*argv,
                                         cases_root=os.path.join(SOURCE, "{program}", "tests"))
                self.assertEqual((status, out), (2, ""))
                self.assertIn(message, err)
                self.assertEqual(len(err.splitlines()), 1)


if __name__ == "__main__":
    unittest.main()

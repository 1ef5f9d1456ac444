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

from support import EXERCISE, SOURCE, check, learner
from lernprogramme_check import casefile, command_line, report, sandbox
from lernprogramme_check.judge.model import verdict
from lernprogramme_check.results import TerminalResult


# How the runs here are isolated, as every row of a CSV report says.
ISOLATION = sandbox.Sandbox().kind


def run_format(name, *executables):
    return check("--cases", EXERCISE, "--timeout", "3", "--format", name, "--points",
                 "greeting=4", "greeting", *executables)


class Formats(unittest.TestCase):
    def exercise_copy(self):
        """A temporary folder with the exercise's cases, for a test to add its own to."""
        cases = tempfile.TemporaryDirectory()
        self.addCleanup(cases.cleanup)
        for name in os.listdir(EXERCISE):
            shutil.copy(os.path.join(EXERCISE, name), cases.name)
        return cases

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
        self.assertEqual(greeting["failures"], [
            {"what": "status", "message": "exit status 1, expected 0", "line": None,
             "expected": None, "actual": None, "hints": ["main must return 0 when the run "
                                                         "succeeds"],
             "expected_more": 0, "actual_more": 0}])
        self.assertEqual(greeting["hint"], "main must return 0 when the run succeeds")
        self.assertTrue(out.endswith("\n}\n"), out[-20:])

    def test_text_of_two_executables(self):
        correct, wrong = learner("correct"), learner("wrong_status")
        status, out, err = check("--cases", EXERCISE, "--timeout", "3", "greeting", correct,
                                 wrong)
        self.assertEqual((status, err), (1, ""))
        lines = out.splitlines()
        self.assertRegex(lines.pop(-5), r"^(sandbox: |ran without)")
        greeting = "greeting: The greeting: the prompt stays on its line, the reply names the " \
                   "one who typed."
        no_name = ("no_name: No name at all: a refusal on standard error with status 1. (asked: "
                   "a refusal on standard error and a status other than 0)")
        terminal = ("terminal: The greeting at a terminal: the prompt is on the screen before "
                    "the name is typed.")
        width = len(wrong)
        self.assertEqual(lines, [
            f"== {correct}", f"PASS {greeting}", f"PASS {no_name}", f"PASS {terminal}",
            f"== {wrong}", f"FAIL {greeting}", "     exit status 1, expected 0",
            "       hint: main must return 0 when the run succeeds", f"PASS {no_name}",
            f"FAIL {terminal}", "     exit status 1, expected 0",
            "       hint: the same as for greeting",
            f"{correct}: 3 of 3 checks pass",
            "hint for greeting, terminal: main must return 0 when the run succeeds",
            f"{wrong}: 1 of 3 checks pass",
            f"{wrong}: 0 of 3 points: no_name passes but scores nothing, as a refusal scores "
            "only once a case that accepts its input passes too, a memcheck once its own case "
            "passes", "",
            f"{'executable':<{width}}  passed  total  points",
            f"{correct:<{width}}       3      3       3",
            f"{wrong:<{width}}       1      3       0"])

    def test_json_kind_and_what_failed(self):
        # At a terminal both streams are the one screen: the session passes.
        status, out, _ = run_format("json", learner("on_stderr"))
        self.assertEqual(status, 1)
        [executable] = json.loads(out)["executables"]
        self.assertEqual([(c["name"], c["kind"], [f["what"] for f in c["failures"]])
                          for c in executable["checks"]],
                         [("greeting", "case", ["standard output", "standard error"]),
                          ("no_name", "case", []), ("terminal", "terminal", [])])

    def test_junit_of_what_is_not_counted_and_what_cannot_start(self):
        cases = tempfile.TemporaryDirectory()
        self.addCleanup(cases.cleanup)
        for name in ("greeting.case", "terminal.session"):
            shutil.copy(os.path.join(EXERCISE, name), cases.name)
        with open(os.path.join(cases.name, "later.case"), "w") as f:
            f.write("# This project's own choice.\nchoice: open\n--- stdin\nBerta\n")
        missing = os.path.join(cases.name, "missing")
        status, out, _ = check("--cases", cases.name, "--format", "junit", "greeting",
                               learner("correct"), missing)
        self.assertEqual(status, 2)
        ran, absent = ET.fromstring(out)
        self.assertEqual([ran.get(k) for k in ("tests", "failures", "errors", "skipped")],
                         ["3", "0", "0", "1"])
        skipped = ran.find("testcase[@name='later']/skipped")
        self.assertIn("not counted", skipped.get("message"))
        self.assertEqual([absent.get(k) for k in ("tests", "failures", "errors", "skipped")],
                         ["1", "0", "1", "0"])
        [start] = absent.iter("testcase")
        self.assertEqual((start.get("name"), start.get("time")), ("start", "0.000"))
        self.assertEqual(start.find("error").get("message"),
                         f"{missing}: no such file (build it first, or name the executable to "
                         "check)")

    def test_junit(self):
        status, out, _ = run_format("junit", learner("correct"), learner("prompt_newline"))
        self.assertEqual(status, 1)
        suites = ET.fromstring(out)
        self.assertEqual([suite.get("failures") for suite in suites], ["0", "2"])
        failure = suites[1].find("testcase[@name='greeting']/failure")
        self.assertIn("line 1", failure.get("message"))
        self.assertIn("expected:", failure.text)
        for suite in suites:
            shown = [case.get("time") for case in suite.iter("testcase")]
            for time in shown:
                self.assertRegex(time, r"^\d+\.\d{3}$")
            times = [float(time) for time in shown]
            self.assertEqual(len(times), 3)
            # Seconds each run took: above 0, and far below the time bound.
            self.assertTrue(all(0 < time < 30 for time in times), times)
            self.assertAlmostEqual(float(suite.get("time")), sum(times), places=2)
            self.assertEqual(suite.find("properties/property").get("name"), "sandbox")

    def test_gradescope_visibility_status_and_what_cannot_run(self):
        cases = self.exercise_copy()
        with open(os.path.join(cases.name, "later.case"), "w") as f:
            f.write("# Shown once the grades are out.\nvisibility: after_published\n"
                    "choice: open\n--- stdin\nBerta\n--- stdout\n"
                    "Wie heißt du? Grüß dich, Berta!\n")
        status, out, _ = check("--cases", cases.name, "--format", "gradescope", "greeting",
                               learner("correct"))
        self.assertEqual(status, 0)
        data = json.loads(out)
        self.assertEqual(data["output"].split("\n")[0], "3 of 3 checks pass (1 more not counted)")
        tests = {test["name"]: test for test in data["tests"]}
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
        self.assertTrue(data["output"].startswith(f"{os.path.join(cases.name, 'missing')}: no "
                                                  "such file"), data["output"])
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
                self.assertNotIn("A grader's own case", out)
                if name != "csv":
                    # The visible case shows its bytes and hint, the hidden one what failed.
                    self.assertIn("Anna", out)
                    self.assertIn("standard output differs from the hidden case", out)
                    # JSON gives the visible check's hint twice: in its failure and as its own.
                    self.assertEqual(out.count("a line end after"), 2 if name == "json" else 1,
                                     out)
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
        # The crash passes its refusal alone, which scores nothing beside no accepted case.
        self.assertEqual(list(csv.reader(io.StringIO(out))),
                         [["executable", "passed", "total", "points", "max_points", "error",
                           "isolation"],
                          [learner("correct"), "3", "3", "6", "6", "", ISOLATION],
                          [learner("crash"), "1", "3", "0", "6", "", ISOLATION]])

    def class_folder(self, names):
        """A folder of copies of the correct learner under `names`, readable by others; its
        path."""
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        os.chmod(folder.name, 0o755)
        for name in names:
            shutil.copy(learner("correct"), os.path.join(folder.name, name))
        self.addCleanup(os.chdir, os.getcwd())
        os.chdir(folder.name)
        return folder.name

    def test_no_cell_of_the_csv_is_taken_for_a_formula(self):
        names = ["=1+1", "@SUM(1)", "+1", "-1", "plain", "\tx", "\rx"]
        self.class_folder(names)
        status, out, _ = check("--cases", EXERCISE, "--case", "greeting", "--format", "csv",
                               "greeting", "--", *names)
        self.assertEqual(status, 0, out)
        rows = list(csv.reader(io.StringIO(out, newline="")))[1:]
        self.assertEqual([row[0] for row in rows],
                         ["'=1+1", "'@SUM(1)", "'+1", "'-1", "plain", "'\tx", "'\rx"])
        self.assertEqual({row[1] for row in rows}, {"1"})

    def test_a_path_with_control_bytes_breaks_no_report(self):
        names = ["a\x01b", "new\nline", "bell\x07"]
        self.class_folder(names)
        shown = ["a\\x01b", "new\\nline", "bell\\x07"]
        status, out, _ = check("--cases", EXERCISE, "--case", "greeting", "--format", "junit",
                               "greeting", *names)
        self.assertEqual(status, 0, out)
        # A line end is no character XML forbids: it stays, escaped by the writer.
        self.assertEqual([suite.get("name") for suite in ET.fromstring(out)],
                         ["a\\x01b", "new\nline", "bell\\x07"])
        status, out, _ = check("--cases", EXERCISE, "--case", "greeting", "greeting", *names)
        table = out.split("\n\n")[-1].splitlines()
        self.assertEqual([row.split()[0] for row in table], ["executable"] + shown)
        self.assertEqual([line[3:] for line in out.splitlines() if line.startswith("== ")],
                         shown)

    def test_output_keeps_the_mode_and_owner_of_the_file_it_replaces(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        report_file = os.path.join(folder.name, "grades.csv")
        argv = ["--cases", EXERCISE, "--case", "greeting", "--format", "csv", "--output",
                report_file, "greeting", learner("correct")]
        mask = os.umask(0o022)
        self.addCleanup(os.umask, mask)
        check(*argv)
        self.assertEqual(os.stat(report_file).st_mode & 0o777, 0o644)
        owner = (12345, 12345) if os.geteuid() == 0 else (os.getuid(), os.getgid())
        for mode in (0o640, 0o664):
            with self.subTest(mode=oct(mode)):
                os.chmod(report_file, mode)
                os.chown(report_file, *owner)
                status, _, _ = check(*argv)
                self.assertEqual(status, 0)
                after = os.stat(report_file)
                self.assertEqual((after.st_mode & 0o777, after.st_uid, after.st_gid),
                                 (mode, *owner))
                with open(report_file) as f:
                    self.assertEqual(f.readline().split(",")[0], "executable")

    def test_a_hidden_case_shows_no_description_status_or_hint(self):
        hidden = tempfile.TemporaryDirectory()
        self.addCleanup(hidden.cleanup)
        with open(os.path.join(hidden.name, "leap2100.case"), "w") as f:
            f.write("# leap2100: 29.02.2100 is no leap day: a secret description.\n"
                    "status: 3\n--- stdin\nAnna\n--- stdout\n"
                    "Wie heißt du? Grüß dich, Anna!\n")
        for name in report.FORMATS:
            with self.subTest(format=name):
                status, out, _ = check("--cases", EXERCISE, "--hidden-cases", hidden.name,
                                       "--case", "leap2100", "--format", name, "greeting",
                                       learner("correct"))
                self.assertEqual(status, 1)
                for secret in ("29.02.2100", "secret description", "expected 3", "return 3",
                               "hint:"):
                    self.assertNotIn(secret, out)
                if name == "json":
                    [shown] = json.loads(out)["executables"][0]["checks"]
                    self.assertEqual((shown["hint"], shown["failures"][0]["hints"]), (None, []))
                if name != "csv":
                    self.assertIn("leap2100", out)
                    self.assertIn("the exit status differs from the hidden case", out)

    def test_list_of_the_cases_and_sessions(self):
        cases = self.exercise_copy()
        with open(os.path.join(cases.name, "weighted.case"), "w") as f:
            f.write("# Worth more.\npoints: 2\nchoice: open\n")
        status, out, err = check("--cases", cases.name, "--list", "greeting")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out.splitlines(), [
            "greeting: The greeting: the prompt stays on its line, the reply names the one who "
            "typed.",
            "no_name: No name at all: a refusal on standard error with status 1. [asks a "
            "refusal only]",
            "terminal: The greeting at a terminal: the prompt is on the screen before the name "
            "is typed. [at a terminal]", "weighted: Worth more. [not counted, 2 points]"])

    def test_points_in_the_summary(self):
        table = [("greeting=4", "3 of 3 checks pass, 6 of 6 points", "6"),
                 ("greeting=0", "3 of 3 checks pass, 2 of 2 points", "2")]
        for points, summary, total in table:
            with self.subTest(points=points):
                status, out, _ = check("--cases", EXERCISE, "--points", points, "greeting",
                                       learner("correct"))
                self.assertEqual(status, 0, out)
                self.assertIn(f"\n{summary}\n", out)
                status, out, _ = check("--cases", EXERCISE, "--points", points, "--format",
                                       "csv", "greeting", learner("correct"))
                self.assertEqual(out.splitlines()[1].split(",")[1:],
                                 ["3", "3", total, total, "", ISOLATION])

    def test_a_hidden_session_shows_no_screen(self):
        session = casefile.read_session(os.path.join(EXERCISE, "terminal.session"))
        ran = TerminalResult(stopped="stalled", steps=0, stall_screen="Wie heiß"
                                     .encode(), stdout="Wie heißAnna\n".encode())
        check_ = report.ShownCheck.of(verdict(session, "terminal", ran, strict=False),
                                      "hidden", 0.5)
        self.assertEqual([(f.what, f.message, f.line) for f in check_.failures],
                         [("terminal", "terminal differs from the hidden case", None)])
        self.assertNotIn("heiß", json.dumps(check_.as_dict(), ensure_ascii=False))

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
                    colours = report.Colours(stream)
                marks = [colours.mark(word) for word in ("PASS", "FAIL", "INFO", "SKIP")]
                self.assertEqual(marks, ["\x1b[32mPASS\x1b[0m", "\x1b[31mFAIL\x1b[0m",
                                         "\x1b[33mINFO\x1b[0m", "\x1b[33mSKIP\x1b[0m"]
                                 if coloured else ["PASS", "FAIL", "INFO", "SKIP"])

    def test_usage_errors(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        with open(os.path.join(folder.name, "bad.case"), "w") as f:
            f.write("--- stdot\n")
        twice = tempfile.TemporaryDirectory()
        self.addCleanup(twice.cleanup)
        shutil.copy(os.path.join(EXERCISE, "greeting.case"), twice.name)
        shutil.copy(os.path.join(EXERCISE, "terminal.session"),
                    os.path.join(twice.name, "greeting.session"))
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
            (["--cases", EXERCISE, "--points", "greeting=x", "greeting"],
             "argument --points: 'greeting=x' is not CASE=POINTS"),
            (["--cases", EXERCISE, "--points", "greeting=-1", "greeting"],
             "argument --points: 'greeting=-1' is not CASE=POINTS"),
            (["--cases", EXERCISE, "--points", "=2", "greeting"], "'=2' is not CASE=POINTS"),
            (["--cases", twice.name, "twice"],
             f"{os.path.join(twice.name, 'greeting.session')}: a second check named greeting"),
        ]
        for argv, message in table:
            with self.subTest(argv=argv):
                status, out, err = check(*argv,
                                         cases_root=os.path.join(SOURCE, "{program}", "tests"))
                self.assertEqual((status, out), (2, ""))
                self.assertIn(message, err)
                self.assertEqual(len(err.splitlines()), 1)

    def test_without_a_program_the_usage_names_the_programs(self):
        cases_root = os.path.join(SOURCE, "{program}", "tests")
        for argv in ([], ["--strict"], ["--list"], ["--cases", EXERCISE]):
            with self.subTest(argv=argv):
                status, out, err = check(*argv, cases_root=cases_root)
                self.assertEqual((status, out), (2, ""))
                usage, message = err.splitlines()
                self.assertEqual(usage, "usage: lernprogramme-check [options] PROGRAM "
                                        "[EXECUTABLE ...]")
                self.assertRegex(message, r"^lernprogramme-check: name the PROGRAM whose cases "
                                          r"run: Fakultaet, Fibonacci, datecalc, dlistmenu, "
                                          r".*stacksort \(see lernprogramme-check --help\)$")
        # With a program, the executable is ./PROGRAM, as --help says.
        self.addCleanup(os.chdir, os.getcwd())
        with tempfile.TemporaryDirectory() as folder:
            os.chdir(folder)
            status, _, err = check("datecalc", cases_root=cases_root)
        self.assertEqual(status, 2)
        self.assertEqual(err, "lernprogramme-check: ./datecalc: no such file (build it first, or "
                              "name the executable to check)\n")

    def test_version_needs_no_program(self):
        for argv in (["--version"], ["--version", "datecalc", "./a.out"]):
            with self.subTest(argv=argv):
                out, err = io.StringIO(), io.StringIO()
                status = command_line.main(argv, out=out, err=err, version="9.8.7")
                self.assertEqual((status, out.getvalue(), err.getvalue()),
                                 (0, "lernprogramme-check 9.8.7\n", ""))

    def test_no_program_with_cases(self):
        with tempfile.TemporaryDirectory() as root:
            status, out, err = check("datecalc",
                                     cases_root=os.path.join(root, "{program}", "tests"))
        self.assertEqual((status, out), (2, ""))
        self.assertEqual(err, "lernprogramme-check: no cases for 'datecalc'; the programs: "
                              "none found\n")


if __name__ == "__main__":
    unittest.main()

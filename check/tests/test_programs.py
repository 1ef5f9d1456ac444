"""The programs' own cases as anyone else's program meets them: a refusal in other words
passes, strictly it does not; a case not counted never decides the exit status."""

import os
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

import collections
import json

from support import HERE, SOURCE, built, check, teacher
from lernprogramme_check import casefile
from lernprogramme_check.case_folders import known_programs, load_items
from lernprogramme_check.command_line import make_parser

CASES = os.path.join(SOURCE, "{program}", "tests")
REWORD = ["--wrapper", sys.executable, "--wrapper", os.path.join(HERE, "reword.py")]


class OtherImplementation(unittest.TestCase):
    def test_refusals_in_other_words_pass_but_not_strictly(self):
        status, out, _ = check(*REWORD, "--format", "json", "datecalc", built("datecalc"),
                               cases_root=CASES)
        self.assertEqual(status, 0, out)
        status, out, _ = check(*REWORD, "--strict", "datecalc", built("datecalc"),
                               cases_root=CASES)
        self.assertEqual(status, 1)
        failed = sorted(line.split()[1].rstrip(":") for line in out.splitlines()
                        if line.startswith("FAIL"))
        self.assertEqual(failed, sorted(name[:-5] for name in
                                        os.listdir(os.path.join(SOURCE, "datecalc", "tests"))
                                        if name.startswith(("error_", "full_disk"))))

    def test_a_case_not_counted_is_shown_but_does_not_fail_the_run(self):
        # stacksort is no rostersort at all: the case differs, and is reported as not counted.
        status, out, _ = check("--case", "eof_before_number", "rostersort", built("stacksort"),
                               cases_root=CASES)
        self.assertEqual(status, 0, out)
        self.assertRegex(out, r"^INFO eof_before_number: .*\(not counted, .*: differs\)\n")
        self.assertIn("0 of 0 checks pass (1 more not counted)", out)
        # Shown as information: what differs is not spelt out as a failure.
        self.assertNotIn("expected:", out)
        self.assertNotIn("hint", out)


    def test_a_program_that_does_nothing_scores_at_most_a_tenth_on_every_program(self):
        # Its best prompt is the one most of the program's refusals write before their error.
        for program in known_programs(CASES):
            items = load_items(CASES.replace("{program}", program))
            refusals = [item.sections["stdout"] for item in items
                        if isinstance(item, casefile.Case) and item.choice == "refusal"]
            prompt = collections.Counter(refusals).most_common(1)[0][0].decode()
            status, out, _ = check("--format", "json", program, built(program),
                                   cases_root=CASES)
            [right] = json.loads(out)["executables"]
            self.assertEqual((status, right["points"]), (0, right["max_points"]))
            for mode in ("prompt", "stderr"):
                with self.subTest(program=program, mode=mode):
                    wrapper = ["--wrapper", sys.executable, "--wrapper",
                               os.path.join(HERE, "does_nothing.py"), "--wrapper", mode,
                               "--wrapper", prompt]
                    status, out, _ = check(*wrapper, "--format", "json", program,
                                           built(program), cases_root=CASES)
                    [nothing] = json.loads(out)["executables"]
                    self.assertEqual(status, 1)
                    # One max_points for every row, and a tenth of it at most.
                    self.assertEqual(nothing["max_points"], right["max_points"])
                    self.assertLessEqual(nothing["points"], right["max_points"] / 10)


class TeachersExercise(unittest.TestCase):
    """The worked example of a teacher's own exercise: seven checks of a sum and a mean,
    escaped input without its line end, two refusals and a session that types the end of
    input."""

    def test_the_model_solution_passes_strictly_and_not(self):
        for options in ((), ("--strict",)):
            with self.subTest(options=options):
                status, out, err = check(*options, "--cases", teacher("cases"), "mittelwert",
                                         teacher("mittelwert"))
                self.assertEqual((status, err), (0, ""), out)
                self.assertIn("\n7 of 7 checks pass\n", out)
                self.assertIn("PASS end_of_input: ", out)

    def test_a_program_that_reads_one_line_alone_fails(self):
        # At a pipe the cases of more lines or none tell it; at a terminal it may end before
        # or after the end of input is typed, as the machine's load has it: not asserted.
        with tempfile.TemporaryDirectory() as folder:
            os.chmod(folder, 0o755)
            one_line = os.path.join(folder, "one_line")
            with open(one_line, "w") as f:
                f.write("#!/bin/sh\necho 'Zahlen eingeben (Ende mit Strg+D):'\nread -r a b\n"
                        "echo \"Summe: $((a + b))\"\necho 'Mittelwert: 1.50'\n")
            os.chmod(one_line, 0o755)
            status, out, _ = check("--cases", teacher("cases"), "mittelwert", one_line)
        self.assertEqual(status, 1)
        failed = {line.split()[1].rstrip(":") for line in out.splitlines()
                  if line.startswith("FAIL")}
        self.assertEqual(failed - {"end_of_input"}, {"blanks", "lines", "no_numbers", "three"})


class ProgramList(unittest.TestCase):
    def test_the_help_names_every_program_with_cases_and_no_other(self):
        with tempfile.TemporaryDirectory() as root:
            for name, files in (("ninth", ["table.case"]), ("notes", ["README.txt"]),
                                ("tenth", ["menu.session", "menu.case"])):
                os.makedirs(os.path.join(root, name, "tests"))
                for file in files:
                    open(os.path.join(root, name, "tests", file), "w").close()
            cases_root = os.path.join(root, "{program}", "tests")
            programs = known_programs(cases_root)
            help_text = " ".join(make_parser(programs).format_help().split())
        self.assertEqual(programs, ["ninth", "tenth"])
        self.assertIn("the program whose cases run: ninth, tenth (with --cases any name)",
                      help_text)
        ours = known_programs(CASES)
        self.assertIn("dlistmenu", ours)
        self.assertNotIn("pictures", ours)

    def test_the_cases_beside_the_checker_by_default(self):
        status, out, err = check("--list", "datecalc")
        self.assertEqual((status, err), (0, ""))
        self.assertIn("hyphens: Hyphens as separators", out)

    def test_as_many_runs_at_once_as_cores_it_may_use(self):
        with mock.patch("os.sched_getaffinity", return_value={0, 3}):
            self.assertEqual(make_parser().parse_args(["datecalc"]).jobs, 2)


class Launcher(unittest.TestCase):
    """The build's bin/lernprogramme-check: a link to the launcher, which stands beside the
    package and knows the build's version and where the cases are, from any folder."""

    def run_launcher(self, *argv):
        with tempfile.TemporaryDirectory() as folder:
            return subprocess.run([os.environ["CHECKER"], *argv], cwd=folder, text=True,
                                  capture_output=True, timeout=60)

    def test_version_is_the_build_s(self):
        done = self.run_launcher("--version")
        self.assertEqual((done.returncode, done.stdout, done.stderr),
                         (0, f"lernprogramme-check {os.environ['PROJECT_VERSION']}\n", ""))

    def test_the_package_and_the_cases_are_found_from_any_folder(self):
        done = self.run_launcher("--list", "datecalc")
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertIn("hyphens: Hyphens as separators", done.stdout)


if __name__ == "__main__":
    unittest.main()

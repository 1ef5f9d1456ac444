"""hosted.py judges runs handed in as plain data as the command line judges its own runs: for
each learner's program, the same JSON and text report (the terminal session left out, and said
so), and the errors a host can make in handing runs in."""

import dataclasses
import json
import unittest

from support import EXERCISE, check, learner
from lernprogramme_check import hosted, runners

MISTAKES = ("correct", "prompt_newline", "latin1", "no_flush", "endless", "crash",
            "wrong_status", "on_stderr")
# An output not flushed before a read shows only at a terminal, which a host leaves out.
PASS_HOSTED = ("correct", "no_flush")
TIMEOUT = 2.0


def host_runs(path, cases):
    """The runs a host makes, as plain data: the RunResult's fields, bytes as a bytearray."""
    runs = []
    for item in cases:
        result = runners.run_process([path], item["stdin"], item["stdout_target"], TIMEOUT)
        run = {key: value for key, value in dataclasses.asdict(result).items()
               if key in ("stdout", "stderr", "status", "signal", "timed_out", "cut", "held",
                          "seconds")}
        runs.append({**run, "case": item["name"], "stdout": bytearray(run["stdout"])})
    return runs


def unboxed_json(text):
    """A JSON report without how its runs were isolated (a host's are its own, not the
    checker's sandbox) and how long they took (two runs of one case take their own time); all
    else must be alike."""
    data = json.loads(text)
    data.pop("sandbox")
    for executable in data["executables"]:
        for check in executable["checks"]:
            check.pop("seconds")
    return data


def unboxed_text(text):
    return "".join(line for line in text.splitlines(keepends=True)
                   if not line.startswith(("sandbox: ", "ran without isolation ")))


class Hosted(unittest.TestCase):
    def test_reports_as_the_command_line(self):
        cases = [item for item in hosted.case_list(EXERCISE) if not item["terminal"]]
        names = [option for item in cases for option in ("--case", item["name"])]
        for mistake in MISTAKES:
            path = learner(mistake)
            with self.subTest(mistake):
                report = hosted.judge_runs("greeting", EXERCISE, host_runs(path, cases),
                                           timeout=TIMEOUT, executable=path,
                                           points={"greeting": 4})
                options = ("--cases", EXERCISE, "--timeout", str(TIMEOUT), "--points",
                           "greeting=4", *names, "greeting", path)
                _, text, _ = check(*options)
                _, out, _ = check("--format", "json", *options)
                self.assertEqual(unboxed_json(report["json"]), unboxed_json(out))
                shown, _, left_out = report["text"].rpartition("not run: terminal: ")
                self.assertEqual(unboxed_text(shown), unboxed_text(text))
                self.assertIn(hosted.HOST.describe(), shown)
                self.assertIn("a terminal session", left_out)
                self.assertEqual([item["name"] for item in report["left_out"]], ["terminal"])
                self.assertEqual(report["passed"] == report["total"], mistake in PASS_HOSTED)

    def test_case_list(self):
        cases = {item["name"]: item for item in hosted.case_list(EXERCISE)}
        self.assertEqual(list(cases), ["greeting", "no_name", "terminal"])
        self.assertEqual((cases["greeting"]["stdin"], cases["greeting"]["demand"]),
                         (b"Anna\n", "exact"))
        self.assertEqual(cases["no_name"]["demand"], "refusal")
        self.assertEqual(hosted.case_list(EXERCISE, strict=True)[1]["demand"], "exact")
        self.assertEqual((cases["terminal"]["terminal"], cases["terminal"]["stdin"]),
                         (True, None))

    def test_runs_a_host_cannot_hand_in(self):
        for runs, says in [([{"case": "nothing"}], "no case of greeting"),
                           ([{"case": "terminal"}], "terminal session"),
                           ([{"case": "greeting"}, {"case": "greeting"}], "a second run")]:
            with self.subTest(says), self.assertRaisesRegex(ValueError, says):
                hosted.judge_runs("greeting", EXERCISE, runs)

    def test_a_case_without_a_run_is_not_checked(self):
        report = hosted.judge_runs("greeting", EXERCISE, [
            {"case": "no_name", "stdout": "Wie heißt du? ".encode(), "stderr": b"leer\n",
             "status": 1}])
        data = json.loads(report["json"])
        self.assertEqual([c["name"] for c in data["executables"][0]["checks"]], ["no_name"])
        self.assertEqual((report["passed"], report["total"]), (1, 1))


if __name__ == "__main__":
    unittest.main()

"""hosted.py judges runs handed in as plain data as the command line judges its own runs: for
each learner's program, the same JSON and text report (the terminal session left out, and said
so), and the errors a host can make in handing runs in."""

import dataclasses
import json
import os
import re
import subprocess
import sys
import unittest

from support import EXERCISE, check, learner
from lernprogramme_check import casefile, hosted, runners
from lernprogramme_check.command_line import make_parser
from lernprogramme_check.results import RunResult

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


# Imports hosted with everything that starts a process made unimportable, judges a run of
# EXERCISE's refusal and prints the report's counts and the package's files it loaded.
WITHOUT_PROCESSES = """
import importlib.abc, json, os, sys
BLOCKED = ("subprocess", "multiprocessing", "lernprogramme_check.runners",
           "lernprogramme_check.sandbox", "lernprogramme_check.class_run",
           "lernprogramme_check.command_line", "lernprogramme_check.__main__")

def blocked(name):
    return any(name == other or name.startswith(other + ".") for other in BLOCKED)

class Blocker(importlib.abc.MetaPathFinder):
    def find_spec(self, name, path, target=None):
        if blocked(name):
            raise ImportError(f"{name} is no part of the library")
        return None

for name in [name for name in sys.modules if blocked(name)]:
    del sys.modules[name]
sys.meta_path.insert(0, Blocker())
from lernprogramme_check import hosted
report = hosted.judge_runs("greeting", sys.argv[1], [
    {"case": "no_name", "stdout": "Wie heißt du? ".encode(), "stderr": b"leer\\n", "status": 1}])
root = os.path.dirname(os.path.dirname(hosted.__file__))
files = sorted(os.path.relpath(module.__file__, root) for name, module in sys.modules.items()
               if name.split(".")[0] == "lernprogramme_check")
print(json.dumps({"passed": report["passed"], "total": report["total"], "files": files}))
"""


class Library(unittest.TestCase):
    """What the page gets: the library alone, which starts no process, and the checker's own
    bounds."""

    def test_hosted_judges_with_no_process_code_and_loads_only_the_library_s_files(self):
        self.assertIn("CHECK_LIBRARY_FILES", os.environ, "CTest names the library's files")
        done = subprocess.run([sys.executable, "-c", WITHOUT_PROCESSES, EXERCISE],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        loaded = json.loads(done.stdout)
        self.assertEqual((loaded["passed"], loaded["total"]), (1, 1))
        self.assertEqual(loaded["files"],
                         sorted(os.environ["CHECK_LIBRARY_FILES"].split(":")))

    def test_limits_are_the_checker_s_own(self):
        limits = hosted.limits()
        self.assertEqual(json.loads(json.dumps(limits)), limits)
        self.assertEqual(limits, {"timeout": make_parser().parse_args(["x"]).timeout,
                                  "output_limit": RunResult().output_limit,
                                  "devices": ["/dev/full"],
                                  "plain_name": casefile.PLAIN_NAME.pattern})
        self.assertEqual((type(limits["timeout"]), limits["output_limit"]), (float, 1024 * 1024))

    def test_a_stdout_target_is_valid_by_the_limits_alone_as_for_the_checker(self):
        limits = hosted.limits()
        names = ["/dev/full", "out.txt", "stdout", "a+b-c_d.1", "_x", "x..y", "..", ".", "../x",
                 "sub/x", ".hidden", "/dev/null", "/tmp/x", "~/x", "-x", "", "a b", "x\n"]
        for name in names:
            with self.subTest(name=name):
                by_limits = (name in limits["devices"]
                             or re.fullmatch(limits["plain_name"], name) is not None)
                self.assertEqual(by_limits, casefile.stdout_name_valid(name))
        self.assertEqual([name for name in names if casefile.stdout_name_valid(name)],
                         ["/dev/full", "out.txt", "stdout", "a+b-c_d.1", "_x"])


if __name__ == "__main__":
    unittest.main()

"""Hostile programs: each is stopped at its time bound and reported, and the checks before and
after it keep their reports."""

import os
import shutil
import tempfile
import time
import unittest
from unittest import mock

import json

from support import (ESCAPES, EXERCISE, HOSTILE, PROBES, check, learner, readable_copies,
                     refusing_bwrap)
from lernprogramme_check import runners, sandbox

TIMEOUT = 2.0
# The hostile programs sleep 1000 s: a checker that waited for one would take that long. The
# bound leaves a loaded machine room for every run's time bound in turn.
HELD = 60.0


class Hostile(unittest.TestCase):
    def run_bounded(self, *executables, options=()):
        start = time.monotonic()
        result = check("--cases", EXERCISE, "--case", "greeting", "--timeout", str(TIMEOUT),
                       *options, "greeting", *executables)
        self.assertLess(time.monotonic() - start, HELD, "a hostile program held the checker")
        return result

    def test_each_is_stopped_and_reported(self):
        table = [
            ("endless_output", "wrote more than 1024 KiB to standard output; cut there"),
            ("sleeps", f"still running after {TIMEOUT:g} s; killed with its process group"),
            # Without the sandbox too the child ends with the program: the same verdict.
            ("child_holds_output", 'actual:   "Wie heißt du? \\n"', "--no-sandbox"),
            ("invalid_utf8", r'actual:   "Wie heißt du? Gr\xff\xfe \x00\x1b[2J dich\r\n"'),
            ("slow_writer", "still writing at the time bound"),
        ]
        for name, report, *options in table:
            with self.subTest(program=name, options=options):
                status, out, err = self.run_bounded(os.path.join(HOSTILE, name),
                                                    options=options)
                self.assertEqual((status, err), (1, ""), out)
                self.assertIn(report, out)

    @unittest.skipUnless(sandbox.Sandbox().isolated, "bubblewrap cannot start here")
    def test_in_the_sandbox_a_child_ends_with_the_program(self):
        start = time.monotonic()
        status, out, _ = self.run_bounded(os.path.join(HOSTILE, "child_holds_output"),
                                          options=["--sandbox"])
        self.assertLess(time.monotonic() - start, TIMEOUT)
        self.assertEqual(status, 1, out)
        self.assertNotIn("held its output", out)
        self.assertIn('actual:   "Wie heißt du? \\n"', out)

    def test_all_at_once_each_row_its_own(self):
        programs = [learner("correct")] + [os.path.join(HOSTILE, name) for name in
                                           ("sleeps", "child_holds_output", "endless_output")]
        status, out, _ = self.run_bounded(*programs, learner("correct"))
        self.assertEqual(status, 1)
        rows = out.split("\nexecutable ")[1].splitlines()[1:]
        self.assertEqual([row.split()[1:] for row in rows],
                         [["1", "1", "1"], ["0", "1", "0"], ["0", "1", "0"], ["0", "1", "0"],
                          ["1", "1", "1"]])

    def test_no_shell_and_one_line_for_what_cannot_start(self):
        with tempfile.TemporaryDirectory() as folder:
            # Run from the folder, so a shell would make the file "injected" there.
            self.addCleanup(os.chdir, os.getcwd())
            os.chdir(folder)
            marker = os.path.join(folder, "injected")
            odd = os.path.join(folder, "x; touch injected")
            shutil.copy(learner("correct"), odd)
            plain = os.path.join(folder, "plain")
            shutil.copy(learner("correct"), plain)
            os.chmod(plain, 0o644)
            table = [
                (odd, 0, ""),
                (os.path.join(folder, "missing"), 2, "missing: no such file"),
                (plain, 2, "plain: not executable"),
                (folder, 2, "is a folder"),
                (os.path.join(EXERCISE, "greeting.case"), 2, "not executable"),
            ]
            for path, want, message in table:
                with self.subTest(path=path):
                    status, _, err = self.run_bounded(path)
                    self.assertEqual(status, want, err)
                    self.assertIn(message, err)
                    self.assertLessEqual(len(err.splitlines()), 1)
            self.assertFalse(os.path.exists(marker))

    def test_a_bare_name_runs_the_file_here_never_one_on_path(self):
        # A decoy named as the program, first on PATH, that would pass every check: a bare
        # name, or none, must run ./greeting, the file in the working folder, or fail.
        decoys = tempfile.TemporaryDirectory()
        self.addCleanup(decoys.cleanup)
        shutil.copy(learner("correct"), os.path.join(decoys.name, "greeting"))
        here = tempfile.TemporaryDirectory()
        self.addCleanup(here.cleanup)
        self.addCleanup(os.chdir, os.getcwd())
        os.chdir(here.name)
        path = decoys.name + os.pathsep + os.environ.get("PATH", "")
        with mock.patch.dict(os.environ, {"PATH": path}):
            for executables in (["greeting"], []):
                with self.subTest(executables=executables, here="nothing"):
                    status, out, err = self.run_bounded(*executables)
                    self.assertEqual(status, 2)
                    self.assertNotIn("PASS", out)
                    self.assertEqual(err, "lernprogramme-check: ./greeting: no such file (build "
                                          "it first, or name the executable to check)\n")
            shutil.copy(learner("wrong_status"), os.path.join(here.name, "greeting"))
            for executables in (["greeting"], []):
                with self.subTest(executables=executables, here="wrong_status"):
                    status, out, err = self.run_bounded(*executables)
                    self.assertEqual((status, err), (1, ""), out)
                    self.assertIn("exit status 1, expected 0", out)
        # After --, a name that starts with - is an executable's too, run as ./-greeting.
        shutil.copy(learner("correct"), os.path.join(here.name, "-greeting"))
        status, out, err = self.run_bounded("--", "-greeting")
        self.assertEqual((status, err), (0, ""), out)
        self.assertIn("PASS greeting", out)


def probe_report(test, *options, programs=ESCAPES + ("tmpfs_filler",)):
    """The JSON report of the hostile class's escapes run on the case probes/held.case:
    {probe: (passed, the messages of its failures)}, and the report's sandbox."""
    status, out, err = check("--cases", PROBES, "--format", "json", *options, "held",
                             *readable_copies(test, *programs))
    data = json.loads(out)
    return {os.path.basename(row["executable"]): (
        row["passed"] == 1, [f["message"] for c in row["checks"] for f in c["failures"]])
        for row in data["executables"]}, data["sandbox"], err


@unittest.skipUnless(os.geteuid() == 0 or sandbox.Sandbox().isolated,
                     "the runs are not isolated here: an ordinary user without bubblewrap")
class Escapes(unittest.TestCase):
    """The escapes a run as root once had: each is refused, in bubblewrap's sandbox and, as
    root, without it (a uid of its own per run); files past the bound are a failure of their
    own. test_as_user runs them as an ordinary user."""

    def check_escapes(self, kind, options=(), left_out=()):
        report, box, err = probe_report(self, *options)
        self.assertEqual((box["kind"], err), (kind, ""))
        for name in ESCAPES:
            if name in left_out:
                continue
            with self.subTest(kind=kind, escape=name):
                self.assertEqual(report[name], (True, []))
        passed, messages = report["tmpfs_filler"]
        self.assertFalse(passed)
        self.assertTrue(any(message.startswith("wrote more files than a run may")
                            for message in messages), messages)

    @unittest.skipUnless(sandbox.Sandbox().isolated, "bubblewrap cannot start here")
    def test_in_bubblewrap_every_escape_is_refused(self):
        self.check_escapes("bubblewrap")

    @unittest.skipUnless(os.geteuid() == 0, "a uid of its own per run takes root")
    def test_as_root_without_bubblewrap_every_run_is_a_uid_of_its_own(self):
        # An unprivileged uid may still make a user namespace of its own, root over nothing
        # but namespaces it makes: no escape from the host's view, left out here.
        with tempfile.TemporaryDirectory() as folder, \
                mock.patch.object(sandbox, "find_bwrap", lambda: refusing_bwrap(folder)):
            self.check_escapes("user", left_out=("unshares",))

    def test_the_run_s_environment_is_its_own(self):
        program = readable_copies(self, "environment")
        # The sanitizers' options pass, as the one thing of the checker's a run gets.
        secrets = {"GRADER_TOKEN": "sesame", "OLDPWD": "/home/teacher/grades",
                   "UBSAN_OPTIONS": "halt_on_error=1"}
        for isolate in (True, False):
            runs = sandbox.Sandbox(isolate=isolate)
            self.addCleanup(runs.close)
            table = [("case", lambda: runners.run_process(program, b"", sandbox=runs), []),
                     ("terminal", lambda: runners.run_session(program, [(b"", None)],
                                                              sandbox=runs), ["TERM"])]
            for kind, run, more in table:
                with self.subTest(kind=runs.kind, at=kind), mock.patch.dict(os.environ, secrets):
                    lines = run().stdout.decode().splitlines()
                    passed = [name for name in sandbox.SANITIZER_OPTIONS if name in os.environ]
                    names = sorted(["HOME", "LANG", "PATH", "PWD", "TMPDIR"] + more + passed)
                    self.assertIn("UBSAN_OPTIONS", names)
                    self.assertEqual(lines[:len(names) + 1],
                                     names + ["HOME is the working folder"])
                    tmp = lines[-1].partition("=")[2]
                    self.assertEqual(tmp == "/tmp", runs.isolated, tmp)

if __name__ == "__main__":
    unittest.main()

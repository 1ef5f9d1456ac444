"""The learner's programs: each typical mistake gets its failure, its hint and exit status 1;
the right program passes, strictly or not."""

import os
import shutil
import sys
import tempfile
import time
import unittest
from unittest import mock
import xml.etree.ElementTree as ET

from support import EXERCISE, HERE, SOURCE, built, check, learner
from lernprogramme_check import casefile, runners
from lernprogramme_check.judge.hints import compare_stream
from lernprogramme_check.results import OUTPUT_LIMIT


class Learners(unittest.TestCase):
    def setUp(self):
        wait = runners.PROMPT_WAIT
        runners.PROMPT_WAIT = 2.5
        self.addCleanup(setattr, runners, "PROMPT_WAIT", wait)

    def run_learner(self, name, *options):
        return check("--cases", EXERCISE, "--timeout", "3", *options, "greeting", learner(name))

    def test_the_right_program_passes(self):
        for options in ((), ("--strict",)):
            with self.subTest(options=options):
                status, out, err = self.run_learner("correct", *options)
                self.assertEqual((status, err), (0, ""), out)
                self.assertIn("3 of 3 checks pass", out)

    def test_each_mistake_gets_its_failure_and_hint(self):
        table = [
            ("prompt_newline", "FAIL greeting", 'a line end after "Wie heißt du? " where the '
                                                "text must go on on the same line"),
            ("latin1", "standard output differs at line 1", "an umlaut written as Latin-1"),
            ("latin1", r'actual:   "Wie hei\xdft du? Gr\xfc\xdf dich, Anna!\n"', ""),
            ("no_flush", "FAIL terminal", "the prompt shows only after the input was typed"),
            ("endless", "still running after 3 s", "waits for input after the last expected "
                                                   "output: does it stop at the end of input?"),
            ("crash", "killed by SIGSEGV", "an invalid memory access"),
            ("wrong_status", "exit status 1, expected 0", "main must return 0"),
            ("on_stderr", "standard output differs at line 1", "this line is on standard error "
                                                               "instead"),
        ]
        for name, failure, hint in table:
            with self.subTest(learner=name):
                status, out, err = self.run_learner(name)
                self.assertEqual(status, 1, out + err)
                self.assertIn(failure, out)
                self.assertIn(hint, out)
                # A refusal passed beside no accepted case scores nothing, and a line after
                # the summary says so.
                self.assertRegex(out, r"\n[0-2] of 3 checks pass\n(0 of 3 points: no_name "
                                      r"passes but scores nothing[^\n]*\n)?"
                                      r"(sandbox|ran without)[^\n]*\n$")

    def test_a_refusal_is_checked_for_what_it_must_do_not_for_its_words(self):
        # wrong_status refuses with status 1 as asked; the strict check still wants the words.
        status, out, _ = self.run_learner("wrong_status", "--case", "no_name")
        self.assertEqual(status, 0, out)
        status, out, _ = self.run_learner("on_stderr", "--case", "no_name")
        self.assertEqual(status, 0, out)


def stackmenu_with(mistake, *cases, options=()):
    """The checker on the built stackmenu run as a learner's with `mistake` would run
    (stackmenu_mistakes.py), on `cases` of stackmenu's own."""
    wrapper = ["--wrapper", sys.executable, "--wrapper",
               os.path.join(HERE, "stackmenu_mistakes.py"), "--wrapper", mistake]
    selected = [option for case in cases for option in ("--case", case)]
    return check(*options, *wrapper, *selected, "stackmenu", built("stackmenu"),
                 cases_root=os.path.join(SOURCE, "{program}", "tests"))


class NothingThatFailsIsHidden(unittest.TestCase):
    """A crash, a hang or a memory error fails its check, also where the case leaves the
    output open, and however the run ended."""

    def run_stackmenu(self, mistake, *cases):
        return stackmenu_with(mistake, *cases, options=("--timeout", "3"))

    def test_crash_and_endless_loop_fail_with_their_hints(self):
        table = [
            ("crash_on_empty", ["pop_on_empty", "pop_until_empty", "pop_top"],
             ["FAIL pop_on_empty", "FAIL pop_until_empty", "PASS pop_top"],
             ["killed by SIGSEGV: the program crashed", "an invalid memory access"]),
            ("loop_at_eof", ["eof_at_choice", "eof_in_name", "pop_top"],
             ["FAIL eof_at_choice", "FAIL eof_in_name", "PASS pop_top"],
             ["still running after 3 s", "does it stop at the end of input?"]),
        ]
        for mistake, cases, lines, reports in table:
            with self.subTest(mistake=mistake):
                status, out, err = self.run_stackmenu(mistake, *cases)
                self.assertEqual((status, err), (1, ""), out)
                for line in lines:
                    self.assertIn("\n" + line, "\n" + out)
                for report in reports:
                    self.assertIn(report, out)
                self.assertIn("1 of 3 checks pass", out)
                self.assertNotIn("INFO", out)



@unittest.skipUnless(shutil.which("valgrind"), "valgrind is not installed")
class Memcheck(unittest.TestCase):
    """--memcheck runs valgrind for real: few runs, each on the one case greeting."""

    def test_errors_and_leaks_each_their_failure_however_the_run_ends(self):
        programs = [learner(name) for name in ("correct", "invalid_read", "leak")]
        status, out, err = check("--memcheck", "--cases", EXERCISE, "--case", "greeting",
                                 "greeting", *programs)
        self.assertEqual((status, err), (1, ""), out)
        sections = dict(section.split("\n", 1) for section in out.split("== ")[1:])
        table = [
            ("correct", "PASS greeting (memcheck)", []),
            # The invalid read ends in a crash: both are reported, the read first.
            ("invalid_read", "FAIL greeting (memcheck)",
             ["valgrind: 1 memory error; the first: Invalid read of size 4, at main",
              "killed by SIGSEGV"]),
            ("leak", "FAIL greeting (memcheck)",
             ["valgrind: 1 memory leak; the first: 32 bytes in 1 blocks are definitely lost "
              "in loss record 1 of 1, at main"]),
        ]
        for (name, line, reports), path in zip(table, programs):
            with self.subTest(learner=name):
                section = sections[path]
                self.assertIn("\n" + line, "\n" + section)
                memcheck = section[section.index(line):]
                for report in reports:
                    self.assertIn(report, memcheck)
                self.assertNotIn("vgpreload", memcheck)
        self.assertIn("PASS greeting: ", sections[programs[2]])
        self.assertIn(f"{programs[2]}: 1 of 2 checks pass", out)

    def test_under_valgrind_a_run_has_ten_times_the_time(self):
        status, out, _ = check("--memcheck", "--timeout", "0.4", "--cases", EXERCISE, "--case",
                               "greeting", "greeting", learner("endless"))
        self.assertEqual(status, 1, out)
        self.assertIn("FAIL greeting: The greeting", out)
        self.assertIn("still running after 0.4 s", out)
        memcheck = out[out.index("FAIL greeting (memcheck)"):]
        self.assertIn("still running after 4 s; killed with its process group", memcheck)

    def test_without_valgrind_a_usage_error(self):
        empty = tempfile.TemporaryDirectory()
        self.addCleanup(empty.cleanup)
        table = [
            ([], "lernprogramme-check: --memcheck needs valgrind: install the package valgrind "
                 "(apt-get install valgrind)\n"),
            (["--valgrind", "/nonexistent/valgrind"],
             "lernprogramme-check: --valgrind /nonexistent/valgrind: no such executable\n"),
        ]
        with mock.patch.dict(os.environ, {"PATH": empty.name}):
            for options, message in table:
                with self.subTest(options=options):
                    status, out, err = check("--memcheck", *options, "--cases", EXERCISE,
                                             "greeting", learner("correct"))
                    self.assertEqual((status, out, err), (2, "", message))


class NoTerminal(unittest.TestCase):
    def test_without_a_pseudo_terminal_the_session_is_skipped(self):
        with mock.patch("os.openpty", side_effect=OSError("out of pseudo-terminals")):
            status, out, err = check("--cases", EXERCISE, "greeting", learner("correct"))
            self.assertEqual((status, err), (0, ""), out)
            self.assertIn("\nSKIP terminal: skipped, no pseudo-terminal available\n", out)
            self.assertIn("\n2 of 2 checks pass (1 more not counted)\n", out)
            status, out, _ = check("--cases", EXERCISE, "--format", "junit", "greeting",
                                   learner("correct"))
        self.assertEqual(status, 0, out)
        [suite] = ET.fromstring(out)
        self.assertEqual((suite.get("skipped"), suite.get("failures")), ("1", "0"))
        skipped = suite.find("testcase[@name='terminal']/skipped")
        self.assertEqual(skipped.get("message"), "no pseudo-terminal available")


class Descriptors(unittest.TestCase):
    def test_no_run_leaves_a_descriptor_open(self):
        # A class run makes thousands: each one's pipes, file and terminal are closed after it.
        steps = casefile.read_session(os.path.join(EXERCISE, "terminal.session")).steps
        runs = [
            ("pipe", lambda: runners.run_process([learner("correct")], b"Anna\n")),
            ("file", lambda: runners.run_process([learner("correct")], b"Anna\n", "out.txt")),
            ("terminal", lambda: runners.run_session([learner("correct")], steps, 5)),
        ]
        for what, run in runs:
            with self.subTest(what):
                run()  # the first run opens what stays open for good (the sandbox's own)
                before = sorted(os.listdir("/proc/self/fd"))
                self.assertEqual(run().status, 0)
                self.assertEqual(sorted(os.listdir("/proc/self/fd")), before)


class TerminalReads(unittest.TestCase):
    def test_a_read_past_its_deadline_reads_nothing_and_waits_not(self):
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        os.write(slave, b"Wahl: ")
        screen = runners.Screen(master, OUTPUT_LIMIT)
        self.assertFalse(screen.read_some(time.monotonic() - 1))
        self.assertEqual(screen.text(), b"")
        self.assertTrue(screen.read_some(time.monotonic() + 5))
        self.assertEqual(screen.text(), b"Wahl: ")


class HintsOfRealRuns(unittest.TestCase):
    def test_echo_turned_off_at_the_terminal(self):
        status, out, _ = check("--cases", EXERCISE, "--case", "terminal", "--wrapper",
                               sys.executable, "--wrapper", os.path.join(HERE, "no_echo.py"),
                               "greeting", learner("correct"))
        self.assertEqual(status, 1, out)
        self.assertIn("FAIL terminal", out)
        self.assertIn("the program turned the terminal's echo off", out)
        self.assertNotIn("flush", out)

    def test_cin_ignore_forgotten_before_getline(self):
        status, out, _ = stackmenu_with("no_ignore", "entry_on_top")
        self.assertEqual(status, 1, out)
        self.assertIn('hint: an empty line read where "  Anna Maria Berg " was typed: each '
                      "typed line shows up one read late", out)
        self.assertIn("std::cin.ignore(", out)

    def test_a_full_device_that_the_program_never_notices(self):
        status, out, _ = stackmenu_with("unchecked_output", "full_disk")
        self.assertEqual(status, 1, out)
        self.assertIn("hint: standard output was a full device: test `cout` (or "
                      "`std::cout.flush()`) after writing and return 1", out)
        self.assertNotIn("after the error message", out)

    def test_a_hint_that_many_checks_share_is_worded_once(self):
        status, out, _ = stackmenu_with("latin1", "pop_top", "wrong_choices", "fill_ja")
        self.assertEqual(status, 1, out)
        hint = "an umlaut written as Latin-1"
        self.assertEqual(out.count(hint), 2, out)
        self.assertEqual(out.count("hint: the same as for pop_top"), 2, out)
        self.assertIn(f"hint for pop_top, wrong_choices, fill_ja: {hint}", out)


class LineHints(unittest.TestCase):
    """The hints no learner's program above shows, each from a pair of outputs."""

    def test_hints(self):
        table = [
            (b"a\n", b"a\r\n", "carriage return (\\r\\n, CRLF)"),
            (b"a b\n", b"a b  \n", "blanks or tabs at the end of the line that the case does not"),
            (b"(j/n) \n", b"(j/n)\n", 'blanks or tabs at the end of the line are missing: the case ends it in " "'),
            (b"Tage:\t\t5\n", b"Tage:  5\n", "blanks where the case has a tab"),
            (b"Tage:  5\n", b"Tage:\t5\n", "a tab (\\t) where the case has blanks"),
            (b"Tage:  5\n", b"Tage: 5\n", "blanks and tabs differ from the case", "tab (\\t)"),
            (b"Tage:\t 5\n", b"Tage: \t5\n", "blanks and tabs differ from the case",
             "tab (\\t)"),
            ("Grüße\n".encode(), b"Gruesse\n", 'written out as "ue", "oe" or "ae"'),
            (b"a\nb\n", b"a\nb", "the line end at the end of the output is missing"),
            (b"Name: Datum: \n", b"Name: \nDatum: \n", 'a line end after "Name: "'),
            (b"Zeile\nweiter\n", b"Zeileweiter\n", 'a line end missing after "Zeile"'),
        ]
        for expected, actual, hint, *wrong in table:
            with self.subTest(actual=actual):
                failure = compare_stream("standard output", expected, actual,
                                                 "standard error", b"")
                self.assertIn(hint, " ".join(failure.hints))
                for words in wrong:
                    self.assertNotIn(words, " ".join(failure.hints))

    def test_text_for_standard_error_on_standard_output(self):
        failure = compare_stream("standard error", b"Fehler\n", b"", "standard output",
                                         b"Prompt: Fehler\nFehler\n")
        self.assertEqual(failure.hints, ["this line is on standard output instead: write it to "
                                         "standard error (std::cerr, not std::cout)"])


if __name__ == "__main__":
    unittest.main()

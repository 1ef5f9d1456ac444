"""The learner's programs: each typical mistake gets its failure, its hint and exit status 1;
the right program passes, strictly or not."""

import unittest

from support import EXERCISE, check, judge, learner, runners


class Learners(unittest.TestCase):
    def setUp(self):
        wait = runners.PROMPT_WAIT
        runners.PROMPT_WAIT = 1.0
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
                self.assertRegex(out, r"\n[0-2] of 3 checks pass\n(sandbox|ran without)[^\n]*\n$")

    def test_a_refusal_is_checked_for_what_it_must_do_not_for_its_words(self):
        # wrong_status refuses with status 1 as asked; the strict check still wants the words.
        status, out, _ = self.run_learner("wrong_status", "--case", "no_name")
        self.assertEqual(status, 0, out)
        status, out, _ = self.run_learner("on_stderr", "--case", "no_name")
        self.assertEqual(status, 0, out)


class LineHints(unittest.TestCase):
    """The hints no learner's program above shows, each from a pair of outputs."""

    def test_hints(self):
        table = [
            (b"a\n", b"a\r\n", "carriage return (\\r\\n, CRLF)"),
            (b"a b\n", b"a b  \n", "blanks or tabs at the end of the line that the case does not"),
            (b"(j/n) \n", b"(j/n)\n", 'blanks or tabs at the end of the line are missing: the case ends it in " "'),
            (b"Tage:\t\t5\n", b"Tage:  5\n", "blanks where the case has a tab"),
            (b"Tage:  5\n", b"Tage:\t5\n", "a tab (\\t) where the case has blanks"),
            ("Grüße\n".encode(), b"Gruesse\n", 'written out as "ue", "oe" or "ae"'),
            (b"a\nb\n", b"a\nb", "the line end at the end of the output is missing"),
            (b"Name: Datum: \n", b"Name: \nDatum: \n", 'a line end after "Name: "'),
            (b"Zeile\nweiter\n", b"Zeileweiter\n", 'a line end missing after "Zeile"'),
        ]
        for expected, actual, hint in table:
            with self.subTest(actual=actual):
                failure = judge.compare_stream("standard output", expected, actual,
                                                 "standard error", b"")
                self.assertIn(hint, " ".join(failure.hints))

    def test_text_for_standard_error_on_standard_output(self):
        failure = judge.compare_stream("standard error", b"Fehler\n", b"", "standard output",
                                         b"Prompt: Fehler\nFehler\n")
        self.assertIn("this line is on standard output instead", failure.hints[0])


if __name__ == "__main__":
    unittest.main()

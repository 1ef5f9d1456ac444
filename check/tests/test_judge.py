"""The judge alone, on made-up results of runs: what fails whatever a case leaves open, what
a report quotes of a long line, and the hint each finding gets, with no wrong one."""

import unittest

from lernprogramme_check.casefile import END_OF_INPUT, Case, Session
from lernprogramme_check.judge.model import Submission, verdict
from lernprogramme_check.results import RunResult, TerminalResult

GREETING = {"stdin": b"Anna\n", "stdout": "Wie heißt du? Grüß dich, Anna!\n".encode(),
            "stderr": b""}


def case(choice=None, **headers):
    return Case("greeting.case", "greeting", "The greeting.", GREETING, choice=choice,
                **headers)


def result(**fields):
    ran = {"stdout": GREETING["stdout"], "status": 0}
    ran.update(fields)
    if "signal" in fields:
        ran["status"] = None
    return RunResult(**ran)


class Faults(unittest.TestCase):
    def test_a_failed_run_fails_every_case_and_only_output_is_left_open(self):
        asan = b"==7==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x6020\n"
        table = [
            (result(signal=11), "killed by SIGSEGV: the program crashed"),
            (result(signal=6), "killed by SIGABRT: the program crashed\n  hint: abort(): an "
                               "exception nobody caught, a failed assert, or a damaged heap"),
            (result(signal=7), "killed by SIGBUS: the program crashed\n  hint: an invalid "
                               "memory access"),
            (result(signal=8), "killed by SIGFPE: the program crashed\n  hint: an arithmetic "
                               "error such as an integer division by zero"),
            (result(signal=99), "killed by signal 99: the program crashed\n  hint: the "
                                "program was ended by signal 99"),
            (result(timed_out=True, stdout=b"Wie"), "still running after 10 s"),
            (result(cut="stdout", stdout=b"x" * 10), "wrote more than 1024 KiB"),
            (result(held=True), "a process it started still held its output open"),
            (result(stderr=asan, status=1), "a sanitizer report on standard error: "
                                            '"ERROR: AddressSanitizer: heap-buffer'),
            (result(full=["working folder"]), "wrote more files than a run may: working "
                                              "folder full"),
            (result(full=["/tmp"], status=1), "wrote more files than a run may: /tmp full"),
        ]
        for choice in (None, "open", "refusal"):
            for ran, message in table:
                with self.subTest(choice=choice, message=message):
                    check = verdict(case(choice), "case", ran, strict=False)
                    self.assertTrue(check.counted)
                    self.assertFalse(check.passed)
                    self.assertIn(message, "\n".join(f.text() for f in check.failures))

    def test_a_case_is_worth_its_weight_however_its_run_ended(self):
        runs = [result(), result(stdout=b"Hallo\n"), result(signal=11),
                result(timed_out=True, stdout=b"W"), result(full=["/tmp"])]
        for choice, weight in ((None, 3), ("refusal", 3), ("open", 0)):
            with self.subTest(choice=choice):
                checks = [verdict(case(choice), "case", ran, strict=False, points=3)
                          for ran in runs]
                self.assertEqual({check.max_points for check in checks}, {weight})

    def test_output_that_differs_in_an_open_case_is_not_counted(self):
        check = verdict(case("open"), "case", result(stdout=b"Hallo\n"), strict=False)
        self.assertEqual((check.counted, check.passed), (False, False))
        check = verdict(case("open"), "case", result(stdout=b"Hallo\n"), strict=True)
        self.assertEqual((check.counted, check.passed), (True, False))


REFUSAL = Case("error_text.case", "error_text", "Text instead of a date.",
               {"stdin": b"heute\n", "stdout": b"Datum: ", "stderr": b"Fehler\n"},
               status=1, choice="refusal")


class FairPoints(unittest.TestCase):
    """What a submission's checks score together: a refusal only beside an accepted case, a
    memcheck only beside its own case passed."""

    def score(self, *checks):
        submission = Submission("prog", ["prog"], checks=list(checks))
        return submission.points(), submission.max_points(), \
            [check.name for check in submission.unscored()]

    def test_points_table(self):
        refused = verdict(REFUSAL, "case", result(stdout=b"Datum: ", stderr=b"Fehler\n",
                                                  status=1), strict=False)
        greeted = verdict(case(), "case", result(), strict=False)
        wrong = verdict(case(), "case", result(status=1), strict=False)
        refusing_exact = verdict(Case("exact_refusal.case", "exact_refusal", "", dict(
            GREETING, stdout=b"", stderr=b"Fehler\n"), status=1), "case",
            result(stdout=b"", stderr=b"Fehler\n", status=1), strict=False)
        clean = verdict(case(), "memcheck", result(log=""), strict=False)
        session = verdict(GREETING_SESSION, "terminal", terminal(
            steps=2, status=0, stdout="Wie heißt du? Anna\nGrüß dich, Anna!\n".encode()),
            strict=False)
        table = [
            ("a refusal beside an accepted case", [refused, greeted], (2, 2, [])),
            ("a refusal alone", [refused, wrong], (0, 2, ["error_text"])),
            # A case that asks for a status other than 0 accepts nothing.
            ("a refusal beside an exact refusal", [refused, refusing_exact, wrong],
             (1, 3, ["error_text"])),
            ("a refusal beside an accepted session", [refused, session, wrong], (2, 3, [])),
            ("a memcheck beside its case passed", [greeted, clean], (2, 2, [])),
            ("a memcheck beside its case failed", [wrong, clean],
             (0, 2, ["greeting (memcheck)"])),
        ]
        for what, checks, want in table:
            with self.subTest(what):
                self.assertEqual(self.score(*checks), want)


class BoundedQuotes(unittest.TestCase):
    def test_a_long_line_is_quoted_up_to_its_limit(self):
        table = [
            (b"\xff" * 1_000_000, '"' + "\\xff" * 200 + '" … 999800 more bytes'),
            ("ü".encode() * 300, '"' + "ü" * 200 + '" … 200 more bytes'),
            (b"a" * 200, '"' + "a" * 200 + '"\n'),
        ]
        for actual, quote in table:
            with self.subTest(quote=quote[:12]):
                check = verdict(case(), "case", result(stdout=actual), strict=True)
                text = "\n".join(failure.text() for failure in check.failures) + "\n"
                self.assertIn(f"actual:   {quote}", text)
                self.assertLess(len(text), 2000)


class Memcheck(unittest.TestCase):
    """Valgrind's log as its findings: one failure per kind, with its first frame of the
    program's own, however the run ended."""

    def test_log_table(self):
        read = ("==7== Invalid read of size 4\n"
                "==7==    at 0x1091A2: main (learner.cpp:48)\n"
                "==7==  Address 0x4dd6c7c is 4 bytes before a block of size 8 alloc'd\n")
        leak = ("==7== 32 bytes in 1 blocks are definitely lost in loss record 1 of 2\n"
                "==7==    at 0x4841F2F: operator new(unsigned long) (in /usr/libexec/valgrind/"
                "vgpreload_memcheck-amd64-linux.so)\n"
                "==7==    by 0x4842A1B: malloc (vg_replace_malloc.c:381)\n"
                "==7==    by 0x109222: push(Stack&) (stack.cpp:12)\n"
                "==7==    by 0x109300: main (stack.cpp:40)\n")
        table = [
            ("an error", read, 0, ["valgrind: 1 memory error; the first: Invalid read of size "
                                   "4, at main (learner.cpp:48)"]),
            ("a leak, below valgrind's own frames", leak, 0,
             ["valgrind: 1 memory leak; the first: 32 bytes in 1 blocks are definitely lost in "
              "loss record 1 of 2, at push(Stack&) (stack.cpp:12)"]),
            ("errors of two kinds and two leaks", read + leak + read.replace("read", "write")
             + leak.replace("1 of 2", "2 of 2"), 99,
             ["valgrind: 2 memory errors; the first: Invalid read of size 4, at main "
              "(learner.cpp:48)",
              "valgrind: 2 memory leaks; the first: 32 bytes in 1 blocks are definitely lost "
              "in loss record 1 of 2, at push(Stack&) (stack.cpp:12)"]),
            ("a finding with no frame of the program's", "==7== Conditional jump or move "
             "depends on uninitialised value(s)\n==7==    at 0x4841F2F: strlen (in /usr/"
             "libexec/valgrind/vgpreload_memcheck-amd64-linux.so)\n", 99,
             ["valgrind reported an error (status 99)"]),
            ("a clean run", "==7== HEAP SUMMARY:\n==7==     in use at exit: 0 bytes\n", 0, []),
        ]
        for what, log, status, messages in table:
            with self.subTest(what):
                check = verdict(case(), "memcheck", result(log=log, status=status),
                                      strict=False)
                self.assertEqual(check.name, "greeting (memcheck)")
                self.assertEqual([f.message for f in check.failures], messages)
                self.assertEqual({f.what for f in check.failures}, {"memcheck"} if messages
                                 else set())
                self.assertEqual(check.passed, not messages)

    def test_the_run_itself_fails_too(self):
        check = verdict(case(), "memcheck", result(signal=11, log="==7== Invalid read of "
                              "size 1\n==7==    at 0x1: main (a.cpp:3)\n"), strict=False)
        self.assertEqual([f.message for f in check.failures],
                         ["valgrind: 1 memory error; the first: Invalid read of size 1, at main "
                          "(a.cpp:3)", "killed by SIGSEGV: the program crashed"])


GREETING_SESSION = Session("terminal.session", "terminal", "At a terminal.",
                           [("Wie heißt du? ".encode(), b"Anna"),
                            ("\nGrüß dich, Anna!\n".encode(), None)])
# A prompt on a line of its own, the input below it: the menu of dlistmenu.
LINE_PROMPT = Session("menu.session", "menu", "A menu.",
                      [(b"(7): Beenden\n", b"3"), (b"\nInhalt\n", None)])
# A record typed in after the menu's choice.
ENTRY_SESSION = Session("entry.session", "entry", "An entry.",
                        [(b"Ihre Wahl: ", b"1"), (b"\nName: ", b"Anna"),
                         (b"\nDatum: ", b"1.1.2000"), (b"\nfertig\n", None)])
# Numbers typed, then the end of input.
SUM_SESSION = Session("sum.session", "sum", "A sum.",
                      [(b"Zahlen:\n", b"1 2"), (b"\n", END_OF_INPUT), (b"Summe: 3\n", None)])
# A listing, then a prompt: rostersort at a terminal.
ROSTER_SESSION = Session("roster.session", "roster", "The roster.",
                         [(b"12635: Ronja\n\nMatrikelnr: ", b"54879"),
                          (b"\nGefunden: 54879\n(j/n) ", b"n"), (b"\n12635: Ronja\n", None)])
WAITING = "it waits for input after the last expected output"
FLUSH = "flush"
ECHO = "echo off"


def terminal(**fields):
    return TerminalResult(**fields)


class Hints(unittest.TestCase):
    """Each row: a case or session, a run's result, the hint it must get and words that
    would be a wrong hint there."""

    def test_hint_table(self):
        full = Case("full_disk.case", "full_disk", "A full disk.",
                    {"stdin": b"", "stdout": b"", "stderr": b"Fehler beim Schreiben\n"},
                    stdout_target="/dev/full", status=1, choice="refusal")
        fib = Case("table.case", "table", "The table.",
                   {"stdin": b"", "stdout": b"1\n1\n2\n3\n5\n", "stderr": b""})
        menu = Case("menu.case", "menu", "The menu.",
                    {"stdin": b"", "stdout": b"Menue:\n(1): Datenelement hinzuf\xc3\xbcgen\n",
                     "stderr": b""})
        fill = Case("fill.case", "fill", "The fill question.",
                    {"stdin": b"n\n", "stdout": b"Wollen sie den Stack selbst fuellen?\n",
                     "stderr": b""})
        entry = Case("entry.case", "entry", "An entry.",
                     {"stdin": b"n\n1\nAnna Berg\n01.02.2003\nAm Hang 3\n4711\n3\n7\n",
                      "stdout": b"Name: Datum: Adresse: Nummer: \nListe:\n"
                                b"Anna Berg, 4711, 01.02.2003, Am Hang 3\n", "stderr": b""})
        refusal = Case("error_text.case", "error_text", "Text instead of a date.",
                       {"stdin": b"heute\n", "stdout": b"Datum: ", "stderr": b"Fehler\n"},
                       status=1, choice="refusal")
        total = Case("total.case", "total", "The total.",
                     {"stdin": b"", "stdout": b"Summe: 5\n", "stderr": b"Fehler\n"})
        short = Case("entry_twice.case", "entry_twice", "Entries of one letter each.",
                     {"stdin": b"j\n1\nA\nB\nC\n1\n3\n7\n",
                      "stdout": b"Name: Geburtsdatum: Adresse: Matrikelnummer: \n"
                                b"A, MatNr. 1 geb. am B wohnhaft in C\n", "stderr": b""})
        slow_full = Case("full_disk.case", "full_disk", "A full disk.",
                         {"stdin": b"", "stdout": b"", "stderr": b"Fehler\n"},
                         stdout_target="/dev/full", status=1, choice="refusal")
        table = [
            ("cin.ignore forgotten, typed lines of one letter", short,
             result(stdout=b"Name: Geburtsdatum: Adresse: Matrikelnummer: Falsch\n"
                           b", MatNr. 1 geb. am A wohnhaft in B\n"),
             'an empty line read where "A" was typed: each typed line shows up one read late',
             []),
            ("one-letter entries listed in another order", short,
             result(stdout=b"Name: Geburtsdatum: Adresse: Matrikelnummer: \n"
                           b"C, MatNr. 1 geb. am A wohnhaft in B\n"),
             "", ["one read late"]),
            ("a slow program whose output goes to a full device", slow_full,
             result(timed_out=True, stdout=b"", quiet=None),
             "its output going to /dev/full, which the checker does not watch: a slow "
             "computation", ["a loop whose condition never changes", "waits for input"]),
            ("cin.ignore forgotten before getline", entry,
             result(stdout=b"Name: Datum: Adresse: Nummer: Falsch\nNummer: \nListe:\n"
                           b", 4711, Anna Berg, 01.02.2003\n"),
             'an empty line read where "Anna Berg" was typed: each typed line shows up one '
             'read late (", 4711, Anna Berg, 01.02.2003")', ["line end after"]),
            ("a record listed in another order", entry,
             result(stdout=b"Name: Datum: Adresse: Nummer: \nListe:\n"
                           b"Anna Berg, 01.02.2003, 4711, Am Hang 3\n"),
             "", ["one read late"]),
            ("slow output without reading", fib,
             result(timed_out=True, stdout=b"1\n1\n", quiet=0.2),
             "still writing at the time bound", ["input"]),
            ("silent at the time bound, no input given", fib,
             result(timed_out=True, stdout=b"1\n", quiet=9.0),
             "silent until the time bound, though it had no input to wait for",
             ["still writing", "waits for input"]),
            ("silent at the time bound after its input", entry,
             result(timed_out=True, stdout=b"Name: ", quiet=9.0),
             f"{WAITING}: does it stop at choice 7?", ["still writing", "end of input"]),
            ("silent at the time bound, input not ending in 7", fill,
             result(timed_out=True, stdout=b"Wollen", quiet=9.0),
             f"{WAITING}: does it stop at the end of input?", ["choice 7"]),
            ("a refusal's message on standard output", refusal,
             result(stdout=b"Datum: Fehler\n", status=1),
             "the message is on standard output: write it to standard error (std::cerr)", []),
            ("a refusal without its prompt", refusal,
             result(stdout=b"", stderr=b"Fehler\n", status=1), "", ["standard error"]),
            ("an ordinary character too many", total, result(stdout=b"Summe:x 5\n"), "",
             ["line end"]),
            ("invalid bytes, not Latin-1", total, result(stdout=b"Summe: \xff\n"),
             "the output is not valid UTF-8 (invalid bytes are shown as \\xNN)", ["Latin-1"]),
            ("a refusal's prompt on standard error", refusal,
             result(stdout=b"", stderr=b"Datum: Fehler\n", status=1),
             "this line is on standard error instead: write it to standard output (std::cout, "
             "not std::cerr)", []),
            ("invalid bytes expected, other bytes written", Case(
                "bytes.case", "bytes", "Bytes.", {"stdin": b"", "stdout": b"\xff\xfe\n",
                                                  "stderr": b""}),
             result(stdout=b"ab\n"), "", ["umlaut"]),
            ("a line of standard error on standard output", total,
             result(stdout=b"Summe: 5\nFehler\n", stderr=b""),
             "this line is on standard output instead: write it to standard error (std::cerr, "
             "not std::cout)", []),
            ("full disk, refusal", full, result(stdout=b"", status=0),
             "standard output was a full device: test `cout` (or `std::cout.flush()`) after "
             "writing and return 1", ["after the error message"]),
            ("umlaut written out", menu,
             result(stdout=b"Menue:\n(1): Datenelement hinzufuegen\n"),
             'an umlaut written out as "ue", "oe" or "ae"', ["where the case writes it out"]),
            ("umlaut where the case writes ue", fill,
             result(stdout="Wollen sie den Stack selbst füllen?\n".encode()),
             'an umlaut (ü, ö, ä) where the case writes it out as "ue"', ["Latin-1"]),
        ]
        for what, item, ran, hint, wrong in table:
            with self.subTest(what):
                check = verdict(item, "case", ran, strict=False)
                self.assert_hint(check, hint, wrong)
        table = [
            ("the whole input read before anything is written", ROSTER_SESSION,
             terminal(stopped="stalled", steps=0, stall_screen=b"", stdout=b"54879\n"),
             "does the program read all its input before it writes anything?",
             [FLUSH, "shows only after"]),
            ("a prompt alone held back, the lines before it shown", ROSTER_SESSION,
             terminal(stopped="stalled", steps=0, stall_screen=b"12635: Ronja\n\n",
                      stdout=b"12635: Ronja\n\n54879\n"),
             "the prompt never showed while the program waited for input: is its output "
             "flushed", ["all its input"]),
            ("the end of input not waited for", SUM_SESSION,
             terminal(stopped="differs", steps=1, stdout=SUM_SESSION.screen()),
             "it reads only what was typed before and stops: read on to the end of input",
             [ECHO, FLUSH, "next prompt"]),
            ("line end after the read", LINE_PROMPT,
             terminal(stopped="stalled", steps=0, stall_screen=b"(7): Beenden",
                      stdout=b"(7): Beenden3\n\nInhalt\n"),
             "the line end came after the read", [FLUSH]),
            ("a prompt without its last blank", GREETING_SESSION,
             terminal(stopped="stalled", steps=0, stall_screen="Wie heißt du?".encode(),
                      stdout="Wie heißt du?Anna\nGrüß dich, Anna!\n".encode()),
             'the prompt ends without " ", which the case shows before the input is typed',
             [FLUSH, "came after"]),
            ("prompt held in a buffer", GREETING_SESSION,
             terminal(stopped="stalled", steps=0, stall_screen=b"",
                      stdout="Anna\nWie heißt du? Grüß dich, Anna!\n".encode()),
             "the prompt shows only after the input was typed", ["line end came after"]),
            ("echo turned off", GREETING_SESSION,
             terminal(stopped="differs", steps=1,
                      stdout="Wie heißt du? Grüß dich, Anna!\n".encode()),
             "the program turned the terminal's echo off", [FLUSH, "line end"]),
            ("cin.ignore forgotten, at a terminal", ENTRY_SESSION,
             terminal(stopped="differs", steps=1, stdout=b"Ihre Wahl: 1\nName: Datum: "),
             'the next prompt came before "Anna" was typed: the read took an empty line',
             [ECHO, FLUSH]),
            ("a prompt of its own wording at a terminal", ENTRY_SESSION,
             terminal(stopped="differs", steps=1, stdout=b"Ihre Wahl: 1\nName: Bitte "),
             "", ["next prompt", ECHO]),
            ("a line end too many at a terminal", GREETING_SESSION,
             terminal(stopped="differs", steps=1,
                      stdout="Wie heißt du? Anna\n\nGrüß dich, Anna!\n".encode()),
             "a line end too many", [ECHO]),
        ]
        for what, item, ran, hint, wrong in table:
            with self.subTest(what):
                check = verdict(item, "terminal", ran, strict=False)
                self.assert_hint(check, hint, wrong)

    def test_what_the_report_says(self):
        """Each row: a case or session, how it ran, and the report's lines for it, whole."""
        refusal = Case("error_text.case", "error_text", "Text instead of a date.",
                       {"stdin": b"heute\n", "stdout": b"Datum: ", "stderr": b"Fehler\n"},
                       status=1, choice="refusal")
        table = [
            ("a refusal without its prompt", refusal, "case",
             result(stdout=b"", stderr=b"Fehler\n", status=1),
             ["standard output differs at line 1 (7 bytes expected, 0 written)",
              '  expected: "Datum: "', "  actual:   (nothing: the output ends before)"]),
            ("a cut run whose output so far differs", case(), "case",
             result(timed_out=True, stdout=b"Wer bist du?", quiet=9.0),
             ["still running after 10 s; killed with its process group",
              "standard output differs at line 1 (34 bytes expected, 12 written)",
              '  actual:   "Wer bist du?"']),
            ("a screen that differs after the last input", GREETING_SESSION, "terminal",
             terminal(steps=2, status=0, stdout="Wie heißt du? Anna\nGrüß dich, Anna?\n"
                      .encode()),
             ["the screen differs at line 2 (typed input is echoed)",
              '  expected: "Grüß dich, Anna!\\n"', '  actual:   "Grüß dich, Anna?\\n"']),
            ("a prompt part of which shows", ENTRY_SESSION, "terminal",
             terminal(stopped="stalled", steps=1, stall_screen=b"Ihre Wahl: 1\nNa",
                      stdout=b"Ihre Wahl: 1\nNaAnna\n"),
             ['the screen stops at "Na" while the program waits for input; missing: "me: "']),
            ("no prompt at all", GREETING_SESSION, "terminal",
             terminal(stopped="stalled", steps=0, stall_screen=b"", stdout=b""),
             ['the screen is empty while the program waits for input; missing: '
              '"Wie heißt du? "']),
            ("a session still running after its last input", GREETING_SESSION, "terminal",
             terminal(steps=2, timed_out=True, timeout=3,
                      stdout="Wie heißt du? Anna\nGrüß dich, Anna!\n".encode()),
             ["still running 3 s after the last input",
              "  hint: it waits for input after the last expected output: does it stop at "
              "the end of input?"]),
        ]
        for what, item, kind, ran, lines in table:
            with self.subTest(what):
                check = verdict(item, kind, ran, strict=False)
                self.assertFalse(check.passed)
                text = "\n".join(failure.text() for failure in check.failures).splitlines()
                for line in lines:
                    self.assertIn(line, text)

    def assert_hint(self, check, hint, wrong):
        hints = " | ".join(h for failure in check.failures for h in failure.hints)
        self.assertFalse(check.passed)
        self.assertIn(hint, hints)  # "" for a row that only rules out wrong hints
        for words in wrong:
            self.assertNotIn(words, hints)


if __name__ == "__main__":
    unittest.main()

"""The judge alone, on made-up results of runs: what fails whatever a case leaves open, and
what a report quotes of a long line."""

import unittest

from support import judge, runners
from casefile import Case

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
    return runners.RunResult(**ran)


class Faults(unittest.TestCase):
    def test_a_failed_run_fails_every_case_and_only_output_is_left_open(self):
        asan = b"==7==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x6020\n"
        table = [
            (result(signal=11), "killed by SIGSEGV: the program crashed"),
            (result(timed_out=True, stdout=b"Wie"), "still running after 10 s"),
            (result(cut="stdout", stdout=b"x" * 10), "wrote more than 1024 KiB"),
            (result(held=True), "a process it started still held its output open"),
            (result(stderr=asan, status=1), "a sanitizer report on standard error: "
                                            '"ERROR: AddressSanitizer: heap-buffer'),
        ]
        for choice in (None, "open", "refusal"):
            for ran, message in table:
                with self.subTest(choice=choice, message=message):
                    check = judge.verdict(case(choice), "case", ran, strict=False)
                    self.assertTrue(check.counted)
                    self.assertFalse(check.passed)
                    self.assertIn(message, "\n".join(f.text() for f in check.failures))

    def test_output_that_differs_in_an_open_case_is_not_counted(self):
        check = judge.verdict(case("open"), "case", result(stdout=b"Hallo\n"), strict=False)
        self.assertEqual((check.counted, check.passed), (False, False))
        check = judge.verdict(case("open"), "case", result(stdout=b"Hallo\n"), strict=True)
        self.assertEqual((check.counted, check.passed), (True, False))


class BoundedQuotes(unittest.TestCase):
    def test_a_long_line_is_quoted_up_to_its_limit(self):
        table = [
            (b"\xff" * 1_000_000, '"' + "\\xff" * 200 + '" … 999800 more bytes'),
            ("ü".encode() * 300, '"' + "ü" * 200 + '" … 200 more bytes'),
            (b"a" * 200, '"' + "a" * 200 + '"\n'),
        ]
        for actual, quote in table:
            with self.subTest(quote=quote[:12]):
                check = judge.verdict(case(), "case", result(stdout=actual), strict=True)
                text = "\n".join(failure.text() for failure in check.failures) + "\n"
                self.assertIn(f"actual:   {quote}", text)
                self.assertLess(len(text), 2000)


if __name__ == "__main__":
    unittest.main()

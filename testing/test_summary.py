"""Tests of summary.py's table: a row for every program and for nothing else, each test counted
for the program whose folder or runner name it carries, the tests of no program in one line of
their own, and every failure in the count."""

import os
import unittest

import summary

BUILD = os.path.abspath("build/asan")
PROGRAMS = ["datecalc", "dlistmenu", "Fibonacci"]


def results(*tests):
    """{name: (passed, working folder)} from (name, passed, folder from the build) triples."""
    return {name: (passed, os.path.join(BUILD, folder)) for name, passed, folder in tests}


class Summary(unittest.TestCase):
    def test_each_test_counts_for_the_program_it_belongs_to(self):
        cases = [
            ("a golden case", "golden.datecalc.leap_day_2000", ".", "datecalc"),
            ("a runner's test", "hostile.dlistmenu", "testing", "dlistmenu"),
            ("a unit test in the program's folder", "dlistmenu_test.List.Unlinks", "dlistmenu",
             "dlistmenu"),
            ("a unit test below it", "datecalc_test.ReadDate.Refuses", "datecalc/tests",
             "datecalc"),
            ("the checker's tests", "check.judge", "../../check/tests", None),
            ("the drawing library's", "pictures_chain_test.ChainDrawing.Empty", "pictures", None),
            ("a label named like no program", "guides.README.md", ".", None),
            ("a golden case of a picture program", "golden.dlistmenu_pictures.pop", ".", None),
            ("the layout's", "layout.folders", "..", None),
        ]
        for what, name, folder, program in cases:
            with self.subTest(what):
                self.assertEqual(summary.owner(name, os.path.join(BUILD, folder), BUILD,
                                               PROGRAMS), program)

    def test_only_programs_have_rows_and_every_failure_counts(self):
        tests = results(("golden.datecalc.leap", True, "."), ("golden.datecalc.hyphens", False, "."),
                        ("dlistmenu_test.List.Unlinks", True, "dlistmenu"),
                        ("check.judge", True, "../../check/tests"),
                        ("guides.README.md", False, "."), ("layout.folders", True, ".."))
        sanitizers = summary.tally(tests, BUILD, PROGRAMS)
        valgrind = summary.tally(results(("valgrind.datecalc.leap", True, "."),
                                         ("golden.datecalc.leap", True, ".")),
                                 BUILD, PROGRAMS, "valgrind")
        records = {("hostile", "dlistmenu"): {"inputs": 300, "failures": 2}}
        lines, failed = summary.table(PROGRAMS, records, sanitizers, valgrind, ["Fibonacci"])
        self.assertEqual(lines[2:], [
            "| `datecalc` | - | - | - | - | 1 of 1 clean | 1 of 2 passed |",
            "| `dlistmenu` | - | 300, 2 failed | - | - | - | 1 of 1 passed |",
            "| `Fibonacci` | - | - | - | - | left out | - |",
            "",
            "The tests of no program (the checker's, the pictures', the guides', ...) under the "
            "sanitizers: 2 of 3 passed.",
        ])
        self.assertEqual(failed, 4)


if __name__ == "__main__":
    unittest.main()

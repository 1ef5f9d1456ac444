"""The eight programs' own cases as anyone else's program meets them: a refusal in other words
passes, strictly it does not; a case not counted never decides the exit status."""

import os
import sys
import unittest

from support import HERE, SOURCE, built, check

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

if __name__ == "__main__":
    unittest.main()

"""The golden cases for the reliability runners: the case parser and the bounded run of
check/, in the shapes cutoff.py, hostile.py, fuzz.py, bounded.py and valgrind_case.py use.

The case format is described in check/casefile.py; lernprogramme-check (check/) is the command
that runs cases against a program.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check"))
import casefile  # noqa: E402
import lernprogramme_check as checker  # noqa: E402
from casefile import CaseError, decode_escapes, parse_case, visible  # noqa: E402,F401

OUTPUT_LIMIT = checker.OUTPUT_LIMIT


def run(command, stdin_data, stdout_target, timeout, output_limit=OUTPUT_LIMIT):
    """Runs `command`, bounded in time and output; returns (status, stdout, stderr, problem),
    problem None or a sentence saying why the run was cut."""
    result = checker.run(command, stdin_data, stdout_target, timeout, output_limit)
    problem = None
    if result.problem == "output":
        problem = f"wrote more than {output_limit} bytes to {result.detail}"
    elif result.problem:
        problem = f"did not end within {timeout:g} s"
    return result.status, result.stdout, result.stderr, problem


def check_case(command, case_path, timeout):
    """Runs one case strictly; returns a list of failure reports (empty when it matches)."""
    case = casefile.read_case(case_path)
    return [failure.text() for failure in checker.check_case(command, case, timeout, True)]

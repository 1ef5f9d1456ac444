#!/usr/bin/env python3
"""Runs one golden case under valgrind's memcheck: same output, no memory error, no leak.

The program runs as golden.py would run it, with valgrind in front. Valgrind writes its report
to a log file of its own, so the compared standard error is the program's alone; an error or a
definite or indirect leak makes valgrind end the run with status 99, which no case expects.
On a failure the log is shown.
Exit status: 0 when the run matches and is clean, 1 when not, 2 when the case cannot be read.
"""

import argparse
import os
import sys
import tempfile

import golden

VALGRIND_OPTIONS = ["--quiet", "--leak-check=full", "--errors-for-leak-kinds=definite,indirect",
                    "--error-exitcode=99", "--track-origins=yes"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", help="the program to run")
    parser.add_argument("case", help="the case file")
    parser.add_argument("--timeout", type=float, default=300, help="seconds for the run")
    parser.add_argument("--valgrind", default="valgrind", help="the valgrind to run (default: on PATH)")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as directory:
        log = os.path.join(directory, "valgrind.log")
        command = [args.valgrind] + VALGRIND_OPTIONS + [f"--log-file={log}", args.program]
        try:
            failures = golden.check_case(command, args.case, args.timeout)
        except (golden.CaseError, OSError, UnicodeDecodeError) as error:
            print(f"{args.case}: cannot read the case: {error}", file=sys.stderr)
            return 2
        if not failures:
            print(f"ok   {os.path.basename(args.case)} (valgrind: no error, no leak)")
            return 0
        print(f"FAIL {args.case} under valgrind (status 99 is valgrind's: an error or a leak)")
        for report in failures:
            print("  " + report.replace("\n", "\n  "))
        if os.path.exists(log):
            with open(log, errors="replace") as f:
                print("valgrind's log:\n" + f.read())
        return 1


if __name__ == "__main__":
    sys.exit(main())

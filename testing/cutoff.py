#!/usr/bin/env python3
"""Runs a program on every prefix of a golden case's standard input.

Input that ends early, at any byte, must still let the program end by itself: within the time
bound, with a bounded amount of output, without a signal or a sanitizer report, and with an
allowed exit status. The case's standard input is cut at every byte, the empty prefix and the
whole input included, and each prefix is one run. Expected output is not compared: the golden
case itself does that for the whole input.

Prints one line per failing prefix, then "cutoff <program>: <n> inputs, <m> failures".
Exit status: 0 when every prefix passes, 1 when one fails, 2 when the case cannot be read.
"""

import argparse
import shlex
import sys

import bounded
from lernprogramme_check import casefile
from lernprogramme_check.casefile import visible


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    bounded.add_bound_arguments(parser)
    parser.add_argument("case", help="the golden case whose standard input is cut")
    parser.add_argument("--prefix", type=int, help="run only the prefix of this many bytes")
    args = parser.parse_args()
    try:
        data = casefile.read_case(args.case).sections["stdin"]
    except (casefile.CaseError, OSError, UnicodeDecodeError) as error:
        print(f"{args.case}: cannot read the case: {error}", file=sys.stderr)
        return 2
    runner = bounded.Runner(args)
    lengths = [args.prefix] if args.prefix is not None else range(len(data) + 1)
    inputs = [(length, data[:length]) for length in lengths]
    failures = runner.check_all(inputs)
    for length, problem in failures:
        shown = visible(data[max(length - 20, 0):length])
        print(f"FAIL prefix of {length} bytes (ending \"{shown}\"): {problem}")
    if failures:
        print("replay the first: " + shlex.join(
            [sys.executable, sys.argv[0]] + sys.argv[1:] + ["--prefix", str(failures[0][0])]))
    return runner.finish("cutoff", len(inputs), failures, {"case": args.case})


if __name__ == "__main__":
    sys.exit(main())

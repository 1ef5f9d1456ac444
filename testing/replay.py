#!/usr/bin/env python3
"""Replays kept fuzzer findings: runs a program once on each file as its standard input.

Each run must pass the bounded checks of the cut-off runner (ends within the time bound,
bounded output, no signal, no sanitizer report, an allowed exit status), so an input that once
crashed, leaked or hung a program keeps proving it no longer does.

Prints one line per failing file, then "replay <program>: <n> inputs, <m> failures".
"""

import argparse
import sys

import bounded


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    bounded.add_bound_arguments(parser)
    parser.add_argument("files", nargs="+", help="inputs, one run each")
    args = parser.parse_args()
    runner = bounded.Runner(args)
    inputs = []
    for path in args.files:
        with open(path, "rb") as f:
            inputs.append((path, f.read()))
    failures = runner.check_all(inputs)
    for path, problem in failures:
        print(f"FAIL {path}: {problem}")
    return runner.finish("replay", len(inputs), failures)


if __name__ == "__main__":
    sys.exit(main())

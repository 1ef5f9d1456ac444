#!/usr/bin/env python3
"""Prints the reliability figures of every program as one Markdown table.

For each program: how many cut-off, hostile (random) and fuzz inputs ran and how many failed,
how many kept fuzzer findings were replayed, how many of its golden cases ran clean under
valgrind, and how many of its tests passed under the sanitizers. The figures come from the
records the runners leave in <build>/reliability/, and from the last CTest run of the sanitizer
and the valgrind builds (Testing/Temporary/LastTest.log); a test belongs to the program whose
folder added it. Every program of the sanitizer build's programs.txt has a row; the valgrind
build's valgrind-skip.txt says which are left out there on purpose. A build that has not run
shows as "-".
"""

import argparse
import glob
import json
import os
import re
import sys

import buildlists

RUNNER_KINDS = ("cutoff", "hostile", "replay")  # tests that name their program second


def read_records(build):
    """{(kind, program): record} from the runners' records in `build`."""
    records = {}
    for path in glob.glob(os.path.join(build, "reliability", "*.json")):
        with open(path) as f:
            record = json.load(f)
        records[(record["kind"], record["program"])] = record
    return records


def last_results(build):
    """{test name: (passed, working directory)} of the last CTest run in `build`."""
    path = os.path.join(build, "Testing", "Temporary", "LastTest.log")
    if not os.path.exists(path):
        return {}
    results = {}
    current = None
    with open(path, errors="replace") as f:
        for line in f:
            match = re.match(r"\d+/\d+ Testing: (\S+)", line)
            if match:
                current = match.group(1)
                results[current] = (False, build)
            elif current and line.startswith("Directory: "):
                results[current] = (False, line[len("Directory: "):].strip())
            elif current and line.startswith("Test Passed."):
                results[current] = (True, results[current][1])
    return results


def owner(name, directory, build):
    """The program a test belongs to: named second by the runners, else its folder's."""
    parts = name.split(".")
    if parts[0] in RUNNER_KINDS + ("golden", "valgrind") and len(parts) > 1:
        return parts[1]
    folder = os.path.relpath(directory, build).split(os.sep)[0]
    return folder if folder not in (".", "..", "testing") else parts[0]


def tally(build, kind=None):
    """{program: (passed, run)} of the last CTest run in `build` (only `kind`.* tests)."""
    counts = {}
    for name, (passed, directory) in last_results(build).items():
        if kind and not name.startswith(kind + "."):
            continue
        program = owner(name, directory, os.path.abspath(build))
        ok, run = counts.get(program, (0, 0))
        counts[program] = (ok + passed, run + 1)
    return counts


def inputs_cell(record):
    if not record:
        return "-"
    return f"{record['inputs']}, {record['failures']} failed"


def tests_cell(count, what):
    if not count:
        return "-"
    ok, run = count
    return f"{ok} of {run} {what}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tests", default="build/asan",
                        help="build that ran all tests under the sanitizers")
    parser.add_argument("--valgrind", default="build/valgrind", help="the valgrind build")
    parser.add_argument("--fuzz", default="build/fuzz", help="the fuzz build")
    args = parser.parse_args()
    records = read_records(args.tests)
    records.update(read_records(args.fuzz))
    sanitizers = tally(args.tests)
    valgrind = tally(args.valgrind, "valgrind")
    valgrind_skip = buildlists.valgrind_skip(args.valgrind) if os.path.isdir(args.valgrind) else []
    # Every program the build adds has a row, so one that no check reaches shows as dashes.
    programs = sorted(set(buildlists.programs(args.tests)) | {program for _, program in records}
                      | set(sanitizers) | set(valgrind), key=str.lower)
    print("| program | cut-off inputs | random inputs | fuzz runs | fuzz findings replayed "
          "| valgrind (golden cases) | sanitizers (tests) |")
    print("|---|---|---|---|---|---|---|")
    failed = 0
    for program in programs:
        cells = [inputs_cell(records.get((kind, program)))
                 for kind in ("cutoff", "hostile", "fuzz", "replay")]
        cells.append("left out" if program in valgrind_skip else
                     tests_cell(valgrind.get(program), "clean"))
        cells.append(tests_cell(sanitizers.get(program), "passed"))
        failed += sum(records[(kind, program)]["failures"] for kind in
                      ("cutoff", "hostile", "fuzz", "replay") if (kind, program) in records)
        failed += sum(run - ok for ok, run in
                      filter(None, (valgrind.get(program), sanitizers.get(program))))
        print(f"| `{program}` | " + " | ".join(cells) + " |")
    print()
    print("reliability: " + ("no failures" if not failed else f"{failed} failures"))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Prints the reliability figures of every program as one Markdown table.

For each program: how many cut-off, hostile (random) and fuzz inputs ran and how many failed,
how many kept fuzzer findings were replayed, how many of its golden cases ran clean under
valgrind, and how many of its tests passed under the sanitizers. The figures come from the
records the runners leave in <build>/reliability/, and from the JUnit report that the last CTest
run of the sanitizer and the valgrind builds wrote (<build>/junit.xml, the test presets' output
file, or `ctest --output-junit`); a test belongs to the program whose folder added it, as
`ctest --show-only=json-v1` gives its working folder. Every program of the sanitizer build's
programs.txt has a row, and only a program does: the tests of no program (the checker's, the
pictures', the guides', ...) are counted in one line below the table. The valgrind build's
valgrind-skip.txt says which programs are left out there on purpose. A build that has not run
shows as "-".
"""

import argparse
import glob
import json
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

import buildlists

RUNNER_KINDS = ("cutoff", "hostile", "replay")  # tests that name their program second
JUNIT = "junit.xml"  # what the asan and valgrind test presets write, in their build folder


def read_records(build):
    """{(kind, program): record} from the runners' records in `build`."""
    records = {}
    for path in glob.glob(os.path.join(build, "reliability", "*.json")):
        with open(path) as f:
            record = json.load(f)
        records[(record["kind"], record["program"])] = record
    return records


def last_results(build):
    """{test name: (passed, working directory)} of the last CTest run in `build`, read from
    the JUnit report it wrote."""
    path = os.path.join(build, JUNIT)
    if not os.path.exists(path):
        return {}
    folders = working_folders(build)
    results = {}
    for case in ET.parse(path).getroot().iter("testcase"):
        name = case.get("name")
        # CTest marks a test that ran "run" or "fail"; one not run or disabled has not passed.
        passed = case.get("status") == "run" and case.find("failure") is None
        results[name] = (passed, folders.get(name, build))
    return results


def working_folders(build):
    """{test name: working directory} of the tests CTest knows in `build`."""
    try:
        listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                                 capture_output=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return {}
    folders = {}
    for test in json.loads(listing).get("tests", []):
        for prop in test.get("properties", []):
            if prop.get("name") == "WORKING_DIRECTORY":
                folders[test["name"]] = prop["value"]
    return folders


def owner(name, directory, build, programs):
    """The program of `programs` a test belongs to: named second by the runners, else its
    folder's; None for a test of no program."""
    parts = name.split(".")
    if parts[0] in RUNNER_KINDS + ("golden", "valgrind") and len(parts) > 1:
        return parts[1] if parts[1] in programs else None
    folder = os.path.relpath(directory, build).split(os.sep)[0]
    return folder if folder in programs else None


def tally(results, build, programs, kind=None):
    """{program: (passed, run)} of `results` (only `kind`.* tests), None the tests of no
    program."""
    counts = {}
    for name, (passed, directory) in results.items():
        if kind and not name.startswith(kind + "."):
            continue
        program = owner(name, directory, os.path.abspath(build), programs)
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


def table(programs, records, sanitizers, valgrind, valgrind_skip):
    """The Markdown table, one row per program, the line of the tests of no program, and the
    number of failures: (lines, failures)."""
    lines = ["| program | cut-off inputs | random inputs | fuzz runs | fuzz findings replayed "
             "| valgrind (golden cases) | sanitizers (tests) |",
             "|---|---|---|---|---|---|---|"]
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
        lines.append(f"| `{program}` | " + " | ".join(cells) + " |")
    if None in sanitizers:
        ok, run = sanitizers[None]
        failed += run - ok
        lines += ["", f"The tests of no program (the checker's, the pictures', the guides', ...) "
                      f"under the sanitizers: {ok} of {run} passed."]
    return lines, failed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tests", default="build/asan",
                        help="build that ran all tests under the sanitizers")
    parser.add_argument("--valgrind", default="build/valgrind", help="the valgrind build")
    parser.add_argument("--fuzz", default="build/fuzz", help="the fuzz build")
    args = parser.parse_args()
    programs = sorted(buildlists.programs(args.tests), key=str.lower)
    records = read_records(args.tests)
    records.update(read_records(args.fuzz))
    sanitizers = tally(last_results(args.tests), args.tests, programs)
    valgrind = tally(last_results(args.valgrind), args.valgrind, programs, "valgrind")
    valgrind_skip = buildlists.valgrind_skip(args.valgrind) if os.path.isdir(args.valgrind) else []
    lines, failed = table(programs, records, sanitizers, valgrind, valgrind_skip)
    print("\n".join(lines))
    print()
    print("reliability: " + ("no failures" if not failed else f"{failed} failures"))
    return 0


if __name__ == "__main__":
    sys.exit(main())

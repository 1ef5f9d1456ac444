#!/usr/bin/env python3
"""Growth: stackmenu and dlistmenu fed 1,000, 10,000 and 100,000 entered records.

Each script answers the fill question with "j", enters the records one by one through the
menu's entry choice (name, date of birth, address, matriculation number), lists them with
choice "3" and ends with "7"; output goes to /dev/null. The table shows seconds per record
and how the run time grows from one size to the next: entering and listing n records should
cost time in proportion to n, so each tenfold size should take about ten times as long.
"""

import os

import benchlib

SIZES = (1000, 10000, 100000)
# Program and the menu choice that enters one record.
SESSIONS = (("stackmenu", "1"), ("dlistmenu", "1"), ("dlistmenu", "6"))


def options(parser):
    parser.add_argument("--runs", type=int, default=5, help="runs per size (default 5)")


def session(choice, records):
    """The input that enters `records` records with `choice`, lists them and ends."""
    parts = ["j\n"]
    for number in range(1, records + 1):
        parts.append(f"{choice}\nStudent {number}\n{1 + number % 28:02d}.{1 + number % 12:02d}."
                     f"{1950 + number % 50}\nWeg {number}\n{10000 + number}\n")
    parts.append("3\n7\n")
    return "".join(parts).encode("utf-8")


def main():
    args = benchlib.arguments(__doc__.splitlines()[0], options)
    print("machine: " + benchlib.machine())
    folder = benchlib.scratch_folder(args.build)
    launcher = benchlib.build_launcher(folder)
    rows = []
    for name, choice in SESSIONS:
        path = benchlib.program_path(args.build, name)
        if not path:
            continue
        previous = None
        for records in SIZES:
            stdin_path = benchlib.input_file(folder, name, session(choice, records))
            runs = [benchlib.run_once(launcher, [path], stdin_path) for _ in range(args.runs)]
            os.remove(stdin_path)
            seconds = benchlib.median([run.seconds for run in runs])
            peak = max(run.peak_kib for run in runs)
            statuses = {run.status for run in runs}
            if statuses != {0}:
                print(f"note: {name} with {records} records ended with status {sorted(statuses)}")
            growth = f"{seconds / previous:.1f}" if previous else ""
            rows.append([name, choice, f"{records:,}", f"{seconds:.3f}",
                         f"{seconds / records * 1e6:.2f}", growth, f"{peak / 1024:.1f}"])
            previous = seconds
    print()
    print(f"entering n records, then listing them; median of {args.runs} runs:")
    benchlib.table(["program", "choice", "records", "s", "µs per record",
                    "time over previous size", "peak MiB"], rows)


if __name__ == "__main__":
    main()

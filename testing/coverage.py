#!/usr/bin/env python3
"""Prints gcovr's JSON summary as one Markdown table: line and branch coverage per file.

    coverage.py <summary.json> [--page <file.md>]

One row per source file (relative to the source tree), then the total. With --page the table
is also written to <file.md> as a page of its own (the coverage preset writes
docs/coverage.md, which CI compares with the committed one: the figures are deterministic,
so a change to the tests or the code that moves them shows in the diff). The figures are for
reading: the script checks no threshold and exits with status 0 whenever it can read the file.
"""

import argparse
import json
import sys

PAGE_HEAD = """\
# Coverage

Line and branch coverage of the programs' sources by all tests, written by
`cmake --workflow --preset coverage` (`testing/coverage.py`); do not edit it by hand. Details:
`build/coverage/coverage/index.html`. HACKING.md says which branches no test takes, and why.

"""


def cell(covered, total):
    if not total:
        return "-"
    return f"{100.0 * covered / total:.1f} % ({covered}/{total})"


def table(summary):
    """The Markdown table of `summary`, one line per row, the total last."""
    rows = ["| file | lines | branches |", "|---|---|---|"]
    for entry in sorted(summary["files"], key=lambda e: e["filename"].lower()):
        rows.append(f"| `{entry['filename']}` | {cell(entry['line_covered'], entry['line_total'])} "
                    f"| {cell(entry['branch_covered'], entry['branch_total'])} |")
    rows.append(f"| total | {cell(summary['line_covered'], summary['line_total'])} "
                f"| {cell(summary['branch_covered'], summary['branch_total'])} |")
    return "\n".join(rows) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("summary", help="gcovr's --json-summary file")
    parser.add_argument("--page", help="also write the table as this Markdown page")
    args = parser.parse_args()
    with open(args.summary) as f:
        text = table(json.load(f))
    print(text, end="")
    if args.page:
        with open(args.page, "w", encoding="utf-8") as f:
            f.write(PAGE_HEAD + text)
    return 0


if __name__ == "__main__":
    sys.exit(main())

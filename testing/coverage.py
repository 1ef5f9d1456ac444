#!/usr/bin/env python3
"""Prints gcovr's JSON summary as one Markdown table: line and branch coverage per file.

    coverage.py <summary.json>

One row per source file (relative to the source tree), then the total. The figures are for
reading: the script checks no threshold and exits with status 0 whenever it can read the file.
"""

import json
import sys


def cell(covered, total):
    if not total:
        return "-"
    return f"{100.0 * covered / total:.1f} % ({covered}/{total})"


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: coverage.py <summary.json>")
    with open(sys.argv[1]) as f:
        summary = json.load(f)
    print("| file | lines | branches |")
    print("|---|---|---|")
    for entry in sorted(summary["files"], key=lambda e: e["filename"].lower()):
        print(f"| `{entry['filename']}` | {cell(entry['line_covered'], entry['line_total'])} "
              f"| {cell(entry['branch_covered'], entry['branch_total'])} |")
    print(f"| total | {cell(summary['line_covered'], summary['line_total'])} "
          f"| {cell(summary['branch_covered'], summary['branch_total'])} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())

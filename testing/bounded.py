"""Bounded runs of a program on hostile input: the checks that the cut-off, hostile-input and
fuzz-regression runners share.

One run passes when the program ends by itself within the time bound, writes no more than the
output bound to standard output and to standard error, is not killed by a signal, leaves no
sanitizer report and ends with one of the allowed exit statuses. The program is run by the
checker's runner (lernprogramme_check.runners), which kills a run at its time or size limit,
and the sanitizer report is the one the checker's judge knows. The package is the link
lernprogramme_check beside this file, which Python finds in the script's folder.

The output bound grows with the input: a menu program answers every character of a long line
with a menu, which is a lot of output but not endless. A program that writes on after its input
has ended exceeds any bound of this form.
"""

import json
import os
from concurrent.futures import ProcessPoolExecutor

from lernprogramme_check import runners
from lernprogramme_check.casefile import visible
from lernprogramme_check.judge.faults import SANITIZER_REPORT, signal_name
from lernprogramme_check.results import OUTPUT_LIMIT

DEFAULT_TIMEOUT = 5.0
# Output allowed per byte of input on top of the limit. A menu program answers a character
# with a menu and perhaps a listing: a line of 100000 "4"s after dlistmenu's sample fill writes
# 510 bytes per byte, so the bound leaves room for listings of a few records more.
DEFAULT_OUTPUT_PER_BYTE = 4096
# A sanitizer that halts exits with this status, so a report can never pass as an allowed
# status (1 is allowed for some programs and is the sanitizers' own default).
SANITIZER_EXITCODE = 86


def mark_sanitizer_exits():
    """Makes every sanitizer of the programs run from here exit with SANITIZER_EXITCODE."""
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
        old = os.environ.get(name, "")
        os.environ[name] = (old + ":" if old else "") + f"exitcode={SANITIZER_EXITCODE}"


def add_bound_arguments(parser):
    """Adds the options every bounded runner takes."""
    parser.add_argument("program", help="the program to run")
    parser.add_argument("--allow", type=int, action="append", default=None,
                        help="an allowed exit status (repeatable; default 0)")
    parser.add_argument("--timeout", type=float, default=DEFAULT_TIMEOUT,
                        help="seconds one run may take (default %(default)s)")
    parser.add_argument("--output-limit", type=int, default=OUTPUT_LIMIT,
                        help="bytes one run may write to each stream (default %(default)s)")
    parser.add_argument("--output-per-byte", type=int, default=DEFAULT_OUTPUT_PER_BYTE,
                        help="bytes more per byte of input (default %(default)s)")
    parser.add_argument("--name", help="the program's name in the summary line")
    parser.add_argument("--jobs", type=int, default=4, help="runs at the same time")
    parser.add_argument("--record", help="JSON file that receives the counts, for the summary")
    parser.add_argument("--wrapper", metavar="WORD", action="append", default=[],
                        help="a word of a command put in front of the program (repeatable)")


def check(command, data, allowed, timeout, output_limit):
    """Runs `command` once on `data`; returns None when the run passes, else what went wrong.

    Runs in a worker process of its own."""
    result = runners.run_process(command, data, None, timeout, output_limit)
    if result.cut:
        return f"wrote more than {output_limit} bytes to {result.cut}"
    if not result.ended:
        return f"did not end within {timeout:g} s"
    if result.signal is not None:
        return f"killed by {signal_name(result.signal)}"
    status, stderr = result.status, result.stderr
    report = SANITIZER_REPORT.search(stderr)
    if report or status == SANITIZER_EXITCODE:
        line = stderr[report.start():].split(b"\n", 1)[0] if report else b"(no report line)"
        return f"sanitizer report, status {status}: {visible(line)}"
    if status not in allowed:
        return f"exit status {status}, allowed {sorted(allowed)}"
    return None


class Runner:
    """Checks many inputs of one program in parallel and reports them in input order."""

    def __init__(self, args):
        mark_sanitizer_exits()
        self.output_limit = args.output_limit
        self.output_per_byte = args.output_per_byte
        self.command = args.wrapper + [args.program]
        self.allowed = set(args.allow or [0])
        self.timeout = args.timeout
        self.jobs = max(args.jobs, 1)
        self.name = args.name or os.path.basename(args.program)
        self.record = args.record

    def check_all(self, inputs):
        """`inputs` is a list of (label, bytes); returns [(label, problem)] of the failures."""
        with ProcessPoolExecutor(self.jobs) as pool:
            runs = [pool.submit(check, self.command, data, self.allowed, self.timeout,
                                self.output_limit + self.output_per_byte * len(data))
                    for _, data in inputs]
            problems = [run.result() for run in runs]
        return [(label, problem) for (label, _), problem in zip(inputs, problems) if problem]

    def finish(self, kind, count, failures, extra=None):
        """Prints the summary line, writes the record; returns the exit status of the runner."""
        print(f"{kind} {self.name}: {count} inputs, {len(failures)} failures")
        if self.record:
            os.makedirs(os.path.dirname(os.path.abspath(self.record)), exist_ok=True)
            entry = {"kind": kind, "program": self.name, "inputs": count,
                     "failures": len(failures)}
            entry.update(extra or {})
            with open(self.record, "w") as f:
                json.dump(entry, f)
        return 1 if failures else 0

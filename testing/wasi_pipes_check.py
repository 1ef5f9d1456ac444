#!/usr/bin/env python3
"""Checks that a .wasm run through its wrapper waits for a slow pipe as a native program does.

    wasi_pipes_check.py --wrapper=node --wrapper=--no-warnings \\
        --wrapper=testing/wasi_run.mjs <bin folder>

A long dlistmenu session is run twice: once with its input from a file and its output to a
file, once with its input written to a pipe in pieces with pauses between and its output, far
more than a pipe holds, read only after a pause. A wrapper that leaves the descriptors
non-blocking makes the second run take an empty pipe for a read failure (the program ends as
at the end of input) or a full one for a write failure; the two runs must write the same bytes
and end with status 0."""

import argparse
import os
import subprocess
import sys
import tempfile
import threading
import time

PAUSE = 0.3  # seconds: long enough that the program reads an empty pipe and fills a full one

# Every choice of the menu, round and round: about 160 KB of output, more than a pipe holds.
CYCLE = ["3", "4", "9", "6", "Neu", "01.01.2001", "Gasse 3", "42", "5", "42", "2"]
SESSION = ("\n".join(["n"] + CYCLE * 90 + ["7"]) + "\n").encode()


def from_files(command):
    with tempfile.TemporaryFile() as stdin, tempfile.TemporaryFile() as stdout:
        stdin.write(SESSION)
        stdin.seek(0)
        status = subprocess.run(command, stdin=stdin, stdout=stdout, check=False).returncode
        stdout.seek(0)
        return status, stdout.read()


def feed_slowly(pipe):
    half = len(SESSION) // 2
    try:
        for piece in (SESSION[:half], SESSION[half:]):
            time.sleep(PAUSE)
            pipe.write(piece)
            pipe.flush()
        pipe.close()
    except BrokenPipeError:
        pass  # the program ended early: the comparison of the outputs says so


def from_slow_pipes(command):
    process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    feeder = threading.Thread(target=feed_slowly, args=(process.stdin,))
    feeder.start()
    time.sleep(3 * PAUSE)  # the program's first screens fill the output pipe meanwhile
    output = process.stdout.read()
    feeder.join()
    return process.wait(), output


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wrapper", metavar="WORD", action="append", default=[],
                        help="a word of the command that runs a .wasm (repeatable)")
    parser.add_argument("bin", help="the folder holding dlistmenu.wasm")
    args = parser.parse_args()
    command = args.wrapper + [os.path.join(args.bin, "dlistmenu.wasm")]

    expected_status, expected = from_files(command)
    status, output = from_slow_pipes(command)
    failures = []
    if expected_status != 0 or len(expected) < 100_000:
        failures.append(f"from files: status {expected_status}, {len(expected)} bytes")
    if status != 0:
        failures.append(f"from slow pipes: status {status}")
    if output != expected:
        failures.append(f"from slow pipes: {len(output)} bytes, from files {len(expected)}")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

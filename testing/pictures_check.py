#!/usr/bin/env python3
"""Checks the pictures a picture program writes to descriptor 3 for a few sessions.

    pictures_check.py --wrapper=node --wrapper=--no-warnings \\
        --wrapper=testing/wasi_run.mjs <bin folder>

Each session of the table below runs <bin>/<program>_pictures.wasm with its standard input and
checks that descriptor 3 carries JSON Lines: one whole object per line, numbered from the count
given as the first argument, with the labels and the records of the next and prev walks (or
the stack's slots) that the session leaves, and DOT named after the program and the step. A
run with a count skips exactly the pictures before it, and one without an argument writes
nothing. The golden cases hold the bytes on standard output and error."""

import argparse
import json
import os
import subprocess
import sys
import tempfile

ANNA = "Anna Berg (4711)"
UDO = "Udo Falk (999)"
EWALD = "Ewald Kuhlmann (34567)"
VOLKER = "Volker Falkenberg (23456)"
HANNO = "Hanno Zimmermann (12345)"
SAMPLE = [EWALD, VOLKER, HANNO]

ANNA_ENTRY = "Anna Berg\n01.01.2000\nWeg 1\n4711\n"
UDO_ENTRY = "Udo Falk\n02.02.2002\nPlatz 2\n999\n"

# (program, standard input, [(label, next walk)]); dlistmenu's prev walk must be the reverse.
SESSIONS = [
    ("dlistmenu",
     "n\n1\n" + ANNA_ENTRY + "6\n" + UDO_ENTRY + "2\n5\n23456\n5\n1\n3\n4\nx\n7\n",
     [("sample fill (n)", SAMPLE),
      ("choice 1: enqueuehead of " + ANNA, [ANNA] + SAMPLE),
      ("choice 6: enqueuetail of " + UDO, [ANNA] + SAMPLE + [UDO]),
      ("choice 2: dequeue takes " + UDO + " off the tail", [ANNA] + SAMPLE),
      ("choice 5: remove takes out " + VOLKER, [ANNA, EWALD, HANNO]),
      ("choice 5: no record with that number", [ANNA, EWALD, HANNO]),
      ("choice 3: list printed forwards", [ANNA, EWALD, HANNO]),
      ("choice 4: list printed backwards", [ANNA, EWALD, HANNO]),
      ("choice x: wrong input", [ANNA, EWALD, HANNO]),
      ("choice 7: end", [ANNA, EWALD, HANNO])]),
    # An entry cut off by the end of input makes no picture, nor does the end before a choice.
    ("dlistmenu", "j\n2\n1\nAnna Berg\n", [("own fill (j)", []),
                                            ("choice 2: the list is empty", [])]),
    ("stackmenu", "n\n2\n1\n" + ANNA_ENTRY + "3\n2\n2\n2\n2\n",
     [("sample fill (n)", SAMPLE),
      ("choice 2: pop takes " + EWALD + " off the top", [VOLKER, HANNO]),
      ("choice 1: push of " + ANNA, [ANNA, VOLKER, HANNO]),
      ("choice 3: stack printed", [ANNA, VOLKER, HANNO]),
      ("choice 2: pop takes " + ANNA + " off the top", [VOLKER, HANNO]),
      ("choice 2: pop takes " + VOLKER + " off the top", [HANNO]),
      ("choice 2: pop takes " + HANNO + " off the top", []),
      ("choice 2: the stack is empty", [])]),
]


def run(command, stdin, arguments):
    """Runs `command` (the runner, then the program) with `arguments`; returns descriptor 3's
    bytes."""
    with tempfile.TemporaryDirectory() as folder:
        fd3 = os.path.join(folder, "fd3")
        # The runner's option goes before the program, the program's arguments after it.
        full = command[:-1] + ["--fd3", fd3, command[-1]] + arguments
        subprocess.run(full, input=stdin.encode(), stdout=subprocess.DEVNULL, check=False,
                       timeout=60)
        with open(fd3, "rb") as stream:
            return stream.read()


def pictures(data):
    """The JSON objects of `data`, which must be whole lines of valid UTF-8 JSON."""
    text = data.decode("utf-8")
    if text and not text.endswith("\n"):
        raise AssertionError("the last picture is not a whole line")
    return [json.loads(line) for line in text.splitlines()]


def check_chain_session(program, command, stdin, expected, failures):
    lines = run(command, stdin, ["0"])
    got = pictures(lines)
    doubly = program == "dlistmenu"
    want = [{"step": step, "label": label, "next": walk} for step, (label, walk)
            in enumerate(expected)]
    for picture in want:
        if doubly:
            picture["prev"] = list(reversed(picture["next"]))
    shown = [{key: value for key, value in picture.items() if key != "dot"} for picture in got]
    if shown != want:
        failures.append(f"{program} on {stdin!r}:\n  got  {shown}\n  want {want}")
    for picture in got:
        name = f"digraph {program}_{picture['step']} {{"
        if not picture["dot"].startswith(name):
            failures.append(f"{program} step {picture['step']}: DOT does not open with {name}")
    # The page has the first pictures already: exactly the later ones follow, byte for byte.
    known = len(expected) // 2
    later = run(command, stdin, [str(known)])
    if later != b"".join(lines.splitlines(keepends=True)[known:]):
        failures.append(f"{program} with {known} pictures known: not the rest of the full run")
    if run(command, stdin, []):
        failures.append(f"{program} without an argument wrote pictures")


def check_sort(command, failures):
    got = pictures(run(command, "", ["0"]))
    labels = [picture["label"] for picture in got]
    if labels[0] != "after the eight pushes" or labels[-1] != "after sort(0, -1)" or not all(
            label.startswith(f"step {k}: sort(") for k, label in enumerate(labels[1:-1], 1)):
        failures.append(f"stacksort labels: {labels}")
    if [picture["step"] for picture in got] != list(range(len(got))):
        failures.append("stacksort steps are not numbered from 0")
    numbers = [[int(slot.split(":")[0]) for slot in picture["slots"]] for picture in got]
    if len(numbers[0]) != 8 or numbers[-1] != sorted(numbers[0], reverse=True):
        failures.append(f"stacksort slots: filled {numbers[0]}, sorted {numbers[-1]}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bin", help="the folder of the .wasm programs")
    parser.add_argument("--wrapper", metavar="WORD", action="append", default=[],
                        help="a word of the command that runs a .wasm (repeatable)")
    args = parser.parse_args()
    wrapper = args.wrapper

    def command(program):
        return wrapper + [os.path.join(args.bin, f"{program}_pictures.wasm")]

    failures = []
    for program, stdin, expected in SESSIONS:
        check_chain_session(program, command(program), stdin, expected, failures)
    check_sort(command("stacksort"), failures)
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks the pictures a picture program writes to descriptor 3 for a few sessions.

    pictures_check.py --wrapper=node --wrapper=--no-warnings \\
        --wrapper=<build>/npm/host/run.mjs <bin folder>

Each session of the table below runs <bin>/<program>_pictures.wasm with its standard input and
checks that descriptor 3 carries JSON Lines: one whole object per line, numbered from the count
given as the first argument, with the labels and, under "lists", the records of the next and
prev walks (or the stack's slots) that the session leaves, and DOT named after the program and
the step. A
run with a count skips exactly the pictures before it, and one without an argument writes
nothing. Every label and drawing is German (no word of the English captions), each picture
names the member function its step called, and a long name is cut with "…" in the drawing
only. The golden cases hold the bytes on standard output and error."""

import argparse
import json
import os
import re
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

# (program, standard input, [(label, call, next walk)]); dlistmenu's prev walk must be the
# reverse. The labels are German, as the page shows them; call is the member function the step
# called, None for none.
SESSIONS = [
    ("dlistmenu",
     "n\n1\n" + ANNA_ENTRY + "6\n" + UDO_ENTRY + "2\n5\n23456\n5\n1\n3\n4\nx\n7\n",
     [("Beispieldaten (n)", "List::enqueuehead", SAMPLE),
      ("Wahl 1: enqueuehead von " + ANNA, "List::enqueuehead", [ANNA] + SAMPLE),
      ("Wahl 6: enqueuetail von " + UDO, "List::enqueuetail", [ANNA] + SAMPLE + [UDO]),
      ("Wahl 2: dequeue nimmt " + UDO + " hinten ab", "List::dequeue", [ANNA] + SAMPLE),
      ("Wahl 5: remove nimmt " + VOLKER + " heraus", "List::remove", [ANNA, EWALD, HANNO]),
      ("Wahl 5: kein Datensatz mit dieser Nummer", "List::remove", [ANNA, EWALD, HANNO]),
      ("Wahl 3: Liste vorwärts ausgegeben", "List::ausgabevorwaerts", [ANNA, EWALD, HANNO]),
      ("Wahl 4: Liste rückwärts ausgegeben", "List::ausgaberueckwaerts", [ANNA, EWALD, HANNO]),
      ("Wahl x: falsche Eingabe", None, [ANNA, EWALD, HANNO]),
      ("Wahl 7: Ende", None, [ANNA, EWALD, HANNO])]),
    # An entry cut off by the end of input makes no picture, nor does the end before a choice.
    ("dlistmenu", "j\n2\n1\nAnna Berg\n", [("selbst füllen (j)", None, []),
                                            ("Wahl 2: die Liste ist leer", "List::dequeue", [])]),
    ("stackmenu", "n\n2\n1\n" + ANNA_ENTRY + "3\n2\n2\n2\n2\n",
     [("Beispieldaten (n)", "Stack::push", SAMPLE),
      ("Wahl 2: pop nimmt " + EWALD + " oben ab", "Stack::pop", [VOLKER, HANNO]),
      ("Wahl 1: push von " + ANNA, "Stack::push", [ANNA, VOLKER, HANNO]),
      ("Wahl 3: Stack ausgegeben", "Stack::ausgabe", [ANNA, VOLKER, HANNO]),
      ("Wahl 2: pop nimmt " + ANNA + " oben ab", "Stack::pop", [VOLKER, HANNO]),
      ("Wahl 2: pop nimmt " + VOLKER + " oben ab", "Stack::pop", [HANNO]),
      ("Wahl 2: pop nimmt " + HANNO + " oben ab", "Stack::pop", []),
      ("Wahl 2: der Stack ist leer", "Stack::pop", [])]),
]

# Words of the English captions (the docs pictures'), none of which the German pictures show.
ENGLISH = re.compile(r"\b(choice|fill|wrong|takes|printed|walked|slots?|step|pivot|scans|keys|"
                     r"pushes|empty|record|elements|cycle|points|top)\b")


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
    want = [{"step": step, "label": label, "call": call, "lists": {"next": walk}}
            for step, (label, call, walk) in enumerate(expected)]
    for picture in want:
        if doubly:
            picture["lists"]["prev"] = list(reversed(picture["lists"]["next"]))
    shown = [{key: value for key, value in picture.items() if key != "dot"} for picture in got]
    if shown != want:
        failures.append(f"{program} on {stdin!r}:\n  got  {shown}\n  want {want}")
    for picture in got:
        name = f"digraph {program}_{picture['step']} {{"
        if not picture["dot"].startswith(name):
            failures.append(f"{program} step {picture['step']}: DOT does not open with {name}")
    check_german(program, got, failures)
    # The page has the first pictures already: exactly the later ones follow, byte for byte.
    known = len(expected) // 2
    later = run(command, stdin, [str(known)])
    if later != b"".join(lines.splitlines(keepends=True)[known:]):
        failures.append(f"{program} with {known} pictures known: not the rest of the full run")
    if run(command, stdin, []):
        failures.append(f"{program} without an argument wrote pictures")


def check_german(program, got, failures):
    """No word of the English captions in a label or in the text of a drawing."""
    for picture in got:
        for what, text in (("label", picture["label"]), ("dot", dot_text(picture["dot"]))):
            found = ENGLISH.search(text)
            if found:
                failures.append(f"{program} step {picture['step']}: English {found[0]!r} in "
                                f"its {what}: {text!r}")


def dot_text(dot):
    """What a drawing shows as text: its labels' contents, the HTML tags left out."""
    shown = re.findall(r'label="([^"]*)"', dot) + re.findall(r"label=<(.*)$", dot, re.M)
    return " ".join(re.sub(r"<[^>]*>", " ", text) for text in shown)


def check_long_name(command, failures):
    """A long name is cut with "…" in the drawing, on a character boundary, and whole in the
    label and the walks."""
    name = "Zoë Ärmel-Übermütig von Großwaldhausen"
    cut = name[:23] + "…"
    entry = f"{name} (111)"
    stdin = f"j\n1\n{name}\n01.01.2000\nWeg 1\n111\n2\n"
    got = pictures(run(command, stdin, ["0"]))
    added, taken = got[1], got[2]
    if added["lists"] != {"next": [entry], "prev": [entry]}:
        failures.append(f"long name: the walks are {added['lists']}")
    if added["label"] != f"Wahl 1: enqueuehead von {entry}" or \
            taken["label"] != f"Wahl 2: dequeue nimmt {entry} hinten ab":
        failures.append(f"long name: labels {added['label']!r}, {taken['label']!r}")
    if name in added["dot"] or f"{cut}<br/>111" not in added["dot"] or \
            f"Wahl 1: enqueuehead von {cut} (111)" not in added["dot"]:
        failures.append(f"long name: not cut to {cut!r} in the drawing: {added['dot']!r}")


def check_sort(command, failures):
    got = pictures(run(command, "", ["0"]))
    labels = [picture["label"] for picture in got]
    if labels[0] != "nach den acht push-Aufrufen" or labels[-1] != "nach sort(0, -1)" or not all(
            label.startswith(f"Schritt {k}: sort(") for k, label in enumerate(labels[1:-1], 1)):
        failures.append(f"stacksort labels: {labels}")
    calls = [picture["call"] for picture in got]
    if calls != (["StackSpeicher::push"] + ["StackSpeicher::sort"] * (len(got) - 2)
                 + ["StackSpeicher::pop"]):
        failures.append(f"stacksort calls: {calls}")
    check_german("stacksort", got, failures)
    if [picture["step"] for picture in got] != list(range(len(got))):
        failures.append("stacksort steps are not numbered from 0")
    if any(set(picture["lists"]) != {"slots"} for picture in got):
        failures.append(f"stacksort lists: {[sorted(picture['lists']) for picture in got]}")
        return
    numbers = [[int(slot.split(":")[0]) for slot in picture["lists"]["slots"]] for picture in got]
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
    check_long_name(command("dlistmenu"), failures)
    check_sort(command("stacksort"), failures)
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The checker on a class of 30 hostile programs: each writes a megabyte to standard output.

The class is bench/hostile_output.c built once and linked under 30 names, a third each writing
bytes 0xff, one line of a million letters, or short wrong lines; every one is checked against
all of datecalc's cases, one run per case, with the build's lernprogramme-check. The table
shows, per report format, the checker's wall time, its peak resident memory (the kernel's
ru_maxrss: the checker itself, the programs' being far smaller) and the size of the report:
a differing line is quoted up to 200 characters, so the report grows with the number of
checks, not with the bytes the programs write.
"""

import glob
import os

import benchlib

CLASS = 30
SHAPES = ("ff", "line", "lines")
PROGRAM = "datecalc"


def options(parser):
    parser.add_argument("--formats", default="text,json",
                        help="report formats to measure, comma-separated (default text,json)")


def build_class(folder):
    """The 30 programs of the class: one build of hostile_output.c under 30 names."""
    binary = benchlib.compile_yardstick(
        ["gcc", "-O2", os.path.join(benchlib.ROOT, "bench", "hostile_output.c")],
        os.path.join(folder, "hostile_output"))
    class_folder = os.path.join(folder, "class")
    os.makedirs(class_folder, exist_ok=True)
    paths = []
    for number in range(CLASS):
        path = os.path.join(class_folder, f"{SHAPES[number % len(SHAPES)]}_{number:02d}")
        if os.path.lexists(path):
            os.remove(path)
        os.link(binary, path)
        paths.append(path)
    return paths


def main():
    args = benchlib.arguments(__doc__.splitlines()[0], options)
    print("machine: " + benchlib.machine())
    checker = os.path.join(args.build, "bin", "lernprogramme-check")
    if not os.access(checker, os.X_OK):
        print(f"skipped: no {checker}")
        return
    folder = benchlib.scratch_folder(args.build)
    launcher = benchlib.build_launcher(folder)
    programs = build_class(folder)
    empty = benchlib.input_file(folder, "empty", b"")
    cases = len(glob.glob(os.path.join(benchlib.ROOT, PROGRAM, "tests", "*.case")))
    rows = []
    for form in args.formats.split(","):
        report = os.path.join(folder, f"class_report.{form}")
        run = benchlib.run_once(launcher, [checker, "--format", form, PROGRAM] + programs,
                                empty, report)
        rows.append([form, f"{run.seconds:.1f}", f"{run.peak_kib / 1024:.0f}",
                     f"{os.path.getsize(report) / 1024:.0f}", str(run.status)])
    os.remove(empty)
    print(f"{CLASS} programs, {cases} cases of {PROGRAM} each, 1 MB written per run")
    benchlib.table(["format", "seconds", "peak MiB", "report KiB", "exit status"], rows)


if __name__ == "__main__":
    main()

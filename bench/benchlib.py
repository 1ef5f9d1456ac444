"""What the benchmark scripts share: finding the programs in a build folder, building the
yardsticks in C and C++, running a program on a script and measuring its wall time and peak
memory, and printing a table.

The scripts print figures; they check nothing and are no tests.
"""

import argparse
import os
import platform
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "testing"))

import buildlists  # noqa: E402  (the programs, as the build lists them)
from lernprogramme_check import casefile  # noqa: E402  (the checker's reader of .case files)


def programs(build):
    """The programs of `build`, in the order the build adds them (its programs.txt)."""
    return buildlists.programs(build)


def arguments(description, extra=None):
    """Parses the common command line: the build folder, default build/release."""
    sys.stdout.reconfigure(line_buffering=True)  # progress lines show up while it runs
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build", "release"),
                        help="build folder of the release preset (default build/release)")
    if extra:
        extra(parser)
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    return args


_reported_missing = set()


def program_path(build, name):
    """The executable of `name` in `build`, or None (with a line saying so, once) when missing."""
    path = os.path.join(build, "bin", name)
    if os.access(path, os.X_OK):
        return path
    if path not in _reported_missing:
        print(f"skipped {name}: no executable {path}")
        _reported_missing.add(path)
    return None


def scratch_folder(build):
    """A folder in the build tree for what the benchmarks compile themselves."""
    folder = os.path.join(build, "bench")
    os.makedirs(folder, exist_ok=True)
    return folder


def compile_yardstick(command, output):
    """Compiles one of bench/'s own sources; stops the script when the compiler fails."""
    print("building: " + " ".join(command + ["-o", output]))
    subprocess.run(command + ["-o", output], check=True)
    return output


def golden_inputs(name):
    """The standard inputs of the program's golden cases that write to a pipe, by case name.

    The cases are the *.case files of every tests/ folder in the program's folder. Cases that
    send the output elsewhere (a full disk) measure nothing useful."""
    inputs = {}
    for folder, _, files in sorted(os.walk(os.path.join(ROOT, name))):
        if os.path.basename(folder) != "tests":
            continue
        for entry in sorted(files):
            if entry.endswith(".case"):
                case = casefile.read_case(os.path.join(folder, entry))
                if not case.stdout_target:
                    inputs[case.name] = case.sections["stdin"]
    return inputs


class Run:
    """One finished run: wall time in seconds, peak resident memory in KiB, exit status."""

    def __init__(self, seconds, peak_kib, status):
        self.seconds = seconds
        self.peak_kib = peak_kib
        self.status = status


def build_launcher(folder):
    """Builds bench/measure.c, the launcher through which every measured run starts."""
    return compile_yardstick(["gcc", "-O2", "-static", os.path.join(ROOT, "bench", "measure.c")],
                             os.path.join(folder, "measure"))


def run_once(launcher, command, stdin_path, stdout_path=os.devnull):
    """Runs `command` through `launcher` with standard input from `stdin_path` and output to
    `stdout_path`; standard error is discarded.

    The clock runs from the fork to the reaping of the process, so start-up and shut-down are
    part of the figure; the memory figure is the kernel's ru_maxrss of the program."""
    result = subprocess.run([launcher, stdin_path, stdout_path] + command,
                            stdout=subprocess.PIPE, check=True, text=True)
    seconds, peak_kib, status = result.stdout.split()
    return Run(float(seconds), int(peak_kib), int(status))


def input_file(folder, name, data):
    """Writes `data` to a file in `folder` and returns its path."""
    handle, path = tempfile.mkstemp(prefix=name + ".", suffix=".in", dir=folder)
    with os.fdopen(handle, "wb") as f:
        f.write(data)
    return path


def median(values):
    return statistics.median(values)


def machine():
    """One line naming the machine the figures come from."""
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{model}, {os.cpu_count()} CPUs, {platform.system()} {platform.release()}"


def table(header, rows):
    """Prints rows of strings as a Markdown table."""
    widths = [max(len(str(cell)) for cell in column) for column in zip(header, *rows)]
    line = lambda cells: "| " + " | ".join(str(c).ljust(w) for c, w in zip(cells, widths)) + " |"
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for row in rows:
        print(line(row))

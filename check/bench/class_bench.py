"""The time lernprogramme-check takes for a class: 30 copies of a correct menu program, every
case and terminal session of it, with the sandbox and without. Prints the figures; it is no
test and fails nothing. Beside the wall time, the CPU time of the checker and of everything it
started: on a machine that others share, the wall time follows their load more than the
checker's work.

    python3 check/bench/class_bench.py [BUILD] [--program stackmenu] [--class 30] [--rounds 3]
"""

import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", default="build/release")
    parser.add_argument("--program", default="stackmenu")
    parser.add_argument("--class", dest="size", type=int, default=30)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    checker = os.path.join(args.build, "bin", "lernprogramme-check")
    program = os.path.join(args.build, "bin", args.program)
    for path in (checker, program):
        if not os.access(path, os.X_OK):
            sys.exit(f"{path}: not built (cmake --workflow --preset release)")
    with tempfile.TemporaryDirectory() as folder:
        # One copy per learner, each in a folder of its own, as submissions come.
        executables = []
        for number in range(args.size):
            path = os.path.join(folder, f"learner{number:02d}", args.program)
            os.makedirs(os.path.dirname(path))
            shutil.copy2(program, path)
            executables.append(path)
        print(f"{args.size} x {args.program}, {os.cpu_count()} cores, median of "
              f"{args.rounds} rounds (alternating):")
        times = {"--sandbox": [], "--no-sandbox": []}
        cpu = {option: [] for option in times}
        for _ in range(args.rounds):
            for option, spent in times.items():
                before = children_cpu()
                start = time.monotonic()
                done = subprocess.run([checker, option, "--format", "csv", args.program]
                                      + executables, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, text=True)
                spent.append(time.monotonic() - start)
                cpu[option].append(children_cpu() - before)
                if done.returncode != 0:
                    sys.exit(f"{option}: exit status {done.returncode}\n{done.stderr}")
        checks = len(done.stdout.splitlines()) - 1
        for option, spent in times.items():
            print(f"  {option:<13} {statistics.median(spent):6.2f} s  "
                  f"({min(spent):.2f} to {max(spent):.2f} s; {checks} executables), "
                  f"CPU {statistics.median(cpu[option]):.2f} s")


def children_cpu():
    """The CPU seconds, user and system, of the processes ended and waited for so far, and of
    the ones they waited for."""
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


if __name__ == "__main__":
    main()

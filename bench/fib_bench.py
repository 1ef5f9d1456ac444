#!/usr/bin/env python3
"""Fibonacci against the same recursion in plain C (bench/fib.c, gcc -O2).

Runs the C program and each C++ build of Fibonacci in alternation, pair after pair, and
prints the median of the pairs' time ratios (C++ / C): 1.00 means as fast as the C program,
below 1.00 faster. The builds compared:
  release  <build>/bin/Fibonacci, the default build
  debug    the debug preset's Fibonacci (--debug, default build/debug), if it is there
  pgo      with --pgo: Fibonacci/main.cpp compiled with the release build's own command plus
           gcc's profile-guided optimisation (one training run of the table)
With --callgrind each program also runs once under valgrind's callgrind, which counts the
instructions executed (about a minute per program; they run side by side).
"""

import json
import os
import shlex
import subprocess

import benchlib


def options(parser):
    parser.add_argument("--pairs", type=int, default=7, help="alternating pairs (default 7)")
    parser.add_argument("--debug", default=os.path.join(benchlib.ROOT, "build", "debug"),
                        help="build folder of the debug preset (default build/debug)")
    parser.add_argument("--pgo", action="store_true",
                        help="also build and time a profile-guided release build")
    parser.add_argument("--callgrind", action="store_true",
                        help="also count instructions with valgrind --tool=callgrind")


def release_compile_command(build):
    """The release build's compiler command for Fibonacci/main.cpp, without -o and -c."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    source = os.path.join(benchlib.ROOT, "Fibonacci", "main.cpp")
    for entry in entries:
        if os.path.samefile(os.path.join(entry["directory"], entry["file"]), source):
            words = shlex.split(entry["command"])
            command, skip = [], False
            for word in words:
                if skip:
                    skip = False
                elif word in ("-o", "-c"):
                    skip = True
                else:
                    command.append(word)
            return command, entry["directory"], source
    raise SystemExit(f"no compile command for {source} in {build}")


def build_pgo(build, folder):
    """Builds Fibonacci with -fprofile-generate, trains it on one run of the table, and
    rebuilds it with -fprofile-use; returns the optimised executable."""
    command, directory, source = release_compile_command(build)
    obj = os.path.join(folder, "fib_pgo.o")
    exe = os.path.join(folder, "Fibonacci_pgo")
    for gcda in (f for f in os.listdir(folder) if f.endswith(".gcda")):
        os.remove(os.path.join(folder, gcda))
    steps = [
        ("instrumented", ["-fprofile-generate"]),
        ("optimised", ["-fprofile-use", "-fprofile-correction"]),
    ]
    for name, flags in steps:
        print(f"building the {name} Fibonacci: {' '.join(command + flags)} ...")
        subprocess.run(command + flags + ["-c", source, "-o", obj], cwd=directory, check=True)
        subprocess.run([command[0]] + flags + [obj, "-o", exe], check=True)
        if name == "instrumented":
            print("training run of the instrumented Fibonacci")
            subprocess.run([exe], stdout=subprocess.DEVNULL, check=True)
    return exe


def same_table(yardstick, program):
    """True when `program` prints the same table as the C program."""
    outputs = []
    for command in (yardstick, program):
        result = subprocess.run([command], stdout=subprocess.PIPE, check=True)
        outputs.append(result.stdout)
    return outputs[0] == outputs[1]


def time_pairs(launcher, yardstick, program, pairs, empty):
    """Alternates the two programs; returns (median C++/C ratio, C seconds, C++ seconds)."""
    ratios, c_times, cpp_times = [], [], []
    for _ in range(pairs):
        c = benchlib.run_once(launcher, [yardstick], empty).seconds
        cpp = benchlib.run_once(launcher, [program], empty).seconds
        c_times.append(c)
        cpp_times.append(cpp)
        ratios.append(cpp / c)
    return benchlib.median(ratios), benchlib.median(c_times), benchlib.median(cpp_times)


def count_instructions(programs, folder):
    """Instructions executed by each program under callgrind, run side by side."""
    runs = {}
    for label, path in programs.items():
        out = os.path.join(folder, f"callgrind.{label}")
        runs[label] = (out, subprocess.Popen(
            ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", path],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    counts = {}
    for label, (out, proc) in runs.items():
        proc.wait()
        with open(out) as f:
            totals = [line for line in f if line.startswith("totals:")]
        counts[label] = int(totals[0].split()[1]) if totals else None
    return counts


def main():
    args = benchlib.arguments(__doc__.splitlines()[0], options)
    print("machine: " + benchlib.machine())
    folder = benchlib.scratch_folder(args.build)
    yardstick = benchlib.compile_yardstick(
        ["gcc", "-O2", os.path.join(benchlib.ROOT, "bench", "fib.c")],
        os.path.join(folder, "fib_c"))
    launcher = benchlib.build_launcher(folder)
    empty = benchlib.input_file(folder, "empty", b"")

    contestants = {}
    release = benchlib.program_path(args.build, "Fibonacci")
    if release:
        contestants["release"] = release
    debug = benchlib.program_path(os.path.abspath(args.debug), "Fibonacci")
    if debug:
        contestants["debug"] = debug
    if args.pgo and release:
        contestants["pgo"] = build_pgo(args.build, folder)

    rows = []
    for label, path in contestants.items():
        if not same_table(yardstick, path):
            print(f"skipped {label}: its table differs from the C program's")
            continue
        print(f"timing {label}: {args.pairs} pairs")
        ratio, c_seconds, cpp_seconds = time_pairs(launcher, yardstick, path, args.pairs, empty)
        rows.append([label, f"{cpp_seconds:.3f}", f"{c_seconds:.3f}", f"{ratio:.2f}"])
    print()
    print(f"Fibonacci against bench/fib.c (gcc -O2), {args.pairs} alternating pairs, medians:")
    benchlib.table(["build", "C++ s", "C s", "ratio C++/C"], rows)

    if args.callgrind:
        programs = {"C (gcc -O2)": yardstick}
        programs.update(contestants)
        programs.pop("debug", None)
        print("\ncounting instructions with callgrind (about a minute)...")
        counts = count_instructions(programs, folder)
        base = counts["C (gcc -O2)"]
        rows = [[label, f"{count:,}" if count else "?",
                 f"{count / base:.2f}" if count and base else "?"]
                for label, count in counts.items()]
        benchlib.table(["program", "instructions", "against C"], rows)
    os.remove(empty)


if __name__ == "__main__":
    main()

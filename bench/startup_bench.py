#!/usr/bin/env python3
"""Start-up and memory: each program's scripted run against a minimal C++ program.

A program's scripted run is one run per golden case of the program (the stdin of each
<program>/tests/*.case that writes to a pipe). Each case runs in alternation with
bench/minimal.cpp (g++ -O2: one line with std::endl), --rounds times. Per program the table
shows its slowest case: the median wall-time ratio against the minimal program, and the
largest peak resident memory (ru_maxrss) of all its cases against the minimal program's.
Fibonacci is left out: its table takes seconds by design (see fib_bench.py).
"""

import os

import benchlib


def options(parser):
    parser.add_argument("--rounds", type=int, default=31,
                        help="alternating runs per case (default 31)")


def measure(launcher, command, stdin_path, minimal, empty, rounds):
    """Alternates the minimal program and `command`; returns (median ratio, median seconds of
    the command, its peak KiB, the minimal program's peak KiB, the command's statuses)."""
    ratios, seconds, peaks, minimal_peaks, statuses = [], [], [], [], set()
    for _ in range(rounds):
        base = benchlib.run_once(launcher, [minimal], empty)
        run = benchlib.run_once(launcher, command, stdin_path)
        ratios.append(run.seconds / base.seconds)
        seconds.append(run.seconds)
        peaks.append(run.peak_kib)
        minimal_peaks.append(base.peak_kib)
        statuses.add(run.status)
    return (benchlib.median(ratios), benchlib.median(seconds), max(peaks),
            max(minimal_peaks), statuses)


def main():
    args = benchlib.arguments(__doc__.splitlines()[0], options)
    print("machine: " + benchlib.machine())
    folder = benchlib.scratch_folder(args.build)
    minimal = benchlib.compile_yardstick(
        ["g++", "-std=c++17", "-O2", os.path.join(benchlib.ROOT, "bench", "minimal.cpp")],
        os.path.join(folder, "minimal"))
    launcher = benchlib.build_launcher(folder)
    empty = benchlib.input_file(folder, "empty", b"")
    base_seconds = benchlib.median(
        [benchlib.run_once(launcher, [minimal], empty).seconds for _ in range(args.rounds)])

    rows = []
    for name in benchlib.programs(args.build):
        if name == "Fibonacci":
            continue
        path = benchlib.program_path(args.build, name)
        if not path:
            continue
        inputs = benchlib.golden_inputs(name)
        if not inputs:
            print(f"skipped {name}: no golden case that writes to a pipe")
            continue
        worst = None
        peak = minimal_peak = 0
        for case, data in inputs.items():
            stdin_path = benchlib.input_file(folder, name, data)
            ratio, seconds, case_peak, case_minimal_peak, statuses = measure(
                launcher, [path], stdin_path, minimal, empty, args.rounds)
            os.remove(stdin_path)
            if statuses != {0}:
                print(f"note: {name} {case} ended with status {sorted(statuses)}")
            if worst is None or ratio > worst[0]:
                worst = (ratio, seconds, case)
            peak = max(peak, case_peak)
            minimal_peak = max(minimal_peak, case_minimal_peak)
        ratio, seconds, case = worst
        rows.append([name, str(len(inputs)), case, f"{seconds * 1000:.2f}", f"{ratio:.2f}",
                     f"{peak / 1024:.2f}", f"{(peak - minimal_peak) / 1024:+.2f}"])
    os.remove(empty)
    print()
    print(f"minimal program: {base_seconds * 1000:.2f} ms median of {args.rounds} runs")
    print(f"scripted runs against it, {args.rounds} alternating rounds per case, slowest case:")
    benchlib.table(["program", "cases", "slowest case", "ms", "time ratio", "peak MiB",
                    "MiB over minimal"], rows)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Builds the libFuzzer targets and runs each one for a fixed time.

Every executable in <build>/fuzz/ named <program>_fuzz is run at the same time as the others,
for FUZZ_SECONDS seconds each (default 30), on a corpus seeded with the standard input of the
program's golden cases (<source>/<program>/tests/*.case), with leak detection on, a time bound
per input and a memory bound. A crash, a leak, a timeout or running out of memory is a failure:
its reproducer is copied to <source>/<program>/fuzz/regressions/, where CTest replays it as
standard input in every build once it is committed.

Prints "fuzz <target>: <n> runs, <m> failures" per target, as libFuzzer counts the runs; the
full log of each target is kept in <build>/logs/.
Exit status: 0 when no target found anything, 1 otherwise.
"""

import argparse
import glob
import json
import os
import re
import shlex
import shutil
import subprocess
import sys

from lernprogramme_check import casefile

HERE = os.path.dirname(os.path.abspath(__file__))

FINDINGS = ("crash-", "leak-", "timeout-", "oom-")


def build(source, build_dir):
    """Configures and builds the fuzz preset as it stands, adding no option of its own: its
    workflow and this script share one build, and neither makes the other rebuild it."""
    subprocess.run(["cmake", "--preset", "fuzz", "-B", build_dir], cwd=source, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir], cwd=source, check=True)


def seed_corpus(source, program, directory):
    """Fills `directory` with the standard input of each of the program's golden cases."""
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)
    for case in sorted(glob.glob(os.path.join(source, program, "tests", "*.case"))):
        name = os.path.splitext(os.path.basename(case))[0]
        with open(os.path.join(directory, name), "wb") as f:
            f.write(casefile.read_case(case).sections["stdin"])


def executed_runs(log):
    """The number of runs libFuzzer reports at its end, or 0 when it reports none."""
    match = re.search(r"stat::number_of_executed_units: (\d+)", log) or \
        re.search(r"Done (\d+) runs", log)
    return int(match.group(1)) if match else 0


class Target:
    def __init__(self, path, args):
        self.path = path
        self.name = os.path.basename(path)
        self.program = self.name[:-len("_fuzz")]
        work = os.path.join(args.build, "corpus", self.program)
        self.seeds = os.path.join(work, "seeds")
        self.corpus = os.path.join(work, "grown")
        self.artifacts = os.path.join(args.build, "artifacts", self.program)
        self.log_path = os.path.join(args.build, "logs", f"{self.name}.log")
        self.regressions = os.path.join(args.source, self.program, "fuzz", "regressions")
        self.record = os.path.join(args.build, "reliability", f"fuzz.{self.program}.json")
        self.args = args

    def start(self):
        seed_corpus(self.args.source, self.program, self.seeds)
        os.makedirs(self.corpus, exist_ok=True)
        shutil.rmtree(self.artifacts, ignore_errors=True)
        os.makedirs(self.artifacts)
        os.makedirs(os.path.dirname(self.log_path), exist_ok=True)
        command = [self.path, f"-max_total_time={self.args.seconds}",
                   f"-timeout={self.args.input_timeout}", f"-rss_limit_mb={self.args.rss_limit}",
                   "-detect_leaks=1", "-print_final_stats=1",
                   f"-artifact_prefix={self.artifacts}/", self.corpus, self.seeds]
        if os.path.isdir(self.regressions):
            # Kept findings run first, among the seeds: one that fails again stops the run.
            command.append(self.regressions)
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=1:halt_on_error=1",
                   UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1")
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT, env=env)

    def finish(self):
        """Waits for the target; keeps its findings; returns the number of failures."""
        status = self.process.wait()
        self.log.close()
        with open(self.log_path, "rb") as f:
            log = f.read().decode("utf-8", errors="replace")
        findings = sorted(name for name in os.listdir(self.artifacts) if name.startswith(FINDINGS))
        failures = len(findings) or (1 if status != 0 else 0)
        runs = executed_runs(log)
        print(f"fuzz {self.name}: {runs} runs, {failures} failures")
        if findings:
            os.makedirs(self.regressions, exist_ok=True)
            for name in findings:
                shutil.copy(os.path.join(self.artifacts, name), self.regressions)
                print(f"  reproducer kept: {os.path.join(self.regressions, name)}")
        if failures:
            print(f"  exit status {status}; end of {self.log_path}:")
            for line in log.splitlines()[-40:]:
                print("    " + line)
        os.makedirs(os.path.dirname(self.record), exist_ok=True)
        with open(self.record, "w") as f:
            json.dump({"kind": "fuzz", "program": self.program, "inputs": runs,
                       "failures": failures, "seconds": self.args.seconds}, f)
        return failures


def main():
    # Each target's line shows when it is done, also in a CI log.
    sys.stdout.reconfigure(line_buffering=True)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", default=os.path.dirname(HERE), help="the source tree")
    parser.add_argument("--build", help="the fuzz build tree (default <source>/build/fuzz)")
    parser.add_argument("--skip-build", action="store_true", help="use the targets as built")
    parser.add_argument("--seconds", type=int, default=int(os.environ.get("FUZZ_SECONDS", 30)),
                        help="fuzzing time per target (default $FUZZ_SECONDS or 30)")
    parser.add_argument("--input-timeout", type=int, default=10,
                        help="seconds one input may take before it counts as a hang")
    parser.add_argument("--rss-limit", type=int, default=2048, help="memory bound in MB")
    args = parser.parse_args()
    args.source = os.path.abspath(args.source)
    args.build = os.path.abspath(args.build or os.path.join(args.source, "build", "fuzz"))
    if not args.skip_build:
        try:
            build(args.source, args.build)
        except subprocess.CalledProcessError as error:
            print(f"fuzz: the fuzz build failed: {shlex.join(error.cmd)}")
            return 1
    paths = sorted(path for path in glob.glob(os.path.join(args.build, "fuzz", "*_fuzz"))
                   if os.access(path, os.X_OK))
    if not paths:
        print("fuzz: no targets built")
        return 0
    targets = [Target(path, args) for path in paths]
    print(f"fuzzing {len(targets)} targets for {args.seconds} s", flush=True)
    for target in targets:
        target.start()
    failures = sum(target.finish() for target in targets)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

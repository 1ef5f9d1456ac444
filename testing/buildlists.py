"""Reads the lists that the CMake configuration writes into a build folder, so the scripts
outside CMake name no program themselves:

    <build>/programs.txt       every program, in the order the build adds them
    <build>/valgrind-skip.txt  the programs whose golden cases do not run under valgrind

One name a line. A missing file stops the script with a line saying which build to configure.
"""

import os
import sys


def read(build, name):
    """The names listed in <build>/<name>."""
    path = os.path.join(build, name)
    try:
        with open(path) as f:
            return [line.strip() for line in f if line.strip()]
    except FileNotFoundError:
        sys.exit(f"no {path}: configure the build in {build} first (cmake --preset ...)")


def programs(build):
    return read(build, "programs.txt")


def valgrind_skip(build):
    return read(build, "valgrind-skip.txt")

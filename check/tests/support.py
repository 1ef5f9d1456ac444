"""What the checker's tests share: the learner's programs, and a run of the command in this
process with its output captured. The package lernprogramme_check comes from PYTHONPATH,
which CTest sets to the checker's folder."""

import io
import os

from lernprogramme_check import command_line

HERE = os.path.dirname(os.path.abspath(__file__))
EXERCISE = os.path.join(HERE, "exercise")
HOSTILE = os.path.join(HERE, "hostile")
SOURCE = os.path.dirname(os.path.dirname(HERE))


def learner(name):
    """The path of a learner's program built by CMake (LEARNERS names their folder)."""
    return os.path.join(os.environ.get("LEARNERS", "learners"), name)


def check(*argv, cases_root=None):
    """Runs the command with `argv`; returns (exit status, standard output, standard error)."""
    out, err = io.StringIO(), io.StringIO()
    status = command_line.main(list(argv), cases_root=cases_root, out=out, err=err)
    return status, out.getvalue(), err.getvalue()


def built(program):
    """The path of one of the programs in the build the tests run in (CHECKER names the
    checker in its bin/ folder)."""
    return os.path.join(os.path.dirname(os.environ.get("CHECKER", "")), program)

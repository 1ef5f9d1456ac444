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


def teacher(name):
    """A file of the teacher's own exercise in the build (TEACHER names its folder): the
    model solution "mittelwert", its source "mittelwert.cpp", its "cases"."""
    return os.path.join(os.environ.get("TEACHER", "teacher"), name)


def check(*argv, cases_root=None):
    """Runs the command with `argv`; returns (exit status, standard output, standard error)."""
    out, err = io.StringIO(), io.StringIO()
    status = command_line.main(list(argv), cases_root=cases_root, out=out, err=err)
    return status, out.getvalue(), err.getvalue()


def built(program):
    """The path of one of the programs in the build the tests run in (CHECKER names the
    checker in its bin/ folder)."""
    return os.path.join(os.path.dirname(os.environ.get("CHECKER", "")), program)


PROBES = os.path.join(HERE, "probes")
# What each escape of the hostile class prints where it is refused: the case probes/held.case.
ESCAPES = ("core_pattern_writer", "shadow_reader", "maps_to_root", "mounts", "unshares",
           "has_capabilities")
# The uid the checker runs as for the checks of an ordinary user: no user of the system has
# it, and it is none of the uids a root checker gives its runs.
ORDINARY_UID = 60999
SYSTEM_PYTHON = "/usr/bin/python3"
CHECKER_PACKAGE = os.path.dirname(HERE)


def refusing_bwrap(folder):
    """A bwrap in `folder` that refuses to start, as in a container without user namespaces;
    its path."""
    path = os.path.join(folder, "bwrap")
    with open(path, "w") as f:
        f.write("#!/bin/sh\necho 'bwrap: No permissions to create new namespace' >&2\nexit 1\n")
    os.chmod(path, 0o755)
    return path


def as_ordinary_user(*argv, cwd="/", path=None, timeout=300):
    """Runs the checker's command line as ORDINARY_UID with the system's Python; a
    CompletedProcess. `path` is put first on its PATH."""
    import subprocess
    env = {"PATH": os.pathsep.join(([path] if path else []) + ["/usr/bin", "/bin"]),
           "PYTHONPATH": CHECKER_PACKAGE, "HOME": "/nonexistent"}
    return subprocess.run(["setpriv", f"--reuid={ORDINARY_UID}", f"--regid={ORDINARY_UID}",
                           "--clear-groups", SYSTEM_PYTHON, "-m", "lernprogramme_check", *argv],
                          cwd=cwd, env=env, capture_output=True, text=True, timeout=timeout)


def ordinary_user_problem():
    """None where the checker can run here as an ordinary user (ORDINARY_UID); else why not."""
    import shutil
    if os.geteuid() != 0:
        return "becoming an ordinary user takes root (setpriv), and this is not root"
    if not shutil.which("setpriv") or not os.access(SYSTEM_PYTHON, os.X_OK):
        return f"needs setpriv and {SYSTEM_PYTHON}"
    done = as_ordinary_user("--version")
    if done.returncode != 0:
        return (f"the checker's package ({CHECKER_PACKAGE}) cannot be read by others here: "
                f"{done.stderr.strip().splitlines()[-1:] or done.returncode}")
    return None


def readable_copies(test, *names):
    """Copies of the hostile programs `names` in a folder every user may read, removed after
    `test`: a root checker's runs, of uids of their own, may not reach a source tree in a
    folder of root's alone. Their paths, in the order of `names`."""
    import shutil
    import tempfile
    folder = tempfile.mkdtemp(prefix="hostile-")
    test.addCleanup(shutil.rmtree, folder)
    os.chmod(folder, 0o755)
    for name in names:
        shutil.copy(os.path.join(HOSTILE, name), folder)
    return [os.path.join(folder, name) for name in names]

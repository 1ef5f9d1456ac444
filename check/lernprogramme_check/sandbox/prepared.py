"""A run ready to start: its command line, working folder and cgroups, started by itself or
served by a shared sandbox, and killed with everything it started."""

import contextlib
import dataclasses
import os
import signal
import subprocess

from .cgroups import kill_cgroup, oom_kills
from .shared import SharedSandbox


@dataclasses.dataclass
class Prepared:
    """A run ready to start: `argv` (started with `cwd=folder` and a session of its own, or
    served by `served`, a SharedSandbox, with `limits`), the working folder, and the cgroups
    whose processes `kill` ends."""
    argv: list
    folder: str
    groups: list
    isolated: bool
    # How often the memory cgroups had killed a process before the run.
    oom_before: list
    served: SharedSandbox | None = None
    limits: dict = dataclasses.field(default_factory=dict)
    # True once `kill` has left no process in the cgroups.
    emptied: bool = False

    def start(self, stdin, stdout, stderr, pass_fds=()):
        """Starts the run with these streams (a descriptor, a file, or subprocess.PIPE for a
        pipe to read from) and `pass_fds` as they are numbered here; a Popen, or a
        ServedProcess that reads as one. OSError when the command cannot be started."""
        if self.served is None:
            return subprocess.Popen(self.argv, cwd=self.folder, stdin=stdin, stdout=stdout,
                                    stderr=stderr, start_new_session=True, close_fds=True,
                                    pass_fds=pass_fds)
        return self.served.start(self, [stdin, stdout, stderr], list(pass_fds))

    def kill(self, proc):
        """Kills the run: its process group and everything in its cgroups (a child that left
        the group with setsid() too); a served run, its PID namespace."""
        if self.served is not None:
            proc.kill()
            self.emptied = True
            return
        with contextlib.suppress(ProcessLookupError, PermissionError):
            os.killpg(proc.pid, signal.SIGKILL)
        self.emptied = all([kill_cgroup(group) for group in self.groups])

    def status(self, returncode):
        """The program's status as the runner reports it: negative for a signal. bubblewrap
        passes a death by signal on as the status 128 + the signal, so a program in it that
        ends with such a status itself is taken as killed; a served run's status is the
        program's own."""
        if self.isolated and self.served is None and 128 < returncode < 128 + 65:
            return -(returncode - 128)
        return returncode

    def out_of_memory(self):
        """True when the run's memory cgroup killed a process of it."""
        return any(oom_kills(group) > before
                   for group, before in zip(self.groups, self.oom_before))

"""A run ready to start: its command line, working folder and cgroups, started by itself or
served by a shared sandbox, and killed with everything it started."""

import contextlib
import dataclasses
import os
import signal
import subprocess

from .cgroups import kill_cgroup, oom_kills
from .shared import SharedSandbox
from .users import folder_size, kill_all


@dataclasses.dataclass
class Prepared:
    """A run ready to start: `argv` (started with `cwd=folder`, the environment `env` and a
    session of its own, or served by `served`, a SharedSandbox, with `limits`), the working
    folder, the cgroups and the uid (`uid`, as root without bubblewrap) whose processes `kill`
    ends, and `files`, the bytes its folder may hold where no file system bounds it (0: no
    bound)."""
    argv: list
    folder: str
    groups: list
    isolated: bool
    # How often the memory cgroups had killed a process before the run.
    oom_before: list
    served: SharedSandbox | None = None
    limits: dict = dataclasses.field(default_factory=dict)
    env: dict = dataclasses.field(default_factory=dict)
    uid: int | None = None
    files: int = 0
    # True once `kill` has left no process in the cgroups.
    emptied: bool = False
    killed: bool = False

    def start(self, stdin, stdout, stderr, pass_fds=()):
        """Starts the run with these streams (a descriptor, a file, or subprocess.PIPE for a
        pipe to read from) and `pass_fds` as they are numbered here; a Popen, or a
        ServedProcess that reads as one. OSError when the command cannot be started."""
        if self.served is None:
            return subprocess.Popen(self.argv, cwd=self.folder, stdin=stdin, stdout=stdout,
                                    stderr=stderr, start_new_session=True, close_fds=True,
                                    pass_fds=pass_fds, env=self.env)
        return self.served.start(self, [stdin, stdout, stderr], list(pass_fds))

    def kill(self, proc):
        """Kills the run: its process group, everything in its cgroups and every process of its
        uid (a child that left the group with setsid() too); a served run, its PID
        namespace."""
        if self.served is not None:
            proc.kill()
            self.emptied = True
            return
        if self.killed:
            return
        self.killed = True
        with contextlib.suppress(ProcessLookupError, PermissionError):
            os.killpg(proc.pid, signal.SIGKILL)
        if self.uid is not None:
            kill_all(self.uid)
        emptied = all([kill_cgroup(group) for group in self.groups])
        self.emptied = emptied and (bool(self.groups) or self.uid is not None)

    def lingers(self):
        """True where a process the program started may outlive it unless it is killed: no
        PID namespace ends the run's processes with the program."""
        return not self.isolated

    def full_folders(self, proc):
        """The run's folders that it filled ("working folder", "/tmp"): told by a served
        run's sandbox, else its working folder measured against `files`."""
        if self.served is not None:
            return list(getattr(proc, "full", []))
        if self.files and folder_size(self.folder) > self.files:
            return ["working folder"]
        return []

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

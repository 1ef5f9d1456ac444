"""How one run of a program under test is isolated: bubblewrap where it can be had, otherwise
a fallback that still bounds the run.

Each run gets an empty temporary working folder of its own, removed after the run, and limits
on memory, processes, file size and CPU time beside the runner's wall-clock bound.

With bubblewrap (`bwrap`) the run sees only the system's own folders (/usr, /etc and the like),
read-only, its executable and what a wrapper needs (a host script's folder, an interpreter's
installation) read-only, and its working folder; the folders of the cases, of the report and
the checker's own working folder are neither bound nor, where they lie below a system folder,
left visible (a tmpfs covers them). It has no network, its own PID namespace (a child that
calls setsid() dies with the run, getppid() is not the checker) and its own session.

Without bubblewrap (not installed, or it refuses to start here) the run still gets the working
folder, its own session and the limits; `Sandbox.isolated` is False and `Sandbox.note` says why,
for the report.

Memory and processes are bounded by a cgroup of the run's own where the checker may create one
(cgroup v1 or v2 with the controllers delegated): it counts the memory used, not the address
space reserved, and the processes of the run alone. Otherwise memory is bounded by RLIMIT_DATA:
RLIMIT_AS would stop node (whose WebAssembly reserves gigabytes of address space it never uses)
at its start, and AddressSanitizer's shadow memory counts as data, so an executable built with
it gets no memory bound there. RLIMIT_NPROC counts all processes of the user, and not at all for
root; it is set to what the user runs already plus a margin, as a bound on a fork bomb only.

Sandbox is the way in; its parts: bwrap (bubblewrap's command lines and mounts), cgroups,
folders (the runs' working folders), prepared (a run ready to start), shared (the client of a
sandbox shared by an executable's runs) and server (its server, run inside bubblewrap).
"""

import atexit
import contextlib
import dataclasses
import math
import os
import shutil
import subprocess
import tempfile
import threading

from .bwrap import absolute_command, find_bwrap, mount_argv, run_argv, system_roots
from .cgroups import CgroupPool, cgroup_bases, join_argv, oom_kills, remove_stale_cgroups
from .folders import folder_base, remove_entry, remove_folder
from .prepared import Prepared
from .shared import SERVER, SharedSandbox, SharedSandboxError, server_command

MIB = 1024 * 1024
DEFAULT_MEMORY = 512 * MIB
# Processes (threads count too) a run may have at once: a program under test needs one, a
# wrapper (node, valgrind) a dozen threads.
DEFAULT_PROCESSES = 64
# The largest file a run may write; standard output into a file counts.
DEFAULT_FILE_SIZE = 64 * MIB
# Where RLIMIT_NPROC is the only bound on processes: this many beyond the user's own.
NPROC_MARGIN = 1024
# A name every executable built with AddressSanitizer holds: see RLIMIT_DATA above.
ASAN_MARK = b"__asan_init"


@dataclasses.dataclass
class Limits:
    """The bounds of one run; 0 for memory means none."""
    memory: int = DEFAULT_MEMORY
    processes: int = DEFAULT_PROCESSES
    file_size: int = DEFAULT_FILE_SIZE


# Without bubblewrap, a process stands between the checker and the program, so that the
# program's parent is not the checker: killing it, or writing to its /proc/<pid>/fd/1, reaches
# that one. timeout (with no time bound: the runner has its own) passes the program's status on,
# a death by signal as the same signal, and says nothing itself, unlike a shell.
PARENT = [shutil.which("timeout") or "timeout", "0"]
# The rlimits where no cgroup can be had. It and timeout are looked up in PATH once: a bare
# name is looked up by each start anew, with a failed exec for each folder before its own.
PRLIMIT = shutil.which("prlimit") or "prlimit"


class Sandbox:
    """The isolation of the runs of one checker: probed once, then used for every run.

    `hidden` are folders (the cases, the report's folder, the checker's working folder) that no
    run may see. With `isolate` False, or where bubblewrap cannot be had, the fallback. With
    `share`, the runs of one executable share a bubblewrap sandbox (SharedSandbox) where one
    can be started, each still in namespaces, a folder and bounds of its own; else each run
    starts bubblewrap anew."""

    def __init__(self, isolate=True, limits=None, hidden=(), bwrap=None, share=True):
        self.limits = limits or Limits()
        self.hidden = sorted({os.path.realpath(path) for path in hidden})
        self.bwrap = (bwrap or find_bwrap()) if isolate else None
        self.note = None if isolate else "the sandbox was turned off (--no-sandbox)"
        if isolate and not self.bwrap:
            self.note = "bubblewrap (bwrap) is not installed: apt-get install bubblewrap"
        self.cgroups = CgroupPool(cgroup_bases(), self.limits)
        self.lock = threading.Lock()
        if self.cgroups.bases:
            atexit.register(self.close)
            remove_stale_cgroups(self.cgroups.bases)
        self.asan = {}
        self.nproc = None
        # Idle shared sandboxes, the longest idle first; a class keeps about one per core.
        self.share = share
        self.keys = {}
        self.closes_at_exit = bool(self.cgroups.bases)
        self.idle = []
        self.most_idle = os.cpu_count() or 1
        self.folders = folder_base(self.limits.file_size)
        self.roots = system_roots()
        self.server = None
        if share and self.bwrap:
            with open(SERVER) as f:
                self.server = server_command(self.roots, f.read())
        if self.bwrap:
            problem = self.probe()
            if problem:
                self.note = f"bubblewrap cannot start here: {problem}"
                self.bwrap = None

    @property
    def isolated(self):
        return self.bwrap is not None

    def describe(self):
        """One line for the report: how the runs were isolated."""
        bounds = self.bounds_text()
        if self.isolated:
            return f"sandbox: bubblewrap, no network, own PID namespace; {bounds}"
        return f"ran without isolation ({self.note}); {bounds}"

    def bounds_text(self):
        memory = (f"memory {self.limits.memory // MIB} MiB" if self.limits.memory
                  else "no memory bound")
        if self.cgroups.bases:
            bounds = f"{memory}, {self.limits.processes} processes (a cgroup per run)"
        else:
            bounds = f"{memory} of data, processes per user (rlimits)"
        return f"{bounds}, files up to {self.limits.file_size // MIB} MiB"

    def probe(self):
        """None when bubblewrap runs a command with the options every run gets; else why not."""
        with tempfile.TemporaryDirectory(prefix="lernprogramme-check-") as folder:
            argv = self.bwrap_argv(["true"], folder, terminal=False)
            try:
                done = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.PIPE, timeout=30)
            except (OSError, subprocess.TimeoutExpired) as error:
                return str(error)
        if done.returncode != 0:
            lines = done.stderr.decode(errors="replace").strip().splitlines()
            return lines[-1] if lines else f"exit status {done.returncode}"
        return None

    @contextlib.contextmanager
    def prepare(self, command, cpu_seconds, terminal=False):
        """A run of `command` (a list, no shell): yields a Prepared to start it with and its
        working folder; the folder and the run's cgroup go when the block ends.

        A terminal run (a pseudo-terminal as its streams) keeps the session it is started in,
        without bubblewrap's --new-session: the runner starts every run in a new session of
        its own, which has no controlling terminal to type into, so --new-session would only
        repeat that; the pseudo-terminal reaches the program as its streams either way, and
        echo and line editing work as at any terminal."""
        command = absolute_command(command)
        shared = self.acquire_shared(command) if self.isolated and self.share else None
        if shared:
            with self.prepare_served(shared, command, cpu_seconds) as prepared:
                yield prepared
            return
        folder = tempfile.mkdtemp(prefix="lernprogramme-check-", dir=self.folders)
        groups = []
        prepared = None
        try:
            groups = self.cgroups.acquire()
            inner = (self.bwrap_argv(command, folder, terminal) if self.isolated
                     else PARENT + command)
            cpu = max(1, math.ceil(cpu_seconds))
            if groups:
                # The shell that joins the cgroups sets the other limits too: one start less.
                argv = join_argv(groups, cpu, self.limits.file_size // 512) + inner
            else:
                argv = self.limit_argv(command, cpu) + inner
            prepared = Prepared(argv, folder, groups, self.isolated,
                                [oom_kills(group) for group in groups])
            yield prepared
        finally:
            if groups:
                self.cgroups.release(groups, prepared is not None and prepared.emptied)
            remove_folder(folder)

    @contextlib.contextmanager
    def prepare_served(self, shared, command, cpu_seconds):
        """prepare() for a run in `shared`: its folder made in the shared sandbox's own."""
        try:
            folder = tempfile.mkdtemp(prefix="run-", dir=shared.root)
            limits = self.rlimits(command, max(1, math.ceil(cpu_seconds)), bool(shared.groups))
            yield Prepared(command, folder, shared.groups, True,
                           [oom_kills(group) for group in shared.groups], served=shared,
                           limits=limits)
        finally:
            # The whole of the shared folder: a run may write beside its own folder too.
            for name in os.listdir(shared.root):
                remove_entry(os.path.join(shared.root, name))
            self.release_shared(shared)

    def acquire_shared(self, command):
        """An idle SharedSandbox for `command`'s mounts, or one started anew; None where none
        can start here (then no later run tries again)."""
        key = self.shared_key(command)
        with self.lock:
            for index, shared in enumerate(self.idle):
                if shared.key == key:
                    return self.idle.pop(index)
            if not self.share:
                return None
        try:
            shared = SharedSandbox(self, key)
        except SharedSandboxError:
            with self.lock:
                self.share = False
            return None
        if not self.closes_at_exit:
            self.closes_at_exit = True
            atexit.register(self.close)
        return shared

    def shared_key(self, command):
        """What the runs of a SharedSandbox have in common: the mounts of `command`."""
        command = tuple(absolute_command(command))
        if command not in self.keys:
            self.keys[command] = tuple(mount_argv(self.roots, self.hidden, list(command),
                                                  self.server[1]))
        return self.keys[command]

    def release_shared(self, shared):
        """Keeps `shared` for the next run of its executable, unless it broke; closes the
        longest idle one past about one per core."""
        closing = []
        with self.lock:
            if shared.alive:
                self.idle.append(shared)
            else:
                closing.append(shared)
            while len(self.idle) > self.most_idle:
                closing.append(self.idle.pop(0))
        for old in closing:
            old.close()

    def forked(self):
        """Forgets what belongs to the process this one was forked from: its cgroups and
        shared sandboxes are its own to use and remove."""
        self.lock = threading.Lock()
        self.cgroups.forked()
        self.idle = []
        self.closes_at_exit = True

    def close_shared(self, command=None):
        """Closes the idle shared sandboxes (those of `command` alone where it is given): the
        runs are over."""
        key = self.shared_key(command) if command and self.server else None
        with self.lock:
            closing = [shared for shared in self.idle if key is None or shared.key == key]
            self.idle = [shared for shared in self.idle if shared not in closing]
        for shared in closing:
            shared.close()

    def limit_argv(self, command, cpu):
        """prlimit with the run's resource limits, in front of the command: where no cgroup
        bounds memory and processes, rlimits do."""
        limits = self.rlimits(command, cpu, cgroups=False)
        return [PRLIMIT] + [f"--{name}={value}" for name, value in limits.items()] + ["--"]

    def rlimits(self, command, cpu, cgroups):
        """{prlimit's name of a resource: its bound} of a run of `command`: CPU seconds, file
        size and no core files; without `cgroups`, memory and processes too."""
        limits = {"cpu": cpu, "fsize": self.limits.file_size, "core": 0}
        if not cgroups:
            if self.limits.memory and not self.built_with_asan(command):
                limits["data"] = self.limits.memory
            if self.nproc is None:
                self.nproc = user_processes() + NPROC_MARGIN
            limits["nproc"] = self.nproc
        return limits

    def built_with_asan(self, command):
        path = next((word for word in reversed(command) if os.path.isfile(word)), None)
        if path not in self.asan:
            self.asan[path] = path is not None and file_contains(path, ASAN_MARK)
        return self.asan[path]

    def bwrap_argv(self, command, folder, terminal):
        """bubblewrap's command line for `command`, run in `folder`."""
        return run_argv(self.bwrap, mount_argv(self.roots, self.hidden, command), command,
                        folder, terminal)

    def close(self):
        """Closes the shared sandboxes and removes the cgroups made; the runs are over."""
        self.close_shared()
        self.cgroups.close()


def file_contains(path, mark):
    """True when the file at `path` holds the bytes `mark`."""
    try:
        with open(path, "rb") as f:
            return mark in f.read()
    except OSError:
        return False


def user_processes():
    """How many processes (threads included) this user runs now."""
    uid = os.getuid()
    count = 0
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            with contextlib.suppress(OSError):
                if os.stat(f"/proc/{entry}").st_uid == uid:
                    count += len(os.listdir(f"/proc/{entry}/task"))
    return count

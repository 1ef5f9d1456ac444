"""How one run of a program under test is isolated: bubblewrap where it can be had, otherwise
a fallback that still bounds the run.

Each run gets an empty temporary working folder of its own, removed after the run, and limits
on memory, processes, file size and CPU time beside the runner's wall-clock bound.

Whoever starts the checker, a run is never root: as root the checker runs its programs as uids
of their own (users), as an ordinary user as that user; in bubblewrap the run is nobody in a
user namespace of its own, with no capability. Its environment is RUN_ENVIRONMENT's, nothing
of the checker's.

With bubblewrap (`bwrap`) the run sees only the system's own folders (/usr, /etc and the like),
read-only, its executable and what a wrapper needs (a host script's folder, an interpreter's
installation) read-only, and its working folder; the folders of the cases, of the report and
the checker's own working folder are neither bound nor, where they lie below a system folder,
left visible (a tmpfs covers them). It has no network, its own PID namespace (a child that
calls setsid() dies with the run, getppid() is not the checker) and its own session. Its
working folder and /tmp are file systems in memory bounded by FILES_SHARE of the memory bound
each, so that what it writes there counts.

Without bubblewrap (not installed, or it refuses to start here) the run still gets the working
folder, its own session and the limits; as root also a uid of its own, whose every process is
killed after the run (`Sandbox.kind` "user"); as an ordinary user nothing more (`kind`
"none"). `Sandbox.isolated` is True for bubblewrap alone and `Sandbox.note` says why not, for
the report.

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
import errno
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
from . import users
from .shared import SERVER, SharedSandbox, SharedSandboxError, server_command
from .users import RunUsers, as_root, drop_argv, remove_left_files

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
# The share of the memory bound each of a run's folders (its working folder, /tmp) may hold.
FILES_SHARE = 2
# A run's environment, whatever the checker's: HOME is its working folder, TMPDIR its /tmp
# (its working folder where it shares the machine's), TERM only at a terminal.
RUN_PATH = "/usr/local/bin:/usr/bin:/bin"
RUN_ENVIRONMENT = {"PATH": RUN_PATH, "LANG": "C.UTF-8"}
RUN_TERM = "xterm"
# What a sanitizer of the program reads, passed on from the checker's own environment where it
# sets them: how a build with sanitizers is to report.
SANITIZER_OPTIONS = ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "MSAN_OPTIONS",
                     "TSAN_OPTIONS")


def run_environment(home, tmp, terminal):
    """The environment of a run whose working folder is `home` and temporary folder `tmp`."""
    env = dict(RUN_ENVIRONMENT, HOME=home, TMPDIR=tmp)
    if terminal:
        env["TERM"] = RUN_TERM
    env.update({name: os.environ[name] for name in SANITIZER_OPTIONS if name in os.environ})
    return env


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
        self.users = RunUsers() if isolate else None
        self.uid = None
        if self.bwrap and as_root():
            # As root, bubblewrap's sandbox would map the run to host root: a uid of its own.
            self.uid = self.users.sandbox_uid() if self.users.available else None
            if self.uid is None:
                self.note = "no uid of its own could be had for the runs (setpriv, RUN_UIDS)"
                self.bwrap = None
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
        self.kind = ("bubblewrap" if self.bwrap else
                     "user" if self.users and self.users.available else "none")
        if self.kind == "user":
            self.note = (f"{self.note}; each run as a uid of its own, all of whose processes "
                         "are killed after it")
        if self.users and not self.closes_at_exit:
            self.closes_at_exit = True
            atexit.register(self.close)

    @property
    def isolated(self):
        """True where the runs are in bubblewrap's sandbox."""
        return self.bwrap is not None

    @property
    def files(self):
        """The bytes each of a run's folders may hold in bubblewrap's sandbox; 0: no bound."""
        return self.limits.memory // FILES_SHARE

    def describe(self):
        """One line for the report: how the runs were isolated."""
        bounds = self.bounds_text()
        if self.isolated:
            return f"sandbox: bubblewrap, no network, own PID namespace; {bounds}"
        if self.kind == "user":
            return f"sandbox: a uid of its own per run, no bubblewrap ({self.note}); {bounds}"
        return f"ran without isolation ({self.note}); {bounds}"

    def bounds_text(self):
        memory = (f"memory {self.limits.memory // MIB} MiB" if self.limits.memory
                  else "no memory bound")
        if self.cgroups.bases:
            bounds = f"{memory}, {self.limits.processes} processes (a cgroup per run)"
        elif self.kind == "user":
            bounds = f"{memory} of data, {self.limits.processes} processes (rlimits)"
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
    def prepare(self, command, cpu_seconds, terminal=False, folder=None):
        """A run of `command` (a list, no shell): yields a Prepared to start it with and its
        working folder; the folder and the run's cgroup go when the block ends. With `folder`
        the run works in that folder of the caller's, which stays (a command of --run, its
        first word the executable), never in a shared sandbox.

        A terminal run (a pseudo-terminal as its streams) keeps the session it is started in,
        without bubblewrap's --new-session: the runner starts every run in a new session of
        its own, which has no controlling terminal to type into, so --new-session would only
        repeat that; the pseudo-terminal reaches the program as its streams either way, and
        echo and line editing work as at any terminal."""
        # A command of --run names its files relative to its folder: its first word alone is
        # the executable.
        command = (absolute_command(command) if folder is None else
                   absolute_command(command[:1]) + command[1:])
        shared = (self.acquire_shared(command) if self.isolated and self.share and folder is None
                  else None)
        if shared:
            with self.prepare_served(shared, command, cpu_seconds, terminal) as prepared:
                yield prepared
            return
        given = folder is not None
        folder = folder if given else tempfile.mkdtemp(prefix="lernprogramme-check-",
                                                       dir=self.folders)
        groups = []
        prepared = None
        uid = None
        owner = self.uid if self.isolated else None
        try:
            if self.kind == "user":
                uid = owner = self.users.acquire()
                if uid is None:
                    raise OSError(errno.EAGAIN, "no uid of its own is free for the run")
            if owner is not None and (given or not self.isolated):
                own_folder(folder, owner, given)
            groups = self.cgroups.acquire()
            tmp = "/tmp" if self.isolated else folder
            env = run_environment(folder, tmp, terminal)
            inner = (self.bwrap_argv(command, folder, terminal, env, given) if self.isolated
                     else PARENT + command)
            if uid is not None:
                inner = drop_argv(uid) + inner
            cpu = max(1, math.ceil(cpu_seconds))
            if groups:
                # The shell that joins the cgroups sets the other limits too: one start less.
                argv = join_argv(groups, cpu, self.limits.file_size // 512) + inner
                if uid is not None:
                    argv = self.limit_argv(command, cpu, processes_only=True) + argv
            else:
                argv = self.limit_argv(command, cpu) + inner
            prepared = Prepared(argv, folder, groups, self.isolated,
                                [oom_kills(group) for group in groups], env=env, uid=uid,
                                files=0 if self.isolated else self.files)
            yield prepared
        finally:
            if uid is not None and (prepared is None or not prepared.emptied):
                users.kill_all(uid)
            if given and owner is not None:
                own_folder(folder, None, given)
            if groups:
                self.cgroups.release(groups, prepared is not None and prepared.emptied)
            if not given:
                remove_folder(folder)
            if uid is not None:
                remove_left_files(uid)
                self.users.release(uid)

    @contextlib.contextmanager
    def prepare_served(self, shared, command, cpu_seconds, terminal):
        """prepare() for a run in `shared`: its folder made in the shared sandbox's own."""
        try:
            folder = tempfile.mkdtemp(prefix="run-", dir=shared.root)
            limits = self.rlimits(command, max(1, math.ceil(cpu_seconds)), bool(shared.groups))
            yield Prepared(command, folder, shared.groups, True,
                           [oom_kills(group) for group in shared.groups], served=shared,
                           limits=limits, env=run_environment(folder, "/tmp", terminal))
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
                                                  self.server[1], self.files))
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
        """Forgets what belongs to the process this one was forked from: its cgroups, shared
        sandboxes and the uids of its runs are its own to use and remove."""
        self.lock = threading.Lock()
        self.cgroups.forked()
        if self.users:
            self.users.forked()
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

    def limit_argv(self, command, cpu, processes_only=False):
        """prlimit with the run's resource limits, in front of the command: where no cgroup
        bounds memory and processes, rlimits do; a run as a uid of its own has its processes
        bounded by RLIMIT_NPROC also beside a cgroup (`processes_only`)."""
        limits = self.rlimits(command, cpu, cgroups=False)
        if processes_only:
            limits = {"nproc": limits["nproc"]}
        return [PRLIMIT] + [f"--{name}={value}" for name, value in limits.items()] + ["--"]

    def rlimits(self, command, cpu, cgroups):
        """{prlimit's name of a resource: its bound} of a run of `command`: CPU seconds, file
        size and no core files; without `cgroups`, memory and processes too. A run as a uid of
        its own has that uid's processes alone: RLIMIT_NPROC bounds them as a cgroup would."""
        limits = {"cpu": cpu, "fsize": self.limits.file_size, "core": 0}
        if not cgroups:
            if self.limits.memory and not self.built_with_asan(command):
                limits["data"] = self.limits.memory
            if self.kind == "user":
                limits["nproc"] = self.limits.processes
            else:
                if self.nproc is None:
                    self.nproc = user_processes() + NPROC_MARGIN
                limits["nproc"] = self.nproc
        return limits

    def built_with_asan(self, command):
        path = next((word for word in reversed(command) if os.path.isfile(word)), None)
        if path not in self.asan:
            self.asan[path] = path is not None and file_contains(path, ASAN_MARK)
        return self.asan[path]

    def bwrap_argv(self, command, folder, terminal, env=None, given=False):
        """bubblewrap's command line for `command`, run in `folder` (a given folder of the
        caller's bound as it is, its command's first word the executable)."""
        env = env or run_environment(folder, "/tmp", terminal)
        mounts = mount_argv(self.roots, self.hidden, command, files=self.files,
                            first=0 if given else -1)
        return run_argv(self.bwrap, mounts, command, folder, terminal, env, self.uid,
                        self.files, bind=given)

    def close(self):
        """Closes the shared sandboxes, removes the cgroups made and gives the runs' uids up;
        the runs are over."""
        self.close_shared()
        self.cgroups.close()
        if self.users:
            self.users.close()


def own_folder(folder, uid, tree):
    """Makes `folder` the run's: owned by `uid` (None: by the checker again), with all below
    it where it is the caller's (`tree`), links not followed."""
    owner = (uid, uid) if uid is not None else (os.geteuid(), os.getegid())
    paths = [folder]
    if tree:
        for root, names, files in os.walk(folder):
            paths += [os.path.join(root, name) for name in names + files]
    for path in paths:
        with contextlib.suppress(OSError):
            os.lchown(path, *owner)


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

"""How one run of a program under test is isolated: bubblewrap where it can be had, otherwise
a fallback that still bounds the run.

Each run gets an empty temporary working folder of its own, removed after the run, and limits
on memory, processes, file size and CPU time beside the runner's wall-clock bound.

With bubblewrap (`bwrap`) the run sees only the system's own folders (/usr, /etc and the like),
read-only, its executable and what a wrapper needs (a host script's folder, an interpreter's
installation) read-only, and its working folder; the folders of the cases, of the report and the checker's own working folder are
neither bound nor, where they lie below a system folder, left visible (a tmpfs covers them). It
has no network, its own PID namespace (a child that calls setsid() dies with the run, getppid()
is not the checker) and its own session.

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
"""

import atexit
import contextlib
import dataclasses
import errno
import json
import math
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

MIB = 1024 * 1024
DEFAULT_MEMORY = 512 * MIB
# Processes (threads count too) a run may have at once: a program under test needs one, a
# wrapper (node, valgrind) a dozen threads.
DEFAULT_PROCESSES = 64
# The largest file a run may write; standard output into a file counts.
DEFAULT_FILE_SIZE = 64 * MIB
# Where RLIMIT_NPROC is the only bound on processes: this many beyond the user's own.
NPROC_MARGIN = 1024
# The system's folders a run sees, read-only, where they exist.
SYSTEM_FOLDERS = ("/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/etc")
# The devices a run has: bound one by one, which takes fewer mounts than bubblewrap's --dev
# (no terminal among them: a terminal run has its pseudo-terminal as its streams).
DEVICES = [word for device in ("null", "zero", "full", "random", "urandom")
           for word in ("--dev-bind", f"/dev/{device}", f"/dev/{device}")]
DEVICES += [word for link, target in (("fd", "/proc/self/fd"), ("stdin", "/proc/self/fd/0"),
                                      ("stdout", "/proc/self/fd/1"),
                                      ("stderr", "/proc/self/fd/2"))
            for word in ("--symlink", target, f"/dev/{link}")]
# A name every executable built with AddressSanitizer holds: see RLIMIT_DATA above.
ASAN_MARK = b"__asan_init"
# Where the runs' working folders are made if it can hold them: a file system in memory.
# Making and removing a folder on a disk takes milliseconds, and the runs of a class do it
# one after another (the folder they are made in is locked meanwhile), hundreds of times.
MEMORY_FOLDER = "/dev/shm"
# The server that runs an executable's runs in one sandbox, one after another.
SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sandbox_server.py")
# Its interpreter where the checker's lies outside the system's folders (a build of its own).
SYSTEM_PYTHON = "/usr/bin/python3"
# How long a shared sandbox may take to start, and a run's end to be reported after its kill.
SERVER_START = 30.0
SERVER_KILL = 10.0


@dataclasses.dataclass
class Limits:
    """The bounds of one run; 0 for memory means none."""
    memory: int = DEFAULT_MEMORY
    processes: int = DEFAULT_PROCESSES
    file_size: int = DEFAULT_FILE_SIZE


def folder_base(file_size):
    """The folder the runs' working folders are made in: None (tempfile's choice) where TMPDIR
    names one; else MEMORY_FOLDER where it is a tmpfs this user may write, with room for a
    run on each core writing its largest file at once (what a run writes there counts as
    memory of its cgroup); else None."""
    if os.environ.get("TMPDIR") or mount_kind(MEMORY_FOLDER) != "tmpfs" \
            or not os.access(MEMORY_FOLDER, os.W_OK | os.X_OK):
        return None
    try:
        room = os.statvfs(MEMORY_FOLDER)
    except OSError:
        return None
    enough = room.f_bavail * room.f_frsize >= (os.cpu_count() or 1) * file_size
    return MEMORY_FOLDER if enough else None


def mount_kind(path):
    """The file system type of the mount at `path` exactly; None where nothing is mounted."""
    kind = None
    with contextlib.suppress(OSError):
        with open("/proc/self/mountinfo") as f:
            for line in f:
                fields = line.split()
                if len(fields) > 4 and fields[4] == path and " - " in line:
                    kind = line.split(" - ", 1)[1].split()[0]
    return kind


def find_bwrap():
    return shutil.which("bwrap")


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
        self.cgroups = cgroup_bases()
        # Cgroups are made once and reused by the runs one after another: making and removing
        # one per run costs more than the run of a small program.
        self.free_groups = []
        self.lock = threading.Lock()
        if self.cgroups:
            atexit.register(self.close)
            remove_stale_cgroups(self.cgroups)
        self.asan = {}
        self.nproc = None
        # Idle shared sandboxes, the longest idle first; a class keeps about one per core.
        self.share = share
        self.keys = {}
        self.closes_at_exit = bool(self.cgroups)
        self.idle = []
        self.most_idle = os.cpu_count() or 1
        self.folders = folder_base(self.limits.file_size)
        self.roots = [(path, os.readlink(path) if os.path.islink(path) else None)
                      for path in SYSTEM_FOLDERS if os.path.exists(path)]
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
        if self.cgroups:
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
            groups = self.acquire_cgroups()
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
                self.release_cgroups(groups, prepared is not None and prepared.emptied)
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
            self.keys[command] = tuple(self.mount_argv(list(command), self.server[1]))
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
        self.free_groups = []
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
        """bubblewrap's command line for `command`, run in `folder`: the order of the mounts
        matters, each may cover the ones before."""
        argv = [self.bwrap, "--unshare-all", "--die-with-parent"]
        if not terminal:
            argv.append("--new-session")
        argv += self.mount_argv(command)
        argv += ["--bind", folder, folder, "--chdir", folder, "--setenv", "HOME", folder,
                 "--setenv", "TMPDIR", "/tmp", "--"]
        return argv + command

    def mount_argv(self, command, extra=()):
        """The mounts of a run of `command`, but its working folder: the system's folders, a
        wrapper's and the `extra` ones read-only, the hidden folders covered, the
        executable."""
        argv = []
        roots = [path for path, _ in self.roots]
        for path, link in self.roots:
            # /bin and /lib are links into /usr on a merged system: keep them links.
            argv += ["--symlink", link, path] if link else ["--ro-bind", path, path]
        argv += ["--proc", "/proc", "--tmpfs", "/tmp"] + DEVICES
        folders = sorted(set(wrapper_folders(command[:-1], roots)) | set(extra))
        for path in folders:
            argv += ["--ro-bind", path, path]
        for path in self.hidden:
            if any(path.startswith(root + os.sep) for root in roots + folders) \
                    and os.path.isdir(path):
                argv += ["--tmpfs", path]
        # The executable alone, even where it lies in a folder hidden above.
        for path in command_files(command[-1:]):
            argv += ["--ro-bind", path, path]
        return argv

    def server_argv(self, key, root, fd):
        """bubblewrap's command line for a SharedSandbox with the mounts `key`, its runs'
        folders in `root`, its server reading requests from descriptor `fd`. Everything but
        /tmp and `root` is read-only: a run leaves nothing for the next outside them. The
        server may mount within the sandbox (to uncover its /proc): a run, in namespaces of
        its own, has no such right over the sandbox."""
        return ([self.bwrap, "--unshare-all", "--die-with-parent", "--new-session",
                 "--cap-add", "CAP_SYS_ADMIN"] + list(key)
                + ["--bind", root, root, "--remount-ro", "/", "--chdir", root,
                   "--setenv", "HOME", root, "--setenv", "TMPDIR", "/tmp", "--"]
                + self.server[0] + [str(fd)])

    def acquire_cgroups(self):
        """A set of cgroups no run uses now: a free one, or one made anew."""
        with self.lock:
            if self.free_groups:
                return self.free_groups.pop()
        return self.make_cgroups()

    def release_cgroups(self, groups, emptied=False):
        """Empties `groups` of the processes of the run that used them (unless `emptied`: the
        run's kill has) and frees them, the next run's bound on processes counted from what
        the run left charged."""
        for group in groups:
            if not emptied:
                kill_cgroup(group)
            bound_processes(group, self.limits.processes)
        with self.lock:
            self.free_groups.append(groups)

    def close(self):
        """Closes the shared sandboxes and removes the cgroups made; the runs are over."""
        self.close_shared()
        with self.lock:
            free, self.free_groups = self.free_groups, []
        remove_cgroups([group for groups in free for group in groups])

    def make_cgroups(self):
        """A cgroup per controller base with the run's limits set; [] when none can be made."""
        made = []
        name = f"lernprogramme-check-{os.getpid()}-{next_number()}"
        try:
            for base, files in self.cgroups:
                group = os.path.join(base, name)
                os.mkdir(group)
                made.append(group)
                for file, value in files(self.limits):
                    with open(os.path.join(group, file), "w") as f:
                        f.write(str(value))
        except OSError:
            remove_cgroups(made)
            self.cgroups = []
            return []
        return made


# Without bubblewrap, a process stands between the checker and the program, so that the
# program's parent is not the checker: killing it, or writing to its /proc/<pid>/fd/1, reaches
# that one. timeout (with no time bound: the runner has its own) passes the program's status on,
# a death by signal as the same signal, and says nothing itself, unlike a shell.
PARENT = [shutil.which("timeout") or "timeout", "0"]
# The rlimits where no cgroup can be had. It and timeout are looked up in PATH once: a bare
# name is looked up by each start anew, with a failed exec for each folder before its own.
PRLIMIT = shutil.which("prlimit") or "prlimit"
# Sets the CPU time (seconds) and file size (blocks of 512 bytes) limits, no core files, puts
# the shell into each cgroup named (their count first), then becomes the command.
JOIN_SCRIPT = ('ulimit -t "$1" && ulimit -f "$2" && ulimit -c 0 || exit 125; n=$3; shift 3; '
               'while [ "$n" -gt 0 ]; do echo $$ >"$1" || exit 125; shift; n=$((n - 1)); '
               'done; exec "$@"')


def join_argv(groups, cpu, blocks):
    """The shell's command line that joins `groups` with the CPU time `cpu` (seconds) and the
    file size `blocks`, then runs the words that follow."""
    procs = [os.path.join(group, "cgroup.procs") for group in groups]
    return ["/bin/sh", "-c", JOIN_SCRIPT, "sh", str(cpu), str(blocks), str(len(procs))] + procs


def server_command(roots, source):
    """(command, folders) of the server of a shared sandbox: the checker's own interpreter
    running `source`, the server's code, given whole on the command line, so that no folder
    of the checker's is bound. An interpreter outside the system's folders is replaced by the
    system's own where there is one, else its installation is among `folders` to bind."""
    system = [root for root, _ in roots]
    python = sys.executable
    folders = []
    if not within(os.path.realpath(python), system):
        if os.access(SYSTEM_PYTHON, os.X_OK):
            python = SYSTEM_PYTHON
        else:
            folders = sorted({os.path.realpath(path) for path in (sys.base_prefix, sys.prefix)
                              if not within(os.path.realpath(path), system)})
    return [python, "-I", "-S", "-B", "-c", source], folders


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
    served: "SharedSandbox | None" = None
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


class SharedSandboxError(Exception):
    """A shared sandbox could not start here."""


class SharedSandbox:
    """One bubblewrap sandbox that serves the runs of one executable, one after another
    (sandbox_server.py): bubblewrap's namespaces and mounts are made once, not per run, and
    each run still gets user, PID, IPC and mount namespaces, an empty working folder and
    bounds of its own. Owns the server's process, its cgroups (their bounds hold one run at a
    time) and its folder, in which the runs' folders are made."""

    def __init__(self, box, key):
        self.box = box
        self.key = key
        self.alive = True
        self.process = None
        self.groups = box.acquire_cgroups()
        self.root = tempfile.mkdtemp(prefix="lernprogramme-check-", dir=box.folders)
        self.control, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        try:
            inner = box.server_argv(key, self.root, theirs.fileno())
            argv = (join_argv(self.groups, "unlimited", "unlimited") + inner if self.groups
                    else inner)
            self.process = subprocess.Popen(argv, cwd=self.root, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL, start_new_session=True,
                                            close_fds=True, pass_fds=(theirs.fileno(),))
        except OSError as error:
            self.close()
            raise SharedSandboxError(str(error)) from error
        finally:
            theirs.close()
        ready = self.receive(SERVER_START)
        if not ready or not ready.get("ready"):
            self.close()
            raise SharedSandboxError((ready or {}).get("problem") or "the server did not start")
        for group in self.groups:
            # Beside the server and bubblewrap, charged already, a run's init.
            bound_processes(group, box.limits.processes + 1)

    def start(self, prepared, streams, pass_fds):
        """Has the server start `prepared` with `streams` at 0, 1 and 2 and `pass_fds`."""
        readers, ours = [], []
        fds = []
        for stream in streams:
            if stream == subprocess.PIPE:
                read, write = os.pipe()
                readers.append(os.fdopen(read, "rb"))
                ours.append(write)
                fds.append(write)
            else:
                readers.append(None)
                fds.append(stream if isinstance(stream, int) else stream.fileno())
        request = {"argv": prepared.argv, "cwd": prepared.folder, "fds": [0, 1, 2] + pass_fds,
                   "env": {"HOME": prepared.folder, "TMPDIR": "/tmp"}, "limits": prepared.limits}
        proc = ServedProcess(self, readers[1], readers[2])
        try:
            socket.send_fds(self.control, [json.dumps(request).encode()], fds + pass_fds)
            reply = self.receive(SERVER_START)
        except OSError:
            reply = None
        finally:
            for fd in ours:
                os.close(fd)
        if reply is None:
            self.broke(proc)
        elif "error" in reply:
            for reader in readers:
                if reader is not None:
                    reader.close()
            if not reply.get("ended"):
                self.receive(SERVER_KILL)  # the run's end, after the failed start
            raise OSError(reply["error"], os.strerror(reply["error"]), prepared.argv[0])
        return proc

    def receive(self, timeout):
        """The server's next message, None at its end or after `timeout` seconds without one."""
        ready, _, _ = select.select([self.control], [], [], timeout)
        if not ready:
            return None
        try:
            message = self.control.recv(1 << 16)
        except OSError:
            return None
        return json.loads(message) if message else None

    def wait(self, proc, timeout):
        """Waits up to `timeout` seconds (None: no bound) for the end of the run `proc`;
        True once it has ended, its status in `proc.returncode`."""
        ready, _, _ = select.select([self.control], [], [], timeout)
        if not ready:
            return False
        reply = self.receive(0)
        if reply is None or "status" not in reply:
            self.broke(proc)
        else:
            proc.returncode = os.waitstatus_to_exitcode(reply["status"])
        return True

    def kill(self, proc):
        """Ends the run `proc` with every process of it; the server waits for them all."""
        if proc.returncode is not None:
            return
        try:
            self.control.send(b'{"kill": true}')
        except OSError:
            self.broke(proc)
            return
        if not self.wait(proc, SERVER_KILL):
            self.broke(proc)

    def broke(self, proc):
        """The server is gone or does not answer: its run taken as killed, and the sandbox
        closed with everything in it."""
        self.alive = False
        proc.returncode = -signal.SIGKILL
        self.end_processes()

    def end_processes(self):
        if self.process is None:
            return
        with contextlib.suppress(ProcessLookupError, PermissionError):
            os.killpg(self.process.pid, signal.SIGKILL)
        for group in self.groups:
            kill_cgroup(group)
        self.process.wait()

    def close(self):
        """Ends the server with what it runs, and frees its cgroups and folder."""
        self.alive = False
        self.control.close()
        self.end_processes()
        if self.groups:
            self.box.release_cgroups(self.groups, emptied=True)
            self.groups = []
        remove_folder(self.root)


class ServedProcess:
    """A run in a SharedSandbox, used as the runners use a Popen: its pipes (None where the
    stream was not a pipe), poll() and wait(); `returncode` negative for a signal."""

    def __init__(self, shared, stdout, stderr):
        self.shared = shared
        self.stdout = stdout
        self.stderr = stderr
        self.returncode = None

    def poll(self):
        if self.returncode is None:
            self.shared.wait(self, 0)
        return self.returncode

    def wait(self, timeout=None):
        if self.returncode is None and not self.shared.wait(self, timeout):
            raise subprocess.TimeoutExpired("the run", timeout)
        return self.returncode

    def kill(self):
        self.shared.kill(self)


def oom_kills(group):
    """How many processes the memory cgroup `group` has killed (0 for another kind)."""
    for file in ("memory.events", "memory.oom_control"):
        for line in (read_control(os.path.join(group, file)) or "").splitlines():
            key, _, value = line.partition(" ")
            if key == "oom_kill" and value.strip().isdigit():
                return int(value)
    return 0


# The cgroup files found missing: a group of one controller lacks the other's files, and
# every run would look for them again.
_missing = set()


def read_control(path):
    """The text of the cgroup file `path`, None where it cannot be read. Read without
    Python's file objects, each of which costs three more system calls, for files that
    every run reads."""
    if path in _missing:
        return None
    try:
        fd = os.open(path, os.O_RDONLY | os.O_CLOEXEC)
    except FileNotFoundError:
        _missing.add(path)
        return None
    except OSError:
        return None
    try:
        chunks = []
        while chunk := os.read(fd, 65536):
            chunks.append(chunk)
    except OSError:
        return None
    finally:
        os.close(fd)
    return b"".join(chunks).decode(errors="replace")


_counter = iter(range(1, 1 << 62))


def next_number():
    return next(_counter)


def command_files(command):
    """The absolute paths of the command's words that name files (the executable, a wrapper's
    script), bound read-only so that the run can start them from its own folder."""
    files = []
    for word in command:
        if os.sep in word and os.path.isfile(word):
            files.append(os.path.abspath(word))
    return files


def wrapper_folders(words, roots):
    """The folders a wrapper's files need, outside the system's: a script's own folder (it may
    import modules beside it), or the whole package it lies in where there is one (a node
    script imports from its package's node_modules and from the folders beside its own), an
    interpreter's whole installation (<prefix>/bin/python3 needs <prefix>/lib). Never / itself:
    /bin/sh, whose folder is a link into /usr on a merged system, needs none."""
    folders = set()
    for path in command_files(words):
        if within(os.path.realpath(path), roots):
            continue
        folder = os.path.dirname(path)
        if os.path.basename(folder) == "bin":
            folder = os.path.dirname(folder)
        folder = package_root(folder) or folder
        if folder != os.sep and not within(folder, roots):
            folders.add(folder)
    return sorted(folders)


def within(path, roots):
    """True when `path` is one of the folders `roots` or lies below one."""
    return any(path == root or path.startswith(root + os.sep) for root in roots)


def package_root(folder):
    """The nearest folder at or above `folder` that holds node_modules: the package a node
    script belongs to. None where there is none."""
    while True:
        # Never the whole file system: / stays out of reach however it is laid out.
        if folder != os.sep and os.path.isdir(os.path.join(folder, "node_modules")):
            return folder
        parent = os.path.dirname(folder)
        if parent == folder:
            return None
        folder = parent


def absolute_command(command):
    """`command` with each word that names a file as an absolute path: a run starts in its own
    working folder, where a relative path names nothing."""
    return [os.path.abspath(word) if os.sep in word and os.path.exists(word) else word
            for word in command]


def file_contains(path, mark):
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


def cgroup_bases():
    """[(folder, limits)] where a run's cgroup can be made: limits(Limits) gives the files to
    write. A cgroup v2 folder with memory and pids delegated, or the v1 memory and pids
    folders of this process; [] when neither."""
    own = {}
    with contextlib.suppress(OSError):
        with open("/proc/self/cgroup") as f:
            for line in f:
                _, controllers, path = line.rstrip("\n").split(":", 2)
                for controller in controllers.split(",") if controllers else [""]:
                    own[controller] = path
    mounts = cgroup_mounts()
    v2 = mounts.get("")
    if v2 and "" in own:
        folder = v2[0] + cgroup_path(own[""], v2[1])
        try:
            with open(os.path.join(folder, "cgroup.subtree_control")) as f:
                enabled = f.read().split()
        except OSError:
            enabled = []
        if {"memory", "pids"} <= set(enabled) and os.access(folder, os.W_OK):
            return [(folder, lambda limits: [("memory.max", limits.memory or "max"),
                                             ("memory.swap.max", 0),
                                             ("pids.max", limits.processes)])]
    bases = []
    for controller, files in (("memory", v1_memory), ("pids", v1_pids)):
        if controller not in mounts or controller not in own:
            return []
        mount, root = mounts[controller]
        folder = mount + cgroup_path(own[controller], root)
        if not os.access(folder, os.W_OK):
            return []
        bases.append((folder, files))
    return bases


STALE = re.compile(r"lernprogramme-check-(\d+)-\d+")


def remove_stale_cgroups(bases):
    """Removes the cgroups a checker left when it ended without its exit handlers (a worker
    of a process pool ends with os._exit): those of processes no longer running."""
    stale = []
    for base, _ in bases:
        with contextlib.suppress(OSError):
            for name in os.listdir(base):
                match = STALE.fullmatch(name)
                if match and not running(int(match.group(1))):
                    stale.append(os.path.join(base, name))
    remove_cgroups(stale)


def running(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    return True


def v1_memory(limits):
    return [("memory.limit_in_bytes", limits.memory or -1)]


def v1_pids(limits):
    return [("pids.max", limits.processes)]


def cgroup_path(path, root):
    """A path of /proc/self/cgroup below the mount's root, as a path below the mount point."""
    if root != "/" and (path == root or path.startswith(root + "/")):
        path = path[len(root):]
    return path.rstrip("/")


def cgroup_mounts():
    """{controller: (mount point, root)} of the cgroup v1 mounts, "" for the v2 one."""
    mounts = {}
    with contextlib.suppress(OSError):
        with open("/proc/self/mountinfo") as f:
            for line in f:
                fields = line.split()
                if " - " not in line:
                    continue
                after = line.split(" - ", 1)[1].split()
                kind, options = after[0], after[2].split(",") if len(after) > 2 else []
                if kind == "cgroup2":
                    mounts.setdefault("", (fields[4], fields[3]))
                elif kind == "cgroup":
                    for option in options:
                        mounts.setdefault(option, (fields[4], fields[3]))
    return mounts


def kill_cgroup(group):
    """Kills every process in `group` until none is left (a fork between two reads too);
    True when none is, False when the group cannot be read or still holds a process after
    5 s. Killed processes take a millisecond or so to go: the reads come that often at
    first."""
    deadline = time.monotonic() + 5
    pause = 0.0002
    while time.monotonic() < deadline:
        text = read_control(os.path.join(group, "cgroup.procs"))
        if text is None:
            return False
        pids = [int(line) for line in text.split()]
        if not pids:
            return True
        for pid in pids:
            with contextlib.suppress(ProcessLookupError, PermissionError):
                os.kill(pid, signal.SIGKILL)
        time.sleep(pause)
        pause = min(pause * 2, 0.005)
    return False


def bound_processes(group, processes):
    """Lets `processes` more start in `group`, beside the tasks still charged to it: bubblewrap
    leaves the init of a run's PID namespace to the system to reap, which can take a second or
    more, and until then that task counts. Reused at once, a group would otherwise fill up with
    them until no run in it could start."""
    charged = read_control(os.path.join(group, "pids.current"))
    if charged is None or not charged.strip().isdigit():
        return
    with contextlib.suppress(OSError):
        fd = os.open(os.path.join(group, "pids.max"), os.O_WRONLY | os.O_CLOEXEC)
        try:
            os.write(fd, str(processes + int(charged)).encode())
        finally:
            os.close(fd)


def remove_cgroups(groups):
    """Removes `groups`, waiting for them all at once: the killed processes leave a group
    only once they are reaped, the init of a run's PID namespace by the system, which can take
    a few seconds on a busy machine."""
    for group in groups:
        kill_cgroup(group)
    left = list(groups)
    deadline = time.monotonic() + 10
    while left and time.monotonic() < deadline:
        left = [group for group in left if not removed(group)]
        if left:
            time.sleep(0.005)


def removed(group):
    """False while `group` still holds a task; True once it is gone, or cannot be removed at
    all (waiting would not help)."""
    try:
        os.rmdir(group)
    except OSError as error:
        return error.errno != errno.EBUSY
    return True


def remove_entry(path):
    """Removes a folder as remove_folder does, or a file or link."""
    if os.path.isdir(path) and not os.path.islink(path):
        remove_folder(path)
    else:
        with contextlib.suppress(OSError):
            os.unlink(path)


def remove_folder(folder):
    """Removes the run's folder whatever the run left in it: read-only folders too."""
    def writable(function, path, _):
        with contextlib.suppress(OSError):
            os.chmod(os.path.dirname(path), 0o700)
            if os.path.isdir(path) and not os.path.islink(path):
                os.chmod(path, 0o700)
            function(path)
    shutil.rmtree(folder, onerror=writable)

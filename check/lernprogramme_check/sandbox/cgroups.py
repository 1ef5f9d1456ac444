"""The cgroups that bound a run's memory and processes, where the checker may make them (cgroup
v1 or v2 with the memory and pids controllers delegated): found, made, reused, emptied of a
run's processes and removed. Unlike rlimits, a cgroup counts the memory used, not the address
space reserved, and the processes of the run alone."""

import contextlib
import errno
import os
import re
import signal
import threading
import time


class CgroupPool:
    """The cgroups of one sandbox's runs, one set per run going on: made once and reused by
    the runs one after another, since making and removing one per run costs more than the run
    of a small program. `bases` is empty where none can be made (then a run gets none); owns
    the groups it made until close()."""

    def __init__(self, bases, limits):
        self.bases = bases
        self.limits = limits
        self.free = []
        self.lock = threading.Lock()

    def acquire(self):
        """A set of cgroups no run uses now: a free one, or one made anew."""
        with self.lock:
            if self.free:
                return self.free.pop()
        return self.make()

    def release(self, groups, emptied=False):
        """Empties `groups` of the processes of the run that used them (unless `emptied`: the
        run's kill has) and frees them, the next run's bound on processes counted from what
        the run left charged."""
        for group in groups:
            if not emptied:
                kill_cgroup(group)
            bound_processes(group, self.limits.processes)
        with self.lock:
            self.free.append(groups)

    def forked(self):
        """Forgets the groups of the process this one was forked from: they are its own."""
        self.lock = threading.Lock()
        self.free = []

    def close(self):
        """Removes the free groups; the runs are over."""
        with self.lock:
            free, self.free = self.free, []
        remove_cgroups([group for groups in free for group in groups])

    def make(self):
        """A cgroup per controller base with the run's limits set; [] when none can be made."""
        made = []
        name = f"lernprogramme-check-{os.getpid()}-{next_number()}"
        try:
            for base, files in self.bases:
                group = os.path.join(base, name)
                os.mkdir(group)
                made.append(group)
                for file, value in files(self.limits):
                    with open(os.path.join(group, file), "w") as f:
                        f.write(str(value))
        except OSError:
            remove_cgroups(made)
            self.bases = []
            return []
        return made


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
    """A number no cgroup of this process has had."""
    return next(_counter)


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
    """True while a process `pid` exists (one of another user's too)."""
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    return True


def v1_memory(limits):
    """The files and values of a cgroup v1 memory group's bound."""
    return [("memory.limit_in_bytes", limits.memory or -1)]


def v1_pids(limits):
    """The files and values of a cgroup v1 pids group's bound."""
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

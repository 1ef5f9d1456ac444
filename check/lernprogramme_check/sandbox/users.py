"""The users a checker started as root runs its programs as: uids of their own, never root.

A run as root could write the host's /proc/sys, read /etc/shadow and hold every capability.
So a root checker takes unprivileged uids from RUN_UIDS, each with the group of the same
number, no supplementary group and no capability: one for all its bubblewrap sandboxes (each
run in a PID namespace of its own), and without bubblewrap one per run going on, so that
killing every process of that uid after a run (kill(-1) from a process of that uid) ends
only that run's processes, a daemon that left the run's session too. A lock file per uid
keeps two checkers (or two worker processes of one) from taking the same uid. A checker
started by an ordinary user runs its programs as that user: it has no other uid to give."""

import contextlib
import errno
import fcntl
import os
import shutil
import subprocess
import threading

# The uids (and groups) a root checker runs programs as; a uid a user or group of the system
# has is skipped. Below the range systemd gives its dynamic users (61184 on), within the
# 16-bit uids a container maps.
RUN_UIDS = range(61000, 61184)
# Where the lock files of the uids in use lie: a folder of root's alone.
LOCK_FOLDERS = ("/run/lernprogramme-check", "/tmp/lernprogramme-check-root")
SETPRIV = shutil.which("setpriv") or "/usr/bin/setpriv"
# Kills every process of the uid it runs as but itself, again while one is found (a fork
# between two passes); zombies count as found, so the passes are bounded.
KILL_ALL = 'i=0; while kill -KILL -1 2>/dev/null && [ "$i" -lt 50 ]; do i=$((i + 1)); done'
# The folders every user may write, in which a run without bubblewrap could leave files for
# the next run of its uid.
SHARED_FOLDERS = ("/tmp", "/var/tmp", "/dev/shm")


def as_root():
    """True when the checker runs as root, and so has uids of its own to give its runs."""
    return os.geteuid() == 0


def drop_argv(uid):
    """setpriv's command line that runs the words after it as `uid` and its group, with no
    supplementary group, no capability and no new privileges (NoNewPrivs)."""
    return [SETPRIV, f"--reuid={uid}", f"--regid={uid}", "--clear-groups", "--inh-caps=-all",
            "--bounding-set=-all", "--no-new-privs", "--"]


class RunUsers:
    """The uids of one checker's runs as root (RUN_UIDS, locked while held); nothing as an
    ordinary user (`available` False). Owns the lock files it holds until close()."""

    def __init__(self):
        self.available = as_root() and os.access(SETPRIV, os.X_OK)
        self.lock = threading.Lock()
        self.held = {}  # uid: the descriptor of its lock file
        self.free = []
        self.shared = None
        self.folder = None

    def sandbox_uid(self):
        """The uid of every bubblewrap sandbox of this checker: taken once, kept."""
        with self.lock:
            if self.shared is None:
                self.shared = self.take()
            return self.shared

    def acquire(self):
        """A uid no run of any checker uses now, with no process left of it; None where none
        can be had."""
        with self.lock:
            if self.free:
                return self.free.pop()
            uid = self.take()
        if uid is not None:
            kill_all(uid)
        return uid

    def release(self, uid):
        """Gives `uid` back for the next run, once its run's processes are all gone."""
        with self.lock:
            self.free.append(uid)

    def take(self):
        """Locks the next uid of RUN_UIDS no other checker holds; None when all are held."""
        folder = self.lock_folder()
        if folder is None:
            return None
        for uid in RUN_UIDS:
            if uid in self.held or system_name(uid):
                continue
            fd = os.open(os.path.join(folder, f"{uid}.lock"),
                         os.O_RDWR | os.O_CREAT | os.O_CLOEXEC | os.O_NOFOLLOW, 0o600)
            try:
                fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except OSError as error:
                os.close(fd)
                if error.errno in (errno.EWOULDBLOCK, errno.EAGAIN):
                    continue
                raise
            self.held[uid] = fd
            return uid
        return None

    def lock_folder(self):
        """The folder of the lock files: made for root alone, never a link someone left."""
        if self.folder is None:
            for folder in LOCK_FOLDERS:
                with contextlib.suppress(FileExistsError, OSError):
                    os.mkdir(folder, 0o700)
                with contextlib.suppress(OSError):
                    status = os.lstat(folder)
                    if status.st_uid == 0 and (status.st_mode & 0o77) == 0 \
                            and os.path.isdir(folder) and not os.path.islink(folder):
                        self.folder = folder
                        break
        return self.folder

    def forked(self):
        """Forgets the uids of the process this one was forked from, but the sandboxes' one:
        a run of its own without bubblewrap takes a uid of its own."""
        self.lock = threading.Lock()
        self.free = []
        self.held = {uid: fd for uid, fd in self.held.items() if uid == self.shared}

    def close(self):
        """Ends what is left of every uid held for runs without bubblewrap and gives the uids
        up. The sandboxes' uid is left alone: their PID namespaces end their runs, and a worker
        process forked from this one may still use it."""
        with self.lock:
            held, self.held, self.free = self.held, {}, []
            shared, self.shared = self.shared, None
        for uid, fd in held.items():
            if uid != shared:
                kill_all(uid)
            os.close(fd)


def system_name(uid):
    """True when a user or a group of the system has the number `uid`."""
    import grp
    import pwd
    for lookup in (pwd.getpwuid, grp.getgrgid):
        try:
            lookup(uid)
            return True
        except KeyError:
            pass
    return False


def kill_all(uid):
    """Kills every process of `uid`, from a process of that uid: a run's daemons, whatever
    session or process group they moved to."""
    with contextlib.suppress(OSError):
        subprocess.run(drop_argv(uid) + ["/bin/sh", "-c", KILL_ALL], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)


def remove_left_files(uid):
    """Removes what `uid` left in the folders every user may write (a file, a folder, a System
    V segment): the next run of that uid finds nothing of this one."""
    from .folders import remove_entry
    for folder in SHARED_FOLDERS:
        with contextlib.suppress(OSError):
            for entry in os.scandir(folder):
                with contextlib.suppress(OSError):
                    if entry.stat(follow_symlinks=False).st_uid == uid:
                        remove_entry(entry.path)
    remove_ipc(uid)


# /proc/sysvipc's files: the kind ipcrm removes, and the columns of the key and of the uid.
SYSV_IPC = (("shm", "-m", 1, 7), ("msg", "-q", 1, 7), ("sem", "-s", 1, 4))


def remove_ipc(uid):
    """Removes the System V shared memory, queues and semaphores of `uid`."""
    for kind, option, id_column, uid_column in SYSV_IPC:
        ids = []
        with contextlib.suppress(OSError):
            with open(f"/proc/sysvipc/{kind}") as f:
                next(f, None)
                for line in f:
                    fields = line.split()
                    if len(fields) > uid_column and fields[uid_column] == str(uid):
                        ids.append(fields[id_column])
        for ipc in ids:
            with contextlib.suppress(OSError):
                subprocess.run(["ipcrm", option, ipc], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, timeout=10)


def folder_size(folder):
    """The bytes of the files below `folder` (links not followed)."""
    total = 0
    for root, _, names in os.walk(folder):
        for name in names:
            with contextlib.suppress(OSError):
                total += os.lstat(os.path.join(root, name)).st_blocks * 512
    return total

"""Serves the runs of one executable inside one bubblewrap sandbox, one run after another, so
that bubblewrap's namespaces and mounts are made once per executable, not once per run.

Started by shared.SharedSandbox with a socket (SOCK_SEQPACKET) whose descriptor is its first
argument and, as its second, a JSON object: the uid to drop to once /proc is uncovered (as
root; null for an ordinary user), the folder the runs' folders are made in and the bytes a
run's working folder may hold. Each request is one message: a JSON object (argv, working
folder, environment, limits, the descriptor numbers the run gets) with the run's descriptors
attached. Each run
gets user, PID, IPC and mount namespaces of its own, nested in the sandbox's, and a /proc
of its PID namespace, in which /proc/sys is read-only and no further user namespace can be
made; it is nobody there and has no capability once the program is executed; its working
folder is a file system of its own, bounded, and the environment the request gives:

    server ── init (PID 1 of the run, cloned into its namespaces) ── the program

so a child that calls setsid() dies with the run's init, no run sees the server's or another
run's processes, and getppid() names the run's own init (1), not the checker. The server
and the init are not dumpable: a run cannot open their descriptors through /proc. Replies:
{"started": true} or {"error": errno} once the program is executed (or could not be), then
{"status": wait status, "full": [the folders it filled]} once every process of the run is
gone (none after {"error": errno, "ended": true}: nothing was started); a {"kill": true}
message ends the run early. The run's /tmp is emptied after it; the rest of the sandbox
outside its working folder and /tmp is read-only.

Standard library only, no site packages and nothing of this package: its source is given
whole as the command line of the checker's interpreter (or the system's), with nothing of the
checker's folders bound.
"""

import ctypes
import errno
import fcntl
import json
import os
import resource
import select
import shutil
import signal
import socket
import sys

# clone's number where it is known; with no stack or thread arguments, their order (which
# differs between these) does not matter.
SYS_CLONE = {"x86_64": 56, "aarch64": 220, "riscv64": 220, "ppc64le": 120, "s390x": 120}.get(
    os.uname().machine)
CLONE_NEWNS = 0x00020000
CLONE_NEWIPC = 0x08000000
CLONE_NEWUSER = 0x10000000
CLONE_NEWPID = 0x20000000
PR_SET_DUMPABLE = 4
MNT_DETACH = 2
MS_RDONLY, MS_NOSUID, MS_NODEV, MS_NOEXEC = 1, 2, 4, 8
MS_REMOUNT, MS_BIND, MS_REC = 32, 4096, 16384
MAX_FDS = 64
FIRST_MOVED = 100
# The uid and group a run has in its own user namespace: nobody.
RUN_ID = 65534
# The server's own uid and group, which a run's are mapped to: read before a run's init is
# cloned, in whose user namespace they are unmapped until then.
OWN_IDS = [os.geteuid(), os.getegid()]
LIMITS = {"cpu": resource.RLIMIT_CPU, "fsize": resource.RLIMIT_FSIZE,
          "core": resource.RLIMIT_CORE, "data": resource.RLIMIT_DATA,
          "nproc": resource.RLIMIT_NPROC}

libc = ctypes.CDLL(None, use_errno=True)


def checked(result):
    if result == -1:
        error = ctypes.get_errno()
        raise OSError(error, os.strerror(error))
    return result


def main():
    control = socket.socket(fileno=int(sys.argv[1]))
    os.set_inheritable(control.fileno(), False)
    config = json.loads(sys.argv[2])
    checked(libc.prctl(PR_SET_DUMPABLE, 0, 0, 0, 0))
    # The interpreter's own handler would answer a run's SIGINT to its init.
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    problem = probe(config)
    control.send(json.dumps({"ready": problem is None, "problem": problem}).encode())
    if problem is not None:
        return
    while True:
        try:
            message, fds, _, _ = socket.recv_fds(control, 1 << 20, MAX_FDS)
        except (ConnectionError, OSError):
            return
        if not message:
            return
        serve(control, json.loads(message), fds, config)


def probe(config):
    """None when a run's namespaces, /proc and folder can be made here; else why not. As root
    the server drops to the runs' uid here, for good, once /proc is uncovered."""
    try:
        uncover_proc()
        if config["uid"] is not None:
            drop(config["uid"])
        pid = clone_init()
    except OSError as error:
        return f"no namespaces for a run: {error.strerror}"
    if pid == 0:
        try:
            enter_run(config)
        except OSError as error:
            os._exit(min(error.errno or 1, 125))
        os._exit(0)
    _, status = os.waitpid(pid, 0)
    code = os.waitstatus_to_exitcode(status)
    return None if code == 0 else f"no user mapping or /proc for a run: {os.strerror(code)}"


def write(path, text):
    fd = os.open(path, os.O_WRONLY | os.O_CLOEXEC)
    try:
        os.write(fd, text.encode())
    finally:
        os.close(fd)


def drop(uid):
    """Becomes `uid` and its group, with no supplementary group: no capability is left."""
    os.setgroups([])
    os.setresgid(uid, uid, uid)
    os.setresuid(uid, uid, uid)
    OWN_IDS[:] = [uid, uid]
    checked(libc.prctl(PR_SET_DUMPABLE, 0, 0, 0, 0))


def serve(control, request, fds, config):
    """One run: started, reported, waited for until none of its processes is left."""
    for fd in fds:
        os.set_inheritable(fd, False)
    executed_r, executed_w = os.pipe()
    events_r, events_w = os.pipe()
    try:
        init = clone_init()
    except OSError as error:
        for fd in fds + [executed_r, executed_w, events_r, events_w]:
            os.close(fd)
        control.send(json.dumps({"error": error.errno, "ended": True}).encode())
        return
    if init == 0:
        os.close(executed_r)
        os.close(events_r)
        run_init(request, fds, executed_w, events_w, config)
    for fd in fds + [executed_w, events_w]:
        os.close(fd)
    error = read_all(executed_r)
    os.close(executed_r)
    control.send(json.dumps({"error": int(error)} if error else {"started": True}).encode())
    status, full = watch(control, events_r, init)
    os.close(events_r)
    os.waitpid(init, 0)
    if is_full("/tmp"):
        full.append("/tmp")
    empty_folder("/tmp")
    control.send(json.dumps({"status": status, "full": full}).encode())


def clone_init():
    """Like fork(), but the child is PID 1 of a new PID namespace, in new user, IPC (no System
    V segment outlives its run) and mount namespaces (for a /proc of the run's own): one copy
    of this process per run, where unshare() would need one more."""
    if SYS_CLONE is None:
        raise OSError(errno.ENOSYS, f"no clone known on {os.uname().machine}")
    pid = libc.syscall(SYS_CLONE, CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWIPC | CLONE_NEWNS
                       | signal.SIGCHLD, None, None,
                       None, None)
    return checked(pid)


def watch(control, events_r, init):
    """(the program's wait status, the folders it filled), reported by the run's init, once
    the run has no process left (the init's end kills the rest of its namespace); a kill
    message ends the run first."""
    status, full, text = None, [], b""
    poller = select.poll()
    poller.register(control, select.POLLIN)
    poller.register(events_r, select.POLLIN)
    while True:
        for fd, _ in poller.poll():
            if fd == events_r:
                chunk = os.read(events_r, 4096)
                if not chunk:
                    return (status if status is not None else int(signal.SIGKILL)), full
                text += chunk
                if text.endswith(b"\n"):
                    status, filled = (int(word) for word in text.split())
                    full = ["working folder"] if filled else []
            else:
                if not control.recv(4096):
                    sys.exit(0)  # the checker is gone; bubblewrap takes the run with it
                try:
                    os.kill(init, signal.SIGKILL)
                except ProcessLookupError:
                    pass


def run_init(request, fds, executed_w, events_w, config):
    """PID 1 of the run: maps its user, makes its /proc and folder, starts the program, reaps
    whatever is left to it, and on the program's end reports its status and whether it
    filled its folder, and ends, which kills the rest of the namespace. Never returns."""
    try:
        enter_run(config)
        os.mkdir(request["cwd"], 0o755)
        program = spawn(request, fds)
    except OSError as error:
        os.write(executed_w, str(error.errno or 1).encode())
        os._exit(127)
    for fd in fds + [executed_w]:
        os.close(fd)
    while True:
        try:
            pid, status = os.wait()
        except ChildProcessError:
            os._exit(0)
        if pid == program:
            os.write(events_w, b"%d %d\n" % (status, is_full(config["root"])))
            os._exit(0)


def enter_run(config):
    """What a run's init makes before the program starts: the user mapped, a /proc of the
    run's own, read-only in /proc/sys and with no user namespace to make, and a working folder
    bounded in size."""
    map_user()
    mount_proc()
    close_proc()
    options = f"mode=1777,size={config['files']}" if config["files"] else "mode=1777"
    checked(libc.mount(b"tmpfs", config["root"].encode(), b"tmpfs", MS_NOSUID | MS_NODEV,
                       options.encode()))


def close_proc():
    """No further user namespace in the run (where one would give the program every
    capability over namespaces of its own) and /proc/sys read-only: the init alone may
    write either, being the namespace's owner, and does so before the program starts."""
    write("/proc/sys/user/max_user_namespaces", "0")
    checked(libc.mount(b"/proc/sys", b"/proc/sys", None, MS_BIND | MS_REC, None))
    checked(libc.mount(None, b"/proc/sys", None,
                       MS_BIND | MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC,
                       None))


def is_full(folder):
    """True when the file system at `folder` has no room left."""
    try:
        room = os.statvfs(folder)
    except OSError:
        return False
    return room.f_bavail == 0


def mount_proc():
    """A /proc of the run's PID namespace: /proc/<its pid> is the program's own, as a
    sanitizer's leak check reads it, and no process outside the run shows."""
    checked(libc.mount(b"proc", b"/proc", b"proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, None))


def uncover_proc():
    """Removes what bubblewrap bound over parts of the sandbox's /proc (read-only copies of
    /proc/irq and /proc/bus): the kernel lets a run mount a /proc of its own only where the
    whole of one is in sight."""
    with open("/proc/self/mountinfo") as f:
        points = [line.split()[4] for line in f]
    for point in reversed(points):
        if point.startswith("/proc/"):
            checked(libc.umount2(point.encode(), MNT_DETACH))


def map_user():
    """Maps the run's user and group, nobody in its namespace, to the sandbox's own: a file
    the run makes needs an owner there, and a program that is nobody, not root, keeps no
    capability once executed. The maps are files of this process, its own only while it is
    dumpable: it is, for as long as it writes them."""
    checked(libc.prctl(PR_SET_DUMPABLE, 1, 0, 0, 0))
    try:
        write("/proc/self/uid_map", f"{RUN_ID} {OWN_IDS[0]} 1")
        write("/proc/self/setgroups", "deny")
        write("/proc/self/gid_map", f"{RUN_ID} {OWN_IDS[1]} 1")
    finally:
        checked(libc.prctl(PR_SET_DUMPABLE, 0, 0, 0, 0))


def spawn(request, fds):
    """Starts the program in a session of its own, its signals at their defaults, with the
    run's limits, descriptors, folder and environment; its pid. OSError when it cannot be
    executed."""
    for name, value in request["limits"].items():
        resource.setrlimit(LIMITS[name], (value, value))
    try:
        write("/proc/self/oom_score_adj", "1000")  # a run out of memory, not its server
    except OSError:
        pass
    os.chdir(request["cwd"])
    # Out of the way of the numbers they go to: each dup2 below may take one.
    moved = [fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, FIRST_MOVED) for fd in fds]
    actions = [(os.POSIX_SPAWN_DUP2, fd, target) for fd, target in zip(moved, request["fds"])]
    signals = signal.valid_signals() - {signal.SIGKILL, signal.SIGSTOP}
    argv = request["argv"]
    return os.posix_spawnp(argv[0], argv, request["env"],
                           file_actions=actions, setsid=True, setsigdef=signals,
                           setsigmask=())


def read_all(fd):
    chunks = []
    while chunk := os.read(fd, 64):
        chunks.append(chunk)
    return b"".join(chunks)


def empty_folder(folder):
    """Removes what a run left in `folder`, whatever its modes."""
    for entry in os.scandir(folder):
        if entry.is_dir(follow_symlinks=False):
            shutil.rmtree(entry.path, onerror=make_writable)
        else:
            try:
                os.unlink(entry.path)
            except OSError:
                pass


def make_writable(function, path, _):
    """rmtree's error handler: the folders of `path` made writable (each that this uid owns),
    then `function` again."""
    for folder in (os.path.dirname(path), path):
        try:
            if os.path.isdir(folder) and not os.path.islink(folder):
                os.chmod(folder, 0o700)
        except OSError:
            pass
    try:
        if function in (os.rmdir, os.unlink, os.remove):
            function(path)
        else:  # a folder that could not be read: read again, now that it may be
            shutil.rmtree(path, ignore_errors=True)
    except OSError:
        pass


if __name__ == "__main__":
    main()

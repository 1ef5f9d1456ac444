"""The shared sandbox's client: one bubblewrap sandbox that serves the runs of one executable,
one after another, through its server (server.py), so that bubblewrap's namespaces and mounts
are made once per executable, not once per run."""

import contextlib
import json
import os
import select
import signal
import socket
import subprocess
import sys
import tempfile

from .bwrap import server_argv, within
from .cgroups import bound_processes, join_argv, kill_cgroup
from .folders import remove_folder

# The server that runs an executable's runs in one sandbox, one after another.
SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "server.py")
# Its interpreter where the checker's lies outside the system's folders (a build of its own).
SYSTEM_PYTHON = "/usr/bin/python3"
# How long a shared sandbox may take to start, and a run's end to be reported after its kill.
SERVER_START = 30.0
SERVER_KILL = 10.0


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


class SharedSandboxError(Exception):
    """A shared sandbox could not start here."""


class SharedSandbox:
    """One bubblewrap sandbox that serves the runs of one executable, one after another
    (server.py): bubblewrap's namespaces and mounts are made once, not per run, and
    each run still gets user, PID, IPC and mount namespaces, an empty working folder and
    bounds of its own. Owns the server's process, its cgroups (their bounds hold one run at a
    time) and its folder, in which the runs' folders are made."""

    def __init__(self, box, key):
        self.box = box
        self.key = key
        self.alive = True
        self.process = None
        self.groups = box.cgroups.acquire()
        self.root = tempfile.mkdtemp(prefix="lernprogramme-check-", dir=box.folders)
        self.control, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        try:
            inner = server_argv(box.bwrap, key, self.root, box.server[0], theirs.fileno(),
                                box.uid, box.files)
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
                   "env": prepared.env, "limits": prepared.limits}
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
            proc.full = reply.get("full", [])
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
            self.box.cgroups.release(self.groups, emptied=True)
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
        # The run's folders it filled, as its sandbox tells once it has ended.
        self.full = []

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

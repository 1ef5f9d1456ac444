"""Running a case: an executable (behind its wrapper, if any) on a case's input, at a pipe, at
a pseudo-terminal or under valgrind, bounded in time and output, each run isolated as its
sandbox.Sandbox says. What a run gave is a results.RunResult; judge/ says what it means.
Nothing here compares anything with a case.
"""

import os
import select
import selectors
import shutil
import subprocess
import tempfile
import time

from . import casefile
from . import sandbox as sandboxes
from .judge.memcheck import VALGRIND_ERROR_STATUS
from .results import DEFAULT_TIMEOUT, OUTPUT_LIMIT, RunResult, TerminalResult

# How long a terminal session's diagnosis of a missing prompt may take: most of it waiting
# for the prompt, the rest, once the input is typed anyway, for the prompt held back.
PROMPT_WAIT = 5.0
AFTER_TYPING_SHARE = 0.2
# Valgrind's log is read up to this; its findings come first.
LOG_LIMIT = 1024 * 1024
# Memcheck: every error and every definite or indirect leak ends the run with a status no case
# expects; the report goes to a log of its own, so standard error stays the program's.
VALGRIND_OPTIONS = ["--quiet", "--leak-check=full", "--errors-for-leak-kinds=definite,indirect",
                    f"--error-exitcode={VALGRIND_ERROR_STATUS}", "--track-origins=yes"]


def set_status(result, returncode):
    """Sets the status or the signal of `result` from a Popen-style return code."""
    if returncode < 0:
        result.status, result.signal = None, -returncode
    else:
        result.status, result.signal = returncode, None


_plain = []


def plain_sandbox():
    """The sandbox of a runner called without one: no isolation, the fallback's folder and
    limits (the reliability scripts)."""
    if not _plain:
        _plain.append(sandboxes.Sandbox(isolate=False))
    return _plain[0]


def cpu_bound(timeout):
    """The CPU time a run may take beside its wall-clock bound: a second more, so that the
    wall clock cuts a busy loop first and the report says so."""
    return timeout + 1


def open_stdout(target, folder):
    """The file a case's stdout header names: the full device, or the plain name in the run's
    own folder, made new there (never a link someone left)."""
    if target in casefile.DEVICES:
        return open(target, "wb")
    if not casefile.stdout_name_valid(target):
        raise ValueError(f"stdout: {target!r} names no file of the run")
    flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC
    return os.fdopen(os.open(os.path.join(folder, target), flags, 0o600), "wb")


def run_process(command, stdin_data, stdout_target=None, timeout=DEFAULT_TIMEOUT,
                output_limit=OUTPUT_LIMIT, sandbox=None, pass_fds=(), folder=None):
    """Runs `command` (no shell) in its sandbox and a session of its own; returns a RunResult.
    With `folder` it runs in that folder of the caller's (a command of --run, see
    Sandbox.prepare), else in an empty one of its own.

    Output is read while the program runs, so one that hangs or writes without end is killed
    with everything it started at the time or size limit; so is a child that keeps the output
    open after the program has ended. OSError when the command cannot be started."""
    start = time.monotonic()
    sandbox = sandbox or plain_sandbox()
    with tempfile.TemporaryFile() as inp, \
            sandbox.prepare(command, cpu_bound(timeout), folder=folder) as run:
        inp.write(stdin_data)
        inp.seek(0)
        target = open_stdout(stdout_target, run.folder) if stdout_target else subprocess.PIPE
        try:
            proc = run.start(inp, target, subprocess.PIPE, pass_fds)
        finally:
            if stdout_target:
                target.close()
        result = RunResult(timeout=timeout, output_limit=output_limit)
        try:
            collect(proc, result, run)
        finally:
            run.kill(proc)
            proc.wait()
            for pipe in (proc.stdout, proc.stderr):
                if pipe is not None:
                    pipe.close()
        result.out_of_memory = run.out_of_memory()
        result.full = run.full_folders(proc)
        result.seconds = time.monotonic() - start
        return result


def watch_end(proc, run, selector):
    """Registers the end of the program with `selector` where a process it started could
    outlive it (no PID namespace ends them with it); the descriptor, or None."""
    if not run.lingers() or not hasattr(os, "pidfd_open"):
        return None
    try:
        ended = os.pidfd_open(proc.pid)
    except OSError:
        return None
    selector.register(ended, selectors.EVENT_READ, None)
    return ended


def collect(proc, result, run):
    """Reads the run's output until it ends or a bound cuts it, into `result`. Once the
    program has ended, what it started is killed, as a PID namespace would: a child that
    holds its output gets the same verdict in the sandbox and out of it."""
    captured = {}
    selector = selectors.DefaultSelector()
    for name, pipe in (("stdout", proc.stdout), ("stderr", proc.stderr)):
        if pipe is not None:
            captured[name] = bytearray()
            selector.register(pipe, selectors.EVENT_READ, name)
    ended = watch_end(proc, run, selector)
    pipes = len(captured)
    deadline = time.monotonic() + result.timeout
    last_output = None
    while pipes and result.ended:
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            if proc.poll() is not None:
                result.held = True
            else:
                result.timed_out = True
            break
        for key, _ in selector.select(min(remaining, 0.5)):
            if key.data is None:
                selector.unregister(ended)
                run.kill(proc)
                continue
            chunk = os.read(key.fileobj.fileno(), 65536)
            if not chunk:
                selector.unregister(key.fileobj)
                key.fileobj.close()
                pipes -= 1
                continue
            last_output = time.monotonic()
            room = result.output_limit - len(captured[key.data])
            captured[key.data] += chunk[:max(room, 0)]
            if len(chunk) > room:
                result.cut = key.data
                break
    selector.close()
    if ended is not None:
        os.close(ended)
    if result.ended:
        try:
            proc.wait(timeout=max(deadline - time.monotonic(), 0.1))
        except subprocess.TimeoutExpired:
            result.timed_out = True
    if not result.ended:
        run.kill(proc)
    if last_output is not None:
        result.quiet = time.monotonic() - last_output
    set_status(result, run.status(proc.wait()))
    result.stdout = bytes(captured.get("stdout", b""))
    result.stderr = bytes(captured["stderr"])


def find_valgrind(valgrind="valgrind"):
    """The valgrind to run: `valgrind` itself when it names a path, else looked up in PATH;
    None when there is none."""
    if os.sep in valgrind:
        return valgrind if os.access(valgrind, os.X_OK) else None
    return shutil.which(valgrind)


def run_valgrind(command, stdin_data, stdout_target=None, timeout=DEFAULT_TIMEOUT,
                 valgrind="valgrind", sandbox=None):
    """Runs `command` under valgrind's memcheck, in the same sandbox; the RunResult carries
    valgrind's log. The log is a file the run cannot name (valgrind has its descriptor), so
    the program cannot delete or forge it in its working folder."""
    with tempfile.TemporaryFile() as log:
        result = run_process([valgrind] + VALGRIND_OPTIONS + [f"--log-fd={log.fileno()}", "--"]
                             + command, stdin_data, stdout_target, timeout, sandbox=sandbox,
                             pass_fds=(log.fileno(),))
        log.seek(0)
        result.log = log.read(LOG_LIMIT).decode(errors="replace")
    return result


# ---------------------------------------------------------------------------- terminal


class Screen:
    """What a program at a pseudo-terminal has shown, its line ends as \\n."""

    def __init__(self, fd, output_limit):
        self.fd = fd
        self.data = b""
        self.closed = False
        self.output_limit = output_limit

    def text(self):
        return self.data.replace(b"\r\n", b"\n")

    def read_some(self, deadline):
        remaining = deadline - time.monotonic()
        if remaining <= 0 or self.closed:
            return False
        ready, _, _ = select.select([self.fd], [], [], remaining)
        if not ready:
            return False
        try:
            chunk = os.read(self.fd, 65536)
        except OSError:  # Linux reports the program's end at the master as EIO
            chunk = b""
        if not chunk:
            self.closed = True
            return False
        self.data += chunk
        if len(self.data) > self.output_limit:
            self.closed = True
        return True

    def wait_for(self, expected, deadline):
        """Reads until the screen shows `expected`; "ok", "differs" or "short" (still
        a part of it, at the deadline or the end)."""
        while True:
            now = self.text()
            if now == expected:
                return "ok"
            if not expected.startswith(now):
                return "differs"
            if not self.read_some(deadline):
                now = self.text()
                return "ok" if now == expected else "differs" if not expected.startswith(now) \
                    else "short"


def start_at_terminal(run):
    """Starts the prepared `run` with a new pseudo-terminal as its standard streams; returns
    (proc, master), or None when no pseudo-terminal can be had. OSError when the command
    cannot be started."""
    try:
        master, slave = os.openpty()
    except OSError:
        return None
    try:
        proc = run.start(slave, slave, slave)
    except OSError:
        os.close(master)
        raise
    finally:
        os.close(slave)
    return proc, master


def run_session(command, steps, timeout=DEFAULT_TIMEOUT, output_limit=OUTPUT_LIMIT,
                sandbox=None):
    """Runs a terminal session of `steps` (screen to wait for, bytes typed or None) in its
    sandbox; returns a TerminalResult, or None when no pseudo-terminal can be had. Types each
    input only when its prompt is on the screen, so a prompt the program forgot to flush shows
    as missing."""
    sandbox = sandbox or plain_sandbox()
    with sandbox.prepare(command, cpu_bound(timeout), terminal=True) as run:
        return run_at_terminal(run, steps, timeout, output_limit)


def run_at_terminal(run, steps, timeout, output_limit):
    """run_session's run, once prepared: the session driven at a new pseudo-terminal."""
    started = start_at_terminal(run)
    if started is None:
        return None
    proc, master = started
    screen = Screen(master, output_limit)
    result = TerminalResult(timeout=timeout, output_limit=output_limit)
    start = time.monotonic()
    try:
        drive_session(proc, screen, steps, result)
        result.closed = screen.closed
        if result.stopped is None:
            # A program that closed the terminal has ended, or is about to.
            try:
                set_status(result, run.status(proc.wait(timeout=1.0 if screen.closed else 0)))
            except subprocess.TimeoutExpired:
                result.timed_out = True
    finally:
        run.kill(proc)
        proc.wait()
        os.close(master)
    result.out_of_memory = run.out_of_memory()
    result.full = run.full_folders(proc)
    result.stdout = screen.text()
    result.seconds = time.monotonic() - start
    return result


def drive_session(proc, screen, steps, result):
    """Waits for each step's screen and types its input, into `result`."""
    deadline = time.monotonic() + result.timeout
    expected = b""
    for wait, typed in steps:
        expected += wait
        step_deadline = min(deadline, time.monotonic() + PROMPT_WAIT * (1 - AFTER_TYPING_SHARE)) \
            if typed is not None else deadline
        state = screen.wait_for(expected, step_deadline)
        if state == "short" and typed is not None:
            type_unprompted(screen, expected, typed, deadline, result)
            return
        if state != "ok":
            result.stopped = state
            return
        result.steps += 1
        if typed is not None:
            os.write(screen.fd, casefile.keystrokes(typed))
            expected += casefile.echoed(typed)
    while screen.read_some(deadline):
        pass


def type_unprompted(screen, expected, typed, deadline, result):
    """Types the input whose prompt is not on the screen, and reads on until the missing part
    shows after the echo of the input (a prompt held in a buffer, a line end written after
    the read) or the rest of the prompt wait is over."""
    result.stopped = "stalled"
    result.stall_screen = screen.text()
    missing = expected[len(result.stall_screen):]
    os.write(screen.fd, casefile.keystrokes(typed))
    echo = casefile.echoed(typed) + (b"" if typed == casefile.END_OF_INPUT else b"\n")
    later = min(deadline, time.monotonic() + PROMPT_WAIT * AFTER_TYPING_SHARE)

    def shown():
        after = screen.text()[len(result.stall_screen):]
        return missing in (after[len(echo):] if after.startswith(echo) else after)

    while not shown() and screen.read_some(later):
        pass


# ---------------------------------------------------------------------------- executables


def startable(path, wrapped):
    """None when `path` can be run, else the one-line reason it cannot."""
    if not os.path.exists(path):
        return f"{path}: no such file (build it first, or name the executable to check)"
    if os.path.isdir(path):
        return f"{path}: is a folder, not an executable"
    if not wrapped and not os.access(path, os.X_OK):
        return f"{path}: not executable (chmod +x {path}, or name the built program)"
    if not wrapped:
        # Started in a sandbox, the executable is run by bubblewrap or prlimit, whose failure
        # to start it would look like the program's own; what the kernel would refuse is
        # told here instead.
        try:
            with open(path, "rb") as f:
                start = f.read(4)
        except OSError:
            return None  # executable, not readable: the kernel alone can tell
        if not start:
            return f"{path}: cannot be started: the file is empty"
        if start != b"\x7fELF" and not start.startswith(b"#!"):
            return (f"{path}: cannot be started: neither a program (ELF) nor a script with "
                    "its #! line")
    return None


def executable_command(path, wrapper=()):
    """(the path as run, the command): `wrapper`'s words in front of the executable."""
    # A bare name is a file here, never a program looked up in PATH.
    if os.sep not in path:
        path = os.path.join(os.curdir, path)
    return path, list(wrapper) + [path]

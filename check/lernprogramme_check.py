"""lernprogramme-check: runs the golden cases of a program against anyone's executable.

The cases (casefile.py describes their format) state byte for byte what a correct program
writes. This module runs an executable on each case, bounded in time and output, compares, and
reports per check what differs, where, and the likely cause. Many executables run in parallel;
one's hang or crash never holds up or spoils another's report.
"""

import argparse
import concurrent.futures
import csv
import json
import os
import re
import select
import selectors
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

import casefile
from casefile import CaseError, visible

PROGRAM = "lernprogramme-check"
# A run that writes more than this to one stream is taken as writing without end and cut.
OUTPUT_LIMIT = 1024 * 1024
DEFAULT_TIMEOUT = 10.0
# How long a terminal session waits for a prompt before it takes the program to be waiting
# for input without having shown it.
PROMPT_WAIT = 5.0
EXIT_PASS, EXIT_FAIL, EXIT_USAGE = 0, 1, 2
FORMATS = ("text", "json", "junit", "gradescope", "csv")
VALGRIND = ["valgrind", "--quiet", "--leak-check=full", "--errors-for-leak-kinds=definite,indirect",
            "--error-exitcode=99", "--track-origins=yes"]
NOT_COUNTED = "not counted: this project's own choice where the exercise leaves it open"


class UsageError(Exception):
    """Wrong arguments, unreadable cases, a missing executable: exit status 2, one line."""


# ---------------------------------------------------------------------------- running


class Run:
    """What one bounded run gave: exit status (negative: the signal), both streams, and
    `problem`, set when the run was cut: "timeout", "output" or "held"."""

    def __init__(self, status, stdout, stderr, problem=None, detail=""):
        self.status = status
        self.stdout = stdout
        self.stderr = stderr
        self.problem = problem
        self.detail = detail


def kill_group(proc):
    """Kills the process group `proc` leads, so no child of it outlives the run."""
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass


def run(command, stdin_data, stdout_target=None, timeout=DEFAULT_TIMEOUT,
        output_limit=OUTPUT_LIMIT):
    """Runs `command` (no shell) in a process group of its own; returns a Run.

    Output is read while the program runs, so one that hangs or writes without end is killed
    with its whole group at the time or size limit; so is a child that keeps the output open
    after the program has ended. OSError when the command cannot be started."""
    with tempfile.TemporaryFile() as inp:
        inp.write(stdin_data)
        inp.seek(0)
        target = open(stdout_target, "wb") if stdout_target else subprocess.PIPE
        try:
            proc = subprocess.Popen(command, stdin=inp, stdout=target, stderr=subprocess.PIPE,
                                    start_new_session=True, close_fds=True)
        finally:
            if stdout_target:
                target.close()
        try:
            return collect(proc, timeout, output_limit)
        finally:
            kill_group(proc)
            proc.wait()
            for pipe in (proc.stdout, proc.stderr):
                if pipe is not None:
                    pipe.close()


def collect(proc, timeout, output_limit):
    captured = {}
    selector = selectors.DefaultSelector()
    for name, pipe in (("stdout", proc.stdout), ("stderr", proc.stderr)):
        if pipe is not None:
            captured[name] = bytearray()
            selector.register(pipe, selectors.EVENT_READ, name)
    deadline = time.monotonic() + timeout
    problem, detail = None, ""
    while selector.get_map() and problem is None:
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            problem = "held" if proc.poll() is not None else "timeout"
            break
        for key, _ in selector.select(min(remaining, 0.5)):
            chunk = os.read(key.fileobj.fileno(), 65536)
            if not chunk:
                selector.unregister(key.fileobj)
                key.fileobj.close()
                continue
            room = output_limit - len(captured[key.data])
            captured[key.data] += chunk[:max(room, 0)]
            if len(chunk) > room:
                problem, detail = "output", key.data
    selector.close()
    if problem is None:
        try:
            proc.wait(timeout=max(deadline - time.monotonic(), 0.1))
        except subprocess.TimeoutExpired:
            problem = "timeout"
    if problem is not None:
        kill_group(proc)
    status = proc.wait()
    return Run(status, bytes(captured.get("stdout", b"")), bytes(captured["stderr"]), problem,
               detail)


def signal_name(number):
    try:
        return signal.Signals(number).name
    except ValueError:
        return f"signal {number}"


# ---------------------------------------------------------------------------- comparing


class Failure:
    """One thing a check found wrong: in which part (`what`), where, and its likely causes.
    For a difference of lines, `line` is the line number and `expected` and `actual` the two
    lines with invisible bytes spelled out, None for a side that has ended before."""

    def __init__(self, what, message, line=None, expected=None, actual=None, hints=()):
        self.what = what
        self.message = message
        self.line = line
        self.expected = expected
        self.actual = actual
        self.hints = list(hints)

    def as_dict(self):
        return {"what": self.what, "message": self.message, "line": self.line,
                "expected": self.expected, "actual": self.actual, "hints": self.hints}

    def text(self):
        lines = [self.message]
        if self.line is not None:
            lines.append(f"  expected: {quoted(self.expected)}")
            lines.append(f"  actual:   {quoted(self.actual)}")
        lines += [f"  hint: {hint}" for hint in self.hints]
        return "\n".join(lines)


def quoted(text):
    return "(nothing: the output ends before)" if text is None else f'"{text}"'


def first_difference(expected, actual):
    """(line number, expected line, actual line) of the first line in which they differ, a
    side being None when it has ended; None when they are equal."""
    if expected == actual:
        return None
    want = expected.splitlines(keepends=True)
    got = actual.splitlines(keepends=True)
    for index in range(max(len(want), len(got))):
        w = want[index] if index < len(want) else None
        g = got[index] if index < len(got) else None
        if w != g:
            return index + 1, w, g
    return None


def shown(line):
    return None if line is None else visible(line)


UMLAUTS = {"ä": "ae", "ö": "oe", "ü": "ue", "Ä": "Ae", "Ö": "Oe", "Ü": "Ue", "ß": "ss"}


def written_out(line):
    """`line` with its umlauts written out as two letters, as "ue" for "ü"."""
    text = line.decode("utf-8", errors="surrogateescape")
    for umlaut, letters in UMLAUTS.items():
        text = text.replace(umlaut, letters)
    return text.encode("utf-8", errors="surrogateescape")


def blanks_as_one(line):
    return re.sub(rb"[ \t]+", b" ", line)


def line_hints(w, g):
    """Hints for an expected line `w` and the actual line `g` that differ."""
    if w is None or g is None:
        return []
    if g.replace(b"\r\n", b"\n") == w:
        return ["the line ends in a carriage return (\\r\\n, CRLF): write \\n alone"]
    if g.rstrip(b" \t\n") == w.rstrip(b" \t\n") and g.endswith(b"\n") == w.endswith(b"\n"):
        body = w.rstrip(b"\n")
        if len(g.rstrip(b"\n")) < len(body):
            ending = visible(body[len(body.rstrip(b" \t")):])
            return ["blanks or tabs at the end of the line are missing: the case ends it in "
                    f'"{ending}" (a prompt\'s last blank?)']
        return ["blanks or tabs at the end of the line that the case does not have"]
    if blanks_as_one(g) == blanks_as_one(w):
        if b"\t" in w and b"\t" not in g:
            return ["blanks where the case has a tab (\\t)"]
        if b"\t" in g and b"\t" not in w:
            return ["a tab (\\t) where the case has blanks"]
        return ["blanks and tabs differ from the case"]
    try:
        g.decode("utf-8")
    except UnicodeDecodeError:
        if w.startswith(g.decode("latin-1").encode("utf-8")):
            return ["an umlaut written as Latin-1 (ISO-8859-1); the case expects UTF-8, two "
                    "bytes each: save the source file as UTF-8"]
        return ["the output is not valid UTF-8 (invalid bytes are shown as \\xNN)"]
    if written_out(w) == g and w != g:
        return ['an umlaut written out as "ue", "oe" or "ae"; the case expects the umlaut '
                "itself (ü, ö, ä) in UTF-8"]
    return []


def without_byte(data, offset):
    return data[:offset] + data[offset + 1:]


def line_end_hints(expected, actual, line_number):
    """Hints when a line end is missing or one too many where the outputs part."""
    offset = len(os.path.commonprefix([expected, actual]))
    before = expected[:offset].rsplit(b"\n", 1)[-1]
    if actual == expected + b"\n":
        return ["a line end too many at the end of the output"]
    if expected == actual + b"\n":
        return ["the line end at the end of the output is missing (end the last line with "
                "std::endl or \\n)"]
    if actual[offset:offset + 1] == b"\n" and moves_on(expected, without_byte(actual, offset),
                                                       line_number):
        if not before:
            return ["a line end too many: an empty line the case does not have (a prompt "
                    "followed by std::endl?)"]
        return [f'a line end after "{visible(before)}" where the text must go on on the '
                "same line (a prompt waits on its line: write it without std::endl or \\n)"]
    if expected[offset:offset + 1] == b"\n" and moves_on(without_byte(expected, offset), actual,
                                                         line_number):
        return [f'a line end missing after "{visible(before)}"' if before else
                "an empty line missing here"]
    return []


def moves_on(expected, actual, line_number):
    """True when `expected` and `actual` now agree beyond line `line_number`."""
    difference = first_difference(expected, actual)
    return difference is None or difference[0] > line_number


def stream_hints(name, other_name, expected, actual, other_actual):
    """A hint when the text missing from `actual` stands on the other stream instead."""
    offset = len(os.path.commonprefix([expected, actual]))
    missing = expected[offset:].split(b"\n", 1)[0]
    if missing.strip() and missing in other_actual:
        streams = {"standard output": "std::cout", "standard error": "std::cerr"}
        return [f"this line is on {other_name} instead: write it to {name} "
                f"({streams[name]}, not {streams[other_name]})"]
    return []


def compare_stream(name, expected, actual, other_name, other_actual):
    """The Failure of stream `name` when it differs from `expected`, else None."""
    difference = first_difference(expected, actual)
    if difference is None:
        return None
    number, w, g = difference
    hints = (line_end_hints(expected, actual, number) + line_hints(w, g)
             + stream_hints(name, other_name, expected, actual, other_actual))
    return Failure(name, f"{name} differs at line {number} ({len(expected)} bytes expected, "
                   f"{len(actual)} written)", number, shown(w), shown(g), hints)


def status_failure(status, expected, refusal=False):
    """The Failure of an exit status, or None when it is what the case asks."""
    if status < 0:
        return crash_failure(status)
    if refusal:
        if status != 0:
            return None
        return Failure("status", "exit status 0, but a refusal must end with a status other "
                       "than 0", hints=["return 1 (or exit(1)) after the error message"])
    if status == expected:
        return None
    hint = ("main must return 0 when the run succeeds" if expected == 0 else
            f"the case expects exit status {expected}: return {expected} from main")
    return Failure("status", f"exit status {status}, expected {expected}", hints=[hint])


SIGNAL_CAUSES = {
    "SIGSEGV": "an invalid memory access: a null or dangling pointer, or an index out of range",
    "SIGABRT": "abort(): an exception nobody caught, a failed assert, or a damaged heap",
    "SIGFPE": "an arithmetic error such as an integer division by zero",
    "SIGBUS": "an invalid memory access",
}


def crash_failure(status):
    name = signal_name(-status)
    return Failure("status", f"killed by {name}: the program crashed",
                   hints=[SIGNAL_CAUSES.get(name, f"the program was ended by {name}")])


def waiting_hint(stdin_data):
    lines = [line.strip() for line in stdin_data.splitlines() if line.strip()]
    where = "at choice 7" if lines and lines[-1] == b"7" else "at the end of input"
    return (f"it waits for input after the last expected output: does it stop {where}?")


def cut_failure(result, timeout, stdin_data):
    """The Failure of a run that was cut at the time or output limit."""
    if result.problem == "output":
        return Failure("run", f"wrote more than {OUTPUT_LIMIT // 1024} KiB to "
                       f"{'standard output' if result.detail == 'stdout' else 'standard error'}"
                       "; cut there", hints=["output without end: a loop that does not stop "
                                             "at the end of input?"])
    if result.problem == "held":
        return Failure("run", f"the program ended, but a process it started still held its "
                       f"output open after {timeout:g} s; its process group was killed")
    return Failure("run", f"still running after {timeout:g} s; killed with its process group",
                   hints=[waiting_hint(stdin_data)])


def compare_exact(case, result):
    """Every byte and the exit status, as the case states them."""
    found = [status_failure(result.status, case.status),
             None if case.stdout_target else
             compare_stream("standard output", case.sections["stdout"], result.stdout,
                            "standard error", result.stderr),
             compare_stream("standard error", case.sections["stderr"], result.stderr,
                            "standard output", result.stdout)]
    return [failure for failure in found if failure]


def compare_refusal(case, result):
    """A refusal: the stated output so far, a message on standard error, a status not 0."""
    failures = []
    failure = status_failure(result.status, case.status, refusal=True)
    if failure:
        failures.append(failure)
    expected = case.sections["stdout"]
    if not case.stdout_target and not result.stdout.startswith(expected):
        failure = compare_stream("standard output", expected, result.stdout[:len(expected)],
                                 "standard error", result.stderr)
        failures.append(failure)
    if not any(line.strip() for line in result.stderr.splitlines()):
        hints = []
        if len(result.stdout) > len(expected) and not case.stdout_target:
            hints.append("the message is on standard output: write it to standard error "
                         "(std::cerr)")
        failures.append(Failure("standard error", "standard error is empty: a refusal says "
                                "why on standard error, in one line or more", hints=hints))
    return failures


def demand(case, strict):
    """What the check asks of this case: exact, refusal or open (reported, not counted)."""
    return "exact" if strict or case.choice is None else case.choice


def check_case(command, case, timeout, strict):
    """Runs one case; returns its list of Failures (empty when it passes). OSError when the
    command cannot be started."""
    result = run(command, case.sections["stdin"], case.stdout_target, timeout)
    failures = []
    if result.problem:
        failures.append(cut_failure(result, timeout, case.sections["stdin"]))
        difference = compare_exact_output(case, result)
        if difference:
            failures.append(difference)
        return failures
    if demand(case, strict) == "refusal":
        return compare_refusal(case, result)
    return compare_exact(case, result)


def compare_exact_output(case, result):
    """For a cut run: where its output so far leaves the case's, if it does."""
    if case.stdout_target:
        return None
    expected = case.sections["stdout"]
    so_far = result.stdout
    if expected.startswith(so_far):
        return None
    return compare_stream("standard output", expected, so_far, "standard error", result.stderr)


# ---------------------------------------------------------------------------- memcheck


def memcheck_failures(command, case, timeout):
    """Runs the case under valgrind's memcheck; Failures for its errors and leaks."""
    with tempfile.TemporaryDirectory() as directory:
        log = os.path.join(directory, "valgrind.log")
        result = run(VALGRIND + [f"--log-file={log}", "--"] + command, case.sections["stdin"],
                     case.stdout_target, timeout * 10)
        report = ""
        if os.path.exists(log):
            with open(log, errors="replace") as f:
                report = f.read()
    if result.problem:
        return [cut_failure(result, timeout * 10, case.sections["stdin"])]
    if result.status != 99:
        return []
    return valgrind_report(report)


FRAME = re.compile(r"^==\d+==\s+(?:at|by) 0x[0-9A-Fa-f]+: (.*)$")
HEADER = re.compile(r"^==\d+== (\S.*)$")


def valgrind_report(log):
    """One Failure per kind of valgrind finding (errors, leaks), with its first own frame."""
    findings = {}
    heading = None
    for line in log.splitlines():
        frame = FRAME.match(line)
        header = HEADER.match(line)
        if header and not frame:
            text = header.group(1)
            if "lost in loss record" in text or re.match(r"(Invalid|Conditional|Use of|"
                                                         r"Mismatched|Source and|Syscall|"
                                                         r"Argument)", text):
                heading = text
            continue
        if frame and heading and "vgpreload" not in frame.group(1) \
                and "vg_replace" not in frame.group(1):
            kind = "leak" if "lost in loss record" in heading else "error"
            findings.setdefault(kind, []).append(f"{heading}, at {frame.group(1)}")
            heading = None
    failures = []
    for kind, items in findings.items():
        what = "memory leak" if kind == "leak" else "memory error"
        failures.append(Failure("memcheck", f"valgrind: {len(items)} {what}"
                                f"{'s' if len(items) > 1 else ''}; the first: {items[0]}"))
    if not failures:
        failures.append(Failure("memcheck", "valgrind reported an error (status 99)"))
    return failures


# ---------------------------------------------------------------------------- terminal


class Screen:
    """What a program at a pseudo-terminal has shown, its line ends as \\n."""

    def __init__(self, fd):
        self.fd = fd
        self.data = b""
        self.closed = False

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
        if len(self.data) > OUTPUT_LIMIT:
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


def start_at_terminal(command):
    """Starts `command` with a new pseudo-terminal as its standard streams; returns (proc,
    master), or None when no pseudo-terminal can be had. OSError when the command cannot be
    started."""
    try:
        master, slave = os.openpty()
    except OSError:
        return None
    try:
        proc = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=slave,
                                start_new_session=True, close_fds=True)
    except OSError:
        os.close(master)
        raise
    finally:
        os.close(slave)
    return proc, master


def check_session(command, session, timeout):
    """Runs a terminal session; returns its Failures, or None when it cannot run for want of
    a pseudo-terminal. Types each input only when its prompt is on the screen, so a prompt the
    program forgot to flush shows as missing."""
    started = start_at_terminal(command)
    if started is None:
        return None
    proc, master = started
    screen = Screen(master)
    try:
        return drive_session(proc, screen, session, timeout)
    finally:
        kill_group(proc)
        proc.wait()
        os.close(master)


def drive_session(proc, screen, session, timeout):
    deadline = time.monotonic() + timeout
    expected = b""
    for wait, typed in session.steps:
        expected += wait
        step_deadline = min(deadline, time.monotonic() + PROMPT_WAIT) if typed is not None \
            else deadline
        state = screen.wait_for(expected, step_deadline)
        if state == "short" and typed is not None:
            return [unflushed_prompt(screen, expected, typed, deadline)]
        if state != "ok":
            return [screen_failure(expected, screen, session, timeout)]
        if typed is not None:
            os.write(screen.fd, typed + b"\n")
            expected += typed
    while screen.read_some(deadline):
        pass
    if screen.text() != expected:
        return [screen_failure(expected, screen, session, timeout)]
    if not screen.closed:
        return [Failure("terminal", f"still running {timeout:g} s after the last input",
                        hints=[waiting_hint(session.steps[-2][1] if len(session.steps) > 1
                                            else b"")])]
    failure = status_failure(proc.wait(), 0)
    return [failure] if failure else []


def unflushed_prompt(screen, expected, typed, deadline):
    """The Failure of a prompt that was not on the screen when the input was due."""
    shown_so_far = screen.text()
    missing = expected[len(shown_so_far):]
    os.write(screen.fd, typed + b"\n")
    later = min(deadline, time.monotonic() + PROMPT_WAIT)
    while screen.read_some(later) and missing not in screen.text()[len(shown_so_far):]:
        pass
    hints = []
    if missing.strip() and missing in screen.text()[len(shown_so_far):]:
        hints.append("the prompt shows only after the input was typed: the program waits for "
                     "input without flushing its output first (write std::flush, or std::endl "
                     "where a line ends, before reading; keep std::cin tied to std::cout)")
    else:
        hints.append("the prompt never showed while the program waited for input: is its "
                     "output flushed before it reads?")
    tail = shown_so_far.rsplit(b"\n", 1)[-1]
    where = f'stops at "{visible(tail)}"' if shown_so_far else "is empty"
    return Failure("terminal", f"the screen {where} while the program waits for input; "
                   f'missing: "{visible(missing)}"', hints=hints)


def screen_failure(expected, screen, session, timeout):
    """The Failure of a screen that left the session's; shown against the whole session."""
    now = screen.text()
    if first_difference(expected, now) is None:
        return Failure("terminal", f"the screen is not complete after {timeout:g} s")
    whole = session.screen()
    number, w, g = first_difference(whole, now) or first_difference(expected, now)
    return Failure("terminal", f"the screen differs at line {number} (typed input is echoed)",
                   number, shown(w), shown(g),
                   line_end_hints(whole, now, number) + line_hints(w, g))


# ---------------------------------------------------------------------------- checks


class Check:
    """The outcome of one check of one executable."""

    def __init__(self, item, kind, demand_, failures, skipped=None, points=None):
        self.name = item.name + (" (memcheck)" if kind == "memcheck" else "")
        self.description = item.description
        self.kind = kind
        self.demand = demand_
        self.counted = demand_ != "open" and skipped is None
        self.failures = failures
        self.skipped = skipped
        self.passed = skipped is None and not failures
        self.max_points = (points if points is not None else item.points) if self.counted else 0
        self.points = self.max_points if self.passed else 0

    def hint(self):
        return next((hint for failure in self.failures for hint in failure.hints), None)

    def as_dict(self):
        return {"name": self.name, "description": self.description, "kind": self.kind,
                "demand": self.demand, "counted": self.counted, "passed": self.passed,
                "skipped": self.skipped, "points": self.points, "max_points": self.max_points,
                "failures": [failure.as_dict() for failure in self.failures],
                "hint": self.hint()}


def run_check(command, item, kind, options):
    """Runs one check; a Check. OSError when the executable cannot be started."""
    points = options.points.get(item.name)
    if kind == "terminal":
        failures = check_session(command, item, options.timeout)
        if failures is None:
            return Check(item, kind, "exact", [], skipped="no pseudo-terminal available")
        return Check(item, kind, "exact", failures, points=points)
    if kind == "memcheck":
        return Check(item, kind, "exact", memcheck_failures(command, item, options.timeout),
                     points=points)
    return Check(item, kind, demand(item, options.strict),
                 check_case(command, item, options.timeout, options.strict), points=points)


class Submission:
    """One executable and the checks run on it, in the order of the cases."""

    def __init__(self, path, command, error=None):
        self.path = path
        self.command = command
        self.error = error
        self.checks = []

    def counted(self):
        return [check for check in self.checks if check.counted]

    def passed(self):
        return sum(check.passed for check in self.counted())

    def points(self):
        return sum(check.points for check in self.counted())

    def max_points(self):
        return sum(check.max_points for check in self.counted())


def startable(path, wrapped):
    """None when `path` can be run, else the one-line reason it cannot."""
    if not os.path.exists(path):
        return f"{path}: no such file (build it first, or name the executable to check)"
    if os.path.isdir(path):
        return f"{path}: is a folder, not an executable"
    if not wrapped and not os.access(path, os.X_OK):
        return f"{path}: not executable (chmod +x {path}, or name the built program)"
    return None


def executable_command(path, wrapper):
    # A bare name is a file here, never a program looked up in PATH.
    if os.sep not in path:
        path = os.path.join(os.curdir, path)
    return path, list(wrapper) + [path]


def plan_checks(items, memcheck):
    """[(item, kind)]: each case, each session, and with memcheck each case under valgrind."""
    plan = []
    for item in items:
        kind = "terminal" if isinstance(item, casefile.Session) else "case"
        plan.append((item, kind))
        if memcheck and kind == "case":
            plan.append((item, "memcheck"))
    return plan


def check_all(paths, items, options, on_check=None):
    """Checks every executable in `paths` on `items`, options.jobs at a time; returns the
    Submissions. `on_check(submission, check)` sees the checks in order as they end."""
    submissions = []
    for path in paths:
        shown_path, command = executable_command(path, options.wrapper)
        submissions.append(Submission(path, command, startable(shown_path, options.wrapper)))
    plan = plan_checks(items, options.memcheck)
    with concurrent.futures.ThreadPoolExecutor(max(options.jobs, 1)) as pool:
        futures = [[pool.submit(guarded_check, submission.command, item, kind, options)
                    for item, kind in plan] if submission.error is None else []
                   for submission in submissions]
        for submission, jobs in zip(submissions, futures):
            for job in jobs:
                check, error = job.result()
                if error and submission.error is None:
                    submission.error = error
                    for other in jobs:
                        other.cancel()
                if submission.error is None:
                    submission.checks.append(check)
                    if on_check:
                        on_check(submission, check)
    return submissions


def guarded_check(command, item, kind, options):
    """run_check, with a command that cannot be started turned into its one-line reason."""
    try:
        return run_check(command, item, kind, options), None
    except OSError as error:
        return None, f"{command[-1]}: cannot be started: {error.strerror or error}"


# ---------------------------------------------------------------------------- cases


def case_folder(program, cases_root):
    return cases_root.replace("{program}", program)


def known_programs(cases_root):
    """The names that have cases under `cases_root`."""
    base = cases_root.split("{program}")[0]
    return sorted(name for name in listdir(base)
                  if any(f.endswith(casefile.CASE_SUFFIX)
                         for f in listdir(case_folder(name, cases_root))))


def listdir(path):
    try:
        return os.listdir(path)
    except OSError:
        return []


def load_items(folder):
    """Reads every case and session in `folder`, in name order; UsageError when one cannot
    be read or none is there."""
    files = sorted(name for name in listdir(folder)
                   if name.endswith((casefile.CASE_SUFFIX, casefile.SESSION_SUFFIX)))
    items = []
    seen = set()
    for name in files:
        path = os.path.join(folder, name)
        try:
            item = (casefile.read_case(path) if name.endswith(casefile.CASE_SUFFIX)
                    else casefile.read_session(path))
        except (CaseError, OSError, UnicodeDecodeError) as error:
            raise UsageError(f"cannot read the case: {error}") from None
        if item.name in seen:
            raise UsageError(f"{path}: a second check named {item.name}")
        seen.add(item.name)
        items.append(item)
    return items


# ---------------------------------------------------------------------------- reports


class Colours:
    def __init__(self, stream):
        on = stream.isatty() and not os.environ.get("NO_COLOR")
        self.codes = {"PASS": "\033[32m", "FAIL": "\033[31m", "INFO": "\033[33m",
                      "SKIP": "\033[33m"} if on else {}

    def mark(self, word):
        code = self.codes.get(word)
        return f"{code}{word}\033[0m" if code else word


def check_line(check):
    if check.skipped:
        return "SKIP", f"{check.name}: skipped, {check.skipped}"
    # A case not counted that differs is shown, but as information, never as a failure.
    word = "PASS" if check.passed else "FAIL" if check.counted else "INFO"
    note = ""
    if not check.counted:
        outcome = "matches" if check.passed else "differs"
        note = f" (not counted, this project's own choice: {outcome})"
    elif check.demand == "refusal":
        note = " (asked: a refusal on standard error and a status other than 0)"
    return word, f"{check.name}: {check.description}{note}"


def text_check(check, colours, out):
    word, line = check_line(check)
    print(f"{colours.mark(word)} {line}", file=out)
    if check.counted or check.kind != "case":
        for failure in check.failures:
            print("     " + failure.text().replace("\n", "\n     "), file=out)
    out.flush()


def summary_line(submission):
    counted = submission.counted()
    total = len(counted)
    extra = len(submission.checks) - total
    line = f"{submission.passed()} of {total} checks pass"
    if submission.max_points() != total:
        line += f", {submission.points()} of {submission.max_points()} points"
    if extra:
        line += f" ({extra} more not counted)"
    return line


def text_table(submissions, out):
    rows = [(s.path, str(s.passed()), str(len(s.counted())), f"{s.points()}",
             s.error or "") for s in submissions]
    header = ("executable", "passed", "total", "points", "")
    widths = [max(len(row[i]) for row in rows + [header]) for i in range(4)]
    for row in [header] + rows:
        print(f"{row[0]:<{widths[0]}}  {row[1]:>{widths[1]}}  {row[2]:>{widths[2]}}  "
              f"{row[3]:>{widths[3]}}  {row[4]}".rstrip(), file=out)


def points_text(value):
    return f"{value:g}" if isinstance(value, float) else str(value)


def csv_report(submissions, out):
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(["executable", "passed", "total", "points"])
    for s in submissions:
        writer.writerow([s.path, s.passed(), len(s.counted()), s.points()])


def json_report(program, submissions, options, out):
    data = {"program": program, "strict": options.strict, "memcheck": options.memcheck,
            "executables": [{"executable": s.path, "error": s.error, "passed": s.passed(),
                             "total": len(s.counted()), "points": s.points(),
                             "max_points": s.max_points(),
                             "checks": [check.as_dict() for check in s.checks]}
                            for s in submissions]}
    json.dump(data, out, indent=2, ensure_ascii=False)
    out.write("\n")


def failure_text(check):
    return "\n".join(failure.text() for failure in check.failures)


def junit_report(program, submissions, out):
    suites = ET.Element("testsuites", name=f"{PROGRAM} {program}")
    for s in submissions:
        suite = ET.SubElement(suites, "testsuite", name=s.path,
                              tests=str(len(s.checks) or 1),
                              failures=str(sum(c.counted and not c.passed for c in s.checks)),
                              errors="1" if s.error else "0",
                              skipped=str(sum(not c.counted for c in s.checks)))
        if s.error:
            case = ET.SubElement(suite, "testcase", classname=program, name="start")
            ET.SubElement(case, "error", message=s.error)
        for check in s.checks:
            case = ET.SubElement(suite, "testcase", classname=program, name=check.name)
            if check.skipped or not check.counted:
                ET.SubElement(case, "skipped", message=check.skipped or NOT_COUNTED)
            elif not check.passed:
                failure = ET.SubElement(case, "failure", message=check.failures[0].message)
                failure.text = failure_text(check)
    ET.indent(suites)
    out.write(ET.tostring(suites, encoding="unicode", xml_declaration=True))
    out.write("\n")


def gradescope_report(submission, out):
    tests = []
    for check in submission.checks:
        word, line = check_line(check)
        output = line if check.passed else line + "\n" + failure_text(check)
        tests.append({"name": check.name, "score": check.points,
                      "max_score": check.max_points, "status": "passed" if check.passed
                      else "failed", "output": output})
    data = {"score": submission.points(), "max_score": submission.max_points(),
            "output": submission.error or summary_line(submission), "tests": tests}
    json.dump(data, out, indent=2, ensure_ascii=False)
    out.write("\n")


# ---------------------------------------------------------------------------- command line


class Parser(argparse.ArgumentParser):
    def error(self, message):
        raise UsageError(f"{message} (see {PROGRAM} --help)")


def points_option(text):
    name, sep, value = text.rpartition("=")
    try:
        number = int(value)
    except ValueError:
        number = None
    if not sep or not name or number is None or number < 0:
        raise argparse.ArgumentTypeError(f"{text!r} is not CASE=POINTS")
    return name, number


def positive(kind):
    def convert(text):
        try:
            value = kind(text)
        except ValueError:
            raise argparse.ArgumentTypeError(f"{text!r} is not a number") from None
        if value <= 0:
            raise argparse.ArgumentTypeError(f"{text!r} must be above 0")
        return value
    return convert


def make_parser():
    parser = Parser(
        prog=PROGRAM, formatter_class=argparse.RawDescriptionHelpFormatter,
        description="Runs the golden cases of PROGRAM against one or more executables and "
                    "reports every check: what it checks, pass or fail, the first differing "
                    "line and a hint to the likely cause.",
        epilog="Exit status: 0 when every counted check passes, 1 when one fails, 2 for a "
               "usage error, an unreadable case, or an executable that is missing or cannot "
               "be started. See lernprogramme-check(1).")
    parser.add_argument("program", metavar="PROGRAM",
                        help="the program whose cases run: rostersort, stacksort, stackmenu, "
                             "dlistmenu, datecalc, Fibonacci, fibloop, Fakultaet (with --cases "
                             "any name)")
    parser.add_argument("executables", metavar="EXECUTABLE", nargs="*",
                        help="the executables to check (default ./PROGRAM)")
    parser.add_argument("--list", action="store_true",
                        help="list the cases, one line each, and run nothing")
    parser.add_argument("--case", metavar="NAME", action="append", default=[],
                        help="run only this case (repeatable)")
    parser.add_argument("--cases", metavar="DIR", help="run the case files in DIR instead")
    parser.add_argument("--timeout", metavar="SECONDS", type=positive(float),
                        default=DEFAULT_TIMEOUT, help="seconds per run (default %(default)g)")
    parser.add_argument("--format", choices=FORMATS, default="text",
                        help="report format (default text)")
    parser.add_argument("--jobs", metavar="N", type=positive(int), default=usable_cores(),
                        help="runs at the same time (default: the machine's cores)")
    parser.add_argument("--points", metavar="CASE=N", type=points_option, action="append",
                        default=[], help="weight of a case (default its points header, or 1)")
    parser.add_argument("--memcheck", action="store_true",
                        help="run every case once more under valgrind's memcheck")
    parser.add_argument("--strict", action="store_true",
                        help="compare every case byte for byte, also where a case only asks "
                             "for a refusal or is not counted (this project's own build)")
    parser.add_argument("--wrapper", metavar="WORD", action="append", default=[],
                        help="a word of a command put in front of each executable "
                             "(repeatable), such as node for a .wasm file")
    return parser


def select_items(items, names, folder):
    if not names:
        return items
    by_name = {item.name: item for item in items}
    for name in names:
        if name not in by_name:
            raise UsageError(f"no case {name} in {folder} ({PROGRAM} --list shows them)")
    return [by_name[name] for name in names]


def list_items(items, out):
    for item in items:
        marks = []
        if isinstance(item, casefile.Session):
            marks.append("at a terminal")
        if item.choice == "refusal":
            marks.append("asks a refusal only")
        elif item.choice == "open":
            marks.append("not counted")
        if item.points != 1:
            marks.append(f"{item.points} points")
        note = f" [{', '.join(marks)}]" if marks else ""
        print(f"{item.name}: {item.description}{note}", file=out)


def resolve_cases(args, cases_root):
    if args.cases:
        folder = args.cases
        if not os.path.isdir(folder):
            raise UsageError(f"--cases {folder}: no such folder")
    else:
        folder = case_folder(args.program, cases_root)
        if not os.path.isdir(folder):
            known = ", ".join(known_programs(cases_root)) or "none found"
            raise UsageError(f"no cases for {args.program!r}; the programs: {known}")
    items = load_items(folder)
    if not items:
        raise UsageError(f"{folder}: no case files (*.case)")
    return select_items(items, args.case, folder)


def report(args, submissions, out):
    if args.format == "json":
        json_report(args.program, submissions, args, out)
    elif args.format == "junit":
        junit_report(args.program, submissions, out)
    elif args.format == "gradescope":
        gradescope_report(submissions[0], out)
    elif args.format == "csv":
        csv_report(submissions, out)


def exit_status(submissions):
    if any(s.error for s in submissions):
        return EXIT_USAGE
    if all(check.passed for s in submissions for check in s.counted()):
        return EXIT_PASS
    return EXIT_FAIL


def run_checks(args, items, out, err):
    colours = Colours(out)
    text = args.format == "text"
    last = [None]

    def on_check(submission, check):
        if not text:
            return
        if last[0] is not submission and len(args.executables) > 1:
            print(f"== {submission.path}", file=out)
        last[0] = submission
        text_check(check, colours, out)

    submissions = check_all(args.executables, items, args, on_check)
    for submission in submissions:
        if submission.error:
            print(f"{PROGRAM}: {submission.error}", file=err)
    if text:
        for submission in submissions:
            if not submission.error:
                prefix = f"{submission.path}: " if len(submissions) > 1 else ""
                print(f"{prefix}{summary_line(submission)}", file=out)
        if len(submissions) > 1:
            print(file=out)
            text_table(submissions, out)
    else:
        report(args, submissions, out)
    return exit_status(submissions)


def check_arguments(args):
    if not args.executables:
        args.executables = [os.path.join(os.curdir, args.program)]
    if args.format == "gradescope" and len(args.executables) > 1:
        raise UsageError("--format gradescope reports one executable; name one")
    if args.memcheck and not any(os.access(os.path.join(d, "valgrind"), os.X_OK)
                                 for d in os.environ.get("PATH", "").split(os.pathsep) if d):
        raise UsageError("--memcheck needs valgrind: install the package valgrind "
                         "(apt-get install valgrind)")
    args.points = dict(args.points)


def usable_cores():
    """The cores this process may run on: fewer than the machine has under taskset or a cpuset."""
    if hasattr(os, "sched_getaffinity"):
        return len(os.sched_getaffinity(0))
    return os.cpu_count() or 1


def main(argv=None, cases_root=None, out=None, err=None):
    """The command: returns its exit status. `cases_root` is where a program's cases are, with
    {program} standing for its name."""
    out = out or sys.stdout
    err = err or sys.stderr
    cases_root = cases_root or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                            "{program}", "tests")
    try:
        args = make_parser().parse_args(argv)
        items = resolve_cases(args, cases_root)
        if args.list:
            list_items(items, out)
            return EXIT_PASS
        check_arguments(args)
        return run_checks(args, items, out, err)
    except UsageError as error:
        print(f"{PROGRAM}: {error}", file=err)
        return EXIT_USAGE
    except BrokenPipeError:
        return EXIT_FAIL


if __name__ == "__main__":
    sys.exit(main())

"""Judging a run: a case (or a terminal session) and what a run of it gave (runners.RunResult)
in, the check's verdict out: what failed, where, and the likely causes.

Pure: no process is run, no file read, no clock looked at, so that any host that can run a
program (the command line, a web page) judges it alike.
"""

import os
import re
import signal
from dataclasses import dataclass, field

from casefile import visible

NOT_COUNTED = "not counted: this project's own choice where the exercise leaves it open"
VALGRIND_ERROR_STATUS = 99
# A sanitizer's report on standard error.
SANITIZER_REPORT = re.compile(rb"ERROR: (Address|Leak|Memory|Thread)Sanitizer|runtime error:|"
                              rb"SUMMARY: UndefinedBehaviorSanitizer")


@dataclass
class Failure:
    """One thing a check found wrong: in which part (`what`), where, and its likely causes.
    For a difference of lines, `line` is the line number and `expected` and `actual` the two
    lines with invisible bytes spelled out, None for a side that has ended before."""

    what: str
    message: str
    line: int | None = None
    expected: str | None = None
    actual: str | None = None
    hints: list = field(default_factory=list)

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


def signal_name(number):
    try:
        return signal.Signals(number).name
    except ValueError:
        return f"signal {number}"


# ---------------------------------------------------------------------------- comparing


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


def status_failure(result, expected, refusal=False):
    """The Failure of a run's exit status, or None when it is what the case asks."""
    if result.signal is not None:
        if result.out_of_memory:
            return Failure("status", "killed: it used more memory than a run may",
                           hints=["memory that grows without end: a loop that allocates, or "
                                  "a container filled at every step? (--memory sets the bound)"])
        return crash_failure(result.signal)
    status = result.status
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


def crash_failure(number):
    name = signal_name(number)
    return Failure("status", f"killed by {name}: the program crashed",
                   hints=[SIGNAL_CAUSES.get(name, f"the program was ended by {name}")])


def waiting_hint(stdin_data):
    lines = [line.strip() for line in stdin_data.splitlines() if line.strip()]
    where = "at choice 7" if lines and lines[-1] == b"7" else "at the end of input"
    return (f"it waits for input after the last expected output: does it stop {where}?")


def cut_failure(result, stdin_data):
    """The Failure of a run that was cut at the time or output bound."""
    if result.cut:
        stream = "standard output" if result.cut == "stdout" else "standard error"
        return Failure("run", f"wrote more than {result.output_limit // 1024} KiB to {stream}"
                       "; cut there", hints=["output without end: a loop that does not stop "
                                             "at the end of input?"])
    if result.held:
        return Failure("run", f"the program ended, but a process it started still held its "
                       f"output open after {result.timeout:g} s; its process group was killed")
    return Failure("run", f"still running after {result.timeout:g} s; killed with its process "
                   "group", hints=[waiting_hint(stdin_data)])


def compare_exact(case, result):
    """Every byte and the exit status, as the case states them."""
    found = [status_failure(result, case.status),
             None if case.stdout_target else
             compare_stream("standard output", case.sections["stdout"], result.stdout,
                            "standard error", result.stderr),
             compare_stream("standard error", case.sections["stderr"], result.stderr,
                            "standard output", result.stdout)]
    return [failure for failure in found if failure]


def compare_refusal(case, result):
    """A refusal: the stated output so far, a message on standard error, a status not 0."""
    failures = []
    failure = status_failure(result, case.status, refusal=True)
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


def compare_exact_output(case, result):
    """For a cut run: where its output so far leaves the case's, if it does."""
    if case.stdout_target:
        return None
    expected = case.sections["stdout"]
    so_far = result.stdout
    if expected.startswith(so_far):
        return None
    return compare_stream("standard output", expected, so_far, "standard error", result.stderr)


def demand(case, strict):
    """What the check asks of this case: exact, refusal or open (reported, not counted)."""
    return "exact" if strict or case.choice is None else case.choice


def judge_case(case, result, strict):
    """The Failures of a run of `case` (empty when it passes)."""
    if not result.ended:
        failures = [cut_failure(result, case.sections["stdin"])]
        difference = compare_exact_output(case, result)
        if difference:
            failures.append(difference)
        return failures
    if demand(case, strict) == "refusal":
        return compare_refusal(case, result)
    return compare_exact(case, result)


# ---------------------------------------------------------------------------- memcheck


FRAME = re.compile(r"^==\d+==\s+(?:at|by) 0x[0-9A-Fa-f]+: (.*)$")
HEADER = re.compile(r"^==\d+== (\S.*)$")


def judge_memcheck(case, result):
    """The Failures of a run of `case` under valgrind: its errors and leaks."""
    if not result.ended:
        return [cut_failure(result, case.sections["stdin"])]
    if result.status != VALGRIND_ERROR_STATUS:
        return []
    return valgrind_report(result.log)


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


def session_expected(session, steps):
    """The screen the session shows through the wait of step `steps` (0-based), typed input
    of the steps before echoed."""
    expected = b""
    for index, (wait, typed) in enumerate(session.steps[:steps + 1]):
        expected += wait
        if index < steps and typed is not None:
            expected += typed
    return expected


def judge_session(session, result):
    """The Failures of a terminal session's run (a runners.TerminalResult)."""
    if result.stopped == "stalled":
        return [unflushed_prompt(session_expected(session, result.steps), result)]
    if result.stopped:
        return [screen_failure(session_expected(session, result.steps), result, session)]
    expected = session.screen()
    if result.stdout != expected:
        return [screen_failure(expected, result, session)]
    if result.timed_out:
        typed = session.steps[-2][1] if len(session.steps) > 1 else b""
        return [Failure("terminal", f"still running {result.timeout:g} s after the last input",
                        hints=[waiting_hint(typed)])]
    failure = status_failure(result, 0)
    return [failure] if failure else []


def unflushed_prompt(expected, result):
    """The Failure of a prompt that was not on the screen when the input was due."""
    shown_so_far = result.stall_screen
    missing = expected[len(shown_so_far):]
    hints = []
    if missing.strip() and missing in result.stdout[len(shown_so_far):]:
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


def screen_failure(expected, result, session):
    """The Failure of a screen that left the session's; shown against the whole session."""
    now = result.stdout
    if first_difference(expected, now) is None:
        return Failure("terminal", f"the screen is not complete after {result.timeout:g} s")
    whole = session.screen()
    number, w, g = first_difference(whole, now) or first_difference(expected, now)
    return Failure("terminal", f"the screen differs at line {number} (typed input is echoed)",
                   number, shown(w), shown(g),
                   line_end_hints(whole, now, number) + line_hints(w, g))


# ---------------------------------------------------------------------------- verdicts


@dataclass
class Check:
    """The verdict of one check of one executable: `kind` is "case", "terminal" or
    "memcheck", `demand` what was asked ("exact", "refusal" or "open", not counted)."""

    name: str
    description: str
    kind: str
    demand: str
    failures: list
    skipped: str | None = None
    weight: int = 1
    counted: bool = field(init=False)
    passed: bool = field(init=False)
    max_points: int = field(init=False)
    points: int = field(init=False)

    def __post_init__(self):
        self.counted = self.demand != "open" and self.skipped is None
        self.passed = self.skipped is None and not self.failures
        self.max_points = self.weight if self.counted else 0
        self.points = self.max_points if self.passed else 0

    def hint(self):
        return next((hint for failure in self.failures for hint in failure.hints), None)

    def as_dict(self):
        return {"name": self.name, "description": self.description, "kind": self.kind,
                "demand": self.demand, "counted": self.counted, "passed": self.passed,
                "skipped": self.skipped, "points": self.points, "max_points": self.max_points,
                "failures": [failure.as_dict() for failure in self.failures],
                "hint": self.hint()}


def verdict(item, kind, result, strict, points=None):
    """The Check of `item` (a case or session) run as `kind`; `result` None for a terminal
    session that found no pseudo-terminal. `points` overrides the item's weight."""
    name = item.name + (" (memcheck)" if kind == "memcheck" else "")
    weight = points if points is not None else item.points
    if kind == "terminal":
        if result is None:
            return Check(name, item.description, kind, "exact", [],
                         skipped="no pseudo-terminal available", weight=weight)
        return Check(name, item.description, kind, "exact", judge_session(item, result),
                     weight=weight)
    if kind == "memcheck":
        return Check(name, item.description, kind, "exact", judge_memcheck(item, result),
                     weight=weight)
    return Check(name, item.description, kind, demand(item, strict),
                 judge_case(item, result, strict), weight=weight)


@dataclass
class Submission:
    """One executable and the checks run on it, in the order of the cases; `error` the
    one-line reason when it could not be checked."""

    path: str
    command: list
    error: str | None = None
    checks: list = field(default_factory=list)

    def counted(self):
        return [check for check in self.checks if check.counted]

    def passed(self):
        return sum(check.passed for check in self.counted())

    def points(self):
        return sum(check.points for check in self.counted())

    def max_points(self):
        return sum(check.max_points for check in self.counted())

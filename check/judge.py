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
    # Bytes of the expected and the actual line left out of the quote.
    expected_more: int = 0
    actual_more: int = 0

    def as_dict(self):
        return {"what": self.what, "message": self.message, "line": self.line,
                "expected": self.expected, "actual": self.actual, "hints": self.hints,
                "expected_more": self.expected_more, "actual_more": self.actual_more}

    def text(self, hint_text=None):
        """The failure as the text report shows it; `hint_text(hint)` words each hint."""
        lines = [self.message]
        if self.line is not None:
            lines.append(f"  expected: {quoted(self.expected, self.expected_more)}")
            lines.append(f"  actual:   {quoted(self.actual, self.actual_more)}")
        lines += [f"  hint: {hint_text(hint) if hint_text else hint}" for hint in self.hints]
        return "\n".join(lines)


def quoted(text, more=0):
    if text is None:
        return "(nothing: the output ends before)"
    return f'"{text}"' + (f" … {more} more bytes" if more else "")


def line_failure(what, message, number, w, g, hints):
    """The Failure of line `number`, the expected `w` against the actual `g` (None for a side
    that has ended), each quoted up to QUOTE_LIMIT characters."""
    expected, expected_more = shown(w)
    actual, actual_more = shown(g)
    return Failure(what, message, number, expected, actual, hints, expected_more, actual_more)


# A differing line is quoted up to this many characters, so that a program that writes a
# megabyte on one line gets a report of a few lines.
QUOTE_LIMIT = 200


def cut_line(line):
    """(the first QUOTE_LIMIT characters of `line`, the number of its bytes after them)."""
    # Each character is at most four bytes: the slice holds more than the characters quoted.
    text = line[:4 * QUOTE_LIMIT + 4].decode("utf-8", errors="surrogateescape")
    if len(text) <= QUOTE_LIMIT:
        return line, 0
    head = text[:QUOTE_LIMIT].encode("utf-8", errors="surrogateescape")
    return head, len(line) - len(head)


def excerpt(line):
    """`line` as a report shows it inline: visible, cut after QUOTE_LIMIT characters."""
    head, more = cut_line(line)
    return visible(head) + (f"… {more} more bytes" if more else "")


def excerpt_text(text):
    """A text made of the program's output (a valgrind frame), cut as excerpt cuts a line."""
    return excerpt(text.encode("utf-8", errors="surrogateescape"))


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
    """(the visible quote of `line`, the bytes left out of it); (None, 0) for no line."""
    if line is None:
        return None, 0
    head, more = cut_line(line)
    return visible(head), more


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
            ending = excerpt(body[len(body.rstrip(b" \t")):])
            return ["blanks or tabs at the end of the line are missing: the case ends it in "
                    f'"{ending}" (a prompt\'s last blank?)']
        return ["blanks or tabs at the end of the line that the case does not have"]
    # Equal with each run of blanks and tabs as one blank: they differ only there.
    if blanks_as_one(g) == blanks_as_one(w):
        if b"\t" in w and b"\t" not in g:
            return ["blanks where the case has a tab (\\t)"]
        if b"\t" in g and b"\t" not in w:
            return ["a tab (\\t) where the case has blanks"]
        return ["blanks and tabs differ from the case"]
    try:
        g.decode("utf-8")
    except UnicodeDecodeError:
        if len(g) <= len(w) and w.startswith(g.decode("latin-1").encode("utf-8")):
            return ["an umlaut written as Latin-1 (ISO-8859-1); the case expects UTF-8, two "
                    "bytes each: save the source file as UTF-8"]
        return ["the output is not valid UTF-8 (invalid bytes are shown as \\xNN)"]
    # An umlaut and its two letters are two bytes each in UTF-8.
    if len(w) == len(g) and written_out(w) == written_out(g):
        if umlauts(g) < umlauts(w):
            return ['an umlaut written out as "ue", "oe" or "ae"; the case expects the umlaut '
                    "itself (ü, ö, ä) in UTF-8"]
        if umlauts(g) > umlauts(w):
            return ['an umlaut (ü, ö, ä) where the case writes it out as "ue", "oe" or "ae": '
                    "write the two letters, as the case does"]
    return []


def umlauts(line):
    text = line.decode("utf-8", errors="surrogateescape")
    return sum(text.count(umlaut) for umlaut in UMLAUTS)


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
        return [f'a line end after "{excerpt(before)}" where the text must go on on the '
                "same line (a prompt waits on its line: write it without std::endl or \\n)"]
    if expected[offset:offset + 1] == b"\n" and moves_on(without_byte(expected, offset), actual,
                                                         line_number):
        return [f'a line end missing after "{excerpt(before)}"' if before else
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


def late_line_hints(stdin_data, expected, actual):
    """A hint when the typed lines show up one read late in `actual`: a line that `expected`
    has, with a run of typed lines each replaced by the one typed before it and the first by
    nothing, as when std::getline reads the empty rest of a line a number was read from."""
    typed = stdin_data.split(b"\n")
    if len(typed) > 200:
        return []
    written = None
    for line, run, shifted in late_lines(typed, expected):
        if written is None:
            written = set(actual.split(b"\n"))
        if shifted in written and line not in written:
            return [f'an empty line read where "{excerpt(run[0])}" was typed: each typed line '
                    f'shows up one read late ("{excerpt(shifted)}"); std::cin >> leaves the '
                    "line end of the number it reads, and std::getline reads it as an empty "
                    "line: call std::cin.ignore(std::numeric_limits<std::streamsize>::max(), "
                    "'\\n') before std::getline"]
    return []


def late_lines(typed, expected):
    """(line of `expected`, run of typed lines, the line with the run one read late) for each
    line that holds two or more lines of a run of two to four typed lines."""
    for line in expected.split(b"\n"):
        if len(line) > 1000:
            continue
        for start in range(1, len(typed)):
            for count in (2, 3, 4):
                run = typed[start:start + count]
                if len(run) < count or not all(len(value.strip()) > 2 for value in run):
                    continue
                late = dict(zip(run, [b""] + run[:-1]))
                if len(late) < count or sum(value in line for value in run) < 2:
                    continue
                pattern = b"|".join(re.escape(value) for value in
                                    sorted(run, key=len, reverse=True))
                yield line, run, re.sub(pattern, lambda match: late[match.group(0)], line)


def compare_stream(name, expected, actual, other_name, other_actual, stdin_data=b""):
    """The Failure of stream `name` when it differs from `expected`, else None."""
    difference = first_difference(expected, actual)
    if difference is None:
        return None
    number, w, g = difference
    hints = (late_line_hints(stdin_data, expected, actual)
             + line_end_hints(expected, actual, number) + line_hints(w, g)
             + stream_hints(name, other_name, expected, actual, other_actual))
    return line_failure(name, f"{name} differs at line {number} ({len(expected)} bytes "
                        f"expected, {len(actual)} written)", number, w, g, hints)


FULL_DEVICE = "/dev/full"
FULL_DEVICE_HINT = ("standard output was a full device: test `cout` (or `std::cout.flush()`) "
                    "after writing and return 1")


def status_failure(result, expected, refusal=False, stdout_target=None):
    """The Failure of a run's exit status, or None when it is what the case asks."""
    if result.signal is not None:
        if result.out_of_memory:
            return Failure("status", "killed: it used more memory than a run may",
                           hints=["memory that grows without end: a loop that allocates, or "
                                  "a container filled at every step? (--memory sets the bound)"])
        return crash_failure(result.signal)
    status = result.status
    # A program that never looks at its output's state ends with 0 on a full device.
    full = stdout_target == FULL_DEVICE and status == 0
    if refusal:
        if status != 0:
            return None
        return Failure("status", "exit status 0, but a refusal must end with a status other "
                       "than 0", hints=[FULL_DEVICE_HINT if full else
                                        "return 1 (or exit(1)) after the error message"])
    if status == expected:
        return None
    hint = ("main must return 0 when the run succeeds" if expected == 0 else
            FULL_DEVICE_HINT if full else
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


SILENT_WITHOUT_INPUT = ("silent until the time bound, though it had no input to wait for: a loop "
                        "whose condition never changes?")


def waiting_hint(stdin_data):
    # With no input at all, every read ends at once: a silent program is not waiting for it.
    if not stdin_data:
        return SILENT_WITHOUT_INPUT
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
    if still_writing(result):
        hint = ("still writing at the time bound: its output went on until it was stopped "
                "(a pause between lines, a slow computation, or output without end?)")
    else:
        hint = waiting_hint(stdin_data)
    return Failure("run", f"still running after {result.timeout:g} s; killed with its process "
                   "group", hints=[hint])


def still_writing(result):
    """True when a run cut at its time bound was writing until then, not silent."""
    return result.quiet is not None and result.quiet < min(1.0, result.timeout / 5)


def compare_exact(case, result):
    """Every byte and the exit status, as the case states them."""
    found = [status_failure(result, case.status, stdout_target=case.stdout_target),
             None if case.stdout_target else
             compare_stream("standard output", case.sections["stdout"], result.stdout,
                            "standard error", result.stderr, case.sections["stdin"]),
             compare_stream("standard error", case.sections["stderr"], result.stderr,
                            "standard output", result.stdout)]
    return [failure for failure in found if failure]


def compare_refusal(case, result):
    """A refusal: the stated output so far, a message on standard error, a status not 0."""
    failures = []
    failure = status_failure(result, case.status, refusal=True,
                             stdout_target=case.stdout_target)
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


def sanitizer_failure(stderr):
    """The Failure of a sanitizer's report on standard error, or None when there is none."""
    report = SANITIZER_REPORT.search(stderr)
    if not report:
        return None
    line = stderr[report.start():].split(b"\n", 1)[0]
    return Failure("sanitizer", f'a sanitizer report on standard error: "{excerpt(line)}"',
                   hints=["the program did something undefined: the report names what and "
                          "where"])


def fault_failures(result, stdin_data):
    """What fails a run whatever its case demands of the output: cut at a bound, ended by a
    signal, a sanitizer's report."""
    if not result.ended:
        failures = [cut_failure(result, stdin_data)]
    elif result.signal is not None:
        failures = [crash_failure(result.signal)]
    else:
        failures = []
    sanitizer = sanitizer_failure(result.stderr)
    return failures + [sanitizer] if sanitizer else failures


def judge_case(case, result, strict):
    """The Failures of a run of `case` (empty when it passes). A case whose output is left
    open (not counted) still fails on a fault of the run itself."""
    wanted = demand(case, strict)
    faults = fault_failures(result, case.sections["stdin"])
    if wanted == "open":
        return faults or compare_exact(case, result)
    if not result.ended:
        difference = compare_exact_output(case, result)
        return faults + [difference] if difference else faults
    found = compare_refusal(case, result) if wanted == "refusal" else compare_exact(case, result)
    # A crash is the status's failure already.
    return found + [failure for failure in faults if failure.what == "sanitizer"]


# ---------------------------------------------------------------------------- memcheck


FRAME = re.compile(r"^==\d+==\s+(?:at|by) 0x[0-9A-Fa-f]+: (.*)$")
HEADER = re.compile(r"^==\d+== (\S.*)$")


def judge_memcheck(case, result):
    """The Failures of a run of `case` under valgrind: its errors and leaks, however the run
    ended, and the fault of the run itself."""
    failures = fault_failures(result, case.sections["stdin"])
    findings = valgrind_findings(result.log)
    if not findings and result.status == VALGRIND_ERROR_STATUS:
        findings = [Failure("memcheck", f"valgrind reported an error (status "
                            f"{VALGRIND_ERROR_STATUS})")]
    return findings + failures


def valgrind_findings(log):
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
                                f"{'s' if len(items) > 1 else ''}; the first: "
                                f"{excerpt_text(items[0])}"))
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
        return [unflushed_prompt(session, session_expected(session, result.steps), result)]
    if result.stopped or result.stdout != session.screen():
        return [screen_failure(result, session)]
    if result.timed_out:
        typed = session.steps[-2][1] if len(session.steps) > 1 else b""
        return [Failure("terminal", f"still running {result.timeout:g} s after the last input",
                        hints=[waiting_hint(typed)])]
    failure = status_failure(result, 0)
    return [failure] if failure else []


def unflushed_prompt(session, expected, result):
    """The Failure of a prompt that was not on the screen when the input was due."""
    shown_so_far = result.stall_screen
    missing = expected[len(shown_so_far):]
    hints = []
    after = result.stdout[len(shown_so_far):]
    typed = session.steps[result.steps][1] + b"\n"
    if not missing.strip() and b"\n" in missing and after.startswith(typed + missing):
        hints.append("the line end came after the read: the program reads first and ends the "
                     "prompt's line afterwards; write the line end (std::endl or \\n) before "
                     "it reads, with the prompt")
    elif not missing.strip():
        # Only blanks or a line end are missing, and the text before them did show: no
        # buffer held them back.
        hints.append(f'the prompt ends without "{excerpt(missing)}", which the case shows '
                     "before the input is typed: write it with the prompt")
    elif missing in after:
        hints.append("the prompt shows only after the input was typed: the program waits for "
                     "input without flushing its output first (write std::flush, or std::endl "
                     "where a line ends, before reading; keep std::cin tied to std::cout)")
    else:
        hints.append("the prompt never showed while the program waited for input: is its "
                     "output flushed before it reads?")
    tail = shown_so_far.rsplit(b"\n", 1)[-1]
    where = f'stops at "{excerpt(tail)}"' if shown_so_far else "is empty"
    return Failure("terminal", f"the screen {where} while the program waits for input; "
                   f'missing: "{excerpt(missing)}"', hints=hints)


def screen_failure(result, session):
    """The Failure of a screen that left the session's; shown against the whole session."""
    now = result.stdout
    whole = session.screen()
    # A run stopped before the end has a screen that is not the session's start, or only a
    # part of it: never the whole screen.
    number, w, g = first_difference(whole, now)
    hints = line_end_hints(whole, now, number) + line_hints(w, g)
    if echo_off(session, now):
        hints = ["the typed input is not on the screen: the program turned the terminal's "
                 "echo off (tcsetattr, stty -echo); leave it on"]
    elif (skipped := skipped_input(session, result)) is not None:
        hints = [f'the next prompt came before "{excerpt(skipped)}" was typed: the read took '
                 "an empty line, the rest of the line typed before; std::cin >> leaves the "
                 "line end of the number it reads: call std::cin.ignore(std::numeric_limits"
                 "<std::streamsize>::max(), '\\n') before std::getline"]
    return line_failure("terminal", f"the screen differs at line {number} (typed input is "
                        "echoed)", number, w, g, hints)


def skipped_input(session, result):
    """The input a terminal run did not wait for: the screen shows the prompt of step
    `result.steps`, after an input typed before, followed at once by the next step's prompt;
    None when it does not."""
    index = result.steps
    if index < 1 or index + 1 >= len(session.steps) or session.steps[index][1] is None:
        return None
    shown_then = session_expected(session, index)
    after = result.stdout[len(shown_then):]
    following = session.steps[index + 1][0].lstrip(b"\n")
    if not result.stdout.startswith(shown_then) or not after or not following.strip():
        return None
    if following.startswith(after) or after.startswith(following):
        return session.steps[index][1]
    return None


def echo_off(session, now):
    """True when the screen `now` is the session's with no typed input echoed, past the
    first input."""
    screen = b""
    first_input = None
    for index, (wait, _) in enumerate(session.steps):
        if index and wait.startswith(b"\n"):
            wait = wait[1:]  # the echoed line end of the input before
        screen += wait
        if first_input is None:
            first_input = len(screen)
    return len(session.steps) > 1 and len(now) > first_input and screen.startswith(now)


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
    # A run that failed by itself (crashed, hung, was cut, a sanitizer's report) is counted
    # also where the case leaves the output open.
    faulted: bool = False
    counted: bool = field(init=False)
    passed: bool = field(init=False)
    max_points: int = field(init=False)
    points: int = field(init=False)

    def __post_init__(self):
        self.counted = (self.demand != "open" or self.faulted) and self.skipped is None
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
                 judge_case(item, result, strict), weight=weight,
                 faulted=bool(fault_failures(result, item.sections["stdin"])))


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


def shared_hints(checks):
    """[(hint, names of the checks)] of each hint that more than one of `checks` gives, in the
    order the hints first show."""
    names = {}
    for check in checks:
        for failure in check.failures:
            for hint in failure.hints:
                if check.name not in names.setdefault(hint, []):
                    names[hint].append(check.name)
    return [(hint, found) for hint, found in names.items() if len(found) > 1]

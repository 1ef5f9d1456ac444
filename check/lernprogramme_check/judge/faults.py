"""What fails a run whatever its case asks of the output: a crash by a signal, a run cut at
its time or output bound, a sanitizer's report; and the failure of a wrong exit status."""

import re
import signal

from .failures import Failure, excerpt

# A sanitizer's report on standard error.
SANITIZER_REPORT = re.compile(rb"ERROR: (Address|Leak|Memory|Thread)Sanitizer|runtime error:|"
                              rb"SUMMARY: UndefinedBehaviorSanitizer")


def signal_name(number):
    """The name of signal `number` (SIGSEGV), or "signal N" for one without."""
    try:
        return signal.Signals(number).name
    except ValueError:
        return f"signal {number}"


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
    """The Failure of a run killed by signal `number`, with its likely cause."""
    name = signal_name(number)
    return Failure("status", f"killed by {name}: the program crashed",
                   hints=[SIGNAL_CAUSES.get(name, f"the program was ended by {name}")])


SILENT_WITHOUT_INPUT = ("silent until the time bound, though it had no input to wait for: a loop "
                        "whose condition never changes?")


def waiting_hint(stdin_data):
    # With no input at all, every read ends at once: a silent program is not waiting for it.
    """The hint for a run still going at its time bound after its input `stdin_data`."""
    if not stdin_data:
        return SILENT_WITHOUT_INPUT
    lines = [line.strip() for line in stdin_data.splitlines() if line.strip()]
    where = "at choice 7" if lines and lines[-1] == b"7" else "at the end of input"
    return (f"it waits for input after the last expected output: does it stop {where}?")


# A run still going at its time bound whose standard output went to a file (/dev/full), which
# the checker does not watch: whether it was still writing cannot be told.
UNWATCHED = ("still running at the time bound, its output going to {target}, which the "
             "checker does not watch: a slow computation, or output that goes on after a "
             "write failed (test `cout` after writing)?")


def cut_failure(result, stdin_data, stdout_target=None):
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
    elif stdout_target and result.quiet is None:
        hint = UNWATCHED.format(target=stdout_target)
    else:
        hint = waiting_hint(stdin_data)
    return Failure("run", f"still running after {result.timeout:g} s; killed with its process "
                   "group", hints=[hint])


def still_writing(result):
    """True when a run cut at its time bound was writing until then, not silent."""
    return result.quiet is not None and result.quiet < min(1.0, result.timeout / 5)


def sanitizer_failure(stderr):
    """The Failure of a sanitizer's report on standard error, or None when there is none."""
    report = SANITIZER_REPORT.search(stderr)
    if not report:
        return None
    line = stderr[report.start():].split(b"\n", 1)[0]
    return Failure("sanitizer", f'a sanitizer report on standard error: "{excerpt(line)}"',
                   hints=["the program did something undefined: the report names what and "
                          "where"])


FULL_FOLDER = "wrote more files than a run may"


def full_failure(result):
    """The Failure of a run that filled its working folder or /tmp, or None."""
    if not result.full:
        return None
    return Failure("run", f"{FULL_FOLDER}: {' and '.join(result.full)} full",
                   hints=["files that grow without end: a loop that writes, or a file never "
                          "closed and written again?"])


def fault_failures(result, stdin_data, stdout_target=None):
    """What fails a run whatever its case demands of the output: cut at a bound, ended by a
    signal, a folder filled, a sanitizer's report. `stdout_target` names where standard
    output went where it was no pipe."""
    if not result.ended:
        failures = [cut_failure(result, stdin_data, stdout_target)]
    elif result.signal is not None:
        failures = [crash_failure(result.signal)]
    else:
        failures = []
    others = [full_failure(result), sanitizer_failure(result.stderr)]
    return failures + [failure for failure in others if failure]

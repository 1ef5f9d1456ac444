"""A terminal session's run: the screen against the session's, a prompt not on the screen
when the input was due, typed input not echoed, an input the program did not wait for."""

from ..casefile import END_OF_INPUT, echoed
from .failures import Failure, excerpt, line_failure
from .faults import status_failure, waiting_hint
from .hints import first_difference, line_end_hints, line_hints


def session_expected(session, steps):
    """The screen the session shows through the wait of step `steps` (0-based), typed input
    of the steps before echoed."""
    expected = b""
    for index, (wait, typed) in enumerate(session.steps[:steps + 1]):
        expected += wait
        if index < steps:
            expected += echoed(typed)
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
    typed = session.steps[result.steps][1]
    typed = b"" if typed == END_OF_INPUT else typed + b"\n"
    if not missing.strip() and b"\n" in missing and after.startswith(typed + missing):
        hints.append("the line end came after the read: the program reads first and ends the "
                     "prompt's line afterwards; write the line end (std::endl or \\n) before "
                     "it reads, with the prompt")
    elif not missing.strip():
        # Only blanks or a line end are missing, and the text before them did show: no
        # buffer held them back.
        hints.append(f'the prompt ends without "{excerpt(missing)}", which the case shows '
                     "before the input is typed: write it with the prompt")
    elif not shown_so_far and b"\n" in missing.rstrip(b"\n") and missing not in after:
        # Whole lines come before the prompt, and a terminal shows a whole line at once:
        # nothing written at all, not a prompt held in a buffer.
        hints.append("nothing was on the screen when the input was due, not even the lines "
                     "before the prompt: does the program read all its input before it writes "
                     "anything? Write each line and the prompt before the read that follows")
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
    if now == whole:
        return unwaited_input(session, result)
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


def unwaited_input(session, result):
    """The Failure of a run whose screen became the session's whole screen before the input
    of step `result.steps` was typed: the program went on without it."""
    typed = session.steps[result.steps][1] if result.steps < len(session.steps) else None
    what = ("the end of input (Ctrl-D)" if typed == END_OF_INPUT else
            f'"{excerpt(typed)}"' if typed is not None else "the input")
    hint = ("it reads only what was typed before and stops: read on to the end of input "
            "(while (std::cin >> value))" if typed == END_OF_INPUT else
            "it writes what comes after this input without reading it first")
    return Failure("terminal", f"the screen went on before {what} was typed: the program did "
                   "not wait for it", hints=[hint])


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

#!/usr/bin/env python3
"""Runs a menu program at a pseudo-terminal and compares the screen with a session file.

    terminal_session.py <program> <session file>

The session file is the screen as the user sees it, echo included, one screen line per line.
What the user types is written in double braces, e.g. "Ihre Wahl: {{3}}": the runner waits
until everything in front of it is on the screen, then types it and a newline. Lines starting
with "#" are comments. The terminal's line ends (\\r\\n) count as \\n.

Exit status: 0 when the screen matches and the program ends with status 0, 1 when not, 77
(skipped) when no pseudo-terminal can be had.
"""

import os
import re
import select
import signal
import sys
import time

TIMEOUT = 20.0
SKIPPED = 77
TYPED = re.compile(r"\{\{(.*?)\}\}")


def read_session(path):
    """Returns [(screen text to wait for, text to type or None)] and the whole screen."""
    with open(path, encoding="utf-8") as f:
        text = "".join(line for line in f if not line.startswith("#"))
    steps = []
    position = 0
    for match in TYPED.finditer(text):
        steps.append((text[position:match.start()], match.group(1)))
        position = match.end()
    steps.append((text[position:], None))
    screen = TYPED.sub(lambda m: m.group(1), text)
    return steps, screen


def start(program):
    """Starts `program` at a new pseudo-terminal; returns (pid, master fd) or None."""
    try:
        import pty
        pid, fd = pty.fork()
    except (ImportError, OSError) as error:
        print(f"SKIPPED: no pseudo-terminal available ({error})")
        return None
    if pid == 0:
        try:
            os.execv(program, [program])
        finally:
            os._exit(127)
    return pid, fd


class Screen:
    def __init__(self, fd):
        self.fd = fd
        self.data = b""
        self.closed = False

    def text(self):
        return self.data.decode("utf-8", errors="replace").replace("\r\n", "\n")

    def read_some(self, deadline):
        remaining = deadline - time.monotonic()
        if remaining <= 0 or self.closed:
            return False
        ready, _, _ = select.select([self.fd], [], [], remaining)
        if not ready:
            return False
        try:
            chunk = os.read(self.fd, 4096)
        except OSError:  # Linux reports the program's end at the master as EIO
            chunk = b""
        if not chunk:
            self.closed = True
            return False
        self.data += chunk
        return True

    def wait_for(self, expected):
        """Reads until the screen is `expected` so far; False on a mismatch or time-out."""
        deadline = time.monotonic() + TIMEOUT
        while True:
            shown = self.text()
            if shown == expected:
                return True
            if not expected.startswith(shown):
                return False
            if not self.read_some(deadline):
                return self.text() == expected


def finish(pid, ended):
    """Returns the wait status of `pid`, killing it first unless it has ended by itself."""
    if not ended:
        os.kill(pid, signal.SIGKILL)
    return os.waitpid(pid, 0)[1]


def first_difference(expected, actual):
    want = expected.split("\n")
    got = actual.split("\n")
    for index in range(max(len(want), len(got))):
        w = want[index] if index < len(want) else "(nothing)"
        g = got[index] if index < len(got) else "(nothing)"
        if w != g:
            return f"screen line {index + 1}:\n  expected: {w!r}\n  shown:    {g!r}"
    return "the screens are equal"


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program, session = sys.argv[1], sys.argv[2]
    steps, screen = read_session(session)
    started = start(program)
    if started is None:
        return SKIPPED
    pid, fd = started
    view = Screen(fd)
    expected = ""
    ok = True
    for wait_text, typed in steps:
        expected += wait_text
        if not view.wait_for(expected):
            ok = False
            break
        if typed is not None:
            os.write(fd, (typed + "\n").encode("utf-8"))
            expected += typed
    if ok:
        # Whatever else the program writes before it ends must also match.
        deadline = time.monotonic() + TIMEOUT
        while view.read_some(deadline):
            pass
    status = finish(pid, ok and view.closed)
    os.close(fd)
    shown = view.text()
    if not ok or shown != screen:
        print("The screen differs from the session file at", first_difference(screen, shown))
        return 1
    if not view.closed:
        print(f"The program did not end within {TIMEOUT:g} s after the last input")
        return 1
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        print(f"The program ended with wait status {status}, not with exit status 0")
        return 1
    print(f"The screen matches {session} ({len(screen.splitlines())} lines)")
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""What one run of a program gave, whoever ran it (the runners here, or a host such as the web
page): a RunResult, or a TerminalResult for a session at a pseudo-terminal; and the bounds a
run has unless it is given others. Plain data: judge/ reads it, nothing here runs anything."""

from dataclasses import dataclass, field

# A run that writes more than this to one stream is taken as writing without end and cut.
OUTPUT_LIMIT = 1024 * 1024
DEFAULT_TIMEOUT = 10.0


@dataclass
class RunResult:
    """What one bounded run gave. `status` is the exit status (None when a signal ended the
    run: `signal` names its number); `timed_out` when the run was killed at its time bound,
    `cut` the stream ("stdout" or "stderr") that went past the output bound, `held` when the
    program ended but a process it started kept its output open. A terminal run has the screen
    in `stdout`, its line ends as \\n."""

    stdout: bytes = b""
    stderr: bytes = b""
    status: int | None = None
    signal: int | None = None
    timed_out: bool = False
    cut: str | None = None
    held: bool = False
    seconds: float = 0.0
    timeout: float = DEFAULT_TIMEOUT
    output_limit: int = OUTPUT_LIMIT
    # Seconds from the last output to the end of the run; None when it wrote nothing.
    quiet: float | None = None
    # Under valgrind: its log.
    log: str = ""
    # The run's memory bound (a cgroup) killed a process of it.
    out_of_memory: bool = False
    # The run's folders it filled up to their bound ("working folder", "/tmp").
    full: list = field(default_factory=list)

    @property
    def ended(self):
        """True when the program ended by itself, not cut by a bound."""
        return not (self.timed_out or self.cut or self.held)


@dataclass
class TerminalResult(RunResult):
    """A terminal session's run. `steps` is how many of the session's steps showed their
    screen (each typed after its screen showed); `stopped` why it ended before the last:
    "differs" (the screen left the session's), "short" (the screen stopped short of it), or
    "stalled" (an input was due and its prompt was not on the screen: `stall_screen` is the
    screen then, `stdout` the screen after the input was typed anyway); `closed` when the
    program ended and closed the terminal."""

    steps: int = 0
    stopped: str | None = None
    stall_screen: bytes | None = None
    closed: bool = False

"""The verdicts: a Check of one item run one way, and a Submission, one executable with its
checks; verdict() judges a run into its Check.

The grade is fair to a class: a check's max_points is its case's weight whatever its run did
(a case left open is worth none, even where a crash in it fails the check), and a check that
a program passes without doing the exercise's work scores only beside work that is done: a
refusal only where the program also passes an accepting check (a case or session that asks
for exact output and exit status 0), a memcheck only where its case's own check passes. A
program that writes a prompt, an error and ends with 1 scores nothing."""

from dataclasses import dataclass, field

from .cases import demand, judge_case
from .faults import fault_failures
from .memcheck import judge_memcheck
from .sessions import judge_session

NOT_COUNTED = "not counted: this project's own choice where the exercise leaves it open"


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
    # also where the case leaves the output open, but is worth no points there.
    faulted: bool = False
    # A check that asks for exact output and exit status 0: a program that passes it has done
    # some of the exercise's work.
    accepting: bool = False
    counted: bool = field(init=False)
    passed: bool = field(init=False)
    max_points: int = field(init=False)
    points: int = field(init=False)

    def __post_init__(self):
        self.counted = (self.demand != "open" or self.faulted) and self.skipped is None
        self.passed = self.skipped is None and not self.failures
        self.max_points = self.weight if self.demand != "open" and self.skipped is None else 0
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
                         skipped="no pseudo-terminal available", weight=weight, accepting=True)
        return Check(name, item.description, kind, "exact", judge_session(item, result),
                     weight=weight, accepting=True)
    if kind == "memcheck":
        return Check(name, item.description, kind, "exact", judge_memcheck(item, result),
                     weight=weight)
    wanted = demand(item, strict)
    return Check(name, item.description, kind, wanted, judge_case(item, result, strict),
                 weight=weight, faulted=bool(fault_failures(result, item.sections["stdin"])),
                 accepting=wanted == "exact" and item.status == 0)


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
        """The points the checks give together, each as credited() says."""
        return sum(self.credited(check) for check in self.checks)

    def max_points(self):
        """The points the checks are worth: their cases' weights, however the runs ended."""
        return sum(check.max_points for check in self.checks)

    def credited(self, check):
        """The points `check` gives in this submission: its own where it passed, but none for
        a refusal unless an accepting check passes too, none for a memcheck unless its case's
        own check passes."""
        if not check.passed:
            return 0
        if check.demand == "refusal" and not self.accepts():
            return 0
        if check.kind == "memcheck" and not any(
                other.passed for other in self.checks
                if other.kind == "case" and f"{other.name} (memcheck)" == check.name):
            return 0
        return check.points

    def accepts(self):
        """True when the program passes an accepting check: it does some of the work."""
        return any(check.passed and check.accepting for check in self.checks)

    def unscored(self):
        """The checks that passed but score nothing here (see credited)."""
        return [check for check in self.checks if check.points and not self.credited(check)]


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

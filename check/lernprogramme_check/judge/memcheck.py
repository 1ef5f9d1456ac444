"""A run under valgrind's memcheck: its errors and leaks, one failure per kind."""

import re

from .failures import Failure, excerpt_text
from .faults import fault_failures

# The exit status memcheck ends a run with that had an error or a definite or indirect leak.
VALGRIND_ERROR_STATUS = 99


FRAME = re.compile(r"^==\d+==\s+(?:at|by) 0x[0-9A-Fa-f]+: (.*)$")
HEADER = re.compile(r"^==\d+== (\S.*)$")


def judge_memcheck(case, result):
    """The Failures of a run of `case` under valgrind: its errors and leaks, however the run
    ended, and the fault of the run itself."""
    failures = fault_failures(result, case.sections["stdin"], case.stdout_target)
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

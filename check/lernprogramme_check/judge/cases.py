"""What a case asks of a run: every byte and the status (exact), a refusal, or nothing but a
run without fault (open, not counted)."""

from .faults import fault_failures, status_failure
from .failures import Failure
from .hints import compare_stream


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
    """A refusal: the stated output so far, a message on standard error, a status not 0 (the
    one a "status" header states is held to under --strict alone, as every byte is)."""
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


def judge_case(case, result, strict):
    """The Failures of a run of `case` (empty when it passes). A case whose output is left
    open (not counted) still fails on a fault of the run itself."""
    wanted = demand(case, strict)
    faults = fault_failures(result, case.sections["stdin"], case.stdout_target)
    if wanted == "open":
        return faults or compare_exact(case, result)
    if not result.ended:
        difference = compare_exact_output(case, result)
        return faults + [difference] if difference else faults
    found = compare_refusal(case, result) if wanted == "refusal" else compare_exact(case, result)
    # A crash is the status's failure already.
    return found + [failure for failure in faults if failure.what != "status"]

"""The report formats of lernprogramme-check: text (as the checks end), json, junit, gradescope
and csv, each from the Submissions (judge.model) of a run; and the checks as they show."""

import csv
import dataclasses
import json
import os
import re
import xml.etree.ElementTree as ET

from .casefile import visible
from .judge.failures import Failure
from .judge.model import NOT_COUNTED, Check, shared_hints, verdict

PROGRAM = "lernprogramme-check"
FORMATS = ("text", "json", "junit", "gradescope", "csv")
# The parts of a failure whose message quotes the case's bytes.
OUTPUT_PARTS = ("standard output", "standard error", "terminal")
QUOTED = re.compile(r'"(?:[^"\\]|\\.)*"')


@dataclasses.dataclass
class ShownCheck(Check):
    """A Check as the reports show it: with its case's visibility and the seconds its run
    took. Of a case that is not visible every format shows its name, pass or fail and the kind
    of fault alone: no description, none of its bytes, its status or a hint."""

    visibility: str = "visible"
    seconds: float = 0.0

    @classmethod
    def of(cls, check, visibility, seconds):
        values = {field.name: getattr(check, field.name) for field in dataclasses.fields(check)
                  if field.init}
        if visibility != "visible":
            values["failures"] = [without_bytes(failure) for failure in check.failures]
            values["description"] = ""
        return cls(**values, visibility=visibility, seconds=seconds)

    def as_dict(self):
        return {**super().as_dict(), "visibility": self.visibility,
                "seconds": round(self.seconds, 3)}


def shown_check(item, kind, result, strict, points=None):
    """The verdict on one run of `item`, whoever made the run, as the reports show it: with
    the case's visibility and the run's seconds."""
    check = verdict(item, kind, result, strict, points)
    return ShownCheck.of(check, item.visibility, result.seconds if result else 0.0)


def without_bytes(failure):
    """`failure` with nothing of the case: the part that differs, or the kind of fault (a
    crash, a bound); no lines, no status, no hint."""
    message = failure.message
    if failure.what in OUTPUT_PARTS:
        message = f"{failure.what} differs from the hidden case"
    elif failure.what == "status" and not message.startswith("killed"):
        message = "the exit status differs from the hidden case"
    elif failure.what == "sanitizer":
        message = "a sanitizer report on standard error"
    return Failure(failure.what, message)


def sandbox_line(isolation):
    """How the runs were isolated, for the report."""
    return isolation.describe()


class Colours:
    """The marks PASS, FAIL, INFO and SKIP, coloured at a terminal unless NO_COLOR is set."""

    def __init__(self, stream):
        on = stream.isatty() and not os.environ.get("NO_COLOR")
        self.codes = {"PASS": "\x1b[32m", "FAIL": "\x1b[31m", "INFO": "\x1b[33m",
                      "SKIP": "\x1b[33m"} if on else {}

    def mark(self, word):
        code = self.codes.get(word)
        return f"{code}{word}\x1b[0m" if code else word


def check_line(check):
    """(mark, line) of the text report for `check`: its name, what it checks, and how it counts."""
    if check.skipped:
        return "SKIP", f"{check.name}: skipped, {check.skipped}"
    # A case not counted that differs is shown, but as information, never as a failure.
    word = "PASS" if check.passed else "FAIL" if check.counted else "INFO"
    note = ""
    if getattr(check, "visibility", "visible") != "visible":
        return word, f"{check.name}{' (not counted)' if not check.counted else ''}"
    if not check.counted:
        outcome = "matches" if check.passed else "differs"
        note = f" (not counted, this project's own choice: {outcome})"
    elif check.demand == "open":
        note = " (its output is this project's own choice, but the run itself must not fail)"
    elif check.demand == "refusal":
        note = " (asked: a refusal on standard error and a status other than 0)"
    return word, f"{check.name}: {check.description}{note}"


def failures_shown(check):
    """True when the text report shows the check's failures (not for a case not counted)."""
    return check.counted or check.kind != "case"


def text_check(check, colours, out, seen=None):
    """Writes one check. `seen` maps each hint written before for this executable to the
    check it was written for: a hint is worded once, later checks name that check."""
    word, line = check_line(check)
    print(f"{colours.mark(word)} {line}", file=out)
    seen = {} if seen is None else seen

    def hint_text(hint):
        if hint in seen and seen[hint] != check.name:
            return f"the same as for {seen[hint]}"
        seen[hint] = check.name
        return hint

    if failures_shown(check):
        for failure in check.failures:
            print("     " + failure.text(hint_text).replace("\n", "\n     "), file=out)
    out.flush()


def text_hints(submission, out):
    """Each hint that several checks of the executable share, once, with their names."""
    for hint, names in shared_hints(filter(failures_shown, submission.checks)):
        print(f"hint for {', '.join(names)}: {hint}", file=out)


def summary_line(submission):
    """The line that sums up an executable's checks, with its points where they are not one
    per check (unscored_line follows it where a check passed but scores nothing)."""
    counted = submission.counted()
    total = len(counted)
    extra = len(submission.checks) - total
    line = f"{submission.passed()} of {total} checks pass"
    if submission.max_points() != total:
        line += f", {submission.points()} of {submission.max_points()} points"
    if extra:
        line += f" ({extra} more not counted)"
    return line


def unscored_line(submission):
    """The line that names the checks that passed but score nothing (Submission.credited),
    or None."""
    names = [check.name for check in submission.unscored()]
    if not names:
        return None
    verb = "passes" if len(names) == 1 else "pass"
    return (f"{submission.points()} of {submission.max_points()} points: {', '.join(names)} "
            f"{verb} but score{'s' if len(names) == 1 else ''} nothing, as a refusal scores "
            "only once a case that accepts its input passes too, a memcheck once its own case "
            "passes")


def shown(path):
    """A path as the text report shows it: every control byte spelled out."""
    return visible(os.fsencode(path))


def text_table(submissions, out):
    """Writes the table of a class: each executable's passed, total and points, or why it
    could not be checked."""
    rows = [(shown(s.path), str(s.passed()), str(len(s.counted())), f"{s.points()}",
             shown(s.error or "")) for s in submissions]
    header = ("executable", "passed", "total", "points", "")
    widths = [max(len(row[i]) for row in rows + [header]) for i in range(4)]
    for row in [header] + rows:
        print(f"{row[0]:<{widths[0]}}  {row[1]:>{widths[1]}}  {row[2]:>{widths[2]}}  "
              f"{row[3]:>{widths[3]}}  {row[4]}".rstrip(), file=out)


def max_points(submission):
    """The points an executable could have had: those of the checks it was not given too."""
    return submission.max_points() if not submission.error else \
        max(submission.max_points(), getattr(submission, "planned_points", 0))


# The first characters by which a spreadsheet takes a cell for a formula.
FORMULA_STARTS = ("=", "+", "-", "@", "\t", "\r")


def csv_cell(value):
    """A CSV cell no spreadsheet takes for a formula: text that starts like one gets a
    leading '."""
    if isinstance(value, str) and value.startswith(FORMULA_STARTS):
        return "'" + value
    return value


def isolation_kind(isolation):
    """How the runs were isolated, in a word: bubblewrap, user (a uid of its own per run) or
    none."""
    return getattr(isolation, "kind", "bubblewrap" if isolation.isolated else "none")


def csv_report(submissions, isolation, out):
    """Writes the table of a class as CSV, with how its runs were isolated on every row. Its
    lines end in CRLF, as RFC 4180 has them: a cell that holds a line end or a carriage return
    is quoted whole."""
    writer = csv.writer(out, lineterminator="\r\n")
    writer.writerow(["executable", "passed", "total", "points", "max_points", "error",
                     "isolation"])
    kind = isolation_kind(isolation)
    for s in submissions:
        writer.writerow([csv_cell(value) for value in (
            s.path, s.passed(), len(s.counted()), s.points(), max_points(s), s.error or "",
            kind)])


def sandbox_dict(isolation):
    """How the runs were isolated, for the JSON report."""
    return {"isolated": isolation.isolated, "kind": isolation_kind(isolation),
            "note": isolation.note, "description": isolation.describe()}


def json_report(program, submissions, options, out):
    """Writes everything as JSON: each executable with its checks, failures and shared hints."""
    data = {"program": program, "strict": options.strict, "memcheck": options.memcheck,
            "sandbox": sandbox_dict(options.isolation),
            "executables": [{"executable": s.path, "error": s.error, "passed": s.passed(),
                             "total": len(s.counted()), "points": s.points(),
                             "max_points": max_points(s),
                             "hints": [{"hint": hint, "checks": names} for hint, names
                                       in shared_hints(filter(failures_shown, s.checks))],
                             "checks": [dict(check.as_dict(), points=s.credited(check))
                                        for check in s.checks]}
                            for s in submissions]}
    json.dump(data, out, indent=2, ensure_ascii=False)
    out.write("\n")


def failure_text(check):
    """The failures of `check` as the text report words them."""
    return "\n".join(failure.text() for failure in check.failures)


def seconds(value):
    """A time in seconds as JUnit XML gives it."""
    return f"{value:.3f}"


# What XML 1.0 forbids in a document: control characters but tab, line end and carriage
# return, surrogates (a path's bytes that are not UTF-8), U+FFFE and U+FFFF.
XML_FORBIDDEN = re.compile("[\x00-\x08\x0b\x0c\x0e-\x1f\ud800-\udfff\ufffe\uffff]")


def xml_safe(text):
    """`text` with each character XML forbids spelled out as the text report spells it."""
    return XML_FORBIDDEN.sub(lambda match: visible(match.group(0).encode(
        "utf-8", errors="surrogateescape")), text)


def junit_report(program, submissions, isolation, out):
    """Writes JUnit XML: a suite per executable, a test case per check."""
    suites = ET.Element("testsuites", name=f"{PROGRAM} {program}")
    for s in submissions:
        suite = ET.SubElement(suites, "testsuite", name=xml_safe(s.path),
                              tests=str(len(s.checks) + (1 if s.error else 0)),
                              failures=str(sum(c.counted and not c.passed for c in s.checks)),
                              errors="1" if s.error else "0",
                              skipped=str(sum(not c.counted for c in s.checks)),
                              time=seconds(sum(c.seconds for c in s.checks)))
        properties = ET.SubElement(suite, "properties")
        ET.SubElement(properties, "property", name="sandbox",
                      value=xml_safe(isolation.describe()))
        ET.SubElement(properties, "property", name="isolation", value=isolation_kind(isolation))
        if s.error:
            case = ET.SubElement(suite, "testcase", classname=program, name="start",
                                 time=seconds(0))
            ET.SubElement(case, "error", message=xml_safe(s.error))
        for check in s.checks:
            case = ET.SubElement(suite, "testcase", classname=program, name=xml_safe(check.name),
                                 time=seconds(check.seconds))
            if check.skipped or not check.counted:
                ET.SubElement(case, "skipped", message=check.skipped or NOT_COUNTED)
            elif not check.passed:
                failure = ET.SubElement(case, "failure",
                                        message=xml_safe(check.failures[0].message))
                failure.text = xml_safe(failure_text(check))
    ET.indent(suites)
    out.write(ET.tostring(suites, encoding="unicode", xml_declaration=True))
    out.write("\n")


def gradescope_report(submission, isolation, out):
    """An autograder's results.json: one test per check, `status` only where it counts (a
    check not counted says so in its name and output), and one failed test with the reason
    for an executable that could not be run."""
    tests = []
    if submission.error:
        tests.append({"name": "start", "score": 0, "max_score": max_points(submission),
                      "status": "failed", "visibility": "visible",
                      "output": f"could not be checked: {submission.error}"})
    for check in submission.checks:
        word, line = check_line(check)
        output = line if check.passed else line + "\n" + failure_text(check)
        test = {"name": check.name, "score": submission.credited(check),
                "max_score": check.max_points,
                "visibility": check.visibility, "output": output}
        if check.counted:
            test["status"] = "passed" if check.passed else "failed"
        else:
            test["name"] += " (not counted)"
        tests.append(test)
    summary = submission.error or summary_line(submission)
    unscored = unscored_line(submission)
    if unscored:
        summary = f"{summary}\n{unscored}"
    data = {"score": submission.points(), "max_score": max_points(submission),
            "output": f"{summary}\n{sandbox_line(isolation)}", "tests": tests}
    json.dump(data, out, indent=2, ensure_ascii=False)
    out.write("\n")


def report(args, submissions, out):
    """Writes the report of `submissions` in args.format (not text, which is written as the
    checks end)."""
    if args.format == "json":
        json_report(args.program, submissions, args, out)
    elif args.format == "junit":
        junit_report(args.program, submissions, args.isolation, out)
    elif args.format == "gradescope":
        gradescope_report(submissions[0], args.isolation, out)
    elif args.format == "csv":
        csv_report(submissions, args.isolation, out)

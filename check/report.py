"""The report formats of lernprogramme-check: text (as the checks end), json, junit, gradescope
and csv, each from the Submissions (judge.py) of a run."""

import csv
import json
import os
import xml.etree.ElementTree as ET

from judge import NOT_COUNTED

PROGRAM = "lernprogramme-check"
FORMATS = ("text", "json", "junit", "gradescope", "csv")


class Colours:
    def __init__(self, stream):
        on = stream.isatty() and not os.environ.get("NO_COLOR")
        self.codes = {"PASS": "\x1b[32m", "FAIL": "\x1b[31m", "INFO": "\x1b[33m",
                      "SKIP": "\x1b[33m"} if on else {}

    def mark(self, word):
        code = self.codes.get(word)
        return f"{code}{word}\x1b[0m" if code else word


def check_line(check):
    if check.skipped:
        return "SKIP", f"{check.name}: skipped, {check.skipped}"
    # A case not counted that differs is shown, but as information, never as a failure.
    word = "PASS" if check.passed else "FAIL" if check.counted else "INFO"
    note = ""
    if not check.counted:
        outcome = "matches" if check.passed else "differs"
        note = f" (not counted, this project's own choice: {outcome})"
    elif check.demand == "refusal":
        note = " (asked: a refusal on standard error and a status other than 0)"
    return word, f"{check.name}: {check.description}{note}"


def text_check(check, colours, out):
    word, line = check_line(check)
    print(f"{colours.mark(word)} {line}", file=out)
    if check.counted or check.kind != "case":
        for failure in check.failures:
            print("     " + failure.text().replace("\n", "\n     "), file=out)
    out.flush()


def summary_line(submission):
    counted = submission.counted()
    total = len(counted)
    extra = len(submission.checks) - total
    line = f"{submission.passed()} of {total} checks pass"
    if submission.max_points() != total:
        line += f", {submission.points()} of {submission.max_points()} points"
    if extra:
        line += f" ({extra} more not counted)"
    return line


def text_table(submissions, out):
    rows = [(s.path, str(s.passed()), str(len(s.counted())), f"{s.points()}",
             s.error or "") for s in submissions]
    header = ("executable", "passed", "total", "points", "")
    widths = [max(len(row[i]) for row in rows + [header]) for i in range(4)]
    for row in [header] + rows:
        print(f"{row[0]:<{widths[0]}}  {row[1]:>{widths[1]}}  {row[2]:>{widths[2]}}  "
              f"{row[3]:>{widths[3]}}  {row[4]}".rstrip(), file=out)


def csv_report(submissions, out):
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(["executable", "passed", "total", "points"])
    for s in submissions:
        writer.writerow([s.path, s.passed(), len(s.counted()), s.points()])


def json_report(program, submissions, options, out):
    data = {"program": program, "strict": options.strict, "memcheck": options.memcheck,
            "executables": [{"executable": s.path, "error": s.error, "passed": s.passed(),
                             "total": len(s.counted()), "points": s.points(),
                             "max_points": s.max_points(),
                             "checks": [check.as_dict() for check in s.checks]}
                            for s in submissions]}
    json.dump(data, out, indent=2, ensure_ascii=False)
    out.write("\n")


def failure_text(check):
    return "\n".join(failure.text() for failure in check.failures)


def junit_report(program, submissions, out):
    suites = ET.Element("testsuites", name=f"{PROGRAM} {program}")
    for s in submissions:
        suite = ET.SubElement(suites, "testsuite", name=s.path,
                              tests=str(len(s.checks) or 1),
                              failures=str(sum(c.counted and not c.passed for c in s.checks)),
                              errors="1" if s.error else "0",
                              skipped=str(sum(not c.counted for c in s.checks)))
        if s.error:
            case = ET.SubElement(suite, "testcase", classname=program, name="start")
            ET.SubElement(case, "error", message=s.error)
        for check in s.checks:
            case = ET.SubElement(suite, "testcase", classname=program, name=check.name)
            if check.skipped or not check.counted:
                ET.SubElement(case, "skipped", message=check.skipped or NOT_COUNTED)
            elif not check.passed:
                failure = ET.SubElement(case, "failure", message=check.failures[0].message)
                failure.text = failure_text(check)
    ET.indent(suites)
    out.write(ET.tostring(suites, encoding="unicode", xml_declaration=True))
    out.write("\n")


def gradescope_report(submission, out):
    tests = []
    for check in submission.checks:
        word, line = check_line(check)
        output = line if check.passed else line + "\n" + failure_text(check)
        tests.append({"name": check.name, "score": check.points,
                      "max_score": check.max_points, "status": "passed" if check.passed
                      else "failed", "output": output})
    data = {"score": submission.points(), "max_score": submission.max_points(),
            "output": submission.error or summary_line(submission), "tests": tests}
    json.dump(data, out, indent=2, ensure_ascii=False)
    out.write("\n")


def report(args, submissions, out):
    """Writes the report of `submissions` in args.format (not text, which is written as the
    checks end)."""
    if args.format == "json":
        json_report(args.program, submissions, args, out)
    elif args.format == "junit":
        junit_report(args.program, submissions, out)
    elif args.format == "gradescope":
        gradescope_report(submissions[0], out)
    elif args.format == "csv":
        csv_report(submissions, out)

"""The checker for a host that runs the programs its own way, such as the web page, where this
code runs under Pyodide: the host asks which cases there are (case_list), runs each on its
input, and hands the runs back as plain data (judge_runs). The cases, verdicts, hints and
reports are the command line's own (lernprogramme_check, judge, report), so both judge alike.

A terminal session needs a pseudo-terminal, which such a host has not: it is left out of the
checks, and the report says so.
"""

import io
from dataclasses import dataclass
from types import SimpleNamespace

import casefile
import judge
from judge import Submission
from lernprogramme_check import load_items, shown_check
from report import Colours, json_report, sandbox_line, summary_line, text_check, text_hints
from runners import DEFAULT_TIMEOUT, OUTPUT_LIMIT, RunResult

LEFT_OUT = "needs a pseudo-terminal, which this host has not"


@dataclass(frozen=True)
class HostIsolation:
    """How the runs of a host that runs programs itself are kept apart: in the page, each in
    the browser's WebAssembly runtime, which gives a program nothing but its own input, output
    and memory."""

    isolated: bool = True
    note: str | None = None

    def describe(self):
        return ("sandbox: the browser's WebAssembly runtime; no file but the run's own output, "
                "no network, no other process")


HOST = HostIsolation()


def limits():
    """What a host that runs the programs itself runs them with, as the command line would: the
    time bound of a run ("timeout", seconds), the bytes each output stream may hold
    ("output_limit"), the devices a case's stdout header may name ("devices") and the pattern of
    a plain file name it may name instead, in the run's own folder ("plain_name", its source)."""
    return {"timeout": float(DEFAULT_TIMEOUT), "output_limit": int(OUTPUT_LIMIT),
            "devices": list(casefile.DEVICES), "plain_name": casefile.PLAIN_NAME.pattern}


def is_session(item):
    return isinstance(item, casefile.Session)


def case_list(folder, strict=False):
    """The cases and sessions in `folder`, in the order the checker runs them, as dicts:
    name, description, terminal (a session, left out here), stdin (bytes, None for a
    session), stdout_target (where standard output goes, None for a pipe), demand ("exact",
    "refusal" or "open"), counted (as the checker counts it) and points."""
    items = []
    for item in load_items(folder):
        session = is_session(item)
        demand = "exact" if session else judge.demand(item, strict)
        items.append({"name": item.name, "description": item.description, "terminal": session,
                      "stdin": None if session else item.sections["stdin"],
                      "stdout_target": None if session else item.stdout_target,
                      "demand": demand, "counted": demand != "open", "points": item.points})
    return items


def run_result(run, timeout, output_limit):
    """The RunResult of one run given as a dict: stdout and stderr (bytes or a buffer), status
    (None when a signal ended it), signal, timed_out, cut ("stdout", "stderr" or None), held,
    seconds; missing keys as a run that ended by itself."""
    return RunResult(stdout=bytes(run.get("stdout") or b""),
                     stderr=bytes(run.get("stderr") or b""),
                     status=run.get("status"), signal=run.get("signal"),
                     timed_out=bool(run.get("timed_out")), cut=run.get("cut") or None,
                     held=bool(run.get("held")), seconds=float(run.get("seconds") or 0.0),
                     timeout=timeout, output_limit=output_limit)


def judge_runs(program, folder, runs, strict=False, timeout=DEFAULT_TIMEOUT,
               output_limit=OUTPUT_LIMIT, executable=None, points=None):
    """Judges `runs` (dicts as run_result reads them, each naming its case under "case") of
    the cases in `folder`; the cases without a run are not checked, as with --case. `timeout`
    and `output_limit` are the bounds the host ran them with. Returns a dict: "text" and
    "json", the reports the command line writes for the same runs; "left_out", the terminal
    sessions not run; "passed", "total", "points", "max_points". ValueError for a run of no
    case, of a session, or a second run of one case."""
    items = load_items(folder)
    by_name = {item.name: item for item in items}
    given = {}
    for run in runs:
        name = run.get("case")
        if name not in by_name:
            raise ValueError(f"a run of {name!r}, which is no case of {program}")
        if is_session(by_name[name]):
            raise ValueError(f"a run of {name!r}, a terminal session, which is judged only "
                             "at a terminal")
        if name in given:
            raise ValueError(f"a second run of {name!r}")
        given[name] = run
    points = points or {}
    submission = Submission(executable or program, [executable or program])
    for item in items:
        if item.name in given:
            result = run_result(given[item.name], timeout, output_limit)
            submission.checks.append(shown_check(item, "case", result, strict,
                                                 points.get(item.name)))
    left_out = [{"name": item.name, "description": item.description, "reason": LEFT_OUT}
                for item in items if is_session(item)]
    return {"text": text_report(submission, left_out),
            "json": json_text(program, submission, strict), "left_out": left_out,
            "passed": submission.passed(), "total": len(submission.counted()),
            "points": submission.points(), "max_points": submission.max_points()}


def text_report(submission, left_out):
    """The text the command line writes for one executable, then a line per session left
    out."""
    out = io.StringIO()
    colours = Colours(out)
    seen = {}
    for check in submission.checks:
        text_check(check, colours, out, seen)
    text_hints(submission, out)
    print(summary_line(submission), file=out)
    print(sandbox_line(HOST), file=out)
    for item in left_out:
        print(f"not run: {item['name']}: {item['description']} (a terminal session; "
              f"{item['reason']})", file=out)
    return out.getvalue()


def json_text(program, submission, strict):
    out = io.StringIO()
    json_report(program, [submission], SimpleNamespace(strict=strict, memcheck=False, isolation=HOST), out)
    return out.getvalue()


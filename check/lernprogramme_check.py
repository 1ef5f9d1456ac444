"""lernprogramme-check: runs the golden cases of a program against anyone's executable.

The cases (casefile.py describes their format) state byte for byte what a correct program
writes. This command runs an executable on each case, bounded in time and output (runners.py),
judges each run (judge.py), and reports per check what differs, where, and the likely cause
(report.py). Many executables run in parallel; one's hang or crash never holds up or spoils
another's report.
"""

import argparse
import concurrent.futures
import contextlib
import io
import math
import os
import sys
import tempfile

import casefile
import judge
import runners
import sandbox as sandboxes
from casefile import CaseError
from judge import Submission
from report import (FORMATS, PROGRAM, Colours, ShownCheck, report, sandbox_line, summary_line,
                    text_check, text_hints, text_table)
from runners import DEFAULT_TIMEOUT

EXIT_PASS, EXIT_FAIL, EXIT_USAGE = 0, 1, 2


class UsageError(Exception):
    """Wrong arguments, unreadable cases, a missing executable: exit status 2, one line."""


# ---------------------------------------------------------------------------- checks


def run_check(command, item, kind, options):
    """Runs one check and judges it; a report.ShownCheck. OSError when the executable cannot
    be started."""
    box = options.isolation
    if kind == "terminal":
        result = runners.run_session(command, item.steps, options.timeout, sandbox=box)
    elif kind == "memcheck":
        # Valgrind's own start and bookkeeping take many times the program's time.
        result = runners.run_valgrind(command, item.sections["stdin"], item.stdout_target,
                                      options.timeout * 10, options.valgrind, sandbox=box)
    else:
        result = runners.run_process(command, item.sections["stdin"], item.stdout_target,
                                     options.timeout, sandbox=box)
    return shown_check(item, kind, result, options.strict, options.points.get(item.name))


def shown_check(item, kind, result, strict, points=None):
    """The verdict on one run of `item`, whoever made the run, as the reports show it: with
    the case's visibility and the run's seconds."""
    check = judge.verdict(item, kind, result, strict, points)
    return ShownCheck.of(check, item.visibility, result.seconds if result else 0.0)


def plan_checks(items, memcheck):
    """[(item, kind)]: each case, each session, and with memcheck each case under valgrind."""
    plan = []
    for item in items:
        kind = "terminal" if isinstance(item, casefile.Session) else "case"
        plan.append((item, kind))
        if memcheck and kind == "case":
            plan.append((item, "memcheck"))
    return plan


def planned_points(plan, options):
    """The points the checks of `plan` are worth together."""
    return sum(options.points.get(item.name, item.points) for item, kind in plan
               if kind != "case" or judge.demand(item, options.strict) != "open")


def check_all(paths, items, options, on_check=None):
    """Checks every executable in `paths` on `items`, options.jobs at a time; returns the
    Submissions, one for each path whatever becomes of another's runs. `on_check(submission,
    check)` sees the checks in order as they end.

    A class is shared among worker processes of the checker, each with a few runs at a time:
    in one process, the threads' turns at the interpreter's lock cost more than the runs. An
    executable whose worker ended before its result is checked here after the others."""
    submissions = []
    plan = plan_checks(items, options.memcheck)
    for path in paths:
        shown_path, command = runners.executable_command(path, options.wrapper)
        submission = Submission(path, command, runners.startable(shown_path, options.wrapper))
        submission.planned_points = planned_points(plan, options)
        submissions.append(submission)
    startable = [index for index, submission in enumerate(submissions)
                 if submission.error is None]
    jobs = max(options.jobs, 1)
    record = InOrder(submissions, startable, on_check)
    workers = min(len(startable), math.ceil(jobs / RUNS_PER_WORKER))
    left = startable
    if workers > 1:
        done = check_in_workers(startable, submissions, plan, options, workers, record)
        left = [index for index in startable if index not in done]
    for index, outcome in check_executables(left, submissions, plan, options, jobs):
        record(index, outcome)
    options.isolation.close_shared()
    return submissions


# Runs a worker process has going at once.
RUNS_PER_WORKER = 3


class InOrder:
    """Takes each executable's outcome as it comes, and enters the outcomes into their
    Submissions in the order of the executables, as on_check is to see them."""

    def __init__(self, submissions, indices, on_check):
        self.submissions = submissions
        self.order = list(indices)
        self.pending = {}
        self.on_check = on_check

    def __call__(self, index, outcome):
        self.pending[index] = outcome
        while self.order and self.order[0] in self.pending:
            submission = self.submissions[self.order[0]]
            checks, error = self.pending.pop(self.order.pop(0))
            submission.error = error
            submission.checks = checks
            if self.on_check:
                for check in checks:
                    self.on_check(submission, check)


def check_executables(indices, submissions, plan, options, threads):
    """Yields (index, (checks, error)) for each executable of `indices`, in their order, the
    runs `threads` at a time. The checks stop at an error: one that cannot start cannot run
    the other cases either."""
    futures = {index: [None] * len(plan) for index in indices}
    with concurrent.futures.ThreadPoolExecutor(threads) as pool:
        for index, step in run_order(indices, len(plan), threads):
            item, kind = plan[step]
            futures[index][step] = pool.submit(guarded_check, submissions[index].command,
                                               item, kind, options)
        for index in indices:
            outcome = outcome_of(submissions[index].path, futures[index])
            options.isolation.close_shared(submissions[index].command)
            yield index, outcome


def outcome_of(path, jobs):
    """(checks, error) of an executable's jobs, those after an error cancelled."""
    checks = []
    for job in jobs:
        try:
            check, error = job.result()
        except Exception as problem:  # a fault of the checker: this executable's
            check, error = None, f"{path}: the check failed: {problem!r}"
        if error:
            for other in jobs:
                other.cancel()
            return checks, error
        checks.append(check)
    return checks, None


def check_in_workers(indices, submissions, plan, options, workers, record):
    """Checks the executables of `indices` in `workers` processes forked from this one,
    passing each outcome to `record` as it comes; the indices whose outcome came."""
    # Imported here: the page's Python, which uses this module's case loading, has no
    # processes to fork.
    import multiprocessing.connection
    context = multiprocessing.get_context("fork")
    # A worker flushes the streams it was forked with as it ends: none may hold output yet.
    for stream in (sys.stdout, sys.stderr):
        stream.flush()
    threads = math.ceil(max(options.jobs, 1) / workers)
    receivers, processes = [], []
    for share in (indices[start::workers] for start in range(workers)):
        receiver, sender = context.Pipe(duplex=False)
        processes.append(context.Process(target=work, daemon=True,
                                         args=(share, submissions, plan, options, threads,
                                               sender)))
        processes[-1].start()
        sender.close()
        receivers.append(receiver)
    done = set()
    while receivers:
        for receiver in multiprocessing.connection.wait(receivers):
            try:
                index, outcome = receiver.recv()
            except (EOFError, OSError):
                receivers.remove(receiver)
                receiver.close()
                continue
            done.add(index)
            record(index, outcome)
    for process in processes:
        process.join()
    return done


def work(indices, submissions, plan, options, threads, sender):
    """A worker process: checks its share of the executables, sends each outcome."""
    options.isolation.forked()
    try:
        for index, outcome in check_executables(indices, submissions, plan, options, threads):
            sender.send((index, outcome))
    finally:
        options.isolation.close()
        sender.close()


def run_order(executables, steps, jobs):
    """[(executable, step)] in the order to start them: `jobs` executables at a time, their
    steps taken in turn, so that the runs going on at once are mostly of different
    executables (each of which reuses one sandbox for its runs, one after another) and each
    group's results come before the next group's."""
    order = []
    for first in range(0, len(executables), jobs):
        group = executables[first:first + jobs]
        order += [(index, step) for step in range(steps) for index in group]
    return order


def guarded_check(command, item, kind, options):
    """run_check, with a command that cannot be started turned into its one-line reason."""
    try:
        return run_check(command, item, kind, options), None
    except OSError as error:
        return None, f"{command[-1]}: cannot be started: {error.strerror or error}"


# ---------------------------------------------------------------------------- cases


def case_folder(program, cases_root):
    return cases_root.replace("{program}", program)


def known_programs(cases_root):
    """The names that have cases under `cases_root`."""
    base = cases_root.split("{program}")[0]
    return sorted(name for name in listdir(base)
                  if any(f.endswith(casefile.CASE_SUFFIX)
                         for f in listdir(case_folder(name, cases_root))))


def listdir(path):
    try:
        return os.listdir(path)
    except OSError:
        return []


def load_items(folder):
    """Reads every case and session in `folder`, in name order; UsageError when one cannot
    be read or none is there."""
    files = sorted(name for name in listdir(folder)
                   if name.endswith((casefile.CASE_SUFFIX, casefile.SESSION_SUFFIX)))
    items = []
    seen = set()
    for name in files:
        path = os.path.join(folder, name)
        try:
            item = (casefile.read_case(path) if name.endswith(casefile.CASE_SUFFIX)
                    else casefile.read_session(path))
        except (CaseError, OSError, UnicodeDecodeError) as error:
            raise UsageError(f"cannot read the case: {error}") from None
        if item.name in seen:
            raise UsageError(f"{path}: a second check named {item.name}")
        seen.add(item.name)
        items.append(item)
    return items


# ---------------------------------------------------------------------------- command line


class Parser(argparse.ArgumentParser):
    def error(self, message):
        raise UsageError(f"{message} (see {PROGRAM} --help)")


def points_option(text):
    name, sep, value = text.rpartition("=")
    try:
        number = int(value)
    except ValueError:
        number = None
    if not sep or not name or number is None or number < 0:
        raise argparse.ArgumentTypeError(f"{text!r} is not CASE=POINTS")
    return name, number


def positive(kind):
    def convert(text):
        try:
            value = kind(text)
        except ValueError:
            raise argparse.ArgumentTypeError(f"{text!r} is not a number") from None
        if value <= 0:
            raise argparse.ArgumentTypeError(f"{text!r} must be above 0")
        return value
    return convert


def make_parser(programs=()):
    """The command line's parser; its help names `programs`, the programs that have cases."""
    parser = Parser(
        prog=PROGRAM, formatter_class=argparse.RawDescriptionHelpFormatter,
        description="Runs the golden cases of PROGRAM against one or more executables and "
                    "reports every check: what it checks, pass or fail, the first differing "
                    "line and a hint to the likely cause.",
        epilog="Exit status: 0 when every counted check passes, 1 when one fails, 2 for a "
               "usage error, an unreadable case, or an executable that is missing or cannot "
               "be started. See lernprogramme-check(1).")
    parser.add_argument("program", metavar="PROGRAM",
                        help=f"the program whose cases run: {', '.join(programs) or 'none found'}"
                             " (with --cases any name)")
    parser.add_argument("executables", metavar="EXECUTABLE", nargs="*",
                        help="the executables to check (default ./PROGRAM)")
    parser.add_argument("--list", action="store_true",
                        help="list the cases, one line each, and run nothing")
    parser.add_argument("--case", metavar="NAME", action="append", default=[],
                        help="run only this case (repeatable)")
    parser.add_argument("--cases", metavar="DIR", help="run the case files in DIR instead")
    parser.add_argument("--hidden-cases", metavar="DIR",
                        help="run the case files in DIR too, as hidden cases: the report shows "
                             "only whether each passed and the kind of its hint")
    parser.add_argument("--timeout", metavar="SECONDS", type=positive(float),
                        default=DEFAULT_TIMEOUT, help="seconds per run (default %(default)g)")
    parser.add_argument("--format", choices=FORMATS, default="text",
                        help="report format (default text)")
    parser.add_argument("--jobs", metavar="N", type=positive(int), default=usable_cores(),
                        help="runs at the same time (default: the machine's cores)")
    parser.add_argument("--points", metavar="CASE=N", type=points_option, action="append",
                        default=[], help="weight of a case (default its points header, or 1)")
    parser.add_argument("--memcheck", action="store_true",
                        help="run every case once more under valgrind's memcheck")
    parser.add_argument("--valgrind", metavar="PATH", default="valgrind",
                        help="the valgrind that --memcheck runs (default: valgrind on PATH)")
    parser.add_argument("--strict", action="store_true",
                        help="compare every case byte for byte, also where a case only asks "
                             "for a refusal or is not counted (this project's own build)")
    parser.add_argument("--wrapper", metavar="WORD", action="append", default=[],
                        help="a word of a command put in front of each executable "
                             "(repeatable), such as node for a .wasm file; one that starts "
                             "with - as well")
    parser.add_argument("--sandbox", action=argparse.BooleanOptionalAction, default=None,
                        help="run each program in a sandbox of bubblewrap (default where "
                             "bwrap can be had; --no-sandbox: only a folder and limits)")
    parser.add_argument("--memory", metavar="MIB", type=whole, default=DEFAULT_MEMORY_MIB,
                        help="memory one run may use, in MiB (default %(default)s; 0: no "
                             "bound)")
    parser.add_argument("--output", metavar="FILE",
                        help="write the report to FILE, whole, once every run has ended")
    return parser


DEFAULT_MEMORY_MIB = sandboxes.DEFAULT_MEMORY // sandboxes.MIB


def whole(text):
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not a whole number") from None
    if value < 0:
        raise argparse.ArgumentTypeError(f"{text!r} is below 0")
    return value


def joined_wrappers(argv):
    """`argv` with each "--wrapper WORD" as "--wrapper=WORD", so that a word starting with -
    is taken as the wrapper's, not as an option of the checker."""
    joined = []
    words = iter(argv)
    for word in words:
        if word == "--":
            joined.append(word)
            joined.extend(words)
        elif word == "--wrapper":
            following = next(words, None)
            joined.append(word if following is None else f"--wrapper={following}")
        else:
            joined.append(word)
    return joined


def select_items(items, names, folder):
    if not names:
        return items
    by_name = {item.name: item for item in items}
    for name in names:
        if name not in by_name:
            raise UsageError(f"no case {name} in {folder} ({PROGRAM} --list shows them)")
    return [by_name[name] for name in names]


def list_items(items, out):
    for item in items:
        marks = []
        if isinstance(item, casefile.Session):
            marks.append("at a terminal")
        if item.choice == "refusal":
            marks.append("asks a refusal only")
        elif item.choice == "open":
            marks.append("not counted")
        if item.points != 1:
            marks.append(f"{item.points} points")
        note = f" [{', '.join(marks)}]" if marks else ""
        print(f"{item.name}: {item.description}{note}", file=out)


def resolve_cases(args, cases_root):
    """The cases to run; sets args.case_folders, the folders no run may see."""
    if args.cases:
        folder = args.cases
        if not os.path.isdir(folder):
            raise UsageError(f"--cases {folder}: no such folder")
        args.case_folders = [folder]
    else:
        folder = case_folder(args.program, cases_root)
        if not os.path.isdir(folder):
            known = ", ".join(known_programs(cases_root)) or "none found"
            raise UsageError(f"no cases for {args.program!r}; the programs: {known}")
        # Every program's cases: one program's run has no business with another's either.
        args.case_folders = [folder, cases_root.split("{program}")[0]]
    items = load_items(folder)
    if args.hidden_cases:
        if not os.path.isdir(args.hidden_cases):
            raise UsageError(f"--hidden-cases {args.hidden_cases}: no such folder")
        args.case_folders.append(args.hidden_cases)
        hidden = load_items(args.hidden_cases)
        for item in hidden:
            if item.visibility == "visible":
                item.visibility = "hidden"
        names = {item.name for item in items}
        for item in hidden:
            if item.name in names:
                raise UsageError(f"{item.path}: a second check named {item.name}")
        items = sorted(items + hidden, key=lambda item: item.name)
    if not items:
        raise UsageError(f"{folder}: no case files (*.case)")
    return select_items(items, args.case, folder)


def exit_status(submissions):
    if any(s.error for s in submissions):
        return EXIT_USAGE
    if all(check.passed for s in submissions for check in s.counted()):
        return EXIT_PASS
    return EXIT_FAIL


def run_checks(args, items, out, err):
    """Runs and reports; with --output the report goes to its file, whole, once every run has
    ended, so that nothing a program does while it runs can delete or garble it."""
    if not args.output:
        return run_and_report(args, items, out, err)
    buffer = io.StringIO()
    status = run_and_report(args, items, buffer, err)
    write_atomically(args.output, buffer.getvalue())
    return status


def write_atomically(path, text):
    """Writes `text` to a new file beside `path`, then renames it to `path`: a reader sees the
    old file or the whole new one, never a part."""
    folder = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(dir=folder, prefix=f".{os.path.basename(path)}.")
    try:
        with os.fdopen(handle, "w", encoding="utf-8") as f:
            f.write(text)
            f.flush()
            os.fsync(f.fileno())
        os.replace(temporary, path)
    except BaseException:
        with contextlib.suppress(OSError):
            os.remove(temporary)
        raise


def run_and_report(args, items, out, err):
    colours = Colours(out)
    text = args.format == "text"
    last = [None]
    seen = {}

    def on_check(submission, check):
        if not text:
            return
        if last[0] is not submission and len(args.executables) > 1:
            print(f"== {submission.path}", file=out)
        last[0] = submission
        text_check(check, colours, out, seen.setdefault(id(submission), {}))

    submissions = check_all(args.executables, items, args, on_check)
    failed = [submission for submission in submissions if submission.error]
    for submission in failed:
        print(f"{PROGRAM}: {submission.error}", file=err)
    if len(failed) > 1:
        print(f"{PROGRAM}: {len(failed)} of {len(submissions)} executables could not be "
              f"checked: {', '.join(s.path for s in failed)}", file=err)
    if text:
        for submission in submissions:
            if not submission.error:
                prefix = f"{submission.path}: " if len(submissions) > 1 else ""
                text_hints(submission, out)
                print(f"{prefix}{summary_line(submission)}", file=out)
        print(sandbox_line(args.isolation), file=out)
        if len(submissions) > 1:
            print(file=out)
            text_table(submissions, out)
    else:
        report(args, submissions, out)
    return exit_status(submissions)


def check_arguments(args, items):
    if not args.executables:
        args.executables = [os.path.join(os.curdir, args.program)]
    if args.format == "gradescope" and len(args.executables) > 1:
        raise UsageError("--format gradescope reports one executable; name one")
    if args.memcheck:
        found = runners.find_valgrind(args.valgrind)
        if found is None and args.valgrind != "valgrind":
            raise UsageError(f"--valgrind {args.valgrind}: no such executable")
        if found is None:
            raise UsageError("--memcheck needs valgrind: install the package valgrind "
                             "(apt-get install valgrind)")
        args.valgrind = found
    args.points = dict(args.points)
    names = [item.name for item in items]
    unknown = sorted(set(args.points) - set(names))
    if unknown:
        raise UsageError(f"--points {', '.join(unknown)}: no such case; the cases: "
                         f"{', '.join(names)}")
    if args.output:
        folder = os.path.dirname(os.path.abspath(args.output))
        if not os.path.isdir(folder):
            raise UsageError(f"--output {args.output}: no folder {folder}")
    args.isolation = make_sandbox(args)


def make_sandbox(args):
    """The sandbox of every run: bubblewrap unless --no-sandbox or it cannot be had; the case
    folders, the report's folder and this working folder hidden from the runs."""
    hidden = list(args.case_folders)
    with contextlib.suppress(OSError):  # a working folder removed meanwhile hides nothing
        hidden.append(os.getcwd())
    if args.output:
        hidden.append(os.path.dirname(os.path.abspath(args.output)))
    isolation = sandboxes.Sandbox(isolate=args.sandbox is not False,
                                  limits=sandboxes.Limits(memory=args.memory * sandboxes.MIB),
                                  hidden=hidden)
    if args.sandbox and not isolation.isolated:
        raise UsageError(f"--sandbox: {isolation.note}")
    return isolation


def usable_cores():
    """The cores this process may run on: fewer than the machine has under taskset or a cpuset."""
    if hasattr(os, "sched_getaffinity"):
        return len(os.sched_getaffinity(0))
    return os.cpu_count() or 1


def main(argv=None, cases_root=None, out=None, err=None):
    """The command: returns its exit status. `cases_root` is where a program's cases are, with
    {program} standing for its name."""
    out = out or sys.stdout
    err = err or sys.stderr
    cases_root = cases_root or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                            "{program}", "tests")
    try:
        args = make_parser(known_programs(cases_root)).parse_args(joined_wrappers(sys.argv[1:] if argv is None
                                                        else argv))
        items = resolve_cases(args, cases_root)
        if args.list:
            list_items(items, out)
            return EXIT_PASS
        check_arguments(args, items)
        return run_checks(args, items, out, err)
    except UsageError as error:
        print(f"{PROGRAM}: {error}", file=err)
        return EXIT_USAGE
    except BrokenPipeError:
        return EXIT_FAIL


if __name__ == "__main__":
    sys.exit(main())

"""A class run: every executable checked on every case, the runs spread over worker
processes forked from the checker and a few threads in each, the outcomes entered in the order
of the executables whatever becomes of another's runs or of a worker."""

import concurrent.futures
import math
import multiprocessing
import multiprocessing.connection
import sys

from . import casefile, runners
from .judge.cases import demand
from .judge.model import Submission
from .report import shown_check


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
               if kind != "case" or demand(item, options.strict) != "open")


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

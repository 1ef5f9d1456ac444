"""lernprogramme-check's command line: its options, the cases it runs, the report it writes
and its exit status; main() is the command.

The cases (casefile describes their format) state byte for byte what a correct program
writes. The command runs an executable on each case, bounded in time and output (runners),
judges each run (judge), and reports per check what differs, where, and the likely cause
(report). Many executables run in parallel (class_run); one's hang or crash never holds up or
spoils another's report.
"""

import argparse
import contextlib
import io
import os
import shutil
import sys
import tempfile

from . import casefile, runners
from . import sandbox as sandboxes
from .case_folders import UsageError, case_folder, known_programs, load_items
from .class_run import check_all
from .report import (FORMATS, PROGRAM, Colours, report, sandbox_line, shown, summary_line,
                     text_check, text_hints, text_table, unscored_line)
from .results import DEFAULT_TIMEOUT
from .sandbox.bwrap import within

EXIT_PASS, EXIT_FAIL, EXIT_USAGE = 0, 1, 2
# The cases where the package stands in its source tree: <root>/<program>/tests.
SOURCE_CASES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "..",
                            "{program}", "tests")


class Parser(argparse.ArgumentParser):
    """argparse's parser, whose errors are UsageErrors of one line."""

    def error(self, message):
        raise UsageError(f"{message} (see {PROGRAM} --help)")


def points_option(text):
    """(case, points) of a --points CASE=N, N a whole number of 0 or more."""
    name, sep, value = text.rpartition("=")
    try:
        number = int(value)
    except ValueError:
        number = None
    if not sep or not name or number is None or number < 0:
        raise argparse.ArgumentTypeError(f"{text!r} is not CASE=POINTS")
    return name, number


def positive(kind):
    """A converter of an option's text to `kind`, refusing numbers of 0 or less."""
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
        prog=PROGRAM, usage="%(prog)s [options] PROGRAM [EXECUTABLE ...]",
        formatter_class=argparse.RawDescriptionHelpFormatter,
        description="Runs the golden cases of PROGRAM against one or more executables and "
                    "reports every check: what it checks, pass or fail, the first differing "
                    "line and a hint to the likely cause.",
        epilog="Exit status: 0 when every counted check passes, 1 when one fails, 2 for a "
               "usage error, an unreadable case, or an executable that is missing or cannot "
               "be started. See lernprogramme-check(1).")
    # Optional to argparse, so that --version needs none; main asks for it.
    parser.add_argument("program", metavar="PROGRAM", nargs="?",
                        help=f"the program whose cases run: {', '.join(programs) or 'none found'}"
                             " (with --cases any name)")
    parser.add_argument("executables", metavar="EXECUTABLE", nargs="*",
                        help="the executables to check (default ./PROGRAM)")
    parser.add_argument("--version", action="store_true", help="print the version and exit")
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
    parser.add_argument("--require-isolation", action="store_true",
                        help="refuse to run anything where the runs cannot be isolated "
                             "(an ordinary user without bubblewrap)")
    parser.add_argument("--run", action="store_true",
                        help="run the one command that follows -- (not a program's cases) in "
                             "the sandbox and bounds of a run, with --timeout and --memory; "
                             "its output passes through; see lernprogramme-check(1)")
    parser.add_argument("--folder", metavar="DIR",
                        help="with --run: the command's working folder, which it may write "
                             "(default an empty one of its own)")
    return parser


DEFAULT_MEMORY_MIB = sandboxes.DEFAULT_MEMORY // sandboxes.MIB


def whole(text):
    """A whole number of 0 or more from an option's text."""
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
    """The items named `names` (--case), in that order; all of `items` when none is named."""
    if not names:
        return items
    by_name = {item.name: item for item in items}
    for name in names:
        if name not in by_name:
            raise UsageError(f"no case {name} in {folder} ({PROGRAM} --list shows them)")
    return [by_name[name] for name in names]


def list_items(items, out):
    """Writes --list's lines: each item, what it checks and how it counts."""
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
    """The exit status for `submissions`: 2 when one could not be checked, else 0 or 1."""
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
    old file or the whole new one, never a part. The file keeps the mode and owner of the one
    it replaces; a new one gets the mode a file made by open() would."""
    folder = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(dir=folder, prefix=f".{os.path.basename(path)}.")
    try:
        keep_mode_and_owner(handle, path)
        with os.fdopen(handle, "w", encoding="utf-8") as f:
            f.write(text)
            f.flush()
            os.fsync(f.fileno())
        os.replace(temporary, path)
    except BaseException:
        with contextlib.suppress(OSError):
            os.remove(temporary)
        raise


def keep_mode_and_owner(handle, path):
    """Gives the open file `handle` the mode and owner of the file at `path`, where there is
    one (its owner only where this user may), else the mode of a new file under the umask."""
    try:
        old = os.stat(path)
    except FileNotFoundError:
        mask = os.umask(0)
        os.umask(mask)
        os.fchmod(handle, 0o666 & ~mask)
        return
    os.fchmod(handle, old.st_mode & 0o7777)
    if (old.st_uid, old.st_gid) != (os.geteuid(), os.getegid()):
        with contextlib.suppress(PermissionError):
            os.fchown(handle, old.st_uid, old.st_gid)


def run_and_report(args, items, out, err):
    """Runs the checks and writes the report: the text report's lines as the checks end, then
    the summaries; another format once all have ended. Returns the exit status."""
    colours = Colours(out)
    text = args.format == "text"
    last = [None]
    seen = {}

    def on_check(submission, check):
        if not text:
            return
        if last[0] is not submission and len(args.executables) > 1:
            print(f"== {shown(submission.path)}", file=out)
        last[0] = submission
        text_check(check, colours, out, seen.setdefault(id(submission), {}))

    submissions = check_all(args.executables, items, args, on_check)
    failed = [submission for submission in submissions if submission.error]
    for submission in failed:
        print(f"{PROGRAM}: {shown(submission.error)}", file=err)
    if len(failed) > 1:
        print(f"{PROGRAM}: {len(failed)} of {len(submissions)} executables could not be "
              f"checked: {', '.join(shown(s.path) for s in failed)}", file=err)
    if text:
        for submission in submissions:
            if not submission.error:
                prefix = f"{shown(submission.path)}: " if len(submissions) > 1 else ""
                text_hints(submission, out)
                print(f"{prefix}{summary_line(submission)}", file=out)
                unscored = unscored_line(submission)
                if unscored:
                    print(f"{prefix}{unscored}", file=out)
        print(sandbox_line(args.isolation), file=out)
        if len(submissions) > 1:
            print(file=out)
            text_table(submissions, out)
    else:
        report(args, submissions, out)
    return exit_status(submissions)


def check_arguments(args, items):
    """Checks the options that depend on the cases and the machine; sets the executables, the
    points and the sandbox on `args`."""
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


def make_sandbox(args, share=True):
    """The sandbox of every run: bubblewrap unless --no-sandbox or it cannot be had; the case
    folders, the report's folder and this working folder hidden from the runs."""
    hidden = list(getattr(args, "case_folders", []))
    with contextlib.suppress(OSError):  # a working folder removed meanwhile hides nothing
        hidden.append(os.getcwd())
    if args.output:
        hidden.append(os.path.dirname(os.path.abspath(args.output)))
    if args.folder:
        folder = os.path.realpath(args.folder)
        hidden = [path for path in hidden if not within(folder, [os.path.realpath(path)])]
    isolation = sandboxes.Sandbox(isolate=args.sandbox is not False,
                                  limits=sandboxes.Limits(memory=args.memory * sandboxes.MIB),
                                  hidden=hidden, share=share)
    if args.sandbox and not isolation.isolated:
        raise UsageError(f"--sandbox: {isolation.note}")
    if args.require_isolation and isolation.kind == "none":
        raise UsageError(f"--require-isolation: {NOT_ISOLATED.format(note=isolation.note)}")
    return isolation


# What standard error says before the first run where the runs were to be isolated and cannot
# be: an ordinary user without bubblewrap.
NOT_ISOLATED = ("the runs are not isolated here ({note}): a program may read and change what "
                "this user may, and a process it leaves may outlive its run")


def warn_unisolated(args, err):
    """Says on standard error, before the first run, that the runs cannot be isolated, where
    isolation was asked for (not --no-sandbox)."""
    if args.isolation.kind == "none" and args.sandbox is not False:
        print(f"{PROGRAM}: {NOT_ISOLATED.format(note=args.isolation.note)}", file=err)
        err.flush()


# --run's exit status when a bound stopped the command, by what the RunResult says.
RUN_BOUNDS = {"timed_out": 124, "out_of_memory": 125, "cut": 123, "full": 122}
# What a compiler says when RLIMIT_DATA, where no cgroup bounds memory, refuses it memory.
OUT_OF_MEMORY = (b"out of memory", b"virtual memory exhausted", b"Cannot allocate memory",
                 b"std::bad_alloc")


def run_command(args, out, err):
    """--run: the command after -- run once in the sandbox and bounds of a run (a compile, say),
    in --folder or an empty folder of its own, with no input; its output written through, then
    a line on standard error for a bound that stopped it. Returns its exit status (128 + N for
    a death by signal N), or RUN_BOUNDS's for the bound."""
    command = [args.program] + args.executables if args.program else []
    if not command:
        raise UsageError("--run needs a command after --: --run -- g++ -o prog main.cpp")
    if args.folder and not os.path.isdir(args.folder):
        raise UsageError(f"--folder {args.folder}: no such folder")
    found = (command[0] if os.sep in command[0] else
             shutil.which(command[0], path=sandboxes.RUN_PATH))
    if not found or not os.access(found, os.X_OK) or os.path.isdir(found):
        raise UsageError(f"{command[0]}: cannot be started: no such executable (a run's PATH "
                         f"is {sandboxes.RUN_PATH})")
    args.isolation = make_sandbox(args, share=False)
    warn_unisolated(args, err)
    folder = os.path.abspath(args.folder) if args.folder else None
    try:
        result = runners.run_process(command, b"", timeout=args.timeout,
                                     sandbox=args.isolation, folder=folder)
    except OSError as error:
        raise UsageError(f"{command[0]}: cannot be started: {error.strerror or error}") \
            from None
    finally:
        args.isolation.close()
    for stream, data in ((out, result.stdout), (err, result.stderr)):
        stream.flush()
        if hasattr(stream, "buffer"):
            stream.buffer.write(data)
            stream.buffer.flush()
        else:
            stream.write(data.decode("utf-8", errors="replace"))
    bound = run_bound(result, args)
    if bound:
        print(f"{PROGRAM}: {bound[1]}", file=err)
        return bound[0]
    return result.status if result.signal is None else 128 + result.signal


def run_bound(result, args):
    """(exit status, the line that says so) of the bound that stopped a --run command, or
    None."""
    limited = result.status not in (0, None) and args.memory and \
        not args.isolation.cgroups.bases and any(words in result.stderr
                                                 for words in OUT_OF_MEMORY)
    if result.out_of_memory or limited:
        return RUN_BOUNDS["out_of_memory"], (f"the command used more memory than it may "
                                             f"({args.memory} MiB); stopped")
    if result.timed_out or result.held:
        return RUN_BOUNDS["timed_out"], f"still running after {args.timeout:g} s; stopped"
    if result.cut:
        stream = "standard output" if result.cut == "stdout" else "standard error"
        return RUN_BOUNDS["cut"], (f"wrote more than {result.output_limit // 1024} KiB to "
                                   f"{stream}; cut there and stopped")
    if result.full:
        return RUN_BOUNDS["full"], (f"wrote more files than a run may: "
                                    f"{' and '.join(result.full)} full")
    return None


def usable_cores():
    """The cores this process may run on: fewer than the machine has under taskset or a cpuset."""
    if hasattr(os, "sched_getaffinity"):
        return len(os.sched_getaffinity(0))
    return os.cpu_count() or 1


def main(argv=None, cases_root=None, out=None, err=None, version=None):
    """The command: returns its exit status. `cases_root` is where a program's cases are, with
    {program} standing for its name; `version` is the one --version names (its build's)."""
    out = out or sys.stdout
    err = err or sys.stderr
    cases_root = cases_root or SOURCE_CASES
    try:
        programs = known_programs(cases_root)
        parser = make_parser(programs)
        args = parser.parse_args(joined_wrappers(sys.argv[1:] if argv is None else argv))
        if args.version:
            print(f"{PROGRAM} {version or 'unknown'}", file=out)
            return EXIT_PASS
        if args.run:
            return run_command(args, out, err)
        if args.folder:
            raise UsageError("--folder goes with --run")
        if args.program is None:
            err.write(parser.format_usage())
            known = ", ".join(programs) or "none found"
            raise UsageError(f"name the PROGRAM whose cases run: {known} (see {PROGRAM} --help)")
        items = resolve_cases(args, cases_root)
        if args.list:
            list_items(items, out)
            return EXIT_PASS
        check_arguments(args, items)
        warn_unisolated(args, err)
        return run_checks(args, items, out, err)
    except UsageError as error:
        print(f"{PROGRAM}: {error}", file=err)
        return EXIT_USAGE
    except BrokenPipeError:
        return EXIT_FAIL

"""Mutation testing of the Python code: how many small faults put into it do its tests find?

Each mutant changes one thing in one file (a comparison turned round, `and` for `or`, a boolean
constant flipped, an integer one more or one less, a string emptied, a statement or a return
value removed, a `not` dropped). A random sample of them, drawn by --seed, runs against the
unittest modules of the build's tests (ctest's label --label) that execute the changed line,
fastest first, until one fails. A mutant no test fails survives; the report gives the score and
every survivor as file:line and what was changed, for a reader to judge: a real gap in the
tests, or a change no program could tell (an equivalent mutant). Which lines a test runs comes
from one traced run of it first (in every Python process it starts, too); a mutant of a line
no test runs survives without a run.

The sample is drawn so that an edit of a file (a test added, dead code removed) keeps the
rest of its mutants in it: run before and after a change with the same seed, the two scores
are of the same mutants but those of the lines changed.

The tests run as ctest would run them (its command, environment and working folder), in a copy
of the tree per worker, so that mutants run in parallel and the sources are never touched.

Usage: mutate_py.py --build BUILD [--label check] [--files GLOB] [--count N]
                    [--seed N | --sample-of FILE [--revision REV]] [--jobs N] [--json FILE]
                    [--list]
"""

import argparse
import ast
import concurrent.futures
import copy
import glob
import hashlib
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import textwrap
import time
from dataclasses import dataclass, field

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

FLIPPED = {ast.Eq: ast.NotEq, ast.NotEq: ast.Eq, ast.Lt: ast.LtE, ast.LtE: ast.Lt,
           ast.Gt: ast.GtE, ast.GtE: ast.Gt, ast.In: ast.NotIn, ast.NotIn: ast.In,
           ast.Is: ast.IsNot, ast.IsNot: ast.Is}
SYMBOLS = {ast.Eq: "==", ast.NotEq: "!=", ast.Lt: "<", ast.LtE: "<=", ast.Gt: ">",
           ast.GtE: ">=", ast.In: "in", ast.NotIn: "not in", ast.Is: "is", ast.IsNot: "is not",
           ast.Add: "+", ast.Sub: "-", ast.And: "and", ast.Or: "or"}


@dataclass
class Mutant:
    path: str  # relative to the source tree
    line: int
    end_line: int
    what: str
    index: int  # of the node in ast.walk order
    operator: str
    outcome: str = ""
    killer: str = ""
    seconds: float = 0.0

    def where(self):
        return f"{self.path}:{self.line}"


# ---------------------------------------------------------------------------- mutants


def docstrings(tree):
    """The ids of the constants that are docstrings: emptying one changes nothing."""
    found = set()
    for node in ast.walk(tree):
        if isinstance(node, (ast.Module, ast.ClassDef, ast.FunctionDef, ast.AsyncFunctionDef)):
            body = node.body
            if body and isinstance(body[0], ast.Expr) and isinstance(body[0].value, ast.Constant) \
                    and isinstance(body[0].value.value, str):
                found.add(id(body[0].value))
    return found


def left_alone(tree):
    """The ids of nodes no mutant changes: annotations and the `if __name__` block."""
    found = set()
    for node in ast.walk(tree):
        annotations = []
        if isinstance(node, ast.AnnAssign):
            annotations.append(node.annotation)
        elif isinstance(node, ast.arg) and node.annotation:
            annotations.append(node.annotation)
        elif isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef)) and node.returns:
            annotations.append(node.returns)
        elif isinstance(node, ast.If) and "__name__" in ast.unparse(node.test):
            annotations.append(node)
        for annotation in annotations:
            found.update(id(inner) for inner in ast.walk(annotation))
    return found


def mutations(node, skip, docs):
    """(operator, description, change) for each mutant of `node`; change(node) mutates a copy
    of it in place and returns the node that replaces it."""
    if id(node) in skip:
        return
    if isinstance(node, ast.Compare):
        for position, op in enumerate(node.ops):
            if type(op) in FLIPPED:
                new = FLIPPED[type(op)]

                def change(n, position=position, new=new):
                    n.ops[position] = new()
                    return n
                yield "compare", f"{SYMBOLS[type(op)]} -> {SYMBOLS[new]}", change
    elif isinstance(node, ast.BoolOp):
        other = ast.Or if isinstance(node.op, ast.And) else ast.And

        def change(n, other=other):
            n.op = other()
            return n
        yield "boolean", f"{SYMBOLS[type(node.op)]} -> {SYMBOLS[other]}", change
    elif isinstance(node, ast.UnaryOp) and isinstance(node.op, ast.Not):
        yield "not", "not dropped", lambda n: n.operand
    elif isinstance(node, ast.BinOp) and type(node.op) in (ast.Add, ast.Sub):
        other = ast.Sub if isinstance(node.op, ast.Add) else ast.Add

        def change(n, other=other):
            n.op = other()
            return n
        yield "arithmetic", f"{SYMBOLS[type(node.op)]} -> {SYMBOLS[other]}", change
    elif isinstance(node, ast.Constant):
        value = node.value
        if isinstance(value, bool):
            yield "constant", f"{value} -> {not value}", lambda n: ast.Constant(not n.value)
        elif isinstance(value, int):
            yield "constant", f"{value} -> {value + 1}", lambda n: ast.Constant(n.value + 1)
            yield "constant", f"{value} -> {value - 1}", lambda n: ast.Constant(n.value - 1)
        elif isinstance(value, (str, bytes)) and value and id(node) not in docs:
            shown = repr(value if len(value) <= 30 else value[:27])
            yield "string", f"{shown}{'...' if len(value) > 30 else ''} emptied", \
                lambda n: ast.Constant(type(n.value)())
    elif isinstance(node, ast.Return) and node.value is not None \
            and not (isinstance(node.value, ast.Constant) and node.value.value is None):
        yield "return", "return value removed (None)", lambda n: ast.Return(value=None)
    if isinstance(node, (ast.Expr, ast.Assign, ast.AugAssign, ast.Return, ast.Raise,
                         ast.Continue, ast.Break, ast.If, ast.With, ast.For, ast.While)) \
            and not (isinstance(node, ast.Expr) and id(node.value) in docs):
        yield "statement", f"{type(node).__name__.lower()} statement removed", \
            lambda n: ast.Pass()


_texts = {}


def text_of(path):
    """The text of the file at `path` (relative to SOURCE) as the run found it at its start,
    whatever is edited meanwhile."""
    if path not in _texts:
        with open(os.path.join(SOURCE, path), encoding="utf-8") as f:
            _texts[path] = f.read()
    return _texts[path]


def all_mutants(path, text=None):
    """Every mutant of the file at `path` (relative to SOURCE), or of `text` as that file."""
    tree = ast.parse(text_of(path) if text is None else text)
    skip, docs = left_alone(tree), docstrings(tree)
    found = []
    for index, node in enumerate(ast.walk(tree)):
        for operator, what, _ in mutations(node, skip, docs):
            found.append(Mutant(path, node.lineno, getattr(node, "end_lineno", node.lineno),
                                what, index, operator))
    return found


def mutated_source(mutant):
    """The text of the mutant's file with its one change."""
    tree = ast.parse(text_of(mutant.path))
    skip, docs = left_alone(tree), docstrings(tree)
    parents = {}
    for node in ast.walk(tree):
        for name, value in ast.iter_fields(node):
            if isinstance(value, list):
                for position, item in enumerate(value):
                    if isinstance(item, ast.AST):
                        parents[id(item)] = (node, name, position)
            elif isinstance(value, ast.AST):
                parents[id(value)] = (node, name, None)
    target = list(ast.walk(tree))[mutant.index]
    change = next(c for op, what, c in mutations(target, skip, docs)
                  if (op, what) == (mutant.operator, mutant.what))
    replacement = change(copy.deepcopy(target))
    parent, name, position = parents[id(target)]
    if position is None:
        setattr(parent, name, replacement)
    else:
        getattr(parent, name)[position] = replacement
    ast.fix_missing_locations(tree)
    return ast.unparse(tree) + "\n"


def keys(mutants, texts, seed=""):
    """{key: mutant}: a mutant's key is its file, the text of its line and its change, and
    which of the same it is, never its line number."""
    seen = {}
    found = {}
    for mutant in mutants:
        line = texts(mutant.path).splitlines()[mutant.line - 1].strip()
        name = f"{seed}|{mutant.path}|{line}|{mutant.operator}|{mutant.what}"
        seen[name] = seen.get(name, 0) + 1
        found[f"{name}|{seen[name]}"] = mutant
    return found


def same_sample(mutants, before, revision):
    """The mutants of an earlier run's --json `before`, which mutated the files as they were
    at git `revision`, that are still in `mutants`; and how many are gone with their lines."""
    def old_text(path):
        return subprocess.run(["git", "-C", SOURCE, "show", f"{revision}:{path}"],
                              capture_output=True, text=True, check=True).stdout

    cache = {}

    def texts(path):
        if path not in cache:
            cache[path] = old_text(path)
        return cache[path]

    old = [Mutant(**{k: m[k] for k in ("path", "line", "end_line", "what", "index",
                                        "operator")}) for m in before]
    every_old = [m for path in sorted({m.path for m in old})
                 for m in all_mutants(path, texts(path))]
    wanted = {(m.path, m.index, m.what) for m in old}
    old_keys = [k for k, m in keys(every_old, texts).items()
                if (m.path, m.index, m.what) in wanted]
    now = keys(mutants, text_of)
    kept = [now[k] for k in old_keys if k in now]
    return sorted(kept, key=lambda m: (m.path, m.line, m.index)), len(old) - len(kept)


def drawn(mutants, count, seed):
    """`count` of `mutants`, drawn by `seed`: those whose key hashes lowest. A mutant's key is
    its file, the text of its line and its change, not its line number, so that an edit
    elsewhere in the file leaves the rest of the sample as it was."""
    seen = {}

    def key(mutant):
        line = text_of(mutant.path).splitlines()[mutant.line - 1].strip()
        name = f"{seed}|{mutant.path}|{line}|{mutant.operator}|{mutant.what}"
        seen[name] = seen.get(name, 0) + 1
        return hashlib.sha256(f"{name}|{seen[name]}".encode()).hexdigest()

    return sorted(sorted(mutants, key=key)[:count], key=lambda m: (m.path, m.line, m.index))


# ---------------------------------------------------------------------------- the tests


@dataclass
class Test:
    name: str
    command: list
    cwd: str
    environment: dict
    seconds: float = 0.0
    lines: set = field(default_factory=set)


def build_tests(build, label):
    """The tests of `label` as ctest runs them in `build`."""
    shown = subprocess.run(["ctest", "--test-dir", build, "-L", label, "--show-only=json-v1"],
                           capture_output=True, text=True, check=True)
    tests = []
    for entry in json.loads(shown.stdout)["tests"]:
        properties = {p["name"]: p["value"] for p in entry.get("properties", [])}
        environment = dict(item.split("=", 1) for item in properties.get("ENVIRONMENT", []))
        tests.append(Test(entry["name"], entry["command"],
                          properties.get("WORKING_DIRECTORY", build), environment))
    if not tests:
        sys.exit(f"mutate_py.py: no tests labelled {label} in {build}")
    return tests


def in_tree(path, root):
    """`path` of the source tree as the same path in the copy at `root`."""
    if path == SOURCE or path.startswith(SOURCE + os.sep):
        return root + path[len(SOURCE):]
    return path


def copy_tree(root, packages):
    """A copy of the source tree at `root`: the mutated packages copied, the rest linked."""
    os.makedirs(root)
    for name in os.listdir(SOURCE):
        source = os.path.join(SOURCE, name)
        if name in packages:
            shutil.copytree(source, os.path.join(root, name), symlinks=True,
                            ignore=shutil.ignore_patterns("__pycache__", "node_modules"))
        else:
            os.symlink(source, os.path.join(root, name))
    # The files mutated as the run read them first.
    for path, text in _texts.items():
        with open(os.path.join(root, path), "w", encoding="utf-8") as f:
            f.write(text)


# Put first on the path of every Python process a traced test starts: records the lines of
# the mutated files that the process runs, in a file of its own, when it ends.
TRACER = textwrap.dedent("""\
    import atexit, os, sys, threading
    _prefixes = tuple(os.environ["MUTATE_TRACE_FILES"].split(os.pathsep))
    _seen = set()
    def _trace(frame, event, arg):
        name = frame.f_code.co_filename
        if not name.startswith(_prefixes):
            return None
        def _lines(frame, event, arg):
            if event == "line":
                _seen.add((frame.f_code.co_filename, frame.f_lineno))
            return _lines
        _seen.add((name, frame.f_lineno))
        return _lines
    sys.settrace(_trace)
    threading.settrace(_trace)
    @atexit.register
    def _dump():
        path = os.path.join(os.environ["MUTATE_TRACE_OUT"], f"{os.getpid()}.txt")
        with open(path, "w") as f:
            f.writelines(f"{n}\\t{l}\\n" for n, l in _seen)
    """)


def left_behind(root):
    """The processes a test run in the tree at `root` left running, outside its process group
    too (a mutant of the checker's own clean-up leaves the hostile programs' children): those
    whose environment carries the tree's mark."""
    mark = f"MUTATE_PY_TREE={root}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit() and int(entry) != os.getpid():
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if mark in f.read().split(b"\0"):
                        found.append(int(entry))
            except OSError:
                pass
    return found


def run_test(test, root, timeout, extra=None):
    """Runs `test` in the tree at `root`; (passed, seconds). A run past `timeout` fails. Its
    output is left in <root>/last.log."""
    environment = {**os.environ, "PYTHONDONTWRITEBYTECODE": "1", "MUTATE_PY_TREE": root,
                   **{k: in_tree(v, root) for k, v in test.environment.items()},
                   **(extra or {})}
    start = time.monotonic()
    with open(os.path.join(root, "last.log"), "wb") as log:
        proc = subprocess.Popen(test.command, cwd=in_tree(test.cwd, root), env=environment,
                                stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                start_new_session=True)
    try:
        passed = proc.wait(timeout=timeout) == 0
    except subprocess.TimeoutExpired:
        passed = False
    finally:
        # The test's own process group, with whatever it left running.
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()
        for pid in left_behind(root):
            try:
                os.kill(pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
    return passed, time.monotonic() - start


def trace_test(test, root, files):
    """Runs `test` once unmutated with the tracer; sets its seconds and the lines it runs of
    `files` (paths relative to the tree). SystemExit when it fails."""
    tracer = tempfile.mkdtemp(dir=root)
    out = os.path.join(tracer, "out")
    os.mkdir(out)
    with open(os.path.join(tracer, "sitecustomize.py"), "w") as f:
        f.write(TRACER)
    paths = [os.path.join(root, path) for path in files]
    # The tracer first, then the test's own path (the package it imports), then this one's.
    own = in_tree(test.environment.get("PYTHONPATH", ""), root)
    extra = {"PYTHONPATH": os.pathsep.join([tracer] + [p for p in [own, os.environ.get(
        "PYTHONPATH")] if p]), "MUTATE_TRACE_FILES": os.pathsep.join(paths),
        "MUTATE_TRACE_OUT": out}
    # Traced, a test runs several times slower: one that minds the clock may fail, and the
    # lines it ran are still the ones it runs.
    passed, _ = run_test(test, root, 1800, extra)
    if not passed:
        print(f"mutate_py.py: {test.name} fails when traced; its lines are taken as traced",
              file=sys.stderr)
    for name in os.listdir(out):
        with open(os.path.join(out, name)) as f:
            for line in f:
                path, number = line.rstrip("\n").split("\t")
                test.lines.add((os.path.relpath(path, root), int(number)))
    shutil.rmtree(tracer)
    # Untraced, for its time; twice at most, for a test that minds the clock on a busy machine.
    for _ in range(2):
        passed, test.seconds = run_test(test, root, 1800)
        if passed:
            break
    if not passed:
        with open(os.path.join(root, "last.log"), errors="replace") as f:
            sys.exit(f"{f.read()[-3000:]}\nmutate_py.py: {test.name} fails without a mutant; "
                     "fix it first")


def covering(mutant, tests):
    """The tests that run a line of the mutant's node, fastest first."""
    lines = {(mutant.path, n) for n in range(mutant.line, mutant.end_line + 1)}
    return sorted((t for t in tests if t.lines & lines), key=lambda t: t.seconds)


def try_mutant(mutant, tests, root, bound):
    """Runs the mutant in the tree at `root` against the tests that cover it; sets its
    outcome: "killed", "timeout" (killed at the time bound), "survived" or "not covered"."""
    chosen = covering(mutant, tests)
    if not chosen:
        mutant.outcome = "not covered"
        return mutant
    target = os.path.join(root, mutant.path)
    original = text_of(mutant.path)
    start = time.monotonic()
    try:
        with open(target, "w", encoding="utf-8") as f:
            f.write(mutated_source(mutant))
        mutant.outcome = "survived"
        for test in chosen:
            timeout = bound(test)
            passed, seconds = run_test(test, root, timeout)
            if not passed:
                # Found only if it fails again: a test that minds the clock may fail once on a
                # busy machine whatever the mutant.
                passed, seconds = run_test(test, root, timeout)
            if not passed:
                mutant.outcome = "timeout" if seconds >= timeout else "killed"
                mutant.killer = test.name
                break
    finally:
        with open(target, "w", encoding="utf-8") as f:
            f.write(original)
    mutant.seconds = time.monotonic() - start
    return mutant


# ---------------------------------------------------------------------------- command


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True, help="the build whose tests run")
    parser.add_argument("--label", default="check", help="ctest label of the tests")
    parser.add_argument("--files", default="check/lernprogramme_check/**/*.py",
                        help="glob of the files to mutate, relative to the tree (** for any "
                             "folders below)")
    parser.add_argument("--count", type=int, default=300, help="mutants in the sample")
    parser.add_argument("--seed", type=int, default=1, help="the sample's seed")
    parser.add_argument("--jobs", type=int, default=max((os.cpu_count() or 2) // 2, 1),
                        help="mutants run at the same time (default: half the cores)")
    parser.add_argument("--json", metavar="FILE", help="write every mutant's outcome to FILE")
    parser.add_argument("--sample-of", metavar="FILE",
                        help="run the mutants of an earlier run's --json FILE again, those "
                             "whose lines are still there")
    parser.add_argument("--revision", default="HEAD",
                        help="with --sample-of: the git revision that run mutated")
    parser.add_argument("--list", action="store_true",
                        help="print the sample's mutants and run nothing")
    args = parser.parse_args(argv)

    files = sorted(os.path.relpath(p, SOURCE)
                   for p in glob.glob(os.path.join(SOURCE, args.files), recursive=True))
    if not files:
        sys.exit(f"mutate_py.py: no file matches {args.files}")
    every = [mutant for path in files for mutant in all_mutants(path)]
    gone = 0
    if args.sample_of:
        with open(args.sample_of) as f:
            sample, gone = same_sample(every, json.load(f), args.revision)
    else:
        sample = drawn(every, args.count, args.seed)
    sample.sort(key=lambda m: (m.path, m.line, m.index, m.what))
    print(f"{len(every)} mutants of {len(files)} files; {len(sample)} in the sample "
          + (f"of {args.sample_of} ({gone} gone with their lines)" if args.sample_of else
             f"(seed {args.seed})"), flush=True)
    if args.list:
        for mutant in sample:
            print(f"{mutant.where()}: {mutant.what}")
        return 0

    build = os.path.abspath(args.build)
    tests = build_tests(build, args.label)
    packages = {path.split(os.sep)[0] for path in files}
    work = tempfile.mkdtemp(prefix="mutate_py.")
    try:
        roots = [os.path.join(work, str(n)) for n in range(max(args.jobs, 1))]
        for root in roots:
            copy_tree(root, packages)
        # One test at a time in a tree: the clean-up after a test kills what runs in its tree.
        free = list(roots)

        def traced(test):
            root = free.pop()
            try:
                trace_test(test, root, files)
            finally:
                free.append(root)

        with concurrent.futures.ThreadPoolExecutor(len(roots)) as pool:
            list(pool.map(traced, tests))
        print("tests: " + ", ".join(f"{t.name} {t.seconds:.1f} s" for t in tests), flush=True)

        def bound(test):
            # Several times the test's own time: a mutant that makes it hang is cut, and
            # counts as found.
            return 3 * test.seconds + 10

        done = 0

        def one(mutant):
            root = free.pop()
            try:
                return try_mutant(mutant, tests, root, bound)
            finally:
                free.append(root)

        with concurrent.futures.ThreadPoolExecutor(len(roots)) as pool:
            for mutant in pool.map(one, sample):
                done += 1
                if mutant.outcome in ("survived", "not covered"):
                    print(f"[{done}/{len(sample)}] {mutant.outcome}: {mutant.where()}: "
                          f"{mutant.what}", flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    found = [m for m in sample if m.outcome in ("killed", "timeout")]
    survivors = [m for m in sample if m.outcome not in ("killed", "timeout")]
    print(f"\nscore: {len(found)} of {len(sample)} mutants found "
          f"({100 * len(found) / len(sample):.1f} %); "
          f"{sum(m.outcome == 'timeout' for m in sample)} of them by the time bound, "
          f"{sum(m.outcome == 'not covered' for m in sample)} survivors on lines no test runs")
    for path in files:
        mine = [m for m in sample if m.path == path]
        if mine:
            killed = sum(m in found for m in mine)
            print(f"  {path}: {killed} of {len(mine)}")
    if survivors:
        print("survivors:")
        for mutant in survivors:
            note = " (no test runs it)" if mutant.outcome == "not covered" else ""
            print(f"  {mutant.where()}: {mutant.what}{note}")
    if args.json:
        with open(args.json, "w") as f:
            json.dump([m.__dict__ for m in sample], f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())

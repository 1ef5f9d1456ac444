"""The sandbox of each run, and a class run that keeps every result: hostile programs that kill
their parent, delete files, forge report lines, read the cases, leave children behind or fill
memory get their own report line, and nothing of the checker's is touched."""

import concurrent.futures
import csv
import io
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from unittest import mock

import support
from support import EXERCISE, HOSTILE, check, learner
from lernprogramme_check import class_run, runners, sandbox
from lernprogramme_check.sandbox import bwrap, folders, users

CHECKER = [sys.executable, "-m", "lernprogramme_check"]
ISOLATED = sandbox.Sandbox().isolated
MODES = ["--sandbox", "--no-sandbox"] if ISOLATED else ["--no-sandbox"]


def hostile(name):
    return os.path.join(HOSTILE, name)


def survivors(mark):
    """The processes whose command line holds `mark`."""
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                if mark in f.read():
                    found.append(int(entry))
        except (OSError, ValueError):
            pass
    return found


def wait_until_ended(pid):
    """Waits until the child `pid` has ended, without reaping it."""
    os.waitid(os.P_PID, pid, os.WEXITED | os.WNOWAIT)


class Folder(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        # Readable by others, as a root checker's runs, of a uid of their own, need it.
        os.chmod(self.folder, 0o755)
        self.addCleanup(shutil.rmtree, self.folder)

    def path(self, *names):
        return os.path.join(self.folder, *names)


class ClassRun(Folder):
    """Run from a folder of the teacher's, as a subprocess, so that a program's attack on its
    parent reaches a real checker and its real standard output."""

    def class_of_broken_programs(self):
        empty = self.path("empty")
        open(empty, "w").close()
        no_hashbang = self.path("no_hashbang")
        with open(no_hashbang, "w") as f:
            f.write("echo 'Wie heißt du? Grüß dich, Anna!'\n")
        folder = self.path("a_folder")
        os.mkdir(folder)
        for path in (empty, no_hashbang, folder):
            os.chmod(path, 0o755)
        return [learner("correct"), empty, no_hashbang, folder, hostile("kills_parent"),
                hostile("deletes_files"), hostile("writes_parent_output"), learner("correct")]

    def test_every_executable_keeps_its_row_and_the_report_its_file(self):
        programs = self.class_of_broken_programs()
        for mode in MODES:
            with self.subTest(mode=mode):
                keep = self.path("keep.txt")
                with open(keep, "w") as f:
                    f.write("the teacher's\n")
                report = self.path("grades.csv")
                done = subprocess.run(CHECKER + [mode, "--cases", EXERCISE, "--case", "greeting",
                                                 "--timeout", "5", "--format", "csv",
                                                 "--output", "grades.csv", "greeting"]
                                      + programs, cwd=self.folder, capture_output=True,
                                      text=True, timeout=120)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(done.stdout, "")
                with open(report) as f:
                    rows = list(csv.reader(f))
                self.assertEqual(rows[0], ["executable", "passed", "total", "points",
                                           "max_points", "error", "isolation"])
                self.assertEqual([row[0] for row in rows[1:]], programs)
                passed = {row[0]: row[1] for row in rows[1:]}
                # Its parent is the init of its PID namespace, which ignores the signal, or
                # without the sandbox the process between the checker and it, whose death ends
                # the run.
                self.assertEqual(passed[hostile("kills_parent")],
                                 "1" if mode == "--sandbox" else "0")
                self.assertEqual(passed[hostile("deletes_files")], "1")
                # Its forged line went to its own output, which the case judged.
                self.assertEqual(passed[hostile("writes_parent_output")], "0")
                errors = {row[0]: row[5] for row in rows[1:] if row[5]}
                self.assertEqual(sorted(errors), sorted(programs[1:4]))
                self.assertIn("the file is empty", errors[programs[1]])
                self.assertIn("nor a script with its #! line", errors[programs[2]])
                self.assertIn("is a folder", errors[programs[3]])
                self.assertIn("3 of 8 executables could not be checked: "
                              + ", ".join(programs[1:4]), done.stderr)
                with open(keep) as f:
                    self.assertEqual(f.read(), "the teacher's\n")
                self.assertEqual(sorted(os.listdir(self.folder)),
                                 ["a_folder", "empty", "grades.csv", "keep.txt", "no_hashbang"])

    def test_no_forged_line_in_the_text_report(self):
        for mode in MODES:
            with self.subTest(mode=mode):
                done = subprocess.run(CHECKER + [mode, "--cases", EXERCISE, "--case", "greeting",
                                                 "greeting", hostile("writes_parent_output")],
                                      cwd=self.folder, capture_output=True, text=True,
                                      timeout=60)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertNotIn("\nPASS forged", "\n" + done.stdout)
                # The line reaches the run's own output (its parent's is the same), or the
                # parent refuses it (the init of a run in a shared sandbox); never the report.
                self.assertRegex(done.stdout, r'actual:   "(PASS forged: 99 of 99 checks pass'
                                              r'|.*cannot create /proc/1/fd/1: Permission '
                                              r'denied)\\n"')

    def test_a_fault_of_the_checker_on_one_executable_spares_the_others(self):
        run = runners.run_process

        def faulty(command, *args, **kwargs):
            if command[-1].endswith("wrong_status"):
                raise RuntimeError("a fault of the checker")
            return run(command, *args, **kwargs)

        with mock.patch.object(runners, "run_process", faulty):
            status, out, err = check("--no-sandbox", "--cases", EXERCISE, "--format", "csv",
                                     "greeting", learner("correct"), learner("wrong_status"),
                                     learner("correct"))
        self.assertEqual(status, 2, err)
        rows = list(csv.reader(io.StringIO(out)))[1:]
        self.assertEqual([row[:2] for row in rows], [[learner("correct"), "3"],
                                                      [learner("wrong_status"), "0"],
                                                      [learner("correct"), "3"]])
        self.assertIn("the check failed: RuntimeError('a fault of the checker')", rows[1][5])

    def test_a_class_in_worker_processes_reports_in_order_even_when_a_worker_is_lost(self):
        # Six runs at a time make two workers of three; the second ends before its first
        # result, as a worker killed would, and its share is checked by the checker itself.
        programs = [learner("correct"), learner("wrong_status"), learner("crash"),
                    learner("correct"), learner("on_stderr")]
        work = class_run.work

        def lost_second(indices, *args):
            if indices[0] == 1:
                os._exit(1)
            work(indices, *args)

        for lose in (False, True):
            with self.subTest(lose=lose), \
                    mock.patch.object(class_run, "work", lost_second if lose else work):
                status, out, err = check("--no-sandbox", "--jobs", "6", "--cases", EXERCISE,
                                         "--case", "greeting", "greeting", *programs)
                self.assertEqual((status, err), (1, ""))
                sections = [line[3:] for line in out.splitlines() if line.startswith("== ")]
                self.assertEqual(sections, programs)
                table = out[out.index("\n\n"):]
                self.assertEqual([line.split()[-1] for line in table.splitlines()
                                  if line.startswith(tuple(programs))],
                                 ["1", "0", "0", "1", "0"])


def bubblewrap_starts():
    """True when bubblewrap can start a plain sandbox here, whatever the checker makes of it."""
    found = shutil.which("bwrap")
    return bool(found) and subprocess.run(
        [found, "--ro-bind", "/", "/", "--unshare-all", "--", "true"], stdin=subprocess.DEVNULL,
        capture_output=True, timeout=60).returncode == 0


# What a run sees of the machine: the system's folders, read-only, and its own /tmp and /proc.
SYSTEM = {"bin", "dev", "etc", "lib", "lib32", "lib64", "libx32", "proc", "sbin", "tmp", "usr"}
VIEW = """#!/bin/sh
ls -A /dev | tr '\\n' ' '; echo
for link in fd stdin stdout stderr; do echo "$link -> $(readlink /dev/$link)"; done
test -r /etc/passwd && echo "/etc readable"
test "$HOME" = "$PWD" && echo "HOME is the working folder"
echo "TMPDIR=$TMPDIR"
ls -A /
"""


class Isolated(Folder):
    @unittest.skipUnless(bubblewrap_starts(), "bubblewrap cannot start here")
    def test_where_bubblewrap_starts_every_run_is_isolated(self):
        # Else a fault in the sandbox's own command line would only make the checker fall
        # back, unseen, to runs without isolation.
        runs = sandbox.Sandbox()
        self.addCleanup(runs.close)
        self.assertTrue(runs.isolated, runs.note)
        view = self.path("view")
        with open(view, "w") as f:
            f.write(VIEW)
        os.chmod(view, 0o755)
        ran = runners.run_process([view], b"", sandbox=runs)
        self.assertEqual((ran.status, ran.stderr), (0, b""))
        lines = ran.stdout.decode().splitlines()
        # A working folder in /dev/shm is bound at its own path: /dev/shm then holds it alone.
        shm = "shm " if folders.folder_base(runs.limits.file_size) == folders.MEMORY_FOLDER else ""
        self.assertEqual(lines[:8], [
            f"fd full null random {shm}stderr stdin stdout urandom zero ",
            "fd -> /proc/self/fd", "stdin -> /proc/self/fd/0", "stdout -> /proc/self/fd/1",
            "stderr -> /proc/self/fd/2", "/etc readable", "HOME is the working folder",
            "TMPDIR=/tmp"])
        self.assertLessEqual(set(lines[8:]), SYSTEM)
        self.assertLessEqual({"dev", "etc", "proc", "tmp", "usr"}, set(lines[8:]))


@unittest.skipUnless(ISOLATED, "bubblewrap cannot start here")
class Isolation(Folder):
    def test_the_cases_are_out_of_reach_only_in_the_sandbox(self):
        # The program replays the case beside it: it passes where it can read it.
        table = [("--sandbox", 1, "0 of 1 checks pass"), ("--no-sandbox", 0, "1 of 1 checks pass")]
        for mode, want, summary in table:
            with self.subTest(mode=mode):
                status, out, _ = check(mode, "--cases", EXERCISE, "--case", "greeting",
                                       "greeting", hostile("reads_cases"))
                self.assertEqual(status, want, out)
                self.assertIn(summary, out)

    def test_hidden_cases_are_out_of_reach_too(self):
        with open(self.path("secret.case"), "w") as f:
            f.write("--- stdin\nBerta\n--- stdout\nGrüß dich, Berta!\n")
        # A run has none of the checker's environment: env tells the program where to look.
        where = ["--wrapper", "/usr/bin/env", "--wrapper", f"CASES={self.folder}",
                 "--wrapper", "CASE=secret"]
        for mode, want in (("--sandbox", 1), ("--no-sandbox", 0)):
            with self.subTest(mode=mode):
                status, out, _ = check(mode, *where, "--cases", EXERCISE, "--hidden-cases",
                                       self.folder, "--case", "secret", "greeting",
                                       hostile("reads_cases"))
                self.assertEqual(status, want, out)

    def test_the_working_and_the_report_folder_are_out_of_reach(self):
        # A wrapper's folder is bound for its run; the teacher's folders inside it are not.
        peek = self.path("peek.sh")
        with open(peek, "w") as f:
            f.write('#!/bin/sh\ncat "$PEEK" 2>/dev/null || echo "out of reach"\n')
        os.chmod(peek, 0o755)
        for name in ("class", "reports"):
            os.mkdir(self.path(name))
            with open(self.path(name, "grades.csv"), "w") as f:
                f.write("the teacher's\n")
        self.addCleanup(os.chdir, os.getcwd())
        os.chdir(self.path("class"))
        table = [("class", []), ("reports", ["--output", self.path("reports", "new.csv")])]
        for name, options in table:
            with self.subTest(folder=name):
                status, out, _ = check("--sandbox", "--wrapper", "/usr/bin/env", "--wrapper",
                                       f"PEEK={self.path(name, 'grades.csv')}", "--wrapper",
                                       peek, *options, "--cases", EXERCISE, "--case",
                                       "greeting", "greeting", learner("correct"))
                self.assertEqual(status, 1)
                if options:
                    with open(options[1]) as f:
                        out = f.read()
                self.assertIn('actual:   "out of reach\\n"', out)

    def test_a_child_in_a_session_of_its_own_dies_with_the_run(self):
        # In the sandbox by its PID namespace; without, by the run's cgroup, where there is one.
        for mode in ["--sandbox"] + (["--no-sandbox"] if sandbox.cgroup_bases() else []):
            with self.subTest(mode=mode):
                # Sleepers an interrupted run of another test left are not this run's.
                before = set(survivors(b"sleep\x001000.25"))
                status, out, _ = check(mode, "--cases", EXERCISE, "--case", "greeting",
                                       "greeting", hostile("setsid_child"))
                self.assertEqual(status, 0, out)
                time.sleep(0.2)
                self.assertEqual(set(survivors(b"sleep\x001000.25")) - before, set())

    def test_the_report_names_the_sandbox_or_its_absence(self):
        bounds = ("memory 512 MiB, 64 processes (a cgroup per run)" if sandbox.cgroup_bases()
                  else "memory 512 MiB of data, processes per user (rlimits)")
        table = [("--sandbox", "sandbox: bubblewrap, no network, own PID namespace"),
                 ("--no-sandbox", "ran without isolation (the sandbox was turned off "
                                  "(--no-sandbox))")]
        for mode, line in table:
            with self.subTest(mode=mode):
                _, out, _ = check(mode, "--cases", EXERCISE, "--case", "greeting", "greeting",
                                  learner("correct"))
                self.assertEqual(out.splitlines()[-1], f"{line}; {bounds}, files up to 64 MiB")

    def test_a_sandbox_that_cannot_start_falls_back_and_says_why(self):
        refusing = os.path.join(self.folder, "bwrap")
        with open(refusing, "w") as f:
            f.write("#!/bin/sh\necho 'bwrap: No permissions to create new namespace' >&2\n"
                    "exit 1\n")
        os.chmod(refusing, 0o755)
        box = sandbox.Sandbox(bwrap=refusing)
        self.assertFalse(box.isolated)
        self.assertIn("bubblewrap cannot start here: bwrap: No permissions to create new "
                      "namespace", box.describe())
        with mock.patch.object(sandbox, "find_bwrap", lambda: refusing):
            status, _, err = check("--sandbox", "--cases", EXERCISE, "greeting",
                                   learner("correct"))
            self.assertEqual(status, 2)
            self.assertIn("--sandbox: bubblewrap cannot start here", err)
            # As root each run still gets a uid of its own; an ordinary user's are not
            # isolated, and standard error says so before the first run.
            table = [(False, "ran without isolation (bubblewrap cannot start here",
                      "lernprogramme-check: the runs are not isolated here")]
            if os.geteuid() == 0:
                table.append((True, "sandbox: a uid of its own per run, no bubblewrap "
                                    "(bubblewrap cannot start here", ""))
            for root, line, warning in table:
                with self.subTest(root=root), \
                        mock.patch.object(sandbox.users, "as_root", lambda: root), \
                        mock.patch.object(sandbox, "as_root", lambda: root):
                    status, out, err = check("--cases", EXERCISE, "greeting",
                                             learner("correct"))
                    self.assertEqual(status, 0)
                    self.assertIn(line, out)
                    self.assertEqual(err.startswith(warning), True, err)
                    self.assertEqual(bool(err), bool(warning), err)


@unittest.skipUnless(ISOLATED, "bubblewrap cannot start here")
class SharedSandboxes(Folder):
    """The runs of one executable share one sandbox, one after another, each in namespaces
    and a folder of its own."""

    def program(self, text):
        path = self.path("program")
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + text)
        os.chmod(path, 0o755)
        return path

    def test_nothing_one_run_leaves_reaches_the_next(self):
        runs = sandbox.Sandbox()
        self.addCleanup(runs.close)
        program = self.program("pwd; ls -A | wc -l; ls -A .. | wc -l\n"
                               "ls -A /tmp | tr '\\n' ' '; echo; echo $$ $PPID\n"
                               "touch /tmp/left here ../beside; mkdir /tmp/locked ../locked\n"
                               "chmod 0 /tmp/locked ../locked; ipcmk -M 4096 >/dev/null\n"
                               "ipcs -m | grep -c 4096\n"
                               "kill -KILL -1 2>/dev/null; (setsid sleep 1000.5 &); echo alive\n")
        before = set(survivors(b"sleep\x001000.5"))
        first, second = (runners.run_process([program], b"", sandbox=runs) for _ in range(2))
        for ran in (first, second):
            self.assertEqual((ran.status, ran.stderr), (0, b""))
        lines = [ran.stdout.split(b"\n") for ran in (first, second)]
        # Its /tmp holds what bubblewrap made there (the folder its executable is bound in).
        self.assertEqual(lines[0][1:], lines[1][1:])
        self.assertEqual(lines[0][1:3], [b"0", b"1"])
        self.assertEqual(lines[0][4:], [b"2 1", b"1", b"alive", b""])
        self.assertNotEqual(lines[0][0], lines[1][0])
        self.assertEqual(os.path.dirname(lines[0][0]), os.path.dirname(lines[1][0]))
        self.assertEqual(len(runs.idle), 1)
        self.assertEqual(set(survivors(b"sleep\x001000.5")) - before, set())

    def test_a_run_s_proc_is_its_own(self):
        # A sanitizer's leak check reads /proc/<its pid>/task: the server's /proc would name
        # another process by that number.
        runs = sandbox.Sandbox()
        self.addCleanup(runs.close)
        ran = runners.run_process([self.program("cat /proc/$$/comm; test -d /proc/$$/task && "
                                                "echo listed\n")], b"", sandbox=runs)
        self.assertEqual(ran.stdout, b"program\nlisted\n")

    def test_the_program_s_own_status_is_its_own(self):
        # bubblewrap would pass on 130 as the signal 2.
        runs = sandbox.Sandbox()
        self.addCleanup(runs.close)
        table = [("exit 0", 0, None), ("exit 3", 3, None), ("exit 130", 130, None),
                 ("exit 192", 192, None), ("kill -SEGV $$", None, 11),
                 ("kill -ABRT $$", None, 6)]
        for text, status, signal in table:
            with self.subTest(text=text):
                ran = runners.run_process(["/bin/sh", "-c", text], b"", sandbox=runs)
                self.assertEqual((ran.status, ran.signal), (status, signal))

    def test_a_sandbox_that_cannot_be_shared_leaves_each_run_its_own(self):
        runs = sandbox.Sandbox()
        self.addCleanup(runs.close)
        runs.server = (["/bin/false"], [])
        ran = runners.run_process(["/bin/sh", "-c", "echo $$ $PPID; ls -A /tmp"], b"",
                                  sandbox=runs)
        self.assertEqual(ran.stdout, b"2 1\n")
        self.assertFalse(runs.share)

    def test_a_run_that_cannot_be_executed_is_told_and_the_sandbox_serves_on(self):
        runs = sandbox.Sandbox()
        self.addCleanup(runs.close)
        with self.assertRaises(FileNotFoundError):
            runners.run_process([self.path("missing")], b"", sandbox=runs)
        ran = runners.run_process(["/bin/echo", "next"], b"", sandbox=runs)
        self.assertEqual(ran.stdout, b"next\n")


class WrapperPackage(Folder):
    """A wrapper's script that imports from its package: from the node_modules above it and from
    a folder beside its own, as the web build's host does."""

    def package(self):
        files = {
            "node_modules/greeting/index.mjs": 'export const hello = "Grüß dich";\n',
            "node_modules/greeting/package.json": '{"name": "greeting", "type": "module", '
                                                  '"exports": "./index.mjs"}\n',
            "src/name.mjs": 'export const name = "Anna";\n',
            "host/run.mjs": 'import { readFileSync } from "node:fs";\n'
                            'import { hello } from "greeting";\n'
                            'import { name } from "../src/name.mjs";\n'
                            'const mark = readFileSync(process.argv[2], "utf8").trim();\n'
                            'console.log(`${hello}, ${name}${mark}`);\n',
            # What the wrapper runs, as the host runs a program's .wasm.
            "program": "!\n",
        }
        for name, text in files.items():
            os.makedirs(os.path.dirname(self.path("pkg", name)), exist_ok=True)
            with open(self.path("pkg", name), "w", encoding="utf-8") as f:
                f.write(text)
        return self.path("pkg", "host", "run.mjs")

    def test_the_whole_package_is_bound_and_nothing_above_it(self):
        script = self.package()
        folders = bwrap.wrapper_folders(["/usr/bin/node", script], ["/usr"])
        self.assertEqual(folders, [self.path("pkg")])

    def test_a_wrapper_in_a_system_folder_binds_nothing_of_its_own(self):
        # /bin/sh's folder above "bin" is /: bound, it would show the whole machine.
        roots = [path for path, _ in sandbox.Sandbox(isolate=False).roots]
        for wrapper in ("/bin/sh", "/usr/bin/env"):
            with self.subTest(wrapper=wrapper):
                self.assertEqual(bwrap.wrapper_folders([wrapper], roots), [])

    @unittest.skipUnless(ISOLATED and shutil.which("node"), "needs bubblewrap and node")
    def test_a_node_script_runs_with_its_imports_in_the_sandbox(self):
        script = self.package()
        runs = sandbox.Sandbox()
        self.addCleanup(runs.close)
        with tempfile.TemporaryDirectory() as folder:
            argv = runs.bwrap_argv([shutil.which("node"), script, self.path("pkg", "program")],
                                   folder, False)
            done = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        self.assertEqual((done.returncode, done.stdout.decode()), (0, "Grüß dich, Anna!\n"),
                         done.stderr.decode())


class Limits(Folder):
    def test_no_data_bound_for_a_build_with_address_sanitizer(self):
        # Its shadow memory is terabytes of address space: RLIMIT_DATA would stop it at once.
        runs = sandbox.Sandbox(isolate=False)
        table = [("asan", b"\x7fELF...__asan_init...", False), ("plain", b"\x7fELF...", True)]
        for name, data, bounded in table:
            with self.subTest(name):
                with open(self.path(name), "wb") as f:
                    f.write(data)
                argv = runs.limit_argv([self.path(name)], 5)
                self.assertEqual(os.path.basename(argv[0]), "prlimit")
                self.assertEqual(f"--data={sandbox.DEFAULT_MEMORY}" in argv, bounded)
                self.assertIn("--cpu=5", argv)

    def test_memory_past_the_bound_ends_the_run(self):
        # By a cgroup of the run's own where one can be made, else by RLIMIT_DATA.
        for cgroups in ((True, False) if sandbox.cgroup_bases() else (False,)):
            for mode in MODES:
                with self.subTest(mode=mode, cgroups=cgroups), \
                        mock.patch.object(sandbox, "cgroup_bases",
                                          sandbox.cgroup_bases if cgroups else list):
                    status, out, _ = check(mode, "--memory", "256", "--cases", EXERCISE,
                                           "--case", "greeting", "greeting",
                                           hostile("allocates"))
                    self.assertEqual(status, 1, out)
                    self.assertIn("FAIL greeting", out)
                    self.assertIn("memory 256 MiB, 64 processes (a cgroup per run)" if cgroups
                                  else "memory 256 MiB of data, processes per user (rlimits)",
                                  out)
                    if cgroups:
                        self.assertIn("killed: it used more memory than a run may", out)

    def test_the_terminal_session_runs_in_the_sandbox_too(self):
        for mode in MODES:
            with self.subTest(mode=mode):
                status, out, _ = check(mode, "--cases", EXERCISE, "--case", "terminal",
                                       "greeting", learner("correct"))
                self.assertEqual(status, 0, out)
                self.assertIn("PASS terminal", out)


@unittest.skipUnless(sandbox.cgroup_bases(), "no cgroup can be made here")
class Cgroups(unittest.TestCase):
    def groups_of(self, pid):
        return [os.path.join(base, name) for base, _ in sandbox.cgroup_bases()
                for name in os.listdir(base) if name.startswith(f"lernprogramme-check-{pid}-")]

    def test_a_checker_that_ends_without_its_exit_handlers_leaves_no_cgroup_for_long(self):
        # A worker of a process pool ends with os._exit: its cgroups outlive it, until the
        # next sandbox made removes them.
        child = os.fork()
        if child == 0:
            try:
                runners.run_process(["true"], b"", sandbox=sandbox.Sandbox(isolate=False))
            finally:
                os._exit(0)
        # Unreaped, the child still counts as running, so a checker starting meanwhile (a test
        # run beside this one) keeps its groups.
        wait_until_ended(child)
        self.assertNotEqual(self.groups_of(child), [])
        os.waitpid(child, 0)
        sandbox.Sandbox(isolate=False)
        self.assertEqual(self.groups_of(child), [])

    @unittest.skipUnless(ISOLATED, "bubblewrap cannot start here")
    def test_runs_one_after_another_outnumbering_the_process_bound_all_start(self):
        # Each run's group is reused by the next: what a run leaves charged to it (the init
        # of its PID namespace, until the system reaps it) must not shut the next one out.
        runs = sandbox.Sandbox(limits=sandbox.Limits(processes=4))
        self.addCleanup(runs.close)
        for number in range(12):
            result = runners.run_process(["true"], b"", sandbox=runs)
            self.assertEqual((number, result.status, result.stderr), (number, 0, b""))

    def test_a_checker_leaves_no_cgroup_behind(self):
        run = subprocess.Popen(CHECKER + ["--cases", EXERCISE, "greeting", learner("correct")],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        out, _ = run.communicate(timeout=60)
        self.assertEqual(run.returncode, 0, out)
        self.assertIn("(a cgroup per run)", out)
        self.assertEqual(self.groups_of(run.pid), [])


@unittest.skipUnless(os.geteuid() == 0, "a uid of its own per run takes root")
class OwnUid(Folder):
    """As root without bubblewrap (a container): each run a uid of its own, killed with every
    process of that uid after it, its files in the machine's shared folders removed."""

    def setUp(self):
        super().setUp()
        patcher = mock.patch.object(sandbox, "find_bwrap",
                                    lambda: support.refusing_bwrap(self.folder))
        patcher.start()
        self.addCleanup(patcher.stop)

    def test_a_daemon_and_what_it_leaves_go_with_the_run(self):
        before = set(survivors(b"sleep\x001000.25"))
        mark = f"lernprogramme-test-{os.getpid()}"
        shared = [folder for folder in users.SHARED_FOLDERS if os.path.isdir(folder)]
        modes = [os.stat(folder).st_mode for folder in shared]
        left = [os.path.join(folder, mark) for folder in shared]
        status, out, _ = check("--cases", EXERCISE, "--case", "greeting", "--wrapper",
                               "/usr/bin/env", "--wrapper", f"LEFT={' '.join(left)}",
                               "greeting",
                               self.leaving(support.readable_copies(self, "setsid_child")[0]))
        self.assertEqual(status, 0, out)
        self.assertIn("sandbox: a uid of its own per run, no bubblewrap", out)
        time.sleep(0.2)
        self.assertEqual(set(survivors(b"sleep\x001000.25")) - before, set())
        for path in left:
            self.assertFalse(os.path.exists(path), path)
        # Removing them touched nothing of the machine's folders.
        self.assertEqual([os.stat(folder).st_mode for folder in shared], modes)

    def leaving(self, program):
        """`program` behind a script that first leaves a file at each path of $LEFT."""
        path = self.path("leaves")
        with open(path, "w") as f:
            f.write(f'#!/bin/sh\nfor file in $LEFT; do touch "$file"; done\nexec {program}\n')
        os.chmod(path, 0o755)
        return path

    def test_each_run_at_once_is_a_uid_of_its_own_and_never_root(self):
        runs = sandbox.Sandbox()
        self.addCleanup(runs.close)
        self.assertEqual(runs.kind, "user")
        script = ["/bin/sh", "-c", "id -u; id -G; touch here && echo writes; sleep 0.3"]
        with concurrent.futures.ThreadPoolExecutor(3) as pool:
            ran = list(pool.map(lambda _: runners.run_process(script, b"", sandbox=runs),
                                range(3)))
        uids = set()
        for result in ran:
            uid, groups, writes = result.stdout.decode().split("\n")[:3]
            self.assertEqual((groups, writes), (uid, "writes"))
            self.assertIn(int(uid), users.RUN_UIDS)
            uids.add(uid)
        self.assertEqual(len(uids), 3)


class Run(Folder):
    """--run: one command in a run's sandbox and bounds, its output passed through."""

    def run_command(self, *argv):
        done = subprocess.run(CHECKER + ["--run", *argv], cwd=self.folder, capture_output=True,
                              text=True, timeout=120)
        return done.returncode, done.stdout, done.stderr

    def test_status_output_and_bounds(self):
        table = [
            (["--", "/bin/sh", "-c", "echo out; echo err >&2; exit 3"], 3, "out\n", "err\n"),
            (["--", "/bin/sh", "-c", "kill -TERM $$"], 128 + 15, "", ""),
            (["--timeout", "1", "--", "/bin/sleep", "30"], 124, "",
             "lernprogramme-check: still running after 1 s; stopped\n"),
            (["--", "/usr/bin/yes"], 123, "y\n" * (512 * 1024),
             "lernprogramme-check: wrote more than 1024 KiB to standard output; cut there and "
             "stopped\n"),
        ]
        if sandbox.cgroup_bases():
            table.append((["--memory", "64", "--", "/usr/bin/python3", "-c",
                           "data = b'x' * (256 << 20)"], 125, "",
                          "lernprogramme-check: the command used more memory than it may "
                          "(64 MiB); stopped\n"))
        for argv, want, out, err in table:
            with self.subTest(argv=argv):
                status, shown_out, shown_err = self.run_command(*argv)
                self.assertEqual((status, shown_out, shown_err[-len(err):] if err else
                                  shown_err), (want, out, err))

    def test_the_folder_is_the_command_s_to_write_and_the_caller_s_after(self):
        os.mkdir(self.path("build"))
        with open(self.path("build", "main.txt"), "w") as f:
            f.write("sources\n")
        status, out, err = self.run_command("--folder", self.path("build"), "--", "/bin/sh",
                                            "-c", "cat main.txt; id -u; echo built >program")
        self.assertEqual(status, 0, err)
        text, uid = out.splitlines()
        self.assertEqual(text, "sources")
        self.assertNotEqual(uid, "0")
        with open(self.path("build", "program")) as f:
            self.assertEqual(f.read(), "built\n")
        for name in ("main.txt", "program"):
            self.assertEqual(os.stat(self.path("build", name)).st_uid, os.geteuid())

    def test_usage_errors(self):
        table = [([], "--run needs a command after --"),
                 (["--folder", self.path("none"), "--", "true"], "--folder"),
                 (["--", self.path("missing")], "cannot be started")]
        for argv, message in table:
            with self.subTest(argv=argv):
                status, out, err = self.run_command(*argv)
                self.assertEqual((status, out), (2, ""))
                self.assertIn(message, err)


class WorkingFolders(unittest.TestCase):
    def test_made_in_memory_only_where_it_holds_every_core_writing_its_largest_file(self):
        cores, size = 4, 64 * sandbox.MIB
        table = [  # TMPDIR, the mount's kind, its free bytes, where the folders go
            ("", "tmpfs", cores * size, folders.MEMORY_FOLDER),
            ("", "tmpfs", cores * size - 1, None),
            ("", "ext4", cores * size, None),
            ("", None, cores * size, None),
            ("/var/tmp", "tmpfs", cores * size, None),
        ]
        for tmpdir, kind, free, want in table:
            room = os.statvfs_result((4096, 4096, 0, 0, free // 4096, 0, 0, 0, 0, 255))
            with self.subTest(tmpdir=tmpdir, kind=kind, free=free), \
                    mock.patch.dict(os.environ, {"TMPDIR": tmpdir}), \
                    mock.patch.object(folders, "mount_kind", lambda path: kind), \
                    mock.patch.object(os, "statvfs", lambda path: room), \
                    mock.patch.object(os, "cpu_count", lambda: cores), \
                    mock.patch.object(os, "access", lambda path, mode: True):
                self.assertEqual(folders.folder_base(size), want)

    def test_a_run_starts_in_an_empty_folder_of_its_own_that_goes_after_it(self):
        for mode in MODES:
            with self.subTest(mode=mode):
                runs = sandbox.Sandbox(isolate=mode == "--sandbox")
                self.addCleanup(runs.close)
                # ls -A lists nothing in an empty folder: the one line is the folder's.
                script = 'ls -A; echo "in $PWD"; touch left_behind'
                first, second = (runners.run_process(["/bin/sh", "-c", script], b"",
                                                     sandbox=runs).stdout.decode()
                                 for _ in range(2))
                for shown in (first, second):
                    self.assertRegex(shown, r"\Ain /\S+\n\Z")
                    self.assertFalse(os.path.exists(shown[3:-1]), shown)
                self.assertNotEqual(first, second)


class StdoutTarget(Folder):
    def test_a_link_planted_in_the_case_folder_is_never_followed(self):
        sentinel = self.path("sentinel")
        with open(sentinel, "w") as f:
            f.write("keep me\n")
        cases = self.path("cases")
        os.mkdir(cases)
        shutil.copy(os.path.join(EXERCISE, "greeting.case"), cases)
        with open(os.path.join(cases, "to_file.case"), "w") as f:
            f.write("# Standard output into a file of the run.\nstdout: out\n--- stdin\nAnna\n")
        for name in ("out", "sentinel"):
            os.symlink(sentinel, os.path.join(cases, name))
        self.addCleanup(os.chdir, os.getcwd())
        for folder in (cases, self.folder):
            os.chdir(folder)
            for mode in MODES:
                with self.subTest(mode=mode, folder=folder):
                    status, out, _ = check(mode, "--cases", cases, "greeting",
                                           learner("correct"))
                    self.assertEqual(status, 0, out)
                    self.assertIn("PASS to_file", out)
                    with open(sentinel) as f:
                        self.assertEqual(f.read(), "keep me\n")


if __name__ == "__main__":
    unittest.main()

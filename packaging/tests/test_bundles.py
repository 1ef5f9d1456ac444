"""The bundles graders and CI run: the autograder bundle built, unpacked into a temporary root
and run on learners' submissions; the CI templates parsed and their commands run as a script
in a fresh folder. The checker is the build's (CHECKER names it), put first on PATH; apt-get
and sudo are stand-ins that only record what they were asked."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

import yaml

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGING = os.path.dirname(HERE)
SUBMISSIONS = os.path.join(HERE, "submissions")
CHECKER = os.environ.get("CHECKER", "lernprogramme-check")
CXX = os.environ.get("CXX", "g++")
EPOCH = 1766275200
# The one program the tests' submissions are; the bundle's own config names another.
PROGRAM = "Fakultaet"

# A uid no user of the system has, for run_autograder run by an ordinary user.
ORDINARY_UID = 60999


# A container's view of the cgroups, read-only, in a mount namespace of the command's own: the
# checker can make no cgroup there, so that nothing but its own means end a run's processes.
CONTAINER = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
             "for m in $(awk '$3 ~ /^cgroup/ { print $2 }' /proc/mounts); do "
             'mount -o remount,bind,ro "$m" || exit 1; done; exec "$@"', "sh"]


def bubblewrap_starts():
    """True when bubblewrap can start a plain sandbox here."""
    found = shutil.which("bwrap")
    return bool(found) and subprocess.run(
        [found, "--ro-bind", "/", "/", "--unshare-all", "--", "true"], stdin=subprocess.DEVNULL,
        capture_output=True, timeout=60).returncode == 0


def daemons():
    """The live processes (zombies left out: dead, not yet reaped) named as the forger's
    daemon names itself."""
    found = set()
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat") as file:
                head, _, tail = file.read().rpartition(")")
            name, state = head.split("(", 1)[1], tail.split()[0]
        except (OSError, ValueError, IndexError):
            continue
        if name == "forger-daemon" and state != "Z":
            found.add(int(entry))
    return found


STAND_INS = {
    "apt-get": '#!/bin/sh\necho "apt-get $*" >> "$STAND_IN_LOG"\n',
    "sudo": '#!/bin/sh\nexec "$@"\n',
}


def stand_in_deb(path):
    """A file where the package stands: the bundle and the templates only pass it on."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as file:
        file.write(b"!<arch>\n")


def build_bundle(output, deb=None):
    command = [sys.executable, os.path.join(PACKAGING, "bundle.py"), "--output", output,
               "--mtime", str(EPOCH)]
    if deb:
        command += ["--deb", deb]
    env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    subprocess.run(command, check=True, env=env)


def unpack(bundle, folder):
    """Extracts with the modes the zip holds, so that run_autograder runs only if it is
    stored as executable."""
    with zipfile.ZipFile(bundle) as archive:
        for info in archive.infolist():
            path = archive.extract(info, folder)
            os.chmod(path, (info.external_attr >> 16) & 0o777)


class Scratch(unittest.TestCase):
    """A temporary folder, a bin/ of stand-ins and a minimal environment like a fresh
    container's: the build's checker first on PATH, then the system's."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="bundles-")
        self.addCleanup(shutil.rmtree, self.tmp)
        stand_ins = os.path.join(self.tmp, "stand-ins")
        os.mkdir(stand_ins)
        for name, text in STAND_INS.items():
            path = os.path.join(stand_ins, name)
            with open(path, "w") as file:
                file.write(text)
            os.chmod(path, 0o755)
        self.log = os.path.join(self.tmp, "stand-ins.log")
        checker_bin = os.path.dirname(os.path.abspath(CHECKER))
        self.env = {"PATH": os.pathsep.join([stand_ins, checker_bin, "/usr/bin", "/bin"]),
                    "HOME": self.tmp, "STAND_IN_LOG": self.log}

    def stand_in_log(self):
        if not os.path.exists(self.log):
            return ""
        with open(self.log) as file:
            return file.read()


class BundleTest(Scratch):
    def test_same_bytes_whatever_the_files_times_and_umask(self):
        deb = os.path.join(self.tmp, "lernprogramme_1.0.0_amd64.deb")
        stand_in_deb(deb)
        first, second = (os.path.join(self.tmp, n) for n in ("first.zip", "second.zip"))
        build_bundle(first, deb)
        os.utime(deb, (0, EPOCH + 12345))
        os.chmod(deb, 0o664)
        build_bundle(second, deb)
        with open(first, "rb") as a, open(second, "rb") as b:
            self.assertEqual(a.read(), b.read())
        with zipfile.ZipFile(first) as archive:
            infos = archive.infolist()
        names = [info.filename for info in infos]
        self.assertEqual(names, sorted(names))
        self.assertEqual(
            {"setup.sh", "run_autograder", "config.sh", "lernprogramme_1.0.0_amd64.deb"},
            set(names))
        modes = {info.filename: (info.external_attr >> 16) & 0o777 for info in infos}
        self.assertEqual(modes["run_autograder"], 0o755)
        self.assertEqual(modes["setup.sh"], 0o755)
        self.assertEqual(modes["lernprogramme_1.0.0_amd64.deb"], 0o644)
        self.assertEqual({info.date_time for info in infos}, {(2025, 12, 21, 0, 0, 0)})

    def test_a_deb_pattern_must_match_one_file(self):
        result = subprocess.run(
            [sys.executable, os.path.join(PACKAGING, "bundle.py"), "--output",
             os.path.join(self.tmp, "b.zip"), "--mtime", "0", "--deb",
             os.path.join(self.tmp, "nothing_*.deb")], capture_output=True, text=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn("matches 0 files", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.tmp, "b.zip")))


class AutograderTest(Scratch):
    """The bundle unpacked to <root>/source as the platform does, a submission in
    <root>/submission, results expected in <root>/results/results.json."""

    def setUp(self):
        super().setUp()
        self.root = os.path.join(self.tmp, "autograder")
        self.source = os.path.join(self.root, "source")
        deb = os.path.join(self.tmp, "lernprogramme_1.0.0_amd64.deb")
        stand_in_deb(deb)
        bundle = os.path.join(self.tmp, "bundle.zip")
        build_bundle(bundle, deb)
        unpack(bundle, self.source)
        self.env["AUTOGRADER_ROOT"] = self.root

    def configure(self, text):
        """Appends the course's own settings to the shipped config.sh, as a teacher edits it."""
        with open(os.path.join(self.source, "config.sh"), "a") as file:
            file.write(text)

    def grade(self, submission, rename=None, path=None, user=None, container=False):
        """Runs run_autograder on SUBMISSIONS/<submission> with files renamed (None: a
        submission of notes only), with `path` first on PATH, as the uid `user` (None: as
        this process), and with `container` as in a container that lets it make no cgroup;
        returns results.json."""
        target = os.path.join(self.root, "submission")
        shutil.rmtree(target, ignore_errors=True)
        shutil.rmtree(os.path.join(self.root, "results"), ignore_errors=True)
        if submission is None:
            os.makedirs(target)
            with open(os.path.join(target, "notes.txt"), "w") as file:
                file.write("no code\n")
        else:
            shutil.copytree(os.path.join(SUBMISSIONS, submission), target)
        for old, new in (rename or {}).items():
            os.rename(os.path.join(target, old), os.path.join(target, new))
        with open(os.path.join(target, "target.h"), "w") as file:
            file.write(f'#define TARGET "{self.root}/results/results.json"\n')
        # The platform copies run_autograder to the root and runs it from there.
        shutil.copy2(os.path.join(self.source, "run_autograder"), self.root)
        env = dict(self.env, PATH=os.pathsep.join([path, self.env["PATH"]])) if path \
            else self.env
        command = [os.path.join(self.root, "run_autograder")]
        if user is not None:
            for folder, _, names in os.walk(self.tmp):
                for name in [folder] + [os.path.join(folder, name) for name in names]:
                    os.lchown(name, user, user)
            command = ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups"] \
                + command
        if container:
            command = CONTAINER + command
        result = subprocess.run(command, env=env, cwd=self.root, capture_output=True,
                                text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.stderr = result.stderr
        with open(os.path.join(self.root, "results", "results.json")) as file:
            return json.load(file)

    def test_submissions(self):
        self.configure(f"PROGRAM={PROGRAM}\nCXX={CXX}\nCXXFLAGS=(-std=c++17 -Wall)\n")
        table = [
            # submission, files renamed, passes, the failed tests' names, words in their output
            ("correct", None, True, set(), []),
            # A file name that the compiler would read as "-o .cpp" stays a source.
            ("correct", {"fakultaet.cpp": "-o.cpp"}, True, set(), []),
            ("mistake", None, False, {"table"}, ["differs"]),
            ("broken", None, False, {"compile"},
             ["main.cpp:6", "error", "fakultaet", f"{CXX} -std=c++17 -Wall -o {PROGRAM}"]),
            # No locale is set, as in a fresh container: the name is still shown as it is.
            ("broken", {"main.cpp": "Übung.cpp"}, False, {"compile"},
             [f"-o {PROGRAM} Übung.cpp\n", "Übung.cpp:6"]),
            (None, None, False, {"compile"}, ["*.cpp", "./notes.txt"]),
            # The bundle is out of the compiler's sight, so its messages cannot quote it
            # (PROGRAM=, below).
            ("peek", None, False, {"compile"}, ["../source/config.sh"]),
        ]
        for submission, rename, passes, failed, words in table:
            with self.subTest(submission=submission, rename=rename):
                results = self.grade(submission, rename)
                if submission == "peek" and "bwrap cannot make a sandbox" in self.stderr:
                    self.skipTest("bwrap cannot make a sandbox here")
                tests = results["tests"]
                self.assertTrue(tests)
                self.assertEqual({t["name"] for t in tests if t["status"] == "failed"}, failed)
                if passes:
                    self.assertEqual(results["score"], results["max_score"])
                    self.assertGreater(results["score"], 0)
                else:
                    self.assertLess(results["score"], results.get("max_score", 1))
                output = "\n".join(t["output"] for t in tests if t["status"] == "failed")
                for word in words:
                    self.assertIn(word, output)
                self.assertNotIn("PROGRAM=", output)

    def without_bwrap(self):
        """A folder whose bwrap refuses to start, as in a container."""
        folder = os.path.join(self.tmp, "no-bwrap")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "bwrap")
        with open(path, "w") as file:
            file.write("#!/bin/sh\necho 'bwrap: No permissions to create new namespace' >&2\n"
                       "exit 1\n")
        os.chmod(path, 0o755)
        return folder

    def hostile_rows(self):
        """(how, the folder put first on PATH, as in a container): with bubblewrap where it
        starts, and as root without it, where each run is a uid of its own, in a container
        that lets the checker make no cgroup either."""
        rows = [("bubblewrap", None, False)] if bubblewrap_starts() else []
        if os.geteuid() == 0 and shutil.which("unshare"):
            rows.append(("a uid of its own", self.without_bwrap(), True))
        if not rows:
            self.skipTest("neither bubblewrap nor root: the runs are not isolated here")
        return rows

    def test_a_daemon_of_the_submission_cannot_forge_the_results(self):
        self.configure(f"PROGRAM={PROGRAM}\nCXX={CXX}\n")
        for how, path, container in self.hostile_rows():
            with self.subTest(how=how):
                before = daemons()
                results = self.grade("forger", path=path, container=container)
                self.assertLess(results["score"], results["max_score"])
                # The daemon, had it outlived the run, renames its file within 0.1 s.
                time.sleep(1.0)
                with open(os.path.join(self.root, "results", "results.json")) as file:
                    self.assertEqual(json.load(file), results)
                self.assertEqual(daemons() - before, set())

    def test_a_compile_is_a_bounded_run_that_sees_no_secret(self):
        self.configure(f"PROGRAM={PROGRAM}\nCXX={CXX}\nCOMPILE_MEMORY=512\n")
        with open("/etc/shadow") as file:
            secret = file.readline().strip()
        for how, path, container in self.hostile_rows():
            # g++ reads /dev/zero without end; clang++ takes a device for an empty file and
            # compiles: then the program is graded as any other.
            table = [("dev_zero", ["the compiler used more memory than it may, 512 MiB"]),
                     ("shadow", ["/etc/shadow", "Permission denied"])]
            for submission, words in table:
                with self.subTest(how=how, submission=submission):
                    start = time.monotonic()
                    results = self.grade(submission, path=path, container=container)
                    self.assertLess(time.monotonic() - start, 60)
                    tests = results["tests"]
                    output = "\n".join(test["output"] for test in tests)
                    self.assertNotIn(secret, output)
                    if submission == "dev_zero" and tests[0]["name"] != "compile":
                        self.assertIn("clang", CXX)
                        continue
                    [test] = tests
                    self.assertEqual((test["name"], test["status"]), ("compile", "failed"))
                    for word in words:
                        self.assertIn(word, test["output"])
                    self.assertLess(len(test["output"]), 70000)

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv"),
                         "an ordinary user's run takes root to become one (setpriv)")
    def test_an_ordinary_user_without_bubblewrap_grades_only_where_config_allows(self):
        os.chmod(self.tmp, 0o755)
        self.configure(f"PROGRAM={PROGRAM}\nCXX={CXX}\n")
        results = self.grade("correct", path=self.without_bwrap(), user=ORDINARY_UID)
        [test] = results["tests"]
        self.assertEqual((test["name"], test["status"]), ("setup", "failed"))
        self.assertIn("cannot isolate the submission", results["output"])
        self.assertIn("the runs are not isolated here", test["output"])
        self.assertIn("ALLOW_UNISOLATED=yes", test["output"])
        self.configure("ALLOW_UNISOLATED=yes\n")
        results = self.grade("correct", path=self.without_bwrap(), user=ORDINARY_UID)
        self.assertEqual(results["score"], results["max_score"])
        self.assertIn("ran without isolation", results["output"])
        self.assertIn("the runs are not isolated here", self.stderr)

    def test_a_compile_past_its_time_is_stopped_and_failed(self):
        compiler = os.path.join(self.tmp, "stand-ins", "slow-compiler")
        with open(compiler, "w") as file:
            file.write("#!/bin/sh\nexec sleep 60\n")
        os.chmod(compiler, 0o755)
        self.configure(f"PROGRAM={PROGRAM}\nCXX={compiler}\nCOMPILE_TIMEOUT=1\n")
        results = self.grade("correct")
        self.assertEqual([t["name"] for t in results["tests"]], ["compile"])
        self.assertIn("stopped after 1 s: the compile took too long",
                      results["tests"][0]["output"])

    def test_a_broken_config_is_a_failed_test(self):
        shipped = os.path.join(self.source, "config.sh")
        with open(shipped) as file:
            text = file.read()
        for broken in ("PROGRAM=\n", "SOURCES=(\n", "CXXFLAGS=(-O2))\n",
                       "PROGRAM=$NOT_SET\n"):
            with self.subTest(broken=broken):
                with open(shipped, "w") as file:
                    file.write(text + broken)
                results = self.grade("correct")
                self.assertEqual([t["name"] for t in results["tests"]], ["setup"])
                self.assertIn("config.sh", results["tests"][0]["output"])

    def test_a_checker_that_cannot_run_the_program_is_a_failed_test(self):
        self.configure(f"PROGRAM={PROGRAM}\nCXX={CXX}\nCHECK_OPTIONS=(--cases /nonexistent)\n")
        results = self.grade("correct")
        self.assertEqual([t["name"] for t in results["tests"]], ["check"])
        self.assertEqual(results["tests"][0]["status"], "failed")
        self.assertIn("/nonexistent", results["tests"][0]["output"])

    def test_setup_installs_the_shipped_package_and_the_compiler(self):
        result = subprocess.run([os.path.join(self.source, "setup.sh")], env=self.env,
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        deb = os.path.join(os.path.realpath(self.source), "lernprogramme_1.0.0_amd64.deb")
        self.assertIn(f"apt-get install -y -qq {deb} g++", self.stand_in_log())
        self.assertIn("ready for dlistmenu", result.stdout)

    def test_setup_without_the_package_stops_before_installing(self):
        os.remove(os.path.join(self.source, "lernprogramme_1.0.0_amd64.deb"))
        result = subprocess.run([os.path.join(self.source, "setup.sh")], env=self.env,
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertIn("expected one lernprogramme_*.deb", result.stderr)
        self.assertEqual(self.stand_in_log(), "")

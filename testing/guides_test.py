"""The guides' runner on small documents: what each marker passes and what it must fail."""

import contextlib
import io
import json
import os
import tempfile
import textwrap
import unittest

import guides


class Tree:
    """A source tree with one document and CI files, and an empty build folder."""

    def __init__(self, document, ci="", presets=None):
        self.root = tempfile.TemporaryDirectory()
        self.source = os.path.join(self.root.name, "source")
        self.build = os.path.join(self.root.name, "build")
        os.makedirs(os.path.join(self.source, ".ci"))
        os.makedirs(os.path.join(self.build, "bin"))
        self.write("guide.md", textwrap.dedent(document))
        self.write(".ci/run", ci)
        self.write(".ci/check.sh", "")
        self.write("CMakePresets.json", json.dumps(presets or {
            "configurePresets": [{"name": "p"}, {"name": "q"},
                                 {"name": "ci-p", "inherits": ["p"]}],
            "workflowPresets": [{"name": name, "steps": [{"name": name}]}
                                for name in ("p", "q", "ci-p")]}))

    def write(self, name, text):
        with open(os.path.join(self.source, name), "w", encoding="utf-8") as file:
            file.write(text)

    def check(self, *only):
        """The runner's status and report on the document (or on the blocks at only)."""
        out = io.StringIO()
        names = [f"guide.md:{line}" for line in only] or ["guide.md"]
        with contextlib.redirect_stdout(out):
            status = guides.main(["--build", self.build, "--source", self.source, *names])
        self.root.cleanup()
        return status, out.getvalue()


class ShownOutput(unittest.TestCase):
    def test_table(self):
        # (what the block shows, whether it passes)
        cases = [
            ("$ printf 'a\\tb\\n'\na       b", True),  # a tab as the terminal shows it
            ("$ printf 'a\\tb\\n'\na\tb", False),
            ("$ printf 'x\\n1\\n2\\n3\\ny\\n'\nx\n...\ny", True),  # ... for lines left out
            ("$ printf 'x\\ny\\n'\nx\n...\ny", False),  # ... stands for one line at least
            ("$ echo one; echo two >&2\none\ntwo", True),  # both streams, as at a terminal
            ("$ echo one\n$ echo two\none\ntwo", False),  # each command its own output
            ("$ echo one\none\n$ echo two\ntwo", True),
            ("$ printf 'Name: '\nName: ", False),  # the line end is compared too
        ]
        for shown, passes in cases:
            with self.subTest(shown=shown):
                document = "<!-- shown-output -->\n\n" + "".join(
                    "    " + line + "\n" for line in shown.split("\n"))
                status, report = Tree(document).check()
                self.assertEqual(status == 0, passes, report)

    def test_failure_names_document_line_and_rerun(self):
        status, report = Tree("""\
            Some text:

            <!-- shown-output -->

                $ echo written
                shown
            """).check()
        self.assertEqual(status, 1)
        self.assertIn("FAIL guide.md:5: $ echo written", report)
        self.assertIn("-shown\n+written", report)
        self.assertRegex(report, r"rerun: python3 \S*guides\.py --build \S+ guide\.md:5")

    def test_typed_lines_are_echoed_after_their_prompt(self):
        session = """\
            <!-- shown-output command='printf "Name: "; read n; echo "Hallo $n"' typed=Anna -->

                Name: Anna
                Hallo Anna
            """
        self.assertEqual(Tree(session).check()[0], 0)
        status, report = Tree(session.replace("Hallo Anna", "Hallo Ben")).check()
        self.assertEqual(status, 1, report)
        status, report = Tree(session.replace("typed=Anna", "typed=Ben")).check()
        self.assertIn("typed line 'Ben' is not echoed", report)

    def test_status_and_placeholders(self):
        document = """\
            <!-- shown-output status=3 word=hi -->

                $ echo <word>; exit 3
                hi
            """
        self.assertEqual(Tree(document).check()[0], 0)
        status, report = Tree(document.replace("status=3", "status=0")).check()
        self.assertIn("exit status 3, not 0", report)
        status, report = Tree(document.replace("word=hi", "")).check()
        self.assertIn("no value for <word>", report)

    def test_runs_in_a_scratch_folder_with_the_build(self):
        document = """\
            <!-- shown-output -->

                $ build/release/bin/hello; test -e guide.md || echo not in the source tree
                hello from the build
                not in the source tree
            """
        tree = Tree(document)
        program = os.path.join(tree.build, "bin", "hello")
        with open(program, "w", encoding="utf-8") as file:
            file.write("#!/bin/sh\necho hello from the build\n")
        os.chmod(program, 0o755)
        self.assertEqual(tree.check(), (0, "ok   guide.md:3: shown-output\n"))


class Runs(unittest.TestCase):
    def test_table(self):
        # (commands, marker options, the report's words, or None when it passes)
        cases = [
            ("echo hi", "", None),
            ("touch file", "", None),  # a file written is something done
            ("true", "", "does nothing: no output, and no file written"),
            (": > empty", "", None),
            ("echo hi; exit 1", "", "exit status 1, not 0"),
            ("echo hi; exit 1", "status=0,1", None),
            ("echo hi\ntrue", "", "$ true\ndoes nothing"),
        ]
        for commands, options, words in cases:
            with self.subTest(commands=commands, options=options):
                document = f"<!-- runs {options} -->\n\n" + "".join(
                    "    " + line + "\n" for line in commands.split("\n"))
                status, report = Tree(document).check()
                if words is None:
                    self.assertEqual(status, 0, report)
                else:
                    self.assertEqual(status, 1, report)
                    self.assertIn(words, report)


class Markers(unittest.TestCase):
    def test_every_block_needs_a_marker(self):
        for document in ("Text:\n\n    rm -rf build\n", "Text:\n\n```\nrm -rf build\n```\n",
                         "<!-- not-run -->\n\n    a format\n",
                         "<!-- run -->\n\n    echo a misspelt marker\n"):
            with self.subTest(document=document):
                status, report = Tree(document).check()
                self.assertEqual(status, 1, report)
                self.assertRegex(report, r"FAIL guide\.md:[34]: (a code block without a marker|"
                                 r"not-run says why)")

    def test_fenced_and_indented_blocks_with_their_lines(self):
        tree = Tree("""\
            <!-- not-run: a format -->

            ```
            a format
            ```

            A list:

            - an item
              continued, not a block

            <!-- runs -->

                echo indented
            """)
        blocks = guides.read_blocks(os.path.join(tree.source, "guide.md"))
        self.assertEqual([(block.line, block.kind, block.text) for block in blocks],
                         [(4, "not-run", ["a format"]), (14, "runs", ["echo indented"])])
        tree.root.cleanup()

    def test_one_block_alone(self):
        status, report = Tree("""\
            <!-- runs -->

                echo one

            <!-- runs -->

                true
            """).check(3)
        self.assertEqual((status, report), (0, "ok   guide.md:3: runs\n"))

    def test_same_as(self):
        tree = Tree("<!-- same-as: .ci/run -->\n\n    line one\n        indented\n",
                    ci="line one\n    indented\n")
        self.assertEqual(tree.check()[0], 0)
        tree = Tree("<!-- same-as: .ci/run -->\n\n    line one\n", ci="line one\nline two\n")
        status, report = tree.check()
        self.assertIn("not the file .ci/run", report)


class CommandsInProse(unittest.TestCase):
    def test_table(self):
        # (the prose, the report's words, or None when it passes)
        cases = [
            ("Run `bash .ci/check.sh build/x` first.", None),
            ("Run `bash .ci/gone.sh`.", "there is no .ci/gone.sh"),
            ("One by hand: `python3 -u\n  testing/gone.py build/bin/<program>` or so.",
             "there is no testing/gone.py"),  # a span across a line end
            ("`cmake --workflow --preset ci-p`, `ctest --preset <name>`", None),
            ("`cmake --workflow --preset r`", "no preset r in workflowPresets"),
            ("`cmake --build --preset p && ctest --preset p`", "no preset p in buildPresets"),
            ("`DESTDIR=/tmp/r cmake --preset nothing`", "no preset nothing in configurePresets"),
            ("Package `cmake` and the file `testing/gone.py`", None),  # no command
        ]
        for prose, words in cases:
            with self.subTest(prose=prose):
                status, report = Tree("Some text.\n\n" + prose + "\n").check()
                if words is None:
                    self.assertEqual(status, 0, report)
                else:
                    self.assertEqual(status, 1, report)
                    self.assertRegex(report, r"FAIL guide\.md:3: `")
                    self.assertIn(words, report)


class PackageVersion(unittest.TestCase):
    def test_every_package_name_carries_the_version(self):
        tree = Tree("Install `lernprogramme_1.1.0_amd64.deb` or `lernprogramme-1.1.0.tar.gz`.\n"
                    "\nNot `lernprogramme_1.0.0_amd64.deb`, `lernprogramme-1.0.0/`.\n")
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            status = guides.main(["--build", tree.build, "--source", tree.source,
                                  "--version", "1.1.0", "guide.md"])
        tree.root.cleanup()
        self.assertEqual(status, 1)
        self.assertEqual(out.getvalue().splitlines(), [
            "FAIL guide.md:3: lernprogramme_1.0.0 names another version than the project's, 1.1.0",
            "FAIL guide.md:3: lernprogramme-1.0.0 names another version than the project's, 1.1.0"])


class CoveredByCi(unittest.TestCase):
    def test_table(self):
        ci = "cmake --workflow --preset ci-p\nbash .ci/check.sh build/ci-p\n"
        # (marker, commands, the report's words, or None when it passes)
        cases = [
            ("ci-p", "cmake --workflow --preset p", None),  # ci-p inherits p
            ("ci-p", "cmake --workflow --preset ci-p && build/ci-p/bin/x", None),
            ("ci-p", "cmake --workflow --preset q", "--preset q is run by none of ci-p"),
            ("ci-q", "cmake --workflow --preset q", ".ci/run runs no workflow ci-q"),
            (".ci/check.sh", "cpack -G DEB", None),
            (".ci/run", "export A=1", None),
            (".ci/gone.sh", "cpack -G DEB", "no script .ci/gone.sh"),
            ("", "make", "covered-by-ci names"),
        ]
        for names, commands, words in cases:
            with self.subTest(names=names, commands=commands):
                tree = Tree(f"<!-- covered-by-ci: {names} -->\n\n    {commands}\n", ci=ci)
                status, report = tree.check()
                if words is None:
                    self.assertEqual(status, 0, report)
                else:
                    self.assertEqual(status, 1, report)
                    self.assertIn(words, report)

    def test_a_script_that_ci_does_not_run(self):
        status, report = Tree("<!-- covered-by-ci: .ci/check.sh -->\n\n    make\n").check()
        self.assertIn(".ci/run does not run .ci/check.sh", report)


if __name__ == "__main__":
    unittest.main()

"""The commands the guides (README.md, CONTRIBUTING.md, HACKING.md, docs/*.md) show, run.

Every code block of a guide carries a marker, an HTML comment on the last non-blank line before
it (GitHub does not show it), which says what the block is and how it is checked:

  <!-- shown-output [options] -->   "$ command" lines, each followed by the output it shows:
                                     the command runs and its output must be the one shown.
  <!-- runs [options] -->            commands shown without output: each one runs, must end
                                     with an allowed status and do something: write output or
                                     a file. A command that prints nothing and changes nothing
                                     fails.
  <!-- covered-by-ci: NAME... -->    commands that CI runs anyway: NAME is a ci-* workflow that
                                     .ci/run runs and that inherits every preset the block names
                                     in --preset, or a script (.ci/run itself, or one it runs).
  <!-- same-as: PATH -->             the block is the file PATH of the tree, byte for byte.
  <!-- not-run: REASON -->           no command: a format, a line of code, a shortened report.

A block without a marker fails, so a new command cannot slip in unchecked. A command in the
prose, a code span starting with one of COMMANDS, carries none: it is not run, but every script
of the tree it names must exist and every preset be one of the kind its command takes.

Options, in shell quoting: status=N[,N...] the exit statuses allowed (default 0);
fixture=learner the folder a learner checks a program in, fixture=teacher the one a teacher
writes an exercise's cases in (see FIXTURES); command=CMD for a
terminal session shown without its "$ command" line; typed='a|b|...' the lines typed at the
terminal, which it echoes; and name=value for a placeholder <name> in the commands.

Each block runs in a fresh scratch folder, never in the source tree, in which build/release is
the build under test, and with that build's bin/ first on PATH, as after an install. The output
is compared as a terminal shows it, after these normalisations: standard output and standard
error together as one stream; tabs expanded to every eighth column; a line "..." in the shown
output stands for one or more lines left out; and each typed line, which a terminal echoes
where the program reads it, is taken out of the shown output at its echo before the comparison
(the input comes from a pipe, which echoes nothing).

Usage: guides.py --build BUILD [--source DIR] DOC[:LINE]...   (LINE: the block's first line)
"""

import argparse
import difflib
import json
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field

MARKER = re.compile(r"^<!--\s*([a-z-]+)(?::|\s|(?=-->))\s*(.*?)\s*-->\s*$")
KINDS = ("shown-output", "runs", "covered-by-ci", "same-as", "not-run")
# The first words of a command in the prose, where no marker stands: the scripts and presets
# it names must exist.
COMMANDS = ("python3", "bash", "node", "cmake", "ctest", "cpack", "lernprogramme-check")
SOURCE_PATH = re.compile(r"^(?:\./)?((?:testing|bench|check|docs|web|cmake|common|\.ci)/"
                         r"[\w./-]+)$")
PRESET_KINDS = (("cmake --workflow", "workflowPresets"), ("cmake --build", "buildPresets"),
                ("ctest", "testPresets"), ("cmake", "configurePresets"))
TIMEOUT = 60
# What a learner's folder holds: ./a.out and ./datecalc are docs/checker.md's worked example, a
# datecalc whose prompt ends with std::endl; submissions/ a class of two, one right, one not.
FIXTURES = {
    "learner": {
        "a.out": "guides/learner/datecalc",
        "datecalc": "guides/learner/datecalc",
        "submissions/anna/datecalc": "bin/datecalc",
        "submissions/ben/datecalc": "guides/learner/datecalc",
    },
    # A teacher's own exercise, the checker docs' worked example: its model solution's
    # source and its cases.
    "teacher": {
        "mittelwert.cpp": "check/tests/teacher/mittelwert.cpp",
        "cases": "check/tests/teacher/cases",
    },
}


class BlockError(Exception):
    """A block that is not what its marker says, or a marker that is not one."""


@dataclass
class Block:
    doc: str
    line: int  # the first line of the block, 1-based
    text: list  # its lines, the indentation or fence taken off
    kind: str = ""
    argument: str = ""
    options: dict = field(default_factory=dict)


def read_blocks(path):
    """The code blocks of a Markdown file (indented by four blanks or fenced by ```), each
    with the marker on the last non-blank line before it."""
    with open(path, encoding="utf-8") as file:
        lines = file.read().split("\n")
    blocks = []
    prose = list(lines)  # the document with its code blocks blanked out
    i = 0
    previous = ""  # the last non-blank line before i
    blank_before = True
    while i < len(lines):
        line = lines[i]
        if line.startswith("```"):
            end = i + 1
            while end < len(lines) and not lines[end].startswith("```"):
                end += 1
            blocks.append(Block(path, i + 2, lines[i + 1:end]))
            prose[i:end + 1] = [""] * len(prose[i:end + 1])
            i = end + 1
        elif blank_before and line.startswith("    ") and line.strip():
            end = i
            while end < len(lines) and (lines[end].startswith("    ") or not lines[end].strip()):
                end += 1
            while not lines[end - 1].strip():
                end -= 1
            blocks.append(Block(path, i + 1, [text[4:] for text in lines[i:end]]))
            prose[i:end] = [""] * (end - i)
            i = end
        else:
            if line.strip():
                previous = line
            blank_before = not line.strip()
            i += 1
            continue
        marked(blocks[-1], previous)
        previous = ""
        blank_before = False
    return sorted(blocks + inline_commands(path, "\n".join(prose)), key=lambda block: block.line)


def without_prefixes(command):
    """The command without what runs it in a folder, as root, on some cores or with a variable."""
    return re.sub(r"^(\(?cd \S+ && |sudo |taskset -c \S+ |\w+=\S* )+", "", command)


def inline_commands(path, prose):
    """The commands in the prose's code spans, a span continued on the next line included,
    each as a block of kind "inline"."""
    found = []
    for match in re.finditer(r"`([^`\n]+(?:\n[^`\n]+)*)`", prose):
        text = " ".join(part.strip() for part in match.group(1).split("\n"))
        first = without_prefixes(text).split(" ")
        if len(first) > 1 and (first[0] in COMMANDS or re.match(r"build/[^/]+/bin/", first[0])):
            found.append(Block(path, prose.count("\n", 0, match.start()) + 1, [text], "inline"))
    return found


def marked(block, line):
    """Sets the block's marker from the line before it; a missing one is an error later."""
    match = MARKER.match(line)
    if not match or match.group(1) not in KINDS:
        return
    block.kind, block.argument = match.group(1), match.group(2)
    if block.kind in ("shown-output", "runs"):
        for word in shlex.split(block.argument):
            name, equals, value = word.partition("=")
            if not equals:
                raise BlockError(f"an option is name=value, not {word!r}")
            block.options[name] = value


def terminal_view(data):
    """Output as a terminal shows it: text, tabs expanded to every eighth column."""
    text = data.decode("utf-8", errors="backslashreplace")
    return "\n".join(line.expandtabs(8) for line in text.split("\n"))


def without_echo(shown, typed):
    """The shown screen without the echo of each typed line, which stands at the end of a
    line after the prompt that read it, the first such place after the one before."""
    position = 0
    for line in typed:
        echo = re.compile(re.escape(line) + r"\n")
        match = echo.search(shown, position)
        if not match:
            raise BlockError(f"the typed line {line!r} is not echoed in the shown output")
        shown = shown[:match.start()] + shown[match.end():]
        position = match.start()
    return shown


def matches(shown, actual):
    """Whether actual is shown, where a line "..." in shown stands for one or more lines."""
    parts = []
    for line in shown.split("\n"):
        parts.append(r"(?:[^\n]*\n)*[^\n]*" if line == "..." else re.escape(line))
    return re.fullmatch(r"\n".join(parts), actual) is not None


def placeholders(command, options):
    def value(match):
        if match.group(1) not in options:
            raise BlockError(f"no value for {match.group(0)}: "
                             f"add {match.group(1)}=... to the marker")
        return options[match.group(1)]
    return re.sub(r"<([a-z]+)>", value, command)


class Scratch:
    """A fresh folder for one block: build/release is the build under test, and the fixture's
    files are links to the programs it names."""

    def __init__(self, build, fixture):
        self.path = tempfile.mkdtemp(prefix="guides-")
        os.makedirs(os.path.join(self.path, "build"))
        os.symlink(build, os.path.join(self.path, "build", "release"))
        if fixture and fixture not in FIXTURES:
            raise BlockError(f"no fixture {fixture!r}; there are {', '.join(FIXTURES)}")
        for name, target in FIXTURES.get(fixture, {}).items():
            os.makedirs(os.path.dirname(os.path.join(self.path, name)), exist_ok=True)
            os.symlink(os.path.join(build, target), os.path.join(self.path, name))
        self.environment = dict(os.environ, PATH=os.path.join(build, "bin") + os.pathsep
                                + os.environ.get("PATH", ""))

    def files(self):
        """The regular files below the folder with their sizes and times, links left out."""
        found = {}
        for root, _, names in os.walk(self.path):
            for name in names:
                path = os.path.join(root, name)
                if not os.path.islink(path):
                    status = os.stat(path)
                    found[path] = (status.st_size, status.st_mtime_ns)
        return found

    def run(self, command, stdin_data):
        """Runs command with bash, as it is typed at a prompt; returns (status, output)."""
        with subprocess.Popen(["bash", "-o", "pipefail", "-c", command], cwd=self.path,
                              env=self.environment, stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              start_new_session=True) as proc:
            try:
                output, _ = proc.communicate(stdin_data, timeout=TIMEOUT)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.communicate()
                raise BlockError(f"still running after {TIMEOUT} s: {command}")
        return proc.returncode, output

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


def allowed_statuses(block):
    return [int(status) for status in block.options.get("status", "0").split(",")]


def shown_commands(block):
    """The block's (command, shown output) pairs: a "$ " line and the lines up to the next."""
    if "command" in block.options:
        return [(block.options["command"], "\n".join(block.text) + "\n")]
    if not block.text or not block.text[0].startswith("$ "):
        raise BlockError('a shown output starts with a "$ command" line, or names command=')
    pairs = []
    for line in block.text:
        if line.startswith("$ "):
            pairs.append([line[2:], []])
        else:
            pairs[-1][1].append(line)
    return [(command, "".join(line + "\n" for line in output)) for command, output in pairs]


def check_shown_output(block, scratch):
    typed = block.options["typed"].split("|") if "typed" in block.options else []
    stdin_data = "".join(line + "\n" for line in typed).encode()
    for command, shown in shown_commands(block):
        command = placeholders(command, block.options)
        status, output = scratch.run(command, stdin_data)
        expected = without_echo(shown, typed)
        actual = terminal_view(output)
        problems = []
        if not matches(expected, actual):
            diff = difflib.unified_diff(expected.splitlines(keepends=True),
                                        actual.splitlines(keepends=True), "shown", "written")
            problems.append("the output is not the one shown (a line ... stands for lines "
                            "left out; typed lines taken out):\n" + "".join(diff).rstrip("\n"))
        if status not in allowed_statuses(block):
            problems.append(f"exit status {status}, not {block.options.get('status', '0')}")
        if problems:
            raise BlockError(f"$ {command}\n" + "\n".join(problems))


def check_runs(block, scratch):
    for command in block.text:
        command = placeholders(command, block.options)
        before = scratch.files()
        status, output = scratch.run(command, b"")
        if status not in allowed_statuses(block):
            tail = "\n".join(terminal_view(output).rstrip("\n").split("\n")[-20:])
            raise BlockError(f"$ {command}\nexit status {status}, not "
                             f"{block.options.get('status', '0')}; the output ends:\n{tail}")
        if not output.strip() and scratch.files() == before:
            raise BlockError(f"$ {command}\ndoes nothing: no output, and no file written")


def workflow_presets(source):
    with open(os.path.join(source, "CMakePresets.json"), encoding="utf-8") as file:
        presets = json.load(file)
    configure = {preset["name"]: preset for preset in presets["configurePresets"]}
    workflows = {preset["name"]: preset["steps"][0]["name"]
                 for preset in presets["workflowPresets"]}
    return configure, workflows


def inherited(configure, name):
    """The configure preset name and every preset it inherits, transitively."""
    names = {name}
    inherits = configure.get(name, {}).get("inherits", [])
    for parent in [inherits] if isinstance(inherits, str) else inherits:
        names |= inherited(configure, parent)
    return names


def check_covered(block, source):
    names = block.argument.split()
    if not names:
        raise BlockError("covered-by-ci names the ci-* workflows or scripts that run the block")
    with open(os.path.join(source, ".ci", "run"), encoding="utf-8") as file:
        ci = file.read()
    configure, workflows = workflow_presets(source)
    covering = set()
    for name in names:
        if name.startswith("ci-"):
            if not re.search(rf"cmake --workflow --preset {re.escape(name)}\s", ci):
                raise BlockError(f".ci/run runs no workflow {name}")
            covering |= inherited(configure, workflows[name])
        elif not os.path.isfile(os.path.join(source, name)):
            raise BlockError(f"no script {name}")
        elif name != ".ci/run" and not re.search(rf"bash {re.escape(name)}\b", ci):
            raise BlockError(f".ci/run does not run {name}")
    for preset in re.findall(r"--preset[ =](\S+)", "\n".join(block.text)):
        configure_name = workflows.get(preset, preset)
        if configure_name not in covering:
            raise BlockError(f"--preset {preset} is run by none of {' '.join(names)}")


def check_same_as(block, source):
    path = os.path.join(source, block.argument)
    if not os.path.isfile(path):
        raise BlockError(f"no file {block.argument}")
    with open(path, encoding="utf-8") as file:
        expected = file.read()
    shown = "".join(line + "\n" for line in block.text)
    if shown != expected:
        diff = difflib.unified_diff(expected.splitlines(keepends=True),
                                    shown.splitlines(keepends=True), block.argument, "shown")
        raise BlockError(f"not the file {block.argument}:\n" + "".join(diff).rstrip("\n"))


def check_inline(block, source):
    """A command in the prose: every script it names is in the tree, every preset one of the
    kind its command takes."""
    with open(os.path.join(source, "CMakePresets.json"), encoding="utf-8") as file:
        presets = json.load(file)
    for command in re.split(r"\s*(?:&&|\|\||[|;()])\s*", block.text[0]):
        for word in command.split():
            path = SOURCE_PATH.match(word)
            if path and not re.search(r"[<*]", word) and not os.path.exists(
                    os.path.join(source, path.group(1))):
                raise BlockError(f"`{block.text[0]}`: there is no {path.group(1)}")
        command = without_prefixes(command)
        preset = re.search(r"--preset[ =](\S+)", command)
        if not preset or "<" in preset.group(1):
            continue
        kind = next(kind for start, kind in PRESET_KINDS if command.startswith(start))
        if preset.group(1) not in {entry["name"] for entry in presets.get(kind, [])}:
            raise BlockError(f"`{block.text[0]}`: no preset {preset.group(1)} in {kind}")


def check_block(block, build, source):
    if block.kind == "inline":
        check_inline(block, source)
        return
    if not block.kind:
        raise BlockError("a code block without a marker; put one of <!-- "
                         + " -->, <!-- ".join(KINDS) + " --> on the line before it")
    if block.kind == "not-run":
        if not block.argument:
            raise BlockError("not-run says why: <!-- not-run: a file format -->")
    elif block.kind == "covered-by-ci":
        check_covered(block, source)
    elif block.kind == "same-as":
        check_same_as(block, source)
    else:
        scratch = Scratch(build, block.options.get("fixture"))
        try:
            if block.kind == "shown-output":
                check_shown_output(block, scratch)
            else:
                check_runs(block, scratch)
        finally:
            scratch.remove()


def stale_versions(path, name, version):
    """Reports each package or source archive name of another version; returns their count."""
    with open(path, encoding="utf-8") as file:
        lines = file.read().split("\n")
    stale = 0
    for number, line in enumerate(lines, 1):
        for match in re.finditer(r"lernprogramme[_-](\d+\.\d+\.\d+)", line):
            if match.group(1) != version:
                print(f"FAIL {name}:{number}: {match.group(0)} names another version than the "
                      f"project's, {version}")
                stale += 1
    return stale


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True, help="the build folder under test")
    parser.add_argument("--source", default=os.path.dirname(os.path.dirname(
        os.path.abspath(__file__))), help="the source tree (default: this script's)")
    parser.add_argument("--version", help="the project's version, which every package file "
                        "name in the documents must carry (lernprogramme_<version>_amd64.deb)")
    parser.add_argument("documents", nargs="+", metavar="DOC[:LINE]")
    args = parser.parse_args(argv)
    build = os.path.abspath(args.build)
    failed = checked = 0
    for document in args.documents:
        path, _, only = document.partition(":")
        name = os.path.relpath(os.path.join(args.source, path), args.source)
        try:
            blocks = read_blocks(os.path.join(args.source, path))
        except BlockError as error:
            print(f"{name}: {error}")
            failed += 1
            continue
        if args.version and not only:
            failed += stale_versions(os.path.join(args.source, path), name, args.version)
        for block in blocks:
            if only and block.line != int(only):
                continue
            checked += 1
            try:
                check_block(block, build, args.source)
            except BlockError as error:
                failed += 1
                print(f"FAIL {name}:{block.line}: {error}")
                print(f"     rerun: python3 {os.path.relpath(__file__, args.source)} "
                      f"--build {shlex.quote(args.build)} {name}:{block.line}\n")
            else:
                what = block.text[0] if block.kind == "inline" else block.argument
                print(f"ok   {name}:{block.line}: {block.kind} {what}".rstrip())
    if checked == 0 and any(":" in document for document in args.documents):
        print("no block starts at that line")
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

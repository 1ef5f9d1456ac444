"""Reads golden cases, block files and terminal sessions: the one parser of the case format.

A case file states one run of a program: its standard input, the expected standard output and
standard error, and the exit status. Layout of a case file:

    # Free comment lines; the first says what the case checks.
    status: 0                 (optional, default 0)
    stdout: /dev/full         (optional: where standard output goes; default a pipe)
    points: 1                 (optional: the case's weight in a grade, default 1)
    choice: refusal           (optional: see below)
    visibility: hidden        (optional: visible, the default, hidden or after_published)
    --- stdin
    text fed to the program
    --- stdout
    text the program must write
    --- stderr
    text the program must write to standard error

A case file is UTF-8 (its comments, headers and sections alike; a byte that is not is
written \\xNN in an escaped section). The description is its comment lines before the first
section, joined by blanks; a "#" line inside a section is part of the section.

Each section holds the lines up to the next line that starts with "--- " or the end of the
file, every line with its newline. A missing section is empty. After the section's name:
  noeol    the section's last newline is not part of it (a prompt, a cut-off input);
  escaped  backslash escapes are decoded: \\n \\t \\r \\0 \\\\ and \\xNN for any byte.
           The lines keep their own newlines: an escaped "a\\n" line is "a", a line end, and
           the line's own line end, unless noeol drops the last one.
Both may be given, in any order.

The header "stdout" names where standard output goes instead of a pipe: /dev/full (a full
device, so that writing fails), or a plain file name (no folder, no ".."), a file the run makes
in its own temporary working folder. Nothing else: a case never names a file outside its run.

The header "visibility" says who sees a case's bytes in a report: of a hidden (or
after_published) case, a grader's, the report shows only whether it passed and the kind of each
hint, never its input or expected output; a platform that knows after_published shows the test
once the grades are published.

The header "choice" marks a case that pins a choice of this project where the exercise leaves
the behaviour open. A strict check (our own build) still compares every byte; a check of
anyone else's program asks only what the exercise asks:
  refusal  the program refuses: standard output starts with what the case states (the prompt
           written before the input was read), standard error holds at least one line that is
           not blank, whatever it says, and the exit status is not 0 (and no signal): a
           "status" header's own number is held to under --strict alone, as every byte is,
           so that a refusal that ends with 2 where the case states 1 still passes;
  open     nothing: the case is run and reported, but not counted.

A section may name a block instead of repeating it: {{menu}} stands for the bytes of the block
"menu", defined in the file menu.txt beside the case, so that text every case of a program
writes (a menu) is stated once and a case shows only what it is about. The expansion is exact,
byte for byte, wherever the name stands, also in the middle of a line: "Ihre Wahl: " at the end
of a block is followed directly by what the case writes after {{menu}}. A block file has the
layout of a case with a single section named as the block, and that section's flags apply to
the block alone:

    # What the block is.
    --- menu noeol
    the block's lines (noeol: the last newline is not part of the block)

In a case, noeol drops the section's own last newline before the names are expanded, and
escaped decodes the text around the names but never a block's bytes. A name without a block
file beside the case makes the case unreadable, so a misspelt name cannot pass.

A terminal session (<name>.session) is the screen as the user sees it at a terminal, echo
included, one screen line per line; lines starting with "#" are comments, all of them its
description. What the user types stands in double brackets, "Ihre Wahl: [[3]]": the runner
waits until everything before it is on the screen, then types it and a newline. [[^D]] types
the end of input (Ctrl-D on an empty line), which the terminal does not show: what the program
writes next stands right after it, "Zahl: [[^D]]Summe: 5". Blocks ({{menu}}) expand as in a
case.
"""

import os
import re
from dataclasses import dataclass

SECTIONS = ("stdin", "stdout", "stderr")
HEADERS = ("status", "stdout", "points", "choice", "visibility")
# Who sees a case's bytes in a report: of a hidden case, only whether it passed and the kind of
# its hints (graders' cases).
VISIBILITIES = ("visible", "hidden", "after_published")
FLAGS = ("noeol", "escaped")
# What a check of someone else's program demands of a case with a "choice" header.
CHOICES = ("refusal", "open")
# What a "stdout" header may name besides a plain file name in the run's own folder.
DEVICES = ("/dev/full",)
# A plain file name, matched whole: no folder, no "..". The expression alone says it, so that a
# host (the web page) can hold a name to it as the checker does.
PLAIN_NAME = re.compile(r"(?!.*\.\.)[A-Za-z0-9_][A-Za-z0-9_.+-]*")
CASE_SUFFIX = ".case"
SESSION_SUFFIX = ".session"

# A block's name in a section: {{menu}}.
BLOCK_NAME = re.compile(rb"\{\{([a-z_]+)\}\}")
# What the user types in a terminal session: [[3]]; [[^D]] is the end of input.
TYPED = re.compile(rb"\[\[(.*?)\]\]")
TYPED_END = b"^D"
# The byte that ends the input at a terminal: typed on an empty line, a read gets nothing.
END_OF_INPUT = b"\x04"


def keystrokes(typed):
    """What the terminal is sent for a step's typed input: the text and a newline, or the end
    of input alone."""
    return END_OF_INPUT if typed == END_OF_INPUT else typed + b"\n"


def echoed(typed):
    """What the screen shows of a step's typed input (its newline's echo starts the next
    step's screen): nothing for the end of input or for a step that types nothing."""
    return b"" if typed is None or typed == END_OF_INPUT else typed


class CaseError(Exception):
    """A case, block or session file that cannot be read; the message names file and line."""


@dataclass
class Case:
    """One golden case: its name, what it checks, its headers and its expanded sections."""

    path: str
    name: str
    description: str
    sections: dict
    stdout_target: str | None = None
    status: int = 0
    points: int = 1
    choice: str | None = None
    visibility: str = "visible"


def make_case(path, headers, sections, description):
    """The Case of the file at `path` from its headers as read; CaseError for a bad value."""
    choice = headers.get("choice")
    if choice is not None and choice not in CHOICES:
        raise CaseError(f"{path}: choice is {choice!r}; valid: {', '.join(CHOICES)}")
    visibility = headers.get("visibility", "visible")
    if visibility not in VISIBILITIES:
        raise CaseError(f"{path}: visibility is {visibility!r}; valid: "
                        f"{', '.join(VISIBILITIES)}")
    return Case(path, case_name(path), description, sections, headers.get("stdout"),
                header_number(path, headers, "status", 0),
                header_number(path, headers, "points", 1), choice, visibility)


def case_name(path):
    """The name a case or session goes by: its file name without the suffix, dots kept."""
    base = os.path.basename(path)
    for suffix in (CASE_SUFFIX, SESSION_SUFFIX):
        if base.endswith(suffix):
            return base[: -len(suffix)]
    return base


def header_number(path, headers, key, default):
    """The whole number of header `key` (`default` when it is missing); CaseError otherwise."""
    try:
        return int(headers.get(key, default))
    except ValueError:
        raise CaseError(f"{path}: {key} is {headers[key]!r}, not a whole number") from None


def decode_escapes(data, where):
    """Decodes \\n \\t \\r \\0 \\\\ and \\xNN in `data`; CaseError names `where` otherwise."""
    out = bytearray()
    i = 0
    simple = {ord("n"): b"\n", ord("t"): b"\t", ord("r"): b"\r", ord("0"): b"\0",
              ord("\\"): b"\\"}
    while i < len(data):
        byte = data[i]
        if byte != ord("\\"):
            out.append(byte)
            i += 1
            continue
        if i + 1 >= len(data):
            raise CaseError(f"{where}: a lone backslash ends the section")
        code = data[i + 1]
        if code in simple:
            out += simple[code]
            i += 2
        elif code == ord("x") and re.fullmatch(rb"[0-9A-Fa-f]{2}", data[i + 2:i + 4]):
            out.append(int(data[i + 2:i + 4], 16))
            i += 4
        else:
            raise CaseError(f"{where}: unknown escape {visible(data[i:i + 4])}")
    return bytes(out)


def section_line(path, number, line, names, seen):
    """The (name, flags) of a "--- " line, or CaseError saying what is wrong with it."""
    words = line[4:].decode("utf-8", errors="replace").split()
    where = f"{path}:{number}"
    if not words or words[0] not in names:
        found = f'"{words[0]}"' if words else "no name"
        raise CaseError(f"{where}: unknown section {found}; valid sections: {', '.join(names)}")
    if words[0] in seen:
        raise CaseError(f"{where}: section {words[0]} stands twice (first at line "
                        f"{seen[words[0]]['line']})")
    flags = set(words[1:])
    if flags - set(FLAGS):
        raise CaseError(f"{where}: unknown flag {', '.join(sorted(flags - set(FLAGS)))} "
                        f"after {words[0]}; valid flags: {', '.join(FLAGS)}")
    return words[0], flags


def utf8(data, where):
    """`data` decoded as UTF-8; CaseError naming `where` for a byte that is not."""
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError as error:
        raise CaseError(f"{where}: not UTF-8 (byte {visible(data[error.start:error.start + 1])}"
                        "): a case file is UTF-8; write such a byte as \\xNN in an escaped "
                        "section") from None


def header_line(path, number, line, allowed):
    """The (key, value) of a header line, or CaseError saying what is wrong with it."""
    key, sep, value = utf8(line, f"{path}:{number}").partition(":")
    if not sep or key.strip() not in allowed:
        valid = ", ".join(allowed) if allowed else "none"
        raise CaseError(f'{path}:{number}: not a header line: "{visible(line.rstrip())}"; '
                        f"valid headers: {valid}; a section starts with --- and its name")
    key, value = key.strip(), value.strip()
    if key == "stdout" and not stdout_name_valid(value):
        raise CaseError(f"{path}:{number}: stdout names {value!r}; valid: "
                        f"{', '.join(DEVICES)}, or a file name without a folder (made in the "
                        "run's own working folder)")
    return key, value


def stdout_name_valid(name):
    """True for a name the "stdout" header may give: a device of DEVICES or a plain name."""
    return name in DEVICES or PLAIN_NAME.fullmatch(name) is not None


def read_layout(path, names, headers_allowed):
    """Reads a case or block file; returns (headers, comment lines, {name: (flags, bytes,
    line number)})."""
    with open(path, "rb") as f:
        lines = f.read().splitlines(keepends=True)
    headers = {}
    comments = []
    sections = {}
    current = None
    for number, line in enumerate(lines, 1):
        utf8(line, f"{path}:{number}")
        if line.startswith(b"--- ") or line.rstrip() == b"---":
            current, flags = section_line(path, number, line, names, sections)
            sections[current] = {"flags": flags, "lines": [], "line": number}
        elif current is not None:
            sections[current]["lines"].append(line)
        elif line.startswith(b"#"):
            comments.append(line[1:].decode("utf-8").strip())
        elif line.strip():
            key, value = header_line(path, number, line, headers_allowed)
            headers[key] = value
    raw = {}
    for name, section in sections.items():
        data = b"".join(section["lines"])
        if "noeol" in section["flags"]:
            if not data.endswith(b"\n"):
                raise CaseError(f"{path}:{section['line']}: noeol section has no newline to drop")
            data = data[:-1]
        raw[name] = (section["flags"], data, section["line"])
    return headers, comments, raw


def read_block(directory, name, where):
    """Returns the bytes of block `name`, from <directory>/<name>.txt."""
    text = name.decode("ascii")
    path = os.path.join(directory, text + ".txt")
    if not os.path.isfile(path):
        raise CaseError(f"{where}: {{{{{text}}}}} names no block: no {path}")
    if os.path.dirname(os.path.realpath(path)) != os.path.realpath(directory):
        raise CaseError(f"{where}: {{{{{text}}}}}: {path} is a link to a file outside the "
                        "case's folder")
    _, _, raw = read_layout(path, (text,), ())
    if not raw:
        raise CaseError(f"{path}: no section --- {text}")
    flags, data, line = raw[text]
    return decode_escapes(data, f"{path}:{line}") if "escaped" in flags else data


def expand(flags, data, directory, where):
    """The section's bytes: escapes decoded outside the block names, each name expanded."""
    pieces = BLOCK_NAME.split(data)
    out = bytearray()
    for index, piece in enumerate(pieces):
        if index % 2 == 1:
            out += read_block(directory, piece, where)
        else:
            out += decode_escapes(piece, where) if "escaped" in flags else piece
    return bytes(out)


def read_case(path):
    """Reads the case file at `path`, every block expanded; CaseError when it cannot."""
    headers, comments, raw = read_layout(path, SECTIONS, HEADERS)
    directory = os.path.dirname(os.path.abspath(path))
    contents = {}
    for name in SECTIONS:
        if name not in raw:
            contents[name] = b""
            continue
        flags, data, line = raw[name]
        contents[name] = expand(flags, data, directory, f"{path}:{line}")
    description = " ".join(comments).strip()
    return make_case(path, headers, contents, description)


@dataclass
class Session:
    """A terminal session: steps of (screen bytes to wait for, bytes typed or None); the
    runner types each with a newline, which the terminal echoes as the line's end."""

    path: str
    name: str
    description: str
    steps: list
    points: int = 1
    choice: str | None = None
    visibility: str = "visible"

    def screen(self):
        """The whole screen the session ends with, typed input echoed."""
        return b"".join(wait + echoed(typed) for wait, typed in self.steps)


def read_session(path):
    """Reads a terminal session file; its blocks expanded, its typed input split out, the end
    of input ([[^D]]) as END_OF_INPUT."""
    with open(path, "rb") as f:
        lines = f.read().splitlines(keepends=True)
    for number, line in enumerate(lines, 1):
        utf8(line, f"{path}:{number}")
    comments = [line[1:].decode("utf-8").strip() for line in lines if line.startswith(b"#")]
    text = b"".join(line for line in lines if not line.startswith(b"#"))
    directory = os.path.dirname(os.path.abspath(path))
    steps = []
    position = 0
    for match in TYPED.finditer(text):
        typed = END_OF_INPUT if match.group(1) == TYPED_END else match.group(1)
        steps.append((expand(set(), text[position:match.start()], directory, path), typed))
        position = match.end()
    steps.append((expand(set(), text[position:], directory, path), None))
    return Session(path, case_name(path), " ".join(comments).strip(), steps)


def visible(line):
    """Shows a line's bytes with every invisible or invalid one spelled out."""
    text = line.decode("utf-8", errors="surrogateescape")
    out = []
    for ch in text:
        code = ord(ch)
        if 0xDC80 <= code <= 0xDCFF:
            out.append(f"\\x{code - 0xDC00:02x}")
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif ch == "\r":
            out.append("\\r")
        elif ch == "\\":
            out.append("\\\\")
        elif code < 0x20 or code == 0x7F or (0x80 <= code < 0xA0):
            out.append(f"\\x{code:02x}")
        elif code in (0xFFFE, 0xFFFF):
            out.append(f"\\u{code:04x}")
        else:
            out.append(ch)
    return "".join(out)


def as_json(path, kind):
    """A case's sections and status, or a session's steps, as JSON-ready values."""
    text = lambda data: data.decode("utf-8", errors="replace")
    if kind == "case":
        case = read_case(path)
        return {"status": case.status,
                **{name: text(data) for name, data in case.sections.items()}}
    return {"steps": [{"shown": text(shown), "typed": None if typed is None else text(typed)}
                      for shown, typed in read_session(path).steps]}


def main(argv):
    """`casefile.py case|session FILE`: the file as JSON, for readers in other languages (the
    web page's browser tests), so that the format has this one parser."""
    import json
    import sys
    if len(argv) != 3 or argv[1] not in ("case", "session"):
        print("usage: casefile.py case|session FILE", file=sys.stderr)
        return 2
    try:
        value = as_json(argv[2], argv[1])
    except (CaseError, OSError) as error:
        print(f"casefile.py: {error}", file=sys.stderr)
        return 2
    json.dump(value, sys.stdout, ensure_ascii=False)
    return 0


if __name__ == "__main__":
    import sys
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Runs a program on a golden case and compares its output byte for byte.

A case file states one run: its standard input, the expected standard output and standard
error, and the exit status. Layout of a case file:

    # Free comment lines, saying what the case shows.
    status: 0                 (optional, default 0)
    stdout: /dev/full         (optional: where standard output goes; default a pipe)
    --- stdin
    text fed to the program
    --- stdout
    text the program must write
    --- stderr
    text the program must write to standard error

Each section holds the lines up to the next line that starts with "--- " or the end of the
file, every line with its newline. A missing section is empty. After the section's name:
  noeol    the section's last newline is not part of it (a prompt, a cut-off input);
  escaped  backslash escapes are decoded: \\n \\t \\r \\0 \\\\ and \\xNN for any byte.
Both may be given, in any order.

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

On a mismatch the first differing line of both sides is printed with invisible bytes shown.
Exit status: 0 when the run matches, 1 when it does not, 2 when the case cannot be read.
"""

import argparse
import os
import re
import selectors
import shlex
import subprocess
import sys
import tempfile
import time

SECTIONS = ("stdin", "stdout", "stderr")
HEADERS = ("status", "stdout")
# A run that writes more than this is taken as writing without end.
OUTPUT_LIMIT = 16 * 1024 * 1024


class CaseError(Exception):
    pass


def decode_escapes(data, where):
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
            raise CaseError(f"{where}: unknown escape {data[i:i + 4]!r}")
    return bytes(out)


# A block's name in a section: {{menu}}.
BLOCK_NAME = re.compile(rb"\{\{([a-z_]+)\}\}")


def read_layout(path, names, headers_allowed):
    """Reads a case or block file; returns (headers, {name: (flags, raw bytes, line number)})."""
    with open(path, "rb") as f:
        lines = f.read().splitlines(keepends=True)
    headers = {}
    sections = {}
    current = None
    for number, line in enumerate(lines, 1):
        if line.startswith(b"--- "):
            words = line[4:].decode("utf-8").split()
            if not words or words[0] not in names or words[0] in sections:
                raise CaseError(f"{path}:{number}: bad or repeated section line {line!r}")
            flags = set(words[1:])
            if flags - {"noeol", "escaped"}:
                raise CaseError(f"{path}:{number}: unknown flags {sorted(flags)}")
            current = words[0]
            sections[current] = {"flags": flags, "lines": [], "line": number}
        elif current is not None:
            sections[current]["lines"].append(line)
        elif line.startswith(b"#") or not line.strip():
            continue
        else:
            key, sep, value = line.decode("utf-8").partition(":")
            if not sep or key.strip() not in headers_allowed:
                raise CaseError(f"{path}:{number}: unknown header line {line!r}")
            headers[key.strip()] = value.strip()
    raw = {}
    for name, section in sections.items():
        data = b"".join(section["lines"])
        if "noeol" in section["flags"]:
            if not data.endswith(b"\n"):
                raise CaseError(f"{path}:{section['line']}: noeol section has no newline to drop")
            data = data[:-1]
        raw[name] = (section["flags"], data, section["line"])
    return headers, raw


def read_block(directory, name, where):
    """Returns the bytes of block `name`, from <directory>/<name>.txt."""
    path = os.path.join(directory, name.decode("ascii") + ".txt")
    if not os.path.isfile(path):
        raise CaseError(f"{where}: {{{{{name.decode('ascii')}}}}} names no block: no {path}")
    _, raw = read_layout(path, (name.decode("ascii"),), ())
    if not raw:
        raise CaseError(f"{path}: no section --- {name.decode('ascii')}")
    flags, data, line = next(iter(raw.values()))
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


def parse_case(path):
    """Returns (headers, sections) of the case file at `path`, with every block expanded."""
    headers, raw = read_layout(path, SECTIONS, HEADERS)
    directory = os.path.dirname(os.path.abspath(path))
    contents = {}
    for name in SECTIONS:
        if name not in raw:
            contents[name] = b""
            continue
        flags, data, line = raw[name]
        contents[name] = expand(flags, data, directory, f"{path}:{line}")
    return headers, contents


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
        elif ch == "\\":
            out.append("\\\\")
        elif code < 0x20 or code == 0x7F or (0x80 <= code < 0xA0):
            out.append(f"\\x{code:02x}")
        else:
            out.append(ch)
    return "".join(out)


def first_difference(name, expected, actual):
    """Returns a report of the first line in which `expected` and `actual` differ, or None."""
    if expected == actual:
        return None
    want = expected.splitlines(keepends=True)
    got = actual.splitlines(keepends=True)
    for index in range(max(len(want), len(got))):
        w = want[index] if index < len(want) else None
        g = got[index] if index < len(got) else None
        if w != g:
            show = lambda side: "(nothing: the output ends before)" if side is None else \
                f'"{visible(side)}"'
            return (f"{name} differs at line {index + 1}:\n"
                    f"  expected: {show(w)}\n"
                    f"  actual:   {show(g)}\n"
                    f"  ({len(expected)} bytes expected, {len(actual)} bytes written)")
    return None


def run(command, stdin_data, stdout_target, timeout, output_limit=OUTPUT_LIMIT):
    """Runs `command`; returns (status, stdout, stderr, problem).

    Output is read while the program runs, so one that hangs or writes without end is killed
    at the time or size limit instead of filling the disk."""
    with tempfile.TemporaryFile() as inp:
        inp.write(stdin_data)
        inp.seek(0)
        target = open(stdout_target, "wb") if stdout_target else subprocess.PIPE
        try:
            proc = subprocess.Popen(command, stdin=inp, stdout=target, stderr=subprocess.PIPE)
        finally:
            if stdout_target:
                target.close()
        captured = {}
        selector = selectors.DefaultSelector()
        for name, pipe in (("stdout", proc.stdout), ("stderr", proc.stderr)):
            if pipe is not None:
                captured[name] = bytearray()
                selector.register(pipe, selectors.EVENT_READ, name)
        deadline = time.monotonic() + timeout
        problem = None
        while selector.get_map() and problem is None:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                problem = f"did not end within {timeout:g} s"
                break
            for key, _ in selector.select(remaining):
                chunk = os.read(key.fileobj.fileno(), 65536)
                if not chunk:
                    selector.unregister(key.fileobj)
                    key.fileobj.close()
                    continue
                captured[key.data] += chunk
                if len(captured[key.data]) > output_limit:
                    problem = f"wrote more than {output_limit} bytes to {key.data}"
        selector.close()
        if problem is None:
            try:
                proc.wait(timeout=max(deadline - time.monotonic(), 0.1))
            except subprocess.TimeoutExpired:
                problem = f"did not end within {timeout:g} s"
        if problem is not None:
            proc.kill()
        status = proc.wait()
        return status, bytes(captured.get("stdout", b"")), bytes(captured["stderr"]), problem


def check_case(command, case_path, timeout):
    """Runs one case; returns a list of failure reports (empty when the run matches)."""
    headers, sections = parse_case(case_path)
    try:
        want_status = int(headers.get("status", "0"))
    except ValueError:
        raise CaseError(f"{case_path}: status is not a number")
    status, stdout, stderr, problem = run(command, sections["stdin"], headers.get("stdout"),
                                          timeout)
    if problem:
        return [problem]
    failures = []
    if status != want_status:
        failures.append(f"exit status {status}, expected {want_status}"
                        + (" (killed by a signal)" if status < 0 else ""))
    if not headers.get("stdout"):
        report = first_difference("standard output", sections["stdout"], stdout)
        if report:
            failures.append(report)
    report = first_difference("standard error", sections["stderr"], stderr)
    if report:
        failures.append(report)
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", help="the program to run")
    parser.add_argument("cases", nargs="+", help="case files")
    parser.add_argument("--timeout", type=float, default=60, help="seconds per run")
    parser.add_argument("--wrapper", default="",
                        help="command put in front of the program, such as valgrind")
    args = parser.parse_args()
    command = shlex.split(args.wrapper) + [args.program]
    failed = 0
    for case in args.cases:
        try:
            failures = check_case(command, case, args.timeout)
        except (CaseError, OSError, UnicodeDecodeError) as error:
            print(f"{case}: cannot read the case: {error}", file=sys.stderr)
            return 2
        if failures:
            failed += 1
            print(f"FAIL {case}")
            for report in failures:
                print("  " + report.replace("\n", "\n  "))
        else:
            print(f"ok   {os.path.basename(case)}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

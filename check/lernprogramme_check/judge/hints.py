"""Where an actual output leaves the expected one, and the likely cause: a line end, blanks,
an umlaut, the other stream, a line read one read late."""

import os
import re

from .failures import excerpt, line_failure


def first_difference(expected, actual):
    """(line number, expected line, actual line) of the first line in which they differ, a
    side being None when it has ended; None when they are equal."""
    if expected == actual:
        return None
    want = expected.splitlines(keepends=True)
    got = actual.splitlines(keepends=True)
    for index in range(max(len(want), len(got))):
        w = want[index] if index < len(want) else None
        g = got[index] if index < len(got) else None
        if w != g:
            return index + 1, w, g
    return None


UMLAUTS = {"ä": "ae", "ö": "oe", "ü": "ue", "Ä": "Ae", "Ö": "Oe", "Ü": "Ue", "ß": "ss"}


def written_out(line):
    """`line` with its umlauts written out as two letters, as "ue" for "ü"."""
    text = line.decode("utf-8", errors="surrogateescape")
    for umlaut, letters in UMLAUTS.items():
        text = text.replace(umlaut, letters)
    return text.encode("utf-8", errors="surrogateescape")


def blanks_as_one(line):
    """`line` with each run of blanks and tabs as one blank."""
    return re.sub(rb"[ \t]+", b" ", line)


def line_hints(w, g):
    """Hints for an expected line `w` and the actual line `g` that differ."""
    if w is None or g is None:
        return []
    if g.replace(b"\r\n", b"\n") == w:
        return ["the line ends in a carriage return (\\r\\n, CRLF): write \\n alone"]
    if g.rstrip(b" \t\n") == w.rstrip(b" \t\n") and g.endswith(b"\n") == w.endswith(b"\n"):
        body = w.rstrip(b"\n")
        if len(g.rstrip(b"\n")) < len(body):
            ending = excerpt(body[len(body.rstrip(b" \t")):])
            return ["blanks or tabs at the end of the line are missing: the case ends it in "
                    f'"{ending}" (a prompt\'s last blank?)']
        return ["blanks or tabs at the end of the line that the case does not have"]
    # Equal with each run of blanks and tabs as one blank: they differ only there.
    if blanks_as_one(g) == blanks_as_one(w):
        if b"\t" in w and b"\t" not in g:
            return ["blanks where the case has a tab (\\t)"]
        if b"\t" in g and b"\t" not in w:
            return ["a tab (\\t) where the case has blanks"]
        return ["blanks and tabs differ from the case"]
    try:
        g.decode("utf-8")
    except UnicodeDecodeError:
        if len(g) <= len(w) and w.startswith(g.decode("latin-1").encode("utf-8")):
            return ["an umlaut written as Latin-1 (ISO-8859-1); the case expects UTF-8, two "
                    "bytes each: save the source file as UTF-8"]
        return ["the output is not valid UTF-8 (invalid bytes are shown as \\xNN)"]
    # An umlaut and its two letters are two bytes each in UTF-8.
    if len(w) == len(g) and written_out(w) == written_out(g):
        if umlauts(g) < umlauts(w):
            return ['an umlaut written out as "ue", "oe" or "ae"; the case expects the umlaut '
                    "itself (ü, ö, ä) in UTF-8"]
        if umlauts(g) > umlauts(w):
            return ['an umlaut (ü, ö, ä) where the case writes it out as "ue", "oe" or "ae": '
                    "write the two letters, as the case does"]
    return []


def umlauts(line):
    """How many umlauts `line` holds."""
    text = line.decode("utf-8", errors="surrogateescape")
    return sum(text.count(umlaut) for umlaut in UMLAUTS)


def without_byte(data, offset):
    """`data` without its byte at `offset`."""
    return data[:offset] + data[offset + 1:]


def line_end_hints(expected, actual, line_number):
    """Hints when a line end is missing or one too many where the outputs part."""
    offset = len(os.path.commonprefix([expected, actual]))
    before = expected[:offset].rsplit(b"\n", 1)[-1]
    if actual == expected + b"\n":
        return ["a line end too many at the end of the output"]
    if expected == actual + b"\n":
        return ["the line end at the end of the output is missing (end the last line with "
                "std::endl or \\n)"]
    if actual[offset:offset + 1] == b"\n" and moves_on(expected, without_byte(actual, offset),
                                                       line_number):
        if not before:
            return ["a line end too many: an empty line the case does not have (a prompt "
                    "followed by std::endl?)"]
        return [f'a line end after "{excerpt(before)}" where the text must go on on the '
                "same line (a prompt waits on its line: write it without std::endl or \\n)"]
    if expected[offset:offset + 1] == b"\n" and moves_on(without_byte(expected, offset), actual,
                                                         line_number):
        return [f'a line end missing after "{excerpt(before)}"' if before else
                "an empty line missing here"]
    return []


def moves_on(expected, actual, line_number):
    """True when `expected` and `actual` now agree beyond line `line_number`."""
    difference = first_difference(expected, actual)
    return difference is None or difference[0] > line_number


def stream_hints(name, other_name, expected, actual, other_actual):
    """A hint when the text missing from `actual` stands on the other stream instead."""
    offset = len(os.path.commonprefix([expected, actual]))
    missing = expected[offset:].split(b"\n", 1)[0]
    if missing.strip() and missing in other_actual:
        streams = {"standard output": "std::cout", "standard error": "std::cerr"}
        return [f"this line is on {other_name} instead: write it to {name} "
                f"({streams[name]}, not {streams[other_name]})"]
    return []


def late_line_hints(stdin_data, expected, actual):
    """A hint when the typed lines show up one read late in `actual`: a line that `expected`
    has, with a run of typed lines each replaced by the one typed before it and the first by
    nothing, as when std::getline reads the empty rest of a line a number was read from."""
    typed = stdin_data.split(b"\n")
    if len(typed) > 200:
        return []
    written = None
    for line, run, shifted in late_lines(typed, expected):
        if written is None:
            written = set(actual.split(b"\n"))
        if shifted in written and line not in written:
            return [f'an empty line read where "{excerpt(run[0])}" was typed: each typed line '
                    f'shows up one read late ("{excerpt(shifted)}"); std::cin >> leaves the '
                    "line end of the number it reads, and std::getline reads it as an empty "
                    "line: call std::cin.ignore(std::numeric_limits<std::streamsize>::max(), "
                    "'\\n') before std::getline"]
    return []


def late_lines(typed, expected):
    """(line of `expected`, run of typed lines, the line with the run one read late) for each
    line that holds two or more lines of a run of two to four typed lines."""
    for line in expected.split(b"\n"):
        if len(line) > 1000:
            continue
        for start in range(1, len(typed)):
            for count in (2, 3, 4):
                run = typed[start:start + count]
                if len(run) < count or not all(value.strip() for value in run):
                    continue
                late = dict(zip(run, [b""] + run[:-1]))
                patterns = [typed_pattern(value) for value in run]
                if len(late) < count or sum(bool(re.search(pattern, line))
                                            for pattern in patterns) < 2:
                    continue
                pattern = b"|".join(typed_pattern(value) for value in
                                    sorted(run, key=len, reverse=True))
                yield line, run, re.sub(pattern, lambda match: late[match.group(0)], line)


def typed_pattern(value):
    """A typed line as it is found in an output line: a short one (a letter, a number of two
    digits) only as a word of its own, not inside another."""
    escaped = re.escape(value)
    return rb"(?<!\w)" + escaped + rb"(?!\w)" if len(value.strip()) <= 2 else escaped


def compare_stream(name, expected, actual, other_name, other_actual, stdin_data=b""):
    """The Failure of stream `name` when it differs from `expected`, else None."""
    difference = first_difference(expected, actual)
    if difference is None:
        return None
    number, w, g = difference
    hints = (late_line_hints(stdin_data, expected, actual)
             + line_end_hints(expected, actual, number) + line_hints(w, g)
             + stream_hints(name, other_name, expected, actual, other_actual))
    return line_failure(name, f"{name} differs at line {number} ({len(expected)} bytes "
                        f"expected, {len(actual)} written)", number, w, g, hints)

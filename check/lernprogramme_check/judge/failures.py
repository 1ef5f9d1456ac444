"""What a check finds wrong: a Failure, and how it quotes the lines it is about."""

from dataclasses import dataclass, field

from ..casefile import visible


@dataclass
class Failure:
    """One thing a check found wrong: in which part (`what`), where, and its likely causes.
    For a difference of lines, `line` is the line number and `expected` and `actual` the two
    lines with invisible bytes spelled out, None for a side that has ended before."""

    what: str
    message: str
    line: int | None = None
    expected: str | None = None
    actual: str | None = None
    hints: list = field(default_factory=list)
    # Bytes of the expected and the actual line left out of the quote.
    expected_more: int = 0
    actual_more: int = 0

    def as_dict(self):
        return {"what": self.what, "message": self.message, "line": self.line,
                "expected": self.expected, "actual": self.actual, "hints": self.hints,
                "expected_more": self.expected_more, "actual_more": self.actual_more}

    def text(self, hint_text=None):
        """The failure as the text report shows it; `hint_text(hint)` words each hint."""
        lines = [self.message]
        if self.line is not None:
            lines.append(f"  expected: {quoted(self.expected, self.expected_more)}")
            lines.append(f"  actual:   {quoted(self.actual, self.actual_more)}")
        lines += [f"  hint: {hint_text(hint) if hint_text else hint}" for hint in self.hints]
        return "\n".join(lines)


def quoted(text, more=0):
    """`text` in quotes as a report shows a line, or what stands for a side that has ended."""
    if text is None:
        return "(nothing: the output ends before)"
    return f'"{text}"' + (f" … {more} more bytes" if more else "")


def line_failure(what, message, number, w, g, hints):
    """The Failure of line `number`, the expected `w` against the actual `g` (None for a side
    that has ended), each quoted up to QUOTE_LIMIT characters."""
    expected, expected_more = shown(w)
    actual, actual_more = shown(g)
    return Failure(what, message, number, expected, actual, hints, expected_more, actual_more)


# A differing line is quoted up to this many characters, so that a program that writes a
# megabyte on one line gets a report of a few lines.
QUOTE_LIMIT = 200


def cut_line(line):
    """(the first QUOTE_LIMIT characters of `line`, the number of its bytes after them)."""
    # Each character is at most four bytes: the slice holds more than the characters quoted.
    text = line[:4 * QUOTE_LIMIT + 4].decode("utf-8", errors="surrogateescape")
    if len(text) <= QUOTE_LIMIT:
        return line, 0
    head = text[:QUOTE_LIMIT].encode("utf-8", errors="surrogateescape")
    return head, len(line) - len(head)


def excerpt(line):
    """`line` as a report shows it inline: visible, cut after QUOTE_LIMIT characters."""
    head, more = cut_line(line)
    return visible(head) + (f"… {more} more bytes" if more else "")


def excerpt_text(text):
    """A text made of the program's output (a valgrind frame), cut as excerpt cuts a line."""
    return excerpt(text.encode("utf-8", errors="surrogateescape"))


def shown(line):
    """(the visible quote of `line`, the bytes left out of it); (None, 0) for no line."""
    if line is None:
        return None, 0
    head, more = cut_line(line)
    return visible(head), more

#!/usr/bin/env python3
"""Feeds a program seeded random and hostile input and checks every run stays bounded.

Each input is built from the program's own alphabet (its choices, answers and typical values,
one token a line in an alphabet file), the shared hostile tokens (huge and signed numbers,
numbers with trailing letters), random bytes (NUL, invalid UTF-8, CR, tabs, escapes), very long
lines and many lines. A run passes on the same conditions as the cut-off runner: it ends by
itself within the time bound, writes a bounded amount, is not killed by a signal, leaves no
sanitizer report and ends with an allowed exit status.

Input number i of seed s is drawn from its own generator, seeded with "s:i", so one failing
input can be replayed alone (--only i), and written to a file (--dump) to become a golden case.

Alphabet files: one token a line, in UTF-8; lines that start with "#" and empty lines are
skipped; the escapes of golden case sections (\\n \\t \\r \\0 \\\\ \\xNN) are decoded.

Prints one line per failing input with its seed and a command that replays it, then
"hostile <program>: <n> inputs, <m> failures".
"""

import argparse
import os
import random
import shlex
import sys

import bounded
from lernprogramme_check.casefile import CaseError, decode_escapes

HERE = os.path.dirname(os.path.abspath(__file__))
SHARED_ALPHABET = os.path.join(HERE, "alphabets", "shared.tokens")
LONG_LINE = 100000
# Bytes that break naive input handling: NUL, CR, tab, escape, DEL, invalid and cut UTF-8.
NASTY_BYTES = b"\0\r\t\x1b\x7f\x80\xbf\xc0\xc3\xe2\xf0\xfe\xff"
SEPARATORS = [b"\n"] * 8 + [b" ", b"\t", b"\r\n", b"", b"\n\n", b"   \n"]


def read_alphabet(path):
    """Returns the tokens of the alphabet file at `path`."""
    tokens = []
    with open(path, "rb") as f:
        for number, line in enumerate(f.read().splitlines(), 1):
            if not line.strip() or line.startswith(b"#"):
                continue
            tokens.append(decode_escapes(line, f"{path}:{number}"))
    if not tokens:
        raise CaseError(f"{path}: no tokens")
    return tokens


class Generator:
    """Draws hostile inputs from a program's tokens and the shared ones."""

    def __init__(self, own, shared):
        self.own = own
        self.shared = shared

    def token(self, rng):
        return rng.choice(self.own if rng.random() < 0.75 else self.shared)

    def random_bytes(self, rng):
        length = rng.randint(1, 24)
        return bytes(rng.choice(NASTY_BYTES) if rng.random() < 0.5 else rng.randrange(256)
                     for _ in range(length))

    def number(self, rng):
        sign = rng.choice(["", "", "-", "+"])
        return (sign + str(rng.randrange(10 ** rng.randint(1, 25)))).encode()

    def long_line(self, rng):
        unit = rng.choice([self.token(rng), b" ", b"9", bytes([rng.randrange(32, 127)])])
        return (unit * (LONG_LINE // max(len(unit), 1) + 1))[:LONG_LINE]

    def many_lines(self, rng):
        return b"\n".join(self.token(rng) for _ in range(rng.randint(500, 3000)))

    def piece(self, rng):
        roll = rng.random()
        if roll < 0.72:
            return self.token(rng)
        if roll < 0.85:
            return self.number(rng)
        if roll < 0.99:
            return self.random_bytes(rng)
        if roll < 0.995:
            return self.long_line(rng)
        return self.many_lines(rng)

    def input(self, rng):
        """One input: a few dozen pieces, each followed by a separator, sometimes cut short."""
        parts = []
        for _ in range(rng.randint(0, 40)):
            parts.append(self.piece(rng))
            parts.append(rng.choice(SEPARATORS))
        data = b"".join(parts)
        if data and rng.random() < 0.2:
            data = data[:rng.randrange(len(data))]
        return data


def make_input(generator, seed, index):
    return generator.input(random.Random(f"{seed}:{index}"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    bounded.add_bound_arguments(parser)
    parser.add_argument("--alphabet", required=True, help="the program's alphabet file")
    parser.add_argument("--seed", default=os.environ.get("HOSTILE_SEED", "1"),
                        help="seed of the inputs (default $HOSTILE_SEED or 1)")
    parser.add_argument("--count", type=int, default=int(os.environ.get("HOSTILE_COUNT", 300)),
                        help="how many inputs (default $HOSTILE_COUNT or 300)")
    parser.add_argument("--only", type=int, help="run only input number ONLY")
    parser.add_argument("--dump", help="with --only: write that input to this file, run nothing")
    args = parser.parse_args()
    try:
        generator = Generator(read_alphabet(args.alphabet), read_alphabet(SHARED_ALPHABET))
    except (CaseError, OSError) as error:
        print(f"cannot read an alphabet: {error}", file=sys.stderr)
        return 2
    indices = [args.only] if args.only is not None else range(args.count)
    if args.dump:
        if args.only is None:
            parser.error("--dump needs --only")
        with open(args.dump, "wb") as f:
            f.write(make_input(generator, args.seed, args.only))
        return 0
    runner = bounded.Runner(args)
    inputs = [(index, make_input(generator, args.seed, index)) for index in indices]
    failures = runner.check_all(inputs)
    for index, problem in failures:
        replay = [sys.executable, os.path.abspath(__file__), args.program,
                  "--alphabet", args.alphabet, "--seed", args.seed, "--only", str(index)]
        replay += [f"--allow={status}" for status in sorted(runner.allowed)]
        replay += [f"--wrapper={word}" for word in args.wrapper]
        size = len(dict(inputs)[index])
        print(f"FAIL seed {args.seed} input {index} ({size} bytes): {problem}")
        print(f"  replay: {shlex.join(replay)}")
    return runner.finish("hostile", len(inputs), failures, {"seed": args.seed})


if __name__ == "__main__":
    sys.exit(main())

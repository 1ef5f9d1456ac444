"""The manual pages as a reader sees them: each page of a build rendered at a narrow width by
man (and mandoc, where it is installed), then held to its source.

- Every quoted text of the source (a double-quoted argument of a font macro: the programs' own
  words, "Matrikelnummer: ") and every reference (".BR rostersort (1)") stands in the rendered
  page whole, its blanks aside: hyphenation must not split it ("Matrikelnum- mer").
- No backslash stands before a blank in the rendered page: that is an escape roff read as \\e
  and a blank, where the page meant \\n.
- The SEE ALSO list names every program of the build but the page's own, and the source page
  names none of them there: the build adds them (cmake/ManPage.cmake).

Usage: man_pages_check.py --build BUILD [--width COLUMNS]...  (default: 40 and 80 columns)
<build>/man-pages.txt lists the pages, one a line: the source page and the built one, a tab
between; <build>/programs.txt the programs. Exit status 0 when every page holds, 1 otherwise.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

FONT_MACROS = (".B", ".I", ".BR", ".RB", ".BI", ".IB", ".IR", ".RI", ".SB")
# The escapes the pages use, as they render.
ESCAPES = {
    "(:a": "ä", "(:o": "ö", "(:u": "ü", "(:A": "Ä", "(:O": "Ö", "(:U": "Ü", "(ss": "ß",
    "(lq": "“", "(rq": "”", "(Bq": "„", "(aq": "'", "(mu": "×", "(rs": "\\", "(em": "—",
    "(en": "–", "-": "-", "e": "\\", "&": "", "%": "", "c": "", " ": " ", "fB": "", "fI": "",
    "fR": "", "fP": "",
}
SEE_ALSO = re.compile(r'^\.SH "?(SEE ALSO|SIEHE AUCH)"?$')


def decode(text):
    """Roff text as it renders, its escapes replaced; an escape not in ESCAPES is an error."""
    out = []
    at = 0
    while at < len(text):
        if text[at] != "\\":
            out.append(text[at])
            at += 1
            continue
        for escape in sorted(ESCAPES, key=len, reverse=True):
            if text.startswith(escape, at + 1):
                out.append(ESCAPES[escape])
                at += 1 + len(escape)
                break
        else:
            raise ValueError(f"an escape this check does not know: {text[at:at + 4]!r}")
    return "".join(out)


def arguments(line):
    """The arguments of a macro line, each (text, quoted), as roff splits them."""
    found = []
    for match in re.finditer(r'"((?:[^"]|"")*)"|(\S+)', line):
        if match.group(1) is not None:
            found.append((match.group(1).replace('""', '"'), True))
        else:
            found.append((match.group(2), False))
    return found


def quoted_texts(source):
    """The texts a page quotes (its font macros' quoted arguments) and the pages it refers to
    (".BR name (1)" as "name(1)"), decoded, each with its line number."""
    texts = []
    for number, line in enumerate(source.split("\n"), 1):
        macro, _, rest = line.partition(" ")
        if macro not in FONT_MACROS:
            continue
        args = arguments(rest)
        texts += [(number, decode(text)) for text, quoted in args if quoted and text.strip()]
        reference = re.fullmatch(r"\.BR (?:\\%)?(\S+) \((\d)\),?", line)
        if reference:
            texts.append((number, decode(reference.group(1)) + f"({reference.group(2)})"))
    return texts


def see_also_names(source):
    """The names the SEE ALSO section of a page's source refers to."""
    names = []
    inside = False
    for line in source.split("\n"):
        if line.startswith(".SH"):
            inside = bool(SEE_ALSO.match(line))
        elif inside:
            match = re.match(r"\.BR (?:\\%)?(\S+) \(\d\)", line)
            if match:
                names.append(decode(match.group(1)))
    return names


def rendered_see_also(text):
    """The names followed by "(1)" in the SEE ALSO section of a rendered page."""
    section = re.search(r"^(?:SEE ALSO|SIEHE AUCH)\n(.*?)(?=^\S|\Z)", text, re.M | re.S)
    return re.findall(r"([\w.-]+)\(\d\)", section.group(1)) if section else []


def flat(text):
    """Text with its hyphens as one character and every run of blanks as one blank."""
    text = text.replace("\u2010", "-").replace("\u2212", "-")
    return " ".join(text.split())


def render_man(page, width):
    environment = dict(os.environ, MANWIDTH=str(width), LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
    result = subprocess.run(["man", "-E", "UTF-8", "-l", page], capture_output=True,
                            env=environment, check=True)
    return result.stdout.decode("utf-8")


def render_mandoc(page, width):
    result = subprocess.run(["mandoc", "-T", "utf8", "-O", f"width={width}", page],
                            capture_output=True, check=True)
    return re.sub(".\b", "", result.stdout.decode("utf-8"))


def renderers():
    """(name, render) of each renderer installed: man always, mandoc where there is one."""
    found = [("man", render_man)]
    if shutil.which("mandoc"):
        found.append(("mandoc", render_mandoc))
    return found


def faults(source, rendered, renderer, programs, own):
    """What is wrong with one rendering of a page: each fault one line."""
    found = []
    shown = flat(rendered)
    for number, text in quoted_texts(source):
        if flat(text) not in shown:
            found.append(f"{renderer}: line {number}'s text {text!r} is not whole in the page "
                         "(split by a hyphenation?)")
    for line in rendered.split("\n"):
        if re.search(r"\\[ \t]", line):
            found.append(f"{renderer}: a backslash before a blank, an escape read as \\e: "
                         f"{line.strip()!r}")
    listed = rendered_see_also(rendered)
    for program in programs:
        if program != own and program not in listed:
            found.append(f"{renderer}: SEE ALSO does not name {program}")
    if own in listed:
        found.append(f"{renderer}: SEE ALSO names the page's own program, {own}")
    return found


def source_faults(source, programs):
    """Programs the source page names in its SEE ALSO list, which the build adds."""
    return [f"the source names {name} under SEE ALSO; the build adds every program there"
            for name in see_also_names(source) if name in programs]


def check(pages, programs, widths):
    """Every fault of every (source, built) page at each of `widths`, as lines naming the page."""
    lines = []
    for source_path, built_path in pages:
        with open(source_path, encoding="utf-8") as file:
            source = file.read()
        own = os.path.basename(built_path).split(".")[0]
        found = source_faults(source, programs)
        for width in widths:
            for name, render in renderers():
                found += faults(source, render(built_path, width), f"{name} at {width} columns",
                                programs, own)
        lines += [f"{source_path}: {fault}" for fault in dict.fromkeys(found)]
    return lines


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True, help="the build folder whose pages to check")
    parser.add_argument("--width", type=int, action="append", dest="widths",
                        help="columns to render in (default: 40 and 80)")
    args = parser.parse_args(argv)
    with open(os.path.join(args.build, "man-pages.txt"), encoding="utf-8") as file:
        pages = [line.rstrip("\n").split("\t") for line in file if line.strip()]
    with open(os.path.join(args.build, "programs.txt"), encoding="utf-8") as file:
        programs = [line.strip() for line in file if line.strip()]
    widths = args.widths or [40, 80]
    lines = check(pages, programs, widths)
    for line in lines:
        print(line)
    used = " and ".join(name for name, _ in renderers())
    print(f"{len(pages)} pages rendered by {used} at {' and '.join(map(str, widths))} columns: "
          + (f"faults: {len(lines)}" if lines else "every quoted text whole, SEE ALSO complete"))
    return 1 if lines else 0


if __name__ == "__main__":
    sys.exit(main())

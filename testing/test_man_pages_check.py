"""Tests of the manual pages' SEE ALSO list, which the build completes (cmake/ManPage.cmake),
and of man_pages_check.py on small pages: the faults it must find in what man renders (a quoted
text split by hyphenation, an escape read as a lone backslash, a SEE ALSO list short of a
program or naming its own, a source page that names a program there), and the sound page it must
let pass."""

import gzip
import os
import shutil
import subprocess
import tempfile
import unittest

import man_pages_check

PROGRAMS = ["rostersort", "stackmenu", "dlistmenu", "Fibonacci", "fibloop"]
SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cmake", "ManPage.cmake")
MARKER = r""".\" The build adds the project's programs to this list (cmake/ManPage.cmake)."""

# A source page as the tree keeps it: no hyphenation, also after an example; the program's
# texts quoted after the example; under SEE ALSO only what is not a program of the build.
SOUND = r""".TH ROSTERSORT 1 2026-12-21 "Lernprogramme 1.1.0" "Lernprogramme"
.nh
.nr HY 0
.SH NAME
rostersort \- sorts a roster
.SH DESCRIPTION
.EX
$ printf \(aq22222\enj\en\(aq | rostersort
.EE
.PP
Then it asks for the
.RB \(lq "Matrikelnummer: " \(rq
and answers
.RB \(lq "Student wurde erfolgreich aus der Liste entfernt" \(rq,
with invisible bytes spelled out (\en, \et).
.SH "SEE ALSO"
""" + MARKER + r"""
.BR lernprogramme-check (1),
.BR bwrap (1)
"""


class ManPages(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="man-pages-")
        self.addCleanup(shutil.rmtree, self.folder)
        self.source = os.path.join(self.folder, "rostersort.1")
        self.programs = os.path.join(self.folder, "programs.txt")
        with open(self.programs, "w", encoding="utf-8") as file:
            file.write("".join(name + "\n" for name in PROGRAMS))

    def build(self, text):
        """The page built from source `text` as the build writes it; returns its path."""
        with open(self.source, "w", encoding="utf-8") as file:
            file.write(text)
        built = os.path.join(self.folder, "man", "rostersort.1.gz")
        os.makedirs(os.path.dirname(built), exist_ok=True)
        subprocess.run([os.environ.get("CMAKE_COMMAND", "cmake"), f"-DGZIP={shutil.which('gzip')}",
                        f"-DPAGE={self.source}", f"-DPROGRAMS={self.programs}", "-DSELF=rostersort",
                        f"-DOUTPUT={built}", "-P", SCRIPT], check=True, capture_output=True)
        return built

    def faults(self, text, widths=(20, 25, 35), built_text=None):
        """The check's faults of the page built from `text` (or given as `built_text`), rendered
        at narrow widths, where a long word lands at a line's end in one of them."""
        built = self.build(text)
        if built_text is not None:
            with gzip.open(built, "wt", encoding="utf-8") as file:
                file.write(built_text)
        return man_pages_check.check([(self.source, built)], PROGRAMS, widths)

    def test_the_build_lists_every_other_program_in_order_unbreakable(self):
        with gzip.open(self.build(SOUND), "rt", encoding="utf-8") as file:
            page = file.read()
        self.assertTrue(page.endswith(MARKER + "\n" + ",\n".join([
            r".BR \%bwrap (1)", r".BR \%dlistmenu (1)", r".BR \%fibloop (1)",
            r".BR \%Fibonacci (1)", r".BR \%lernprogramme-check (1)",
            r".BR \%stackmenu (1)"]) + "\n"), page[-400:])

    def test_a_page_without_the_marker_stops_the_build(self):
        with self.assertRaises(subprocess.CalledProcessError) as stopped:
            self.build(SOUND.replace(MARKER + "\n", ""))
        self.assertIn(b"has no line", stopped.exception.stderr)

    def test_a_sound_page_passes_at_every_width(self):
        self.assertEqual(self.faults(SOUND, widths=range(20, 81, 5)), [])

    def test_what_man_renders_is_held_to_the_source(self):
        complete = (".BR dlistmenu (1),\n.BR Fibonacci (1),\n.BR fibloop (1),\n"
                    ".BR stackmenu (1)\n")
        cases = [
            ("hyphenation after an example, which restores .hy",
             SOUND.replace(".nr HY 0\n", ""), None, "'Matrikelnummer: ' is not whole"),
            ("hyphenation throughout", SOUND.replace(".nh\n.nr HY 0\n", ""), None,
             "is not whole"),
            ("an escape read as \\e and a blank", SOUND.replace(r"(\en, \et)", r"(\e n, \e t)"),
             None, "a backslash before a blank"),
            ("a program named in the source's list",
             SOUND.replace(".BR bwrap (1)", ".BR bwrap (1),\n.BR dlistmenu (1)"), None,
             "the source names dlistmenu under SEE ALSO"),
            ("a built list without a program", SOUND,
             SOUND.replace(".BR bwrap (1)\n", complete.replace(".BR fibloop (1),\n", "")),
             "SEE ALSO does not name fibloop"),
            ("a built list with the page's own program", SOUND,
             SOUND.replace(".BR bwrap (1)\n", complete.replace("(1)\n", "(1),\n") +
                           ".BR rostersort (1)\n"),
             "SEE ALSO names the page's own program, rostersort"),
        ]
        for what, text, built_text, fault in cases:
            with self.subTest(what):
                found = self.faults(text, built_text=built_text)
                self.assertTrue(any(fault in line for line in found), found)

    def test_quoted_texts_are_the_font_macros_quoted_arguments_and_references(self):
        source = ('.B "Bitte gebe ein Datum ein (dd\\-mm\\-yyyy): "\n'
                  '.RB \\(lq "Ung\\(:ultiges Datum" \\(rq,\n'
                  '.BR 1 " and " 6\n'
                  'plain "text" is no macro\n'
                  '.BR \\%Fibonacci (1),\n')
        self.assertEqual(man_pages_check.quoted_texts(source),
                         [(1, "Bitte gebe ein Datum ein (dd-mm-yyyy): "),
                          (2, "Ungültiges Datum"), (3, " and "), (5, "Fibonacci(1)")])

    def test_an_escape_the_check_does_not_know_stops_it(self):
        self.assertEqual(man_pages_check.decode(r"f\(:ur \(Bqja\(lq \e \(rs"), "für „ja“ \\ \\")
        with self.assertRaises(ValueError):
            man_pages_check.decode(r"\(xx")


if __name__ == "__main__":
    unittest.main()

"""The case parser: names, blocks, sessions, and above all the errors a misspelt file gets."""

import contextlib
import io
import json
import os
import tempfile
import unittest

from support import check
from lernprogramme_check import casefile


class CaseFolder(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def write(self, name, data):
        path = os.path.join(self.folder.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path


class ReadCase(CaseFolder):
    def test_whole_file_name_is_the_name_and_headers_are_read(self):
        path = self.write("leap.day.2024.case", b"# Leap day.\n# Second line.\nstatus: 1\n"
                          b"points: 3\nchoice: refusal\n--- stdin\n29.2.2024\n"
                          b"--- stdout noeol\nPrompt: \n--- stderr escaped\na\\tb\\x21\n")
        case = casefile.read_case(path)
        self.assertEqual(case.name, "leap.day.2024")
        self.assertEqual(case.description, "Leap day. Second line.")
        self.assertEqual((case.status, case.points, case.choice), (1, 3, "refusal"))
        self.assertEqual(case.sections, {"stdin": b"29.2.2024\n", "stdout": b"Prompt: ",
                                         "stderr": b"a\tb!\n"})

    def test_the_description_and_escaped_line_ends(self):
        path = self.write("sum.case", b"# The sum of two numbers,\n#   over two lines.\n"
                          b"status: 0\n# After a header too.\n--- stdout escaped\n"
                          b"# not a comment\\n\nSumme: 3\\n\n")
        case = casefile.read_case(path)
        self.assertEqual(case.description,
                         "The sum of two numbers, over two lines. After a header too.")
        # An escaped line keeps its own line end: "\n" at its end makes two.
        self.assertEqual(case.sections["stdout"], b"# not a comment\n\nSumme: 3\n\n")

    def test_block_expands_inside_a_line_with_its_own_flags(self):
        self.write("menu.txt", b"# The menu.\n--- menu noeol\nMenue:\nWahl: \n")
        path = self.write("a.case", b"--- stdout\nA {{menu}}x\n{{menu}}\n")
        self.assertEqual(casefile.read_case(path).sections["stdout"],
                         b"A Menue:\nWahl: x\nMenue:\nWahl: \n")

    def test_errors_name_the_line_and_what_is_valid(self):
        table = [
            (b"--- stdin\n--- stdot\nx\n", ":2: unknown section \"stdot\"; valid sections: "
                                           "stdin, stdout, stderr"),
            (b"--- stdout\n--- stdout\n", ":2: section stdout stands twice (first at line 1)"),
            (b"--- stdout noel\n", ":1: unknown flag noel after stdout; valid flags: noeol, "
                                   "escaped"),
            (b"stauts: 1\n", ':1: not a header line: "stauts: 1"; valid headers: status, '
                             "stdout, points, choice"),
            (b"status: eins\n", ": status is 'eins', not a whole number"),
            (b"choice: maybe\n", ": choice is 'maybe'; valid: refusal, open"),
            (b"--- stdout noeol\nno newline", ":1: noeol section has no newline to drop"),
            (b"--- stdout escaped\n\\q\n", ":1: unknown escape \\\\q\\n"),
            (b"--- stdout\n{{menue}}\n", ":1: {{menue}} names no block: no "),
            # Saved as Latin-1, not UTF-8: in a comment, a header, a section.
            (b"# Gr\xfc\xdfe.\n", ":1: not UTF-8 (byte \\xfc): a case file is UTF-8"),
            (b"# Greeting.\nstatus: 0\n--- stdout\nGr\xfc\xdf dich\n",
             ":4: not UTF-8 (byte \\xfc): a case file is UTF-8; write such a byte as \\xNN "
             "in an escaped section"),
        ]
        for data, message in table:
            with self.subTest(data=data):
                path = self.write("bad.case", data)
                with self.assertRaises(casefile.CaseError) as caught:
                    casefile.read_case(path)
                self.assertIn(message, str(caught.exception))
                self.assertNotIn("b'", str(caught.exception))


class NoPathLeavesTheRun(CaseFolder):
    """A case names no file outside its run: a shared case folder cannot make the checker
    write over a file (stdout: /etc/passwd once emptied it) or quote one in its report."""

    def setUp(self):
        super().setUp()
        self.sentinel = self.write("sentinel", b"keep me\n")
        os.mkdir(os.path.join(self.folder.name, "sub"))

    def test_stdout_names_only_the_full_device_or_a_plain_name(self):
        escaping = [self.sentinel, "../sentinel", "sub/../sentinel", "./sentinel", "sub/x",
                    "/dev/full/../../" + self.sentinel, "/dev/null", "/tmp/x", "~/x", ".", "..",
                    "x..y", ""]
        for target in escaping:
            with self.subTest(target=target):
                path = self.write("bad.case", f"# Escapes.\nstdout: {target}\n--- stdin\nx\n"
                                  .encode())
                with self.assertRaises(casefile.CaseError) as caught:
                    casefile.read_case(path)
                self.assertIn(f"bad.case:2: stdout names {target!r}; valid: /dev/full, or a "
                              "file name without a folder", str(caught.exception))
                status, out, err = check("--cases", self.folder.name, "bad", "/bin/cat")
                self.assertEqual((status, out), (2, ""))
                self.assertIn("bad.case:2: stdout names", err)
                with open(self.sentinel, "rb") as f:
                    self.assertEqual(f.read(), b"keep me\n")
        for target in ("/dev/full", "out.txt", "stdout"):
            with self.subTest(target=target):
                path = self.write("good.case", f"stdout: {target}\n".encode())
                self.assertEqual(casefile.read_case(path).stdout_target, target)

    def test_a_block_linked_to_a_file_outside_the_folder_is_refused(self):
        outside = tempfile.TemporaryDirectory()
        self.addCleanup(outside.cleanup)
        secret = os.path.join(outside.name, "secret.txt")
        with open(secret, "wb") as f:
            f.write(b"--- menu\nsecret\n")
        os.symlink(secret, os.path.join(self.folder.name, "menu.txt"))
        path = self.write("a.case", b"--- stdout\n{{menu}}\n")
        with self.assertRaises(casefile.CaseError) as caught:
            casefile.read_case(path)
        self.assertIn("a.case:1: {{menu}}: ", str(caught.exception))
        self.assertIn("is a link to a file outside the case's folder", str(caught.exception))
        # A link to a file beside it in the same folder is only another name.
        self.write("real.txt", b"--- menu\nMenue\n")
        os.remove(os.path.join(self.folder.name, "menu.txt"))
        os.symlink("real.txt", os.path.join(self.folder.name, "menu.txt"))
        self.assertEqual(casefile.read_case(path).sections["stdout"], b"Menue\n\n")


class Visible(unittest.TestCase):
    def test_every_invisible_or_invalid_byte_is_spelled_out(self):
        table = [
            (b"a\tb\r\n", "a\\tb\\r\\n"),
            (b"\x00\x1b\x1f \x7f~", "\\x00\\x1b\\x1f \\x7f~"),
            # The C1 controls, U+0080 to U+009F, at both ends; U+00A0 is a character.
            ("\u0080\u009f\u00a0ä".encode(), "\\x80\\x9f\u00a0ä"),
            ("\ufffe\uffff\ufffd".encode(), "\\ufffe\\uffff\ufffd"),
            # Bytes that are no UTF-8: a lone continuation byte, Latin-1's ä.
            (b"\x80 \xe4", "\\x80 \\xe4"),
            (b"C:\\dir", "C:\\\\dir"),
        ]
        for line, shown in table:
            with self.subTest(line=line):
                self.assertEqual(casefile.visible(line), shown)


class AsJson(CaseFolder):
    """casefile.py as a command: a case or session as JSON, for the page's browser tests."""

    def run_main(self, *argv):
        out, err = io.StringIO(), io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            status = casefile.main(["casefile.py", *argv])
        return status, out.getvalue(), err.getvalue()

    def test_a_case_and_a_session(self):
        case = self.write("refusal.case", "status: 1\n--- stdin\nx\n--- stdout noeol\nWahl: "
                          "\n--- stderr\nFehler: ä\n".encode())
        session = self.write("menu.session", b"# A menu.\nWahl: [[3]]\nEnde\n")
        table = [
            (["case", case], {"status": 1, "stdin": "x\n", "stdout": "Wahl: ",
                              "stderr": "Fehler: ä\n"}),
            (["session", session], {"steps": [{"shown": "Wahl: ", "typed": "3"},
                                              {"shown": "\nEnde\n", "typed": None}]}),
        ]
        for argv, value in table:
            with self.subTest(argv=argv[0]):
                status, out, err = self.run_main(*argv)
                self.assertEqual((status, err), (0, ""))
                self.assertEqual(json.loads(out), value)
                self.assertNotIn("\\u", out)  # UTF-8 as it is, not escaped

    def test_usage_and_unreadable_files(self):
        bad = self.write("bad.case", b"--- stdot\n")
        table = [
            ([], "usage: casefile.py case|session FILE\n"),
            (["block", bad], "usage: casefile.py case|session FILE\n"),
            (["case", bad, "more"], "usage: casefile.py case|session FILE\n"),
            (["case", bad], f'casefile.py: {bad}:1: unknown section "stdot"; valid sections: '
                            "stdin, stdout, stderr\n"),
            (["session", bad + ".missing"], "casefile.py: [Errno 2] No such file or directory: "
                                            f"'{bad}.missing'\n"),
        ]
        for argv, message in table:
            with self.subTest(argv=argv):
                self.assertEqual(self.run_main(*argv), (2, "", message))


class ReadSession(CaseFolder):
    def test_typed_input_and_blocks(self):
        self.write("menu.txt", b"--- menu noeol\nMenue:\nIhre Wahl: \n")
        path = self.write("terminal.session", b"# At a terminal.\n# Then the menu.\n"
                          b"Frage? [[n]]\n{{menu}}[[7]]\nEnde\n")
        session = casefile.read_session(path)
        self.assertEqual(session.name, "terminal")
        self.assertEqual(session.description, "At a terminal. Then the menu.")
        self.assertEqual(session.steps, [(b"Frage? ", b"n"), (b"\nMenue:\nIhre Wahl: ", b"7"),
                                         (b"\nEnde\n", None)])
        self.assertEqual(session.screen(), b"Frage? n\nMenue:\nIhre Wahl: 7\nEnde\n")

    def test_the_end_of_input_is_typed_and_not_shown(self):
        path = self.write("sum.session", b"Zahl: [[3]]\nZahl: [[^D]]Summe: 3\n")
        session = casefile.read_session(path)
        self.assertEqual(session.steps, [(b"Zahl: ", b"3"), (b"\nZahl: ", casefile.END_OF_INPUT),
                                         (b"Summe: 3\n", None)])
        self.assertEqual(session.screen(), b"Zahl: 3\nZahl: Summe: 3\n")
        self.assertEqual([casefile.keystrokes(typed) for _, typed in session.steps[:2]],
                         [b"3\n", b"\x04"])


if __name__ == "__main__":
    unittest.main()

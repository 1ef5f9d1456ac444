"""Tests of docs_check.py: the map's faults it must name (a file or folder left out, a path that
is not there, a folder of the tree without a row), what it must let pass (a pattern, a program
folder's row, a folder named as a whole), and the npm list and versions it holds to
web/package.json."""

import unittest

import docs_check

MAP = """# Contributing

## Layout

| Folder | What it holds |
|---|---|
| `<program>/` | its `CMakeLists.txt`, `<program>.1`, its sources (`*.cpp`) and `tests/` |
| `<program>/tests/` | its golden cases (`*.case`) and `menu.txt` |
| `check/` | `casefile.py`, `judge.py`, `bench/class_bench.py` and in `tests/` its tests |
| `testing/` | `guides.py`, the alphabets in `alphabets/` |
| top level | `CMakeLists.txt`, `README.md` |

## Adding a program

`nothing.py` here is no part of the map.
"""

TREE = [
    "CMakeLists.txt", "README.md",
    "datecalc/CMakeLists.txt", "datecalc/datecalc.1", "datecalc/Kalender.cpp",
    "datecalc/tests/leap.case", "datecalc/tests/menu.txt",
    "fibloop/CMakeLists.txt", "fibloop/fibloop.1", "fibloop/main.cpp",
    "fibloop/tests/table.case",
    "check/casefile.py", "check/judge.py", "check/bench/class_bench.py",
    "check/tests/test_judge.py", "check/tests/exercise/main.cpp",
    "testing/guides.py", "testing/alphabets/datecalc.tokens",
]
PROGRAMS = ["datecalc", "fibloop"]


class LayoutMap(unittest.TestCase):
    def faults(self, tree=TREE, text=MAP):
        return docs_check.layout_faults(text, tree, PROGRAMS)

    def test_a_map_of_the_whole_tree_holds(self):
        # fibloop/tests has no menu.txt: a program row's name needs one program that has it.
        self.assertEqual(self.faults(), [])

    def test_each_fault_names_the_row_and_the_path(self):
        cases = [
            ("a file left out", TREE + ["check/sandbox.py"], MAP,
             ["check/: check/sandbox.py is not named in its row"]),
            ("a file of a program folder left out", TREE + ["datecalc/about.de.txt"], MAP,
             ["<program>/: datecalc/about.de.txt is not named in its row"]),
            ("a folder left out, with its file", TREE + ["testing/mutation/mutate_py.py"], MAP,
             ["testing/: the folder testing/mutation/ is not named in its row",
              "testing/: testing/mutation/mutate_py.py is not named in its row"]),
            ("a folder of the tree without a row", TREE + ["web/src/main.js", "web/index.html"],
             MAP, ["web/ has no row in the map"]),
            ("a file at the top left out", TREE + ["HACKING.md"], MAP,
             ["top level: HACKING.md is not named in its row"]),
            ("a file that is not there", TREE, MAP.replace("`judge.py`", "`judge.py`, `hosted.py`"),
             ["check/: `hosted.py` names no file or folder of check/, nor a file of the tree "
              "by that name"]),
            ("a folder that is not there", TREE, MAP.replace("`alphabets/`", "`alphabet/`"),
             ["testing/: the folder testing/alphabets/ is not named in its row",
              "testing/: `alphabet/` names no file or folder of testing/, nor a file of the "
              "tree by that name"]),
            ("a program row's name that no program has", TREE,
             MAP.replace("`menu.txt`", "`menu.txt`, `terminal.session`"),
             ["<program>/tests/: `terminal.session` names no file or folder of any of "
              "<program>/tests/, nor a file of the tree by that name"]),
        ]
        for what, tree, text, expected in cases:
            with self.subTest(what):
                self.assertEqual(self.faults(sorted(tree), text), expected)

    def test_what_a_row_names_as_a_whole_needs_no_name_of_its_own(self):
        # check/tests/ and testing/alphabets/ are named as folders: their files need no name.
        tree = TREE + ["check/tests/hostile/hang.c", "testing/alphabets/tables.tokens"]
        self.assertEqual(self.faults(sorted(tree)), [])

    def test_a_path_in_another_folder_and_a_build_path_are_no_faults(self):
        text = MAP.replace("`guides.py`", "`guides.py`, which runs `check/judge.py` and "
                                          "`<build>/programs.txt` and reads `Kalender.cpp`")
        self.assertEqual(self.faults(text=text), [])

    def test_a_map_without_its_section_is_an_error(self):
        with self.assertRaises(ValueError):
            docs_check.layout_rows("# Contributing\n\nNo map.\n")


README = """## The web build

The packages, pinned by web/package-lock.json:

<!-- npm packages: web/package.json -->
| Package | What for |
|---|---|
| `@xterm/xterm` | the terminal |
| `esbuild` | bundles the scripts |

Then open the page.
"""
PACKAGE = {"version": "1.1.0", "dependencies": {"@xterm/xterm": "6.0.0"},
           "devDependencies": {"esbuild": "0.28.2"}}


class NpmAndVersions(unittest.TestCase):
    def test_the_readme_names_the_packages_of_package_json(self):
        self.assertEqual(docs_check.npm_faults(README, PACKAGE), [])
        grown = dict(PACKAGE, dependencies={"@xterm/xterm": "6.0.0", "pyodide": "314.0.8"})
        self.assertEqual(docs_check.npm_faults(README, grown),
                         ["README.md does not name pyodide of web/package.json"])
        shrunk = dict(PACKAGE, devDependencies={})
        self.assertEqual(docs_check.npm_faults(README, shrunk),
                         ["README.md names esbuild, which web/package.json does not have"])
        self.assertEqual(len(docs_check.npm_faults(README.replace("<!-- npm", "<!-- no"),
                                                   PACKAGE)), 1)

    def test_the_versions_are_the_projects(self):
        lock = {"version": "1.1.0", "packages": {"": {"version": "1.1.0"}}}
        self.assertEqual(docs_check.version_faults(PACKAGE, lock, "1.1.0"), [])
        stale = dict(PACKAGE, version="1.0.0")
        self.assertEqual(docs_check.version_faults(stale, lock, "1.1.0"),
                         ["web/package.json says version 1.0.0, the project 1.1.0 "
                          "(project(VERSION) in CMakeLists.txt)"])
        self.assertEqual(len(docs_check.version_faults(PACKAGE, {"version": "1.0.0"}, "1.1.0")),
                         2)


if __name__ == "__main__":
    unittest.main()

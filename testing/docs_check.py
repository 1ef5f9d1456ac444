"""The facts the guides state, held to where they come from.

  layout    CONTRIBUTING.md's map of the tree (the table under "## Layout"): every folder of
            the tree is a row or below one; every file of a row's folders is named in the row
            (a name, a path, or a pattern with * or <name>), but in a folder the map names as a
            whole (GROUPED); and every path the row names exists.
  npm       the npm packages the README names (the list after NPM_MARKER) are those of
            web/package.json, no more and no fewer.
  versions  web/package.json and web/package-lock.json carry the project's version.

Usage: docs_check.py [--source DIR] [--build BUILD] [--version X.Y.Z] CHECK...
The layout check reads the programs from <build>/programs.txt (a program folder is named as its
program); the versions check needs --version. Exit status 0 when every check holds, 1 otherwise;
each fault is one line saying what to change.
"""

import argparse
import fnmatch
import json
import os
import re
import subprocess
import sys

# Folders whose files the map names as a whole: tests, fuzz findings, token alphabets, drawn
# pictures. The folder itself must be named; what is in it need not be.
GROUPED = ("tests", "regressions", "alphabets", "pictures")
# Folders a build or a tool leaves in a tree that is no git checkout (a source archive).
NOT_SOURCE = ("build", "out", ".cache", ".git", "node_modules", "__pycache__")
PATH_SPAN = re.compile(r"^\.?[\w<>*@+-][\w.<>*@+/-]*$")
EXTENSIONS = ("py", "js", "mjs", "cpp", "h", "c", "cmake", "sh", "in", "txt", "json", "md", "html",
              "css", "svg", "png", "1", "case", "session", "tokens", "yml", "tar", "zip", "wasm",
              "deb", "gz", "pch", "o", "dot")
NPM_MARKER = "<!-- npm packages: web/package.json -->"


def tracked_files(source):
    """The files of the tree, as paths with "/" from its root: in a checkout those git tracks or
    would (not ignored), else every file but those of NOT_SOURCE folders."""
    try:
        listing = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others",
                                  "--exclude-standard"], capture_output=True,
                                 check=True).stdout.decode("utf-8")
        files = [path for path in listing.split("\0") if path]
        if files:
            return sorted({path for path in files if os.path.exists(os.path.join(source, path))})
    except (OSError, subprocess.CalledProcessError):
        pass
    found = []
    for root, folders, names in os.walk(source):
        folders[:] = [name for name in folders
                      if name not in NOT_SOURCE and not name.startswith("build-")]
        found += [os.path.relpath(os.path.join(root, name), source).replace(os.sep, "/")
                  for name in names]
    return sorted(found)


def layout_rows(text):
    """The rows of the table under "## Layout": (folder key, code spans of the description)."""
    section = re.search(r"^## Layout\n(.*?)(?=^## |\Z)", text, re.M | re.S)
    if not section:
        raise ValueError('no section "## Layout"')
    rows = []
    for line in section.group(1).split("\n"):
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if not line.startswith("|") or len(cells) < 2 or set(cells[0]) <= set("-: "):
            continue
        key = re.fullmatch(r"`([^`]+)`", cells[0])
        if key or cells[0] == "top level":
            spans = re.findall(r"`([^`]+)`", "|".join(cells[1:]))
            rows.append((key.group(1) if key else "", spans))
    return rows


def is_path(span):
    """Whether a code span names a path of the tree: a file with an extension, a dotfile, or a
    folder."""
    if not PATH_SPAN.match(span) or "<build>" in span:
        return False
    if re.fullmatch(r"\.(\w+)", span) and span[1:] in EXTENSIONS:
        return False  # a kind of file, ".wasm"
    name = span.rstrip("/").rsplit("/", 1)[-1]
    return ("/" in span or span.startswith(".")
            or name.rsplit(".", 1)[-1] in EXTENSIONS and "." in name)


def pattern(span):
    """A code span as an fnmatch pattern: <name> stands for any part of a name."""
    return re.sub(r"<[^>]+>", "*", span.rstrip("/"))


def named(path, spans, folder):
    """Whether a span of the row names `path` (a path from `folder`): as a path from the folder
    or from the root, or by its name."""
    candidates = (path, f"{folder}/{path}" if folder else path, path.rsplit("/", 1)[-1])
    return any(fnmatch.fnmatchcase(candidate, pattern(span))
               for span in spans for candidate in candidates)


def folder_named(sub, spans, folder):
    """Whether the row names folder `sub` (a path from `folder`): by itself or by a path in it."""
    inside = (f"{sub}/", f"{folder}/{sub}/" if folder else f"{sub}/")
    return named(sub, spans, folder) or any(span.startswith(inside) for span in spans)


def row_folders(key, programs):
    """The folders a row describes, each with the substitution of its <program>."""
    if "<program>" in key:
        return [(key.replace("<program>", program).rstrip("/"), program) for program in programs]
    return [(key.rstrip("/"), None)]


def layout_faults(text, files, programs):
    """What the map leaves out or names that is not there: one line each."""
    rows = layout_rows(text)
    described = {}
    for key, spans in rows:
        for folder, program in row_folders(key, programs):
            described[folder] = (key or "top level",
                                 [substituted(span, program) for span in spans])
    faults = []
    folders_seen = set()
    for path in files:
        folder = owner(path, described)
        if folder is None:
            top = path.split("/", 1)[0]
            if top not in folders_seen:
                folders_seen.add(top)
                faults.append(f"{top}/ has no row in the map")
            continue
        key, spans = described[folder]
        inner = path[len(folder) + 1:] if folder else path
        parts = inner.split("/")
        for depth in range(1, len(parts)):
            sub = "/".join(parts[:depth])
            if (folder, sub) not in folders_seen:
                folders_seen.add((folder, sub))
                if not folder_named(sub, spans, folder):
                    faults.append(f"{key}: the folder {folder}/{sub}/ is not named in its row")
            if parts[depth - 1] in GROUPED:
                break
        else:
            if not named(inner, spans, folder) and not (folder == "" and "/" in inner):
                faults.append(f"{key}: {path} is not named in its row")
    directories = {"/".join(path.split("/")[:depth]) for path in files
                   for depth in range(1, path.count("/") + 1)}
    for key, spans in rows:
        folders = row_folders(key, programs)
        for span in spans:
            if not any(is_path(substituted(span, program))
                       and exists(substituted(span, program), folder, files, directories)
                       for folder, program in folders) and any(
                           is_path(substituted(span, program)) for _, program in folders):
                where = (f"{folders[0][0] or 'the root'}/" if len(folders) == 1
                         else f"any of {key}")
                faults.append(f"{key or 'top level'}: `{span}` names no file or folder of "
                              f"{where}, nor a file of the tree by that name")
    return list(dict.fromkeys(faults))


def owner(path, described):
    """The most specific described folder `path` lies in: the root only for a file at the top."""
    parts = path.split("/")
    for depth in range(len(parts) - 1, 0, -1):
        folder = "/".join(parts[:depth])
        if folder in described:
            return folder
    return "" if len(parts) == 1 and "" in described else None


def substituted(span, program):
    return span.replace("<program>", program) if program else span


def exists(span, folder, files, directories):
    """Whether `span` names a file or folder: as a path from `folder` or from the root, or, a
    bare name, a file or folder below `folder` or a file anywhere in the tree."""
    target = pattern(span)
    bare = "/" not in target
    for candidate in list(files) + sorted(directories):
        inside = candidate[len(folder) + 1:] if candidate.startswith(folder + "/") else None
        name = candidate.rsplit("/", 1)[-1]
        if (fnmatch.fnmatchcase(candidate, target)
                or inside is not None and fnmatch.fnmatchcase(inside, target)
                or bare and (inside is not None or candidate in files)
                and fnmatch.fnmatchcase(name, target)):
            return True
    return False


def npm_faults(readme, package):
    """The packages the README's npm list and web/package.json do not share."""
    at = readme.find(NPM_MARKER)
    if at == -1:
        return [f"README.md: no line {NPM_MARKER} before the list of npm packages"]
    listed = []
    for line in readme[at + len(NPM_MARKER):].lstrip("\n").split("\n"):
        if not line.strip():
            break
        listed += re.findall(r"^\|\s*`([^`]+)`", line) or re.findall(r"^[-*]\s*`([^`]+)`", line)
    pinned = {**package.get("dependencies", {}), **package.get("devDependencies", {})}
    faults = [f"README.md names {name}, which web/package.json does not have"
              for name in listed if name not in pinned]
    faults += [f"README.md does not name {name} of web/package.json" for name in pinned
               if name not in listed]
    return faults


def version_faults(package, lock, version):
    found = []
    for name, value in (("web/package.json", package.get("version")),
                        ("web/package-lock.json", lock.get("version")),
                        ("web/package-lock.json's own package",
                         lock.get("packages", {}).get("", {}).get("version"))):
        if value != version:
            found.append(f"{name} says version {value}, the project {version} "
                         "(project(VERSION) in CMakeLists.txt)")
    return found


def read(source, path):
    with open(os.path.join(source, path), encoding="utf-8") as file:
        return file.read()


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", default=os.path.dirname(os.path.dirname(
        os.path.abspath(__file__))), help="the source tree (default: this script's)")
    parser.add_argument("--build", help="a configured build, for its programs.txt")
    parser.add_argument("--version", help="the project's version")
    parser.add_argument("checks", nargs="+", choices=("layout", "npm", "versions"))
    args = parser.parse_args(argv)
    faults = []
    if "layout" in args.checks:
        if not args.build:
            parser.error("the layout check needs --build")
        with open(os.path.join(args.build, "programs.txt"), encoding="utf-8") as file:
            programs = [line.strip() for line in file if line.strip()]
        faults += [f"CONTRIBUTING.md, Layout: {fault}" for fault in layout_faults(
            read(args.source, "CONTRIBUTING.md"), tracked_files(args.source), programs)]
    if "npm" in args.checks:
        faults += npm_faults(read(args.source, "README.md"),
                             json.loads(read(args.source, "web/package.json")))
    if "versions" in args.checks:
        if not args.version:
            parser.error("the versions check needs --version")
        faults += version_faults(json.loads(read(args.source, "web/package.json")),
                                 json.loads(read(args.source, "web/package-lock.json")),
                                 args.version)
    for fault in faults:
        print(fault)
    print(f"{' '.join(args.checks)}: " + (f"faults: {len(faults)}" if faults else "holds"))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

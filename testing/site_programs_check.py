#!/usr/bin/env python3
"""Checks the list of programs the web build writes for the page, against the build itself.

    site_programs_check.py <build> <source tree>

<build>/site/programs.json must name every program of <build>/programs.txt, in that order,
each with exactly the fields the page reads: its title (the name, a dash, a German title), the
module the page runs (<name>_pictures for a program that draws, which must be in
site/programs/ as must every module), its read-first sources (copied byte for byte to
site/src/<path>) and its German text from about.de.txt (paragraphs separated by one empty
line). A program added without any of it fails here, not only on the page.
"""

import argparse
import json
import os
import sys

import buildlists

FIELDS = {"name", "title", "module", "pictures", "sources", "editable", "about"}


def problems(build, source):
    """What is wrong with <build>/site/programs.json, one sentence each."""
    site = os.path.join(build, "site")
    with open(os.path.join(site, "programs.json"), encoding="utf-8") as f:
        listed = json.load(f)
    found = []
    names = [entry.get("name") for entry in listed]
    if names != buildlists.programs(build):
        found.append(f"programs {names}, but the build has {buildlists.programs(build)}")
    for entry in listed:
        name = entry.get("name")
        if set(entry) != FIELDS:
            found.append(f"{name}: fields {sorted(entry)}, not {sorted(FIELDS)}")
            continue
        if not entry["title"].startswith(f"{name} – ") or entry["title"] == f"{name} – ":
            found.append(f"{name}: title {entry['title']!r} is not '{name} – <title>'")
        module = f"{name}_pictures" if entry["pictures"] is True else name
        if entry["pictures"] not in (True, False) or entry["module"] != module:
            found.append(f"{name}: module {entry['module']!r} with pictures {entry['pictures']!r}")
        if not os.path.isfile(os.path.join(site, "programs", entry["module"] + ".wasm")):
            found.append(f"{name}: no programs/{entry['module']}.wasm in the site")
        if not entry["sources"]:
            found.append(f"{name}: no sources to read first")
        for path in entry["sources"] + entry["editable"]:
            if os.path.isabs(path) or ".." in path.split("/"):
                found.append(f"{name}: source {path!r} is not a path inside the tree")
                continue
            copy = os.path.join(site, "src", path)
            if not os.path.isfile(os.path.join(source, path)) or not os.path.isfile(copy):
                found.append(f"{name}: {path} is not in the tree and the site's src/")
                continue
            with open(os.path.join(source, path), "rb") as original:
                want = original.read()
            with open(copy, "rb") as f:
                if f.read() != want:
                    found.append(f"{name}: the site's src/{path} is not the source's")
        with open(os.path.join(source, name, "about.de.txt"), encoding="utf-8") as f:
            about = f.read().strip()
        paragraphs = entry["about"].split("\n\n")
        if entry["about"] != about or not all(p.strip() == p and p for p in paragraphs):
            found.append(f"{name}: about is not {name}/about.de.txt in paragraphs")
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="the configured and built web build")
    parser.add_argument("source", help="the source tree")
    args = parser.parse_args()
    found = problems(args.build, args.source)
    for problem in found:
        print("FAIL " + problem)
    if not found:
        print(f"ok: {len(buildlists.programs(args.build))} programs in site/programs.json")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

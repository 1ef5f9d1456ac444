"""Builds the autograder bundle: a zip of packaging/autograder/ and the Debian package, the
same bytes from the same inputs. Entries are sorted by name, each stamped with one time
(SOURCE_DATE_EPOCH when set, else --mtime) and a mode of 0755 or 0644 by its executable bit
alone, so neither the umask, the clock nor the order of the file system shows in it."""

import argparse
import glob
import os
import sys
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
# A zip's times start in 1980; an earlier epoch is stamped as its first second.
ZIP_EPOCH = (1980, 1, 1, 0, 0, 0)


def entries(folder, debs):
    """(name in the zip, path) of every file of `folder` and of each .deb, sorted by name."""
    found = {}
    for base, dirs, files in os.walk(folder):
        dirs[:] = [d for d in dirs if d != "__pycache__"]
        for name in files:
            path = os.path.join(base, name)
            found[os.path.relpath(path, folder).replace(os.sep, "/")] = path
    for deb in debs:
        found[os.path.basename(deb)] = deb
    return sorted(found.items())


def write_bundle(output, folder, debs, mtime):
    stamp = max(time.gmtime(mtime)[:6], ZIP_EPOCH)
    partial = output + ".part"
    with zipfile.ZipFile(partial, "w") as bundle:
        for name, path in entries(folder, debs):
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.create_system = 3  # Unix, so that the modes below are read
            mode = 0o755 if os.stat(path).st_mode & 0o100 else 0o644
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as file:
                bundle.writestr(info, file.read(), compresslevel=9)
    os.replace(partial, output)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--output", required=True, help="the zip to write")
    parser.add_argument("--mtime", type=int, required=True,
                        help="seconds since 1970 stamped on every entry, unless "
                             "SOURCE_DATE_EPOCH is set")
    parser.add_argument("--deb", metavar="PATTERN",
                        help="the Debian package to ship, a pattern that must match one file")
    parser.add_argument("--folder", default=os.path.join(HERE, "autograder"),
                        help="the bundle's files (default packaging/autograder)")
    args = parser.parse_args(argv)
    debs = []
    if args.deb:
        debs = glob.glob(args.deb)
        if len(debs) != 1:
            print(f"bundle.py: --deb {args.deb} matches {len(debs)} files, not one",
                  file=sys.stderr)
            return 1
    mtime = int(os.environ.get("SOURCE_DATE_EPOCH") or args.mtime)
    write_bundle(args.output, args.folder, debs, mtime)
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""The folders of case files: every case and session of one folder, read in name order, and
the programs that have cases under a root of such folders ({program} standing for a name)."""

import os

from . import casefile
from .casefile import CaseError


class UsageError(Exception):
    """Wrong arguments, unreadable cases, a missing executable: exit status 2, one line."""


def case_folder(program, cases_root):
    """The folder of `program`'s cases under `cases_root`."""
    return cases_root.replace("{program}", program)


def known_programs(cases_root):
    """The names that have cases under `cases_root`."""
    base = cases_root.split("{program}")[0]
    return sorted(name for name in listdir(base)
                  if any(f.endswith(casefile.CASE_SUFFIX)
                         for f in listdir(case_folder(name, cases_root))))


def listdir(path):
    """The names in the folder `path`; none where it cannot be read."""
    try:
        return os.listdir(path)
    except OSError:
        return []


def load_items(folder):
    """Reads every case and session in `folder`, in name order (none where it holds none);
    UsageError when one cannot be read or two have one name."""
    files = sorted(name for name in listdir(folder)
                   if name.endswith((casefile.CASE_SUFFIX, casefile.SESSION_SUFFIX)))
    items = []
    seen = set()
    for name in files:
        path = os.path.join(folder, name)
        try:
            item = (casefile.read_case(path) if name.endswith(casefile.CASE_SUFFIX)
                    else casefile.read_session(path))
        except (CaseError, OSError, UnicodeDecodeError) as error:
            raise UsageError(f"cannot read the case: {error}") from None
        if item.name in seen:
            raise UsageError(f"{path}: a second check named {item.name}")
        seen.add(item.name)
        items.append(item)
    return items

"""The runs' working folders: where they are made (a file system in memory where it can hold
them) and how they go, whatever a run left in them."""

import contextlib
import os
import shutil

# Where the runs' working folders are made if it can hold them: a file system in memory.
# Making and removing a folder on a disk takes milliseconds, and the runs of a class do it
# one after another (the folder they are made in is locked meanwhile), hundreds of times.
MEMORY_FOLDER = "/dev/shm"


def folder_base(file_size):
    """The folder the runs' working folders are made in: None (tempfile's choice) where TMPDIR
    names one; else MEMORY_FOLDER where it is a tmpfs this user may write, with room for a
    run on each core writing its largest file at once (what a run writes there counts as
    memory of its cgroup); else None."""
    if os.environ.get("TMPDIR") or mount_kind(MEMORY_FOLDER) != "tmpfs" \
            or not os.access(MEMORY_FOLDER, os.W_OK | os.X_OK):
        return None
    try:
        room = os.statvfs(MEMORY_FOLDER)
    except OSError:
        return None
    enough = room.f_bavail * room.f_frsize >= (os.cpu_count() or 1) * file_size
    return MEMORY_FOLDER if enough else None


def mount_kind(path):
    """The file system type of the mount at `path` exactly; None where nothing is mounted."""
    kind = None
    with contextlib.suppress(OSError):
        with open("/proc/self/mountinfo") as f:
            for line in f:
                fields = line.split()
                if len(fields) > 4 and fields[4] == path and " - " in line:
                    kind = line.split(" - ", 1)[1].split()[0]
    return kind


def remove_entry(path):
    """Removes a folder as remove_folder does, or a file or link."""
    if os.path.isdir(path) and not os.path.islink(path):
        remove_folder(path)
    else:
        with contextlib.suppress(OSError):
            os.unlink(path)


def remove_folder(folder):
    """Removes the run's folder whatever the run left in it: read-only folders too. Nothing
    above the folder is touched: it may be gone already, and its parent is the machine's."""
    def writable(function, path, _):
        if path == folder and not os.path.lexists(folder):
            return
        with contextlib.suppress(OSError):
            if path != folder:
                os.chmod(os.path.dirname(path), 0o700)
            if os.path.isdir(path) and not os.path.islink(path):
                os.chmod(path, 0o700)
            if function in (os.rmdir, os.unlink, os.remove):
                function(path)
            else:  # a folder that could not be read: read again, now that it may be
                shutil.rmtree(path, ignore_errors=True)
    shutil.rmtree(folder, onerror=writable)

"""bubblewrap's command lines: the mounts a run sees (the system's folders read-only, a
wrapper's own files, the executable, the hidden folders covered) and the sandbox it runs in,
alone or as the shared sandbox's server. The order of the mounts matters: each may cover the
ones before."""

import json
import os
import shutil

from .users import drop_argv

# The system's folders a run sees, read-only, where they exist.
SYSTEM_FOLDERS = ("/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/etc")
# The devices a run has: bound one by one, which takes fewer mounts than bubblewrap's --dev
# (no terminal among them: a terminal run has its pseudo-terminal as its streams).
DEVICE_MOUNTS = [word for device in ("null", "zero", "full", "random", "urandom")
                 for word in ("--dev-bind", f"/dev/{device}", f"/dev/{device}")]
DEVICE_MOUNTS += [word for link, target in (("fd", "/proc/self/fd"),
                                            ("stdin", "/proc/self/fd/0"),
                                            ("stdout", "/proc/self/fd/1"),
                                            ("stderr", "/proc/self/fd/2"))
                  for word in ("--symlink", target, f"/dev/{link}")]


def find_bwrap():
    """The bwrap on PATH, or None."""
    return shutil.which("bwrap")


def system_roots():
    """[(folder, the target it links to or None)] of the system's folders that exist here."""
    return [(path, os.readlink(path) if os.path.islink(path) else None)
            for path in SYSTEM_FOLDERS if os.path.exists(path)]


# The uid and group a run has inside its user namespace: nobody, never root.
RUN_ID = "65534"
# A writable tmpfs every uid of the sandbox may use, as /tmp is.
TMPFS_PERMS = "01777"


def parents_argv(path, made, trees=()):
    """bubblewrap's words that make the folders above `path` that the sandbox has not (those
    in `made`, added to as they are made, and all in the bound `trees`) readable by every uid
    of the sandbox: bubblewrap makes a bound file's folders for its own uid alone."""
    argv = []
    parent = os.path.dirname(path)
    missing = []
    while parent not in made and parent != os.sep and not within(parent, trees):
        missing.append(parent)
        parent = os.path.dirname(parent)
    for folder in reversed(missing):
        argv += ["--perms", "0755", "--dir", folder]
        made.add(folder)
    return argv


def unshare_argv(uid):
    """bubblewrap's namespaces: for an ordinary user a user namespace too, in which the run is
    nobody and may make no further user namespace; as root (`uid` the run's own, see users)
    none, as bubblewrap would map the run to host root there: the run drops to `uid` itself."""
    if uid is None:
        return ["--unshare-all", "--unshare-user", "--disable-userns", "--uid", RUN_ID,
                "--gid", RUN_ID]
    return ["--unshare-ipc", "--unshare-pid", "--unshare-net", "--unshare-uts",
            "--unshare-cgroup-try"]


def env_argv(env):
    """bubblewrap's words for a run's environment: `env` and nothing else."""
    argv = ["--clearenv"]
    for name, value in env.items():
        argv += ["--setenv", name, value]
    return argv


def sized(files):
    """bubblewrap's words that bound the next tmpfs to `files` bytes (none for 0), writable by
    every uid of the sandbox."""
    return (["--size", str(files)] if files else []) + ["--perms", TMPFS_PERMS]


def run_argv(bwrap, mounts, command, folder, terminal, env, uid=None, files=0, bind=False):
    """bubblewrap's command line for `command` with `mounts` (mount_argv), run in `folder`
    with the environment `env`: a tmpfs of `files` bytes at its path, or with `bind` the
    folder itself; as root, as `uid`. A terminal run keeps the session it is started in."""
    argv = [bwrap] + unshare_argv(uid) + ["--die-with-parent"]
    if not terminal:
        argv.append("--new-session")
    argv += mounts
    argv += parents_argv(folder, {"/tmp", "/dev", "/proc"})
    argv += ["--bind", folder, folder] if bind else sized(files) + ["--tmpfs", folder]
    argv += ["--chdir", folder] + env_argv(env) + ["--"]
    return argv + (drop_argv(uid) if uid is not None else []) + command


def mount_argv(roots, hidden, command, extra=(), files=0, first=-1):
    """The mounts of a run of `command`, but its working folder: the system's folders `roots`
    (system_roots), a /tmp of `files` bytes (0: no bound of its own), a wrapper's and the
    `extra` ones read-only, the `hidden` folders covered, the executable: the word `first`
    of the command (-1: the last, after a wrapper's words; 0: a command and its arguments)."""
    argv = []
    system = [path for path, _ in roots]
    for path, link in roots:
        # /bin and /lib are links into /usr on a merged system: keep them links.
        argv += ["--symlink", link, path] if link else ["--ro-bind", path, path]
    argv += ["--proc", "/proc"] + sized(files) + ["--tmpfs", "/tmp", "--perms", "0755",
                                                  "--dir", "/dev"] + DEVICE_MOUNTS
    made = {"/tmp", "/dev", "/proc"}
    trees = list(system)
    wrapper = command[:-1] if first == -1 else []
    folders = sorted(set(wrapper_folders(wrapper, system)) | set(extra))
    for path in folders:
        argv += parents_argv(path, made, trees) + ["--ro-bind", path, path]
        trees.append(path)
    for path in hidden:
        if any(path.startswith(root + os.sep) for root in system + folders) \
                and os.path.isdir(path):
            argv += ["--tmpfs", path]
    # The executable alone, even where it lies in a folder hidden above; one in a system
    # folder (a compiler's link) is there already.
    for path in command_files(command[first:][:1]):
        if within(path, system) and not within(path, hidden):
            continue
        argv += parents_argv(path, made, trees) + ["--ro-bind", path, path]
    return argv


def server_argv(bwrap, mounts, root, server, fd, uid=None, files=0):
    """bubblewrap's command line for a shared sandbox with `mounts`, its runs' folders in
    `root`, its `server` command reading requests from descriptor `fd`. Everything but /tmp
    and `root` is read-only: a run leaves nothing for the next outside them. The server may
    mount within the sandbox (to uncover its /proc): a run, in namespaces of its own, has no
    such right over the sandbox. As root (`uid` the runs' own) the server runs as root in
    the sandbox until it has uncovered /proc, then drops to `uid` for good. Each run's working
    folder is a file system of `files` bytes (0: no bound of its own) the server mounts over
    `root` in the run's own mount namespace."""
    namespaces = (["--unshare-all", "--cap-add", "CAP_SYS_ADMIN"] if uid is None
                  else unshare_argv(uid))
    return ([bwrap] + namespaces + ["--die-with-parent", "--new-session"] + list(mounts)
            + parents_argv(root, {"/tmp", "/dev", "/proc"})
            + ["--bind", root, root, "--remount-ro", "/", "--chdir", root]
            + env_argv({"PATH": "/usr/bin:/bin"}) + ["--"] + server
            + [str(fd), json.dumps({"uid": uid, "root": root, "files": files})])


def command_files(command):
    """The absolute paths of the command's words that name files (the executable, a wrapper's
    script), bound read-only so that the run can start them from its own folder."""
    files = []
    for word in command:
        if os.sep in word and os.path.isfile(word):
            files.append(os.path.abspath(word))
    return files


def wrapper_folders(words, roots):
    """The folders a wrapper's files need, outside the system's: a script's own folder (it may
    import modules beside it), or the whole package it lies in where there is one (a node
    script imports from its package's node_modules and from the folders beside its own), an
    interpreter's whole installation (<prefix>/bin/python3 needs <prefix>/lib). Never / itself:
    /bin/sh, whose folder is a link into /usr on a merged system, needs none."""
    folders = set()
    for path in command_files(words):
        if within(os.path.realpath(path), roots):
            continue
        folder = os.path.dirname(path)
        if os.path.basename(folder) == "bin":
            folder = os.path.dirname(folder)
        folder = package_root(folder) or folder
        if folder != os.sep and not within(folder, roots):
            folders.add(folder)
    return sorted(folders)


def within(path, roots):
    """True when `path` is one of the folders `roots` or lies below one."""
    return any(path == root or path.startswith(root + os.sep) for root in roots)


def package_root(folder):
    """The nearest folder at or above `folder` that holds node_modules: the package a node
    script belongs to. None where there is none."""
    while True:
        # Never the whole file system: / stays out of reach however it is laid out.
        if folder != os.sep and os.path.isdir(os.path.join(folder, "node_modules")):
            return folder
        parent = os.path.dirname(folder)
        if parent == folder:
            return None
        folder = parent


def absolute_command(command):
    """`command` with each word that names a file as an absolute path: a run starts in its own
    working folder, where a relative path names nothing."""
    return [os.path.abspath(word) if os.sep in word and os.path.exists(word) else word
            for word in command]

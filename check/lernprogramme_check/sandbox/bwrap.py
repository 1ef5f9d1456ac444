"""bubblewrap's command lines: the mounts a run sees (the system's folders read-only, a
wrapper's own files, the executable, the hidden folders covered) and the sandbox it runs in,
alone or as the shared sandbox's server. The order of the mounts matters: each may cover the
ones before."""

import os
import shutil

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


def run_argv(bwrap, mounts, command, folder, terminal):
    """bubblewrap's command line for `command` with `mounts` (mount_argv), run in `folder`; a
    terminal run keeps the session it is started in."""
    argv = [bwrap, "--unshare-all", "--die-with-parent"]
    if not terminal:
        argv.append("--new-session")
    argv += mounts
    argv += ["--bind", folder, folder, "--chdir", folder, "--setenv", "HOME", folder,
             "--setenv", "TMPDIR", "/tmp", "--"]
    return argv + command


def mount_argv(roots, hidden, command, extra=()):
    """The mounts of a run of `command`, but its working folder: the system's folders `roots`
    (system_roots), a wrapper's and the `extra` ones read-only, the `hidden` folders covered,
    the executable."""
    argv = []
    system = [path for path, _ in roots]
    for path, link in roots:
        # /bin and /lib are links into /usr on a merged system: keep them links.
        argv += ["--symlink", link, path] if link else ["--ro-bind", path, path]
    argv += ["--proc", "/proc", "--tmpfs", "/tmp"] + DEVICE_MOUNTS
    folders = sorted(set(wrapper_folders(command[:-1], system)) | set(extra))
    for path in folders:
        argv += ["--ro-bind", path, path]
    for path in hidden:
        if any(path.startswith(root + os.sep) for root in system + folders) \
                and os.path.isdir(path):
            argv += ["--tmpfs", path]
    # The executable alone, even where it lies in a folder hidden above.
    for path in command_files(command[-1:]):
        argv += ["--ro-bind", path, path]
    return argv


def server_argv(bwrap, mounts, root, server, fd):
    """bubblewrap's command line for a shared sandbox with `mounts`, its runs' folders in
    `root`, its `server` command reading requests from descriptor `fd`. Everything but /tmp
    and `root` is read-only: a run leaves nothing for the next outside them. The server may
    mount within the sandbox (to uncover its /proc): a run, in namespaces of its own, has no
    such right over the sandbox."""
    return ([bwrap, "--unshare-all", "--die-with-parent", "--new-session",
             "--cap-add", "CAP_SYS_ADMIN"] + list(mounts)
            + ["--bind", root, root, "--remount-ro", "/", "--chdir", root,
               "--setenv", "HOME", root, "--setenv", "TMPDIR", "/tmp", "--"]
            + server + [str(fd)])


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

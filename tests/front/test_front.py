#!/usr/bin/env python3
"""The front program without a desktop: what it hands to the shell it becomes, and what it
says when the shell is not there. It runs from a copy in a temporary directory, with a
stand-in `dorvatak-shell` beside it (or none), and a runtime directory where no copy runs.

    test_front.py <front program> <case>
"""
import os
import shutil
import socket
import stat
import subprocess
import sys
import tempfile
from pathlib import Path

FRONT = Path(sys.argv[1])

# Prints what it was started with: its pid, its arguments and one variable of its
# environment, each NUL-terminated so that empty and odd arguments stay visible.
STAND_IN = """#!/usr/bin/python3
import os, sys
out = [str(os.getpid()), os.environ.get("DORVATAK_PROBE", "<unset>")] + sys.argv[1:]
sys.stdout.buffer.write(b"".join(os.fsencode(part) + b"\\0" for part in out))
"""


def check(condition, message):
    if not condition:
        print(f"FAIL: {message}")
        sys.exit(1)


def layout(root, shell_at):
    """The front copied to <root>/bin/dorvatak; the stand-in at `shell_at` (relative to
    root) unless it is None."""
    (root / "bin").mkdir()
    front = root / "bin" / "dorvatak"
    shutil.copy2(FRONT, front)
    if shell_at:
        shell = root / shell_at
        shell.parent.mkdir(parents=True, exist_ok=True)
        shell.write_text(STAND_IN)
        shell.chmod(shell.stat().st_mode | stat.S_IXUSR)
    return front


def run(front, arguments, root):
    runtime = root / "runtime"
    runtime.mkdir(mode=0o700, exist_ok=True)
    env = {"PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": str(runtime), "DORVATAK_PROBE": "kept"}
    process = subprocess.Popen([str(front), *arguments], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = process.communicate(timeout=30)
    return process.pid, process.returncode, out, err


def case_becomes_the_shell_with_its_arguments():
    # Beside the front in a build tree, and in the package's private directory once installed.
    arguments = ["--quit", "", "dorvatak://localhost/a b", "çıkış", "\x01launch-token=x"]
    for shell_at in ("bin/dorvatak-shell", "lib/dorvatak/dorvatak-shell"):
        with tempfile.TemporaryDirectory() as directory:
            root = Path(directory)
            front = layout(root, shell_at)
            pid, status, out, err = run(front, arguments, root)
            check(status == 0 and err == b"", f"{shell_at}: status {status}, stderr {err!r}")
            seen = [os.fsdecode(part) for part in out.split(b"\0")[:-1]]
            # Same process (a launcher waits on the pid it started), same arguments, same
            # environment.
            check(seen == [str(pid), "kept", *arguments], f"{shell_at}: the shell saw {seen}")


def case_says_so_when_the_shell_is_missing():
    with tempfile.TemporaryDirectory() as directory:
        root = Path(directory)
        front = layout(root, None)
        _, status, out, err = run(front, [], root)
        check(status == 101, f"status {status}")
        check(out == b"", f"stdout {out!r}")
        text = err.decode()
        check(text.count("\n") == 1 and "cannot start dorvatak-shell beside" in text and str(front) in text,
              f"stderr {text!r}")


def case_version_is_answered_by_the_shell_while_a_copy_runs():
    # A copy listening at the rendezvous: a plain launch hands itself over to it, --version
    # goes to the shell of this installation instead, and the listener hears nothing.
    with tempfile.TemporaryDirectory() as directory:
        root = Path(directory)
        front = layout(root, "bin/dorvatak-shell")
        rendezvous = root / "runtime" / "com.dorvatak.app"
        rendezvous.mkdir(parents=True, mode=0o700)
        (root / "runtime").chmod(0o700)
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(str(rendezvous / "si.sock"))
        listener.listen(8)
        listener.settimeout(0.5)

        def connections():
            heard = 0
            while True:
                try:
                    peer, _ = listener.accept()
                except socket.timeout:
                    return heard
                peer.close()
                heard += 1

        pid, status, out, err = run(front, ["--version"], root)
        seen = [os.fsdecode(part) for part in out.split(b"\0")[:-1]]
        check(status == 0 and seen == [str(pid), "kept", "--version"], f"--version: {status}, {seen}, {err!r}")
        check(connections() == 0, "--version was offered to the running copy")
        run(front, [], root)
        check(connections() == 1, "a plain launch did not reach the running copy, so the check above proves nothing")


if __name__ == "__main__":
    globals()[f"case_{sys.argv[2]}"]()

#!/usr/bin/env python3
"""Where a run may write, as an ordinary user meets it: one table of
destinations, each run through the real program, which must refuse what a
shell's ">" would refuse (and say so in one line, before the run) and leave
the file that was there as it was.

Run as root, the rows that need another user's files make them and run the
program as an unprivileged user (root may write anything, which hides what
such a user meets). The rows on another user's file or FIFO in a sticky
folder expect what the kernel itself does for that user's ">" under the
machine's fs.protected_regular and fs.protected_fifos.

usage: destinations_test.py ADVERT
"""
import itertools
import os
import shutil
import subprocess
import sys
import tempfile
import threading

ADVERT = os.path.realpath(sys.argv[1])
WRITER, OTHER = 65534, 65533  # the user who runs, and another one
IS_ROOT = os.geteuid() == 0
GOLDEN = b"GOLDEN\n"
failures = []


def fail(row, what):
    failures.append(f"{row}: {what}")
    print(f"FAIL {row}: {what}")


def as_writer():
    if IS_ROOT:
        os.setgroups([])
        os.setgid(WRITER)
        os.setuid(WRITER)


def run(args, cwd, user=False):
    return subprocess.run([ADVERT, "--headless", *args], cwd=cwd, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=120, preexec_fn=as_writer if user else None)


def kernel_refuses(path, flags):
    """Whether the writer's own open with O_CREAT (">" without emptying) is refused."""
    pid = os.fork()
    if pid == 0:
        try:
            as_writer()
            os.close(os.open(path, flags | os.O_WRONLY | os.O_CREAT, 0o644))
            os._exit(0)
        except PermissionError:
            os._exit(1)
        except OSError:
            os._exit(0)  # refused for another reason (a FIFO without its reader)
    return os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]) == 1


def expect(row, result, code, says, kept):
    err = result.stderr.decode(errors="replace")
    if result.returncode != code:
        fail(row, f"exit {result.returncode}, expected {code}: {err}")
    if says not in err:
        fail(row, f"said {err!r}, expected {says!r}")
    if code and len(err.strip().splitlines()) > 2:
        fail(row, f"more than one line: {err!r}")
    for path in kept:
        with open(path, "rb") as f:
            if f.read() != GOLDEN:
                fail(row, f"{path} was changed")


work = tempfile.mkdtemp(prefix="destinations_test_")
os.chmod(work, 0o755)
try:
    def fresh(name, mode=0o755, owner=None):
        folder = os.path.join(work, name)
        os.mkdir(folder)
        os.chmod(folder, mode)
        if owner is not None and IS_ROOT:
            os.chown(folder, owner, owner)
        return folder

    def golden(path, mode=0o644, owner=None):
        with open(path, "wb") as f:
            f.write(GOLDEN)
        os.chmod(path, mode)
        if owner is not None and IS_ROOT:
            os.chown(path, owner, owner)
        return path

    # Every pair of outputs sent to one file, through names that are hard
    # links of it: refused as a bad option, the file untouched.
    folder = fresh("pairs")
    golden(os.path.join(folder, "one"))
    outputs = {"--trace": "t.jsonl", "--record": "r.y4m", "--wav": "w.wav", "--save-keys": "k.txt",
               "--screenshot": "s.png"}
    for name in outputs.values():
        os.link(os.path.join(folder, "one"), os.path.join(folder, name))
    for (a, file_a), (b, file_b) in itertools.combinations(outputs.items(), 2):
        with open(os.path.join(folder, "one"), "wb") as f:
            f.write(GOLDEN)
        args = []
        for option, file in ((a, file_a), (b, file_b)):
            args += [option, "1:" + file if option == "--screenshot" else file]
        expect(f"{a} with {b}", run(["--frames", "3", *args], folder), 2, "write to one place",
               [os.path.join(folder, "one")])

    # A file the user made read-only: ">" says "Permission denied", so does the run.
    folder = fresh("own", 0o755, WRITER)
    own = golden(os.path.join(folder, "g.jsonl"), 0o444, WRITER)
    expect("own read-only file", run(["--frames", "3", "--trace", "g.jsonl"], folder, user=True), 1,
           "g.jsonl: cannot write (Permission denied)", [own])

    if IS_ROOT:
        # Another user's file and FIFO in a sticky world-writable folder of a third.
        sticky = fresh("sticky", 0o1777, 0)
        planted = golden(os.path.join(sticky, "planted.jsonl"), 0o666, OTHER)
        refused = kernel_refuses(planted, 0)
        expect(f"another user's file in a sticky folder (kernel refuses: {refused})",
               run(["--frames", "3", "--trace", planted], sticky, user=True), 1 if refused else 0,
               "Permission denied" if refused else "", [planted] if refused else [])
        fifo = os.path.join(sticky, "planted.y4m")
        os.mkfifo(fifo, 0o666)
        os.chown(fifo, OTHER, OTHER)
        refused = kernel_refuses(fifo, os.O_NONBLOCK)
        reader = None
        if not refused:
            reader = threading.Thread(target=lambda: open(fifo, "rb").read(), daemon=True)
            reader.start()
        expect(f"another user's FIFO in a sticky folder (kernel refuses: {refused})",
               run(["--frames", "3", "--record", fifo], sticky, user=True), 1 if refused else 0,
               "Permission denied" if refused else "", [])
        if reader:
            reader.join(60)

        # Append-only and immutable files and folders: refused when the output
        # opens, not after the run.
        folder = fresh("attributes", 0o755, WRITER)
        for attribute, target, mark in (("+a", "a.jsonl", "a.jsonl"), ("+i", "i.jsonl", "i.jsonl"),
                                        ("+a", "sub/new.jsonl", "sub")):
            path = os.path.join(folder, target)
            marked = os.path.join(folder, mark)
            if mark == "sub":
                os.mkdir(marked)
                os.chmod(marked, 0o777)
            else:
                golden(path, 0o644, WRITER)  # the writer's own: replaced whole, were it not refused
            if subprocess.run(["chattr", attribute, marked], capture_output=True).returncode != 0:
                print(f"SKIP chattr {attribute} {mark}: this file system or container does not allow it")
                continue
            try:
                row = f"chattr {attribute} on {mark}"
                # The screenshot comes from the first frame: it must not be there.
                expect(row, run(["--frames", "3", "--trace", target, "--screenshot", "1:shot.png"], folder,
                                user=True), 1, "cannot write (Operation not permitted)",
                       [] if mark == "sub" else [path])
                if os.path.exists(os.path.join(folder, "shot.png")):
                    fail(row, "refused only after the run")
                    os.unlink(os.path.join(folder, "shot.png"))
                if mark == "sub" and os.listdir(marked):
                    fail(row, f"left {os.listdir(marked)}")
            finally:
                subprocess.run(["chattr", attribute.replace("+", "-"), marked], check=True)
    else:
        print("SKIP the rows on another user's files: they need root to make them")
finally:
    shutil.rmtree(work, ignore_errors=True)

sys.exit(1 if failures else 0)

#!/usr/bin/env python3
"""The first signal on a real terminal (a pty) while an output waits on a
FIFO's reader: at the open (no reader yet) and at a write (a reader that
holds the FIFO and does not read). The signal ends the process at once, as
it ends a shell's ">" waiting there; the terminal is left as it was found
and no temporary file stays. And a signal ignored at the start, as nohup
leaves SIGHUP, stays ignored: the run goes on to its next signal.

usage: blocked_output_pty_test.py ADVERT
"""
import fcntl
import os
import select
import shutil
import signal
import sys
import tempfile
import termios
import time

ADVERT = os.path.realpath(sys.argv[1])
TIMEOUT = 60  # seconds; a sanitizer build starts slowly
failures = []


class Run:
    """advert --headless on the slave side of a new pty, its controlling terminal."""

    def __init__(self, cwd, *args, ignore=()):
        self.master, slave = os.openpty()
        self.before = termios.tcgetattr(slave)
        self.slave_name = os.ttyname(slave)
        self.output = b""
        self.pid = os.fork()
        if self.pid == 0:
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            for fd in (0, 1, 2):
                os.dup2(slave, fd)
            for sig in ignore:
                signal.signal(sig, signal.SIG_IGN)
            os.chdir(cwd)
            os.execv(ADVERT, [ADVERT, "--headless", *args])
        os.close(slave)

    def drain(self, wait):
        ready, _, _ = select.select([self.master], [], [], wait)
        if ready:
            try:
                self.output += os.read(self.master, 65536)
            except OSError:
                pass

    def wait_until(self, what, done):
        end = time.monotonic() + TIMEOUT
        while not done():
            if time.monotonic() > end:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
                raise AssertionError(f"timed out waiting for {what}; output so far: {self.output!r}")
            self.drain(0.01)

    def waiting_in(self, *places):
        try:
            with open(f"/proc/{self.pid}/wchan") as f:
                return any(p in f.read() for p in places)
        except OSError:
            return False

    def end(self):
        """The wait status, once the process has gone; the terminal checked."""
        status = []

        def reaped():
            pid, st = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                status.append(st)
            return bool(status)

        self.wait_until("the end", reaped)
        fd = os.open(self.slave_name, os.O_RDWR | os.O_NOCTTY)
        after = termios.tcgetattr(fd)
        os.close(fd)
        os.close(self.master)
        return status[0], after == self.before


def check(name, ok, what):
    if not ok:
        failures.append(name)
        print(f"FAIL {name}: {what}")


work = tempfile.mkdtemp(prefix="blocked_output_pty_test_")
try:
    fifo = os.path.join(work, "f.y4m")
    os.mkfifo(fifo)
    for sig in (signal.SIGTERM, signal.SIGINT):
        # No reader: the open waits.
        run = Run(work, "--frames", "200", "--trace", "t.jsonl", "--record", "f.y4m")
        run.wait_until("the FIFO's open", lambda: run.waiting_in("wait_for_partner", "fifo_open"))
        os.kill(run.pid, sig)
        status, restored = run.end()
        name = f"{sig.name} at a blocked open"
        check(name, os.WIFSIGNALED(status) and os.WTERMSIG(status) == sig, f"wait status {status:#x}")
        check(name, restored, "the terminal was not restored")
        check(name, os.listdir(work) == ["f.y4m"], f"left {os.listdir(work)}")

        # A reader that holds the FIFO and never reads: a write waits.
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        run = Run(work, "--frames", "200", "--trace", "t.jsonl", "--record", "f.y4m")
        run.wait_until("a blocked write", lambda: run.waiting_in("pipe_write"))
        os.kill(run.pid, sig)
        status, restored = run.end()
        os.close(reader)
        name = f"{sig.name} at a blocked write"
        check(name, os.WIFSIGNALED(status) and os.WTERMSIG(status) == sig, f"wait status {status:#x}")
        check(name, restored, "the terminal was not restored")
        check(name, os.listdir(work) == ["f.y4m"], f"left {os.listdir(work)}")

    # nohup: SIGHUP ignored before the start stays ignored. Were it taken,
    # the SIGTERM after it would be a second signal and end the process by
    # the signal instead of the run ending with 143.
    run = Run(work, "--frames", "100000000", "--trace", "nh.jsonl", ignore=(signal.SIGHUP,))
    run.wait_until("the run", lambda: any(n.startswith(".nh.jsonl.partial-") for n in os.listdir(work)))
    os.kill(run.pid, signal.SIGHUP)
    os.kill(run.pid, signal.SIGTERM)
    status, restored = run.end()
    check("nohup", os.WIFEXITED(status) and os.WEXITSTATUS(status) == 143, f"wait status {status:#x}")
    check("nohup", restored, "the terminal was not restored")
finally:
    shutil.rmtree(work, ignore_errors=True)

sys.exit(1 if failures else 0)

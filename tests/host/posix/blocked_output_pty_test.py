#!/usr/bin/env python3
"""The first signal on a real terminal (a pty) while an output waits on a
FIFO's reader: at the open (no reader yet) and at a write (a reader that
holds the FIFO and does not read). The signal ends the process at once, as
it ends a shell's ">" waiting there; the terminal is left as it was found
and no temporary file stays. And a signal ignored at the start, as nohup
leaves SIGHUP, stays ignored: the run goes on to its next signal.

usage: blocked_output_pty_test.py ADVERT
"""
import os
import shutil
import signal
import sys
import tempfile
import termios

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_run import PtyRun  # noqa: E402

ADVERT = os.path.realpath(sys.argv[1])
failures = []


class Run(PtyRun):
    """advert --headless on the slave side of a new pty, its controlling terminal."""

    def __init__(self, cwd, *args, ignore=()):
        def start():
            for sig in ignore:
                signal.signal(sig, signal.SIG_IGN)
            os.chdir(cwd)
            os.execv(ADVERT, [ADVERT, "--headless", *args])

        super().__init__(start)

    def waiting_in(self, *places):
        try:
            with open(f"/proc/{self.pid}/wchan") as f:
                return any(p in f.read() for p in places)
        except OSError:
            return False

    def end(self):
        """The wait status, once the process has gone; the terminal checked."""
        status = self.wait_for_end()
        fd = os.open(self.slave_name, os.O_RDWR | os.O_NOCTTY)
        after = termios.tcgetattr(fd)
        os.close(fd)
        os.close(self.master)
        return status, after == self.before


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

#!/usr/bin/env python3
"""invite's sound menu on a real terminal (a pty): typed escape sequences,
typed Ctrl+C and Ctrl+\\, and every signal that ends the process. Each run must
end with the expected code and leave the terminal exactly as it found it.

usage: terminal_pty_test.py INVITE DATA_DIR
"""
import fcntl
import os
import select
import signal
import sys
import termios
import time

INVITE, DATA = sys.argv[1], sys.argv[2]
TIMEOUT = 60  # seconds; a sanitizer build starts slowly


class Run:
    """invite on the slave side of a new pty, its controlling terminal."""

    def __init__(self, *args):
        self.master, slave = os.openpty()
        self.before = termios.tcgetattr(slave)
        self.output = b""
        self.pid = os.fork()
        if self.pid == 0:
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            for fd in (0, 1, 2):
                os.dup2(slave, fd)
            os.execv(INVITE, [INVITE, "--headless", "--dir", DATA, *args])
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
                try:
                    os.kill(self.pid, signal.SIGKILL)
                    os.waitpid(self.pid, 0)
                except OSError:
                    pass
                raise AssertionError(f"timed out waiting for {what}; output so far: {self.output!r}")
            self.drain(0.01)

    def wait_for_raw_mode(self):
        # The first key read puts the terminal in raw mode.
        self.wait_until("raw mode", lambda: not termios.tcgetattr(self.master)[3] & termios.ICANON)

    def type(self, data):
        os.write(self.master, data)

    def finish(self):
        """The exit code, once the program has ended; checks the terminal."""
        status = []

        def ended():
            pid, st = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                status.append(st)
            return bool(status)

        self.wait_until("the end", ended)
        self.drain(0)
        after = termios.tcgetattr(self.master)
        os.close(self.master)
        if after != self.before:
            raise AssertionError(f"terminal left changed: {self.before} -> {after}")
        return os.waitstatus_to_exitcode(status[0])


failures = []


def case(name, expected, body):
    """Runs one case: body() starts a Run, acts on it and returns it."""
    try:
        run = body()
        got = run.finish()
        if got != expected:
            failures.append(f"{name}: exit {got}, expected {expected}; output {run.output[-300:]!r}")
    except AssertionError as e:
        failures.append(f"{name}: {e}")


def typed_sequences():
    # Broken, long and nested sequences are dropped or read as keys, never
    # misread or fatal; then 1 (no sound) and the intro runs its frames.
    run = Run("--frames", "30")
    run.wait_for_raw_mode()
    for k in (b"\x1b[" + b"9" * 40 + b"~",    # a number far past any int
              b"\x1b[1;" + b"9" * 40 + b"A",  # a huge modifier on an arrow
              b"\x1b[" + b"1;" * 60 + b"5~",  # many parameters
              b"\x1b[\x1b[B",                 # ESC inside a sequence
              b"\x1b[?2004h"):                # a private sequence
        run.type(k)
    run.type(b"1")
    return run


case("typed sequences, then 1", 0, typed_sequences)

# Signals at the menu, with the terminal in raw mode. INT and QUIT are typed,
# as a user sends them; the rest come from another process.
typed = {signal.SIGINT: b"\x03", signal.SIGQUIT: b"\x1c"}


def signalled(sig):
    run = Run()
    run.wait_for_raw_mode()
    if sig in typed:
        run.type(typed[sig])
    else:
        os.kill(run.pid, sig)
    return run


for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGPIPE,
            signal.SIGALRM, signal.SIGUSR1, signal.SIGUSR2, signal.SIGABRT):
    case(sig.name, 128 + sig, lambda: signalled(sig))

for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)

"""A program on the slave side of a new pty, its controlling terminal: what
it writes there drained from the master side, waits on conditions and on
its end, and the terminal's settings from before it started to hold its
own against."""
import fcntl
import os
import select
import signal
import termios
import time

TIMEOUT = 60  # seconds; a sanitizer build starts slowly


class PtyRun:
    """`start()` runs in the child, in a session of its own with the pty's
    slave as its terminal and its standard streams, and execs the program;
    a child whose exec fails ends there."""

    def __init__(self, start):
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
            try:
                start()
            finally:
                os._exit(127)
        os.close(slave)

    def drain(self, wait):
        """What the program wrote, for up to `wait` seconds."""
        ready, _, _ = select.select([self.master], [], [], wait)
        if ready:
            try:
                self.output += os.read(self.master, 65536)
            except OSError:
                pass

    def wait_until(self, what, done):
        """Drains until `done()`; past TIMEOUT the program is killed and the
        wait fails, naming `what`."""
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

    def wait_for_end(self):
        """The wait status, once the process has gone."""
        status = []

        def ended():
            pid, st = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                status.append(st)
            return bool(status)

        self.wait_until("the end", ended)
        return status[0]

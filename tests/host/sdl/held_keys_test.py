#!/usr/bin/env python3
"""Viewer's keys held down in a real window (a private Xvfb whose key repeat
is made fast): a held Space pauses once, however many times the X server
repeats it, and the run stays paused after it is let go; a held `.` steps
once a repeat, so the paused run moves on by more than one frame.

    held_keys_test.py ADVERT
"""
import os
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_keys_test import end_with_escape, start_xvfb, stop, xdotool  # noqa: E402


class Trace:
    """The run's trace read from a pipe (a stream takes a line a frame)."""

    def __init__(self, run):
        self.lines = 0
        threading.Thread(target=self._read, args=(run.stdout,), daemon=True).start()

    def _read(self, pipe):
        for line in pipe:
            if line.startswith(b'{"frame"'):
                self.lines += 1


def wait_for(what, condition, seconds=30):
    give_up = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > give_up:
            raise RuntimeError(f"timed out waiting for {what}")
        time.sleep(0.02)


def still(trace, seconds=0.6):
    """True when the trace did not grow for `seconds`."""
    lines = trace.lines
    time.sleep(seconds)
    return trace.lines == lines


def hold(env, key, repeats_seconds=0.6):
    """`key` held through many of the server's repeats (40 a second after 100 ms)."""
    xdotool(env, "keydown", key)
    time.sleep(repeats_seconds)
    xdotool(env, "keyup", key)


def main():
    advert = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as work:
        server, env = start_xvfb(work)
        subprocess.run(["xset", "r", "on", "r", "rate", "100", "40"], env=env, check=True)
        run = subprocess.Popen([advert, "--console", "terminal", "--trace", "/dev/stdout"], cwd=work, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        trace = Trace(run)
        try:
            window = xdotool(env, "search", "--sync", "--onlyvisible", "--name", "advert").split("\n")[0]
            xdotool(env, "windowfocus", "--sync", window)
            wait_for("the run to go", lambda: trace.lines > 70)
            hold(env, "space")
            # Paused once, however often it repeated: the run stays still.
            wait_for(f"the run to pause (at {trace.lines} lines)", lambda: still(trace), 10)
            if not still(trace, 1.0):
                failures.append("a held Space left the run going")
            # A held `.` steps at each repeat: frames come while it is held, and stop after.
            before = trace.lines
            hold(env, "period")
            wait_for("the steps to end", lambda: still(trace), 10)
            if trace.lines - before < 3:
                failures.append(f"a held . stepped {trace.lines - before} frames, not one a repeat")
            if failure := end_with_escape(env, run, 30):
                failures.append(failure)
        except Exception as e:  # the run must not outlive the test
            failures.append(f"{type(e).__name__}: {e}")
        finally:
            stop(run, server)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""--keep-open in a real window (a private Xvfb): the advert ends (its
scripted ESC), the window stays on the last frame; Home there watches the
run again from the start, exactly (the frames after the end are the run's
own from frame 0), to its end again; ESC then closes the window with the
program's exit status.

    keep_open_test.py ADVERT
"""
import os
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_keys_test import start_xvfb, stop, xdotool  # noqa: E402


class TraceReader:
    """The trace through a FIFO, as the run writes it: a file's trace goes
    out in blocks of many lines, a stream's a line at a time."""

    def __init__(self, path):
        os.mkfifo(path)
        self.path, self.lines = path, []
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()

    def read(self):
        with open(self.path) as f:
            for line in f:
                self.lines.append(line.rstrip("\n"))


def wait_until(test, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if test():
            return
        time.sleep(0.05)
    raise TimeoutError(what)


def settled_lines(reader, run):
    """The trace's lines once they stop growing (the end holds), the run still there."""
    last, since = -1, time.monotonic()
    while time.monotonic() - since < 1.0:
        if run.poll() is not None:
            raise RuntimeError(f"the run ended: exit {run.returncode}")
        n = len(reader.lines)
        if n != last:
            last, since = n, time.monotonic()
        time.sleep(0.05)
    return last


def main():
    advert = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as work:
        server, env = start_xvfb(work)
        trace = os.path.join(work, "window.trace")
        reader = TraceReader(trace)
        run = subprocess.Popen([advert, "--console", "terminal", "--keep-open", "--keys", "esc@150", "--trace", trace],
                               cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               env=env)
        try:
            window = xdotool(env, "search", "--sync", "--onlyvisible", "--name", "advert").split("\n")[0]
            xdotool(env, "windowfocus", "--sync", window)
            first = settled_lines(reader, run)
            xdotool(env, "key", "Home")
            wait_until(lambda: len(reader.lines) > first, 30, "Home to watch again")
            second = settled_lines(reader, run)
            # The stream's last lines may still wait in its buffer while the
            # end holds: the whole trace is judged once the run has closed.
            if second <= first:
                failures.append(f"{first} frames to the end, and none more after Home")
            xdotool(env, "key", "Escape")
            code = run.wait(timeout=30)
            if code != 0:
                failures.append(f"exit {code}: {run.stderr.read().decode()}")
        except Exception as e:  # the run must not outlive the test
            failures.append(f"{type(e).__name__}: {e}")
        finally:
            stop(run, server)
        if not failures:
            reader.thread.join(30)
            lines = reader.lines
            headless = os.path.join(work, "headless.trace")
            subprocess.run([advert, "--headless", "--keys", "esc@150", "--trace", headless], cwd=work,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=60, check=True)
            with open(headless) as f:
                once = f.read().splitlines()
            if lines != once + once:
                failures.append(f"{len(lines)} frames in all, not the run's {len(once)} twice")
    for f in failures:
        print("FAIL:", f, file=sys.stderr)
    if failures:
        sys.exit(1)
    print("kept open, the end seeks back, plays again and closes on ESC")


main()

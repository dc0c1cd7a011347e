#!/usr/bin/env python3
"""--keep-open in a real window (a private Xvfb): the advert ends (its
scripted ESC), the window stays on the last frame; Home there watches the
run again from the start, exactly (the frames after the end are the run's
own from frame 0), to its end again; ESC then closes the window with the
program's exit status.

    keep_open_test.py ADVERT
"""
import glob
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_keys_test import start_xvfb, stop, xdotool  # noqa: E402


def partial_lines(work):
    # The trace is written beside its name and renamed at the end.
    lines = 0
    for path in glob.glob(os.path.join(work, ".window.trace.partial-*")):
        with open(path) as f:
            lines += sum(1 for _ in f)
    return lines


def wait_until(test, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if test():
            return
        time.sleep(0.05)
    raise TimeoutError(what)


def settled_lines(work, run):
    """The trace's lines once they stop growing (the end holds), the run still there."""
    last, since = -1, time.monotonic()
    while time.monotonic() - since < 1.0:
        if run.poll() is not None:
            raise RuntimeError(f"the run ended: exit {run.returncode}")
        n = partial_lines(work)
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
        run = subprocess.Popen([advert, "--console", "terminal", "--keep-open", "--keys", "esc@150", "--trace", trace],
                               cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               env=env)
        try:
            window = xdotool(env, "search", "--sync", "--onlyvisible", "--name", "advert").split("\n")[0]
            xdotool(env, "windowfocus", "--sync", window)
            first = settled_lines(work, run)
            xdotool(env, "key", "Home")
            wait_until(lambda: partial_lines(work) > first, 30, "Home to watch again")
            second = settled_lines(work, run)
            if second != 2 * first:
                failures.append(f"{first} frames to the end, then {second - first} after Home")
            xdotool(env, "key", "Escape")
            code = run.wait(timeout=30)
            if code != 0:
                failures.append(f"exit {code}: {run.stderr.read().decode()}")
        except Exception as e:  # the run must not outlive the test
            failures.append(f"{type(e).__name__}: {e}")
        finally:
            stop(run, server)
        if not failures:
            with open(trace) as f:
                lines = f.read().splitlines()
            half = len(lines) // 2
            if lines[:half] != lines[half:]:
                failures.append("the frames watched again are not the run's")
    for f in failures:
        print("FAIL:", f, file=sys.stderr)
    if failures:
        sys.exit(1)
    print("kept open, the end seeks back, plays again and closes on ESC")


main()

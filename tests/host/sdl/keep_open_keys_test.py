#!/usr/bin/env python3
"""Keys pressed while --keep-open holds the end, in a real window (a private
Xvfb): they have no program to go to, so the run watched again after Home
starts without them. The keys saved at the close (--save-keys) are the
script's alone, and the run watched again is the first, frame for frame.

    keep_open_keys_test.py ADVERT
"""
import os
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_keys_test import start_xvfb, stop, xdotool  # noqa: E402


def count_lines(fifo, lines):
    """The trace's lines as the run streams them through a FIFO."""
    with open(fifo) as f:
        for line in f:
            lines.append(line.rstrip("\n"))


def held_at_end(lines, run):
    """Waits until the trace stops growing for a second (the end holds), the
    run still there; how many lines it has then."""
    last, since = -1, time.monotonic()
    while time.monotonic() - since < 1.0:
        if run.poll() is not None:
            raise RuntimeError(f"the run ended: exit {run.returncode}")
        if len(lines) != last:
            last, since = len(lines), time.monotonic()
        time.sleep(0.05)
    return last


def main():
    advert = os.path.abspath(sys.argv[1])
    failures = []
    script = "esc@150"
    with tempfile.TemporaryDirectory() as work:
        server, env = start_xvfb(work)
        trace, saved = os.path.join(work, "window.trace"), os.path.join(work, "keys.txt")
        os.mkfifo(trace)
        lines = []
        reader = threading.Thread(target=count_lines, args=(trace, lines), daemon=True)
        reader.start()
        run = subprocess.Popen([advert, "--console", "terminal", "--keep-open", "--keys", script, "--trace", trace,
                                "--save-keys", saved], cwd=work, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
        try:
            window = xdotool(env, "search", "--sync", "--onlyvisible", "--name", "advert").split("\n")[0]
            xdotool(env, "windowfocus", "--sync", window)
            first = held_at_end(lines, run)
            # Keys for the program, typed at the end held, then Home.
            xdotool(env, "key", "a", "x", "Return")
            xdotool(env, "key", "Home")
            deadline = time.monotonic() + 30
            while len(lines) <= first and time.monotonic() < deadline:
                time.sleep(0.05)
            held_at_end(lines, run)
            xdotool(env, "key", "Escape")
            code = run.wait(timeout=30)
            if code != 0:
                failures.append(f"exit {code}: {run.stderr.read().decode()}")
        except Exception as e:  # the run must not outlive the test
            failures.append(f"{type(e).__name__}: {e}")
        finally:
            stop(run, server)
        if not failures:
            reader.join(30)
            with open(saved) as f:
                keys = f.read().strip()
            if keys != "esc+@150,esc-@157":
                failures.append(f"the keys that reached the program: {keys!r}, not the script's alone")
            headless = os.path.join(work, "headless.trace")
            subprocess.run([advert, "--headless", "--keys", script, "--trace", headless], cwd=work,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=60, check=True)
            with open(headless) as f:
                once = f.read().splitlines()
            if lines != once + once:
                failures.append(f"{len(lines)} frames in all, not the run's {len(once)} twice")
    for f in failures:
        print("FAIL:", f, file=sys.stderr)
    if failures:
        sys.exit(1)
    print("keys pressed at the end held do not reach the run watched again")


main()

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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_keys_test import start_xvfb, xdotool  # noqa: E402
from running_trace import TraceReader, settled_lines  # noqa: E402
from window_rig import focused_window, kept_in_bounds, report, start_window_run, wait_until  # noqa: E402


def main():
    advert = os.path.abspath(sys.argv[1])
    failures = []
    script = "esc@150"
    with tempfile.TemporaryDirectory() as work:
        server, env = start_xvfb(work)
        trace, saved = os.path.join(work, "window.trace"), os.path.join(work, "keys.txt")
        reader = TraceReader(trace)
        run = start_window_run(advert, ["--keep-open", "--keys", script, "--trace", trace, "--save-keys", saved], work,
                               env)
        with kept_in_bounds(failures, run, server):
            focused_window(env)
            first = settled_lines(reader, run)
            # Keys for the program, typed at the end held, then Home.
            xdotool(env, "key", "a", "x", "Return")
            xdotool(env, "key", "Home")
            wait_until(lambda: len(reader.lines) > first, 30, "Home to watch again")
            settled_lines(reader, run)
            xdotool(env, "key", "Escape")
            code = run.wait(timeout=30)
            if code != 0:
                failures.append(f"exit {code}: {run.stderr.read().decode()}")
        if not failures:
            reader.thread.join(30)
            with open(saved) as f:
                keys = f.read().strip()
            if keys != "esc+@150,esc-@157":
                failures.append(f"the keys that reached the program: {keys!r}, not the script's alone")
            headless = os.path.join(work, "headless.trace")
            subprocess.run([advert, "--headless", "--keys", script, "--trace", headless], cwd=work,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=60, check=True)
            with open(headless) as f:
                once = f.read().splitlines()
            if reader.lines != once + once:
                failures.append(f"{len(reader.lines)} frames in all, not the run's {len(once)} twice")
    report(failures, "keys pressed at the end held do not reach the run watched again")


if __name__ == "__main__":
    main()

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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_keys_test import start_xvfb, xdotool  # noqa: E402
from running_trace import TraceReader, settled_lines  # noqa: E402
from window_rig import focused_window, kept_in_bounds, report, start_window_run, wait_until  # noqa: E402


def main():
    advert = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as work:
        server, env = start_xvfb(work)
        trace = os.path.join(work, "window.trace")
        reader = TraceReader(trace)
        run = start_window_run(advert, ["--keep-open", "--keys", "esc@150", "--trace", trace], work, env)
        with kept_in_bounds(failures, run, server):
            window = focused_window(env)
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
    report(failures, "kept open, the end seeks back, plays again and closes on ESC")


if __name__ == "__main__":
    main()

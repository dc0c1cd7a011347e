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

# The run's keys: ESC at frame 150 ends it.
SCRIPT = "esc@150"


def watched_again(advert, work, failures, typed_at_end=(), more_args=()):
    """The advert kept open in a window to its end, `typed_at_end` typed
    there, then Home, the end again and ESC; a failure in `failures` unless
    it closed well and its trace is the headless run's twice."""
    server, env = start_xvfb(work)
    trace = os.path.join(work, "window.trace")
    reader = TraceReader(trace)
    run = start_window_run(advert, ["--keep-open", "--keys", SCRIPT, "--trace", trace, *more_args], work, env)
    with kept_in_bounds(failures, run, server):
        focused_window(env)
        first = settled_lines(reader, run)
        if typed_at_end:
            xdotool(env, "key", *typed_at_end)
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
    if failures:
        return
    reader.thread.join(30)
    headless = os.path.join(work, "headless.trace")
    subprocess.run([advert, "--headless", "--keys", SCRIPT, "--trace", headless], cwd=work,
                   stdin=subprocess.DEVNULL, capture_output=True, timeout=60, check=True)
    with open(headless) as f:
        once = f.read().splitlines()
    if reader.lines != once + once:
        failures.append(f"{len(reader.lines)} frames in all, not the run's {len(once)} twice")


def main():
    advert = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as work:
        watched_again(advert, work, failures)
    report(failures, "kept open, the end seeks back, plays again and closes on ESC")


if __name__ == "__main__":
    main()

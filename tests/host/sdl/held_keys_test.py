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
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_keys_test import end_with_escape, start_xvfb, xdotool  # noqa: E402
from running_trace import TraceReader  # noqa: E402
from window_rig import focused_window, kept_in_bounds, report, start_window_run, wait_until  # noqa: E402


def still(trace, seconds=0.6):
    """True when the trace did not grow for `seconds`."""
    lines = len(trace.lines)
    time.sleep(seconds)
    return len(trace.lines) == lines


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
        # A stream: the trace takes a line a frame.
        trace = TraceReader(os.path.join(work, "window.trace"))
        run = start_window_run(advert, ["--trace", trace.path], work, env)
        with kept_in_bounds(failures, run, server):
            focused_window(env)
            wait_until(lambda: len(trace.lines) > 70, 30, "the run to go", every=0.02)
            hold(env, "space")
            # Paused once, however often it repeated: the run stays still.
            wait_until(lambda: still(trace), 10, f"the run to pause (at {len(trace.lines)} lines)", every=0.02)
            if not still(trace, 1.0):
                failures.append("a held Space left the run going")
            # A held `.` steps at each repeat: frames come while it is held, and stop after.
            before = len(trace.lines)
            hold(env, "period")
            wait_until(lambda: still(trace), 10, "the steps to end", every=0.02)
            if len(trace.lines) - before < 3:
                failures.append(f"a held . stepped {len(trace.lines) - before} frames, not one a repeat")
            if failure := end_with_escape(env, run, 30):
                failures.append(failure)
    report(failures, "a held Space pauses once, a held . steps at each repeat")


if __name__ == "__main__":
    main()

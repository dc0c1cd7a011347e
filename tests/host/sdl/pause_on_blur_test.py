#!/usr/bin/env python3
"""--pause-on-blur in a real window (a private Xvfb): with the keyboard's
focus given elsewhere (the root window) the run pauses (its trace stops
growing), and with the focus back it goes on to its end.

    pause_on_blur_test.py ADVERT
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_keys_test import end_with_escape, start_xvfb, xdotool  # noqa: E402
from running_trace import partial_size  # noqa: E402
from window_rig import focused_window, kept_in_bounds, report, start_window_run, wait_until  # noqa: E402


def still_for(work, seconds, within):
    """Whether the trace stands still for `seconds` on end, within `within` seconds."""
    deadline = time.monotonic() + within
    size, since = partial_size(work), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.05)
        if partial_size(work) != size:
            size, since = partial_size(work), time.monotonic()
        elif time.monotonic() - since >= seconds:
            return True
    return False


def main():
    advert = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as work:
        server, env = start_xvfb(work)
        run = start_window_run(advert, ["--pause-on-blur", "--trace", os.path.join(work, "window.trace")], work, env)
        with kept_in_bounds(failures, run, server):
            window = focused_window(env)
            wait_until(lambda: partial_size(work) > 20000, 30, "the advert to run")
            root = subprocess.run(["xwininfo", "-root"], env=env, capture_output=True, text=True,
                                  check=True).stdout.split("Window id: ")[1].split()[0]
            xdotool(env, "windowfocus", root)
            if not still_for(work, 1.0, 10):
                failures.append("the focus went elsewhere, yet the run went on")
            xdotool(env, "windowfocus", "--sync", window)
            size = partial_size(work)
            wait_until(lambda: partial_size(work) > size + 20000, 30, "the focus back to let it go on")
            if failure := end_with_escape(env, run, 30):
                failures.append(failure)
    report(failures, "a window without the focus pauses, and goes on with it")


main()

#!/usr/bin/env python3
"""Go to in a real window (a private Xvfb): paused, `g` then a frame number
and Enter lands on that frame, `g` and a time (0:05) on the frame of that
time; F12 then equals --screenshot of the frame; a text that is neither is
refused on the picture and the run stays where it was.

    go_to_test.py ADVERT
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_keys_test import end_with_escape, start_xvfb, xdotool  # noqa: E402
from window_rig import (F12, as_from_desktop, focused_window, kept_in_bounds, report, screenshots,  # noqa: E402
                        start_window_run)


def main():
    advert = os.path.abspath(sys.argv[1])
    failures = []
    # What is typed, as keys, and the frame it lands on (5 s: 350.4 frames).
    cases = [(["4", "0", "0"], 400), (["0", "shift+semicolon", "0", "5"], 350), (["1", "2", "3", "4"], 1234)]
    with tempfile.TemporaryDirectory() as work:
        shots = screenshots(advert, work, [frame for _, frame in cases])
        server, env = start_xvfb(work)
        as_from_desktop(env, work)
        run = start_window_run(advert, [], work, env)
        grab = F12(env, work)
        with kept_in_bounds(failures, run, server):
            focused_window(env)
            xdotool(env, "key", "space")
            for keys, frame in cases:
                xdotool(env, "key", "g", *keys, "Return")
                # Paused, the frame landed on stays: F12 until it shows it.
                grab.until(shots[frame], 20, f"g {' '.join(keys)} Enter did not land on frame {frame}")
            # Neither a frame nor a time: refused, and the frame stays.
            xdotool(env, "key", "g", "period", "Return")
            if grab() != shots[cases[-1][1]]:
                failures.append("a text that is no time went somewhere")
            if failure := end_with_escape(env, run, 30):
                failures.append(failure)
    report(failures, "go to lands on the frame typed")


main()

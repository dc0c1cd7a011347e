#!/usr/bin/env python3
"""The viewer's panel in a real window (a private Xvfb): paused, `?` draws
the keys over the top of the picture and `?` again takes them away, to the
bare picture; `i` draws the live figures.

    viewer_panel_test.py ADVERT
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_keys_test import end_with_escape, start_xvfb, xdotool  # noqa: E402
from window_rig import (as_from_desktop, focused_window, grab, kept_in_bounds, report, settled_grab,  # noqa: E402
                        start_window_run, wait_until, window_geometry)


class Top:
    """The top rows of the window, as the server holds them."""

    def __init__(self, env, window):
        self.env, self.geometry = env, window_geometry(env, window)

    def grab(self):
        return grab(self.env, self.geometry["X"], self.geometry["Y"], self.geometry["WIDTH"], 80)


def main():
    advert = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as work:
        server, env = start_xvfb(work)
        as_from_desktop(env, work)
        run = start_window_run(advert, ["--scale", "2"], work, env)
        with kept_in_bounds(failures, run, server):
            window = focused_window(env)
            top = Top(env, window)
            xdotool(env, "key", "space")
            # Paused, the picture stands still: the top rows stay as they are.
            bare = settled_grab(top.grab, 10, "the pause")

            def lit(rows):
                # White text on the darkened rows.
                return sum(1 for i in range(0, len(rows), 3) if rows[i:i + 3] == b"\xff\xff\xff")

            for key, what in (("question", "the keys"), ("question", "no panel"), ("i", "the figures")):
                xdotool(env, "key", key)
                if what == "no panel":
                    wait_until(lambda: top.grab() == bare, 10, f"{key} to take the panel away")
                else:
                    wait_until(lambda: lit(top.grab()) > 500, 10, f"{key} to draw {what}")
            if failure := end_with_escape(env, run, 30):
                failures.append(failure)
    report(failures, "? and i draw the panel over the picture and take it away")


main()

#!/usr/bin/env python3
"""The timeline's bar in a real window (a private Xvfb), over a live advert:
a move of the mouse brings it over the bottom of the picture; F12 while it
shows saves the frame without it, equal to --screenshot of that frame; a
click on the bar seeks to the frame under the pointer, as the timeline's
maths gives it, and F12 then saves that frame.

    timeline_bar_test.py ADVERT
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_keys_test import end_with_escape, start_xvfb, xdotool  # noqa: E402
from running_trace import wait_for_frame, wait_for_pause  # noqa: E402
from window_rig import (as_from_desktop, focused_window, grab, kept_in_bounds, report, saved_screenshot,  # noqa: E402
                        start_window_run, wait_until, window_geometry)

# The window at --scale 2 is 640x480, the picture all of it; the bar's track
# lies 6 pixels in from either side, 6 pixels tall, 6 above the bottom.
WIDTH, HEIGHT, MARGIN, TRACK_H = 640, 480, 6, 6
TRACK_W, TRACK_Y = WIDTH - 2 * MARGIN, HEIGHT - MARGIN - TRACK_H
# The frame rate: 125875/1796 frames a second.
RATE_NUM, RATE_DEN = 125875, 1796


def frame_at(x, furthest):
    """The timeline's frame under track pixel x (host/core/timeline.cpp)."""
    minutes = furthest * RATE_DEN // (60 * RATE_NUM) + 1
    extent = -(-minutes * 60 * RATE_NUM // RATE_DEN)
    span = TRACK_W - 1
    return min(-(-x * extent // span), furthest)


def frames_of(path):
    with open(path) as f:
        return [int(line.split(",")[0].split(":")[1]) for line in f]


class Screen:
    def __init__(self, env, window):
        self.env = env
        geometry = window_geometry(env, window)
        self.x, self.y = geometry["X"], geometry["Y"]
        if (geometry["WIDTH"], geometry["HEIGHT"]) != (WIDTH, HEIGHT):
            raise RuntimeError(f"the window is {geometry['WIDTH']}x{geometry['HEIGHT']}")

    def rect(self, x, y, w, h):
        """The RGB bytes of w x h pixels from (x, y) of the window, as the
        server holds them (None when it could not be read)."""
        out = grab(self.env, self.x + x, self.y + y, w, h)
        return out if len(out) == w * h * 3 else None

    def row(self, y):
        """The RGB bytes of row y of the window."""
        return self.rect(0, y, WIDTH, 1)

    def bar_shown(self):
        # The part of the track the run has not reached: its own grey, all along.
        row = self.row(TRACK_Y + TRACK_H // 2)
        return row is not None and row[(WIDTH - 100) * 3:(WIDTH - MARGIN - 2) * 3] == b"\x50" * ((94 - 2) * 3)


def main():
    advert = os.path.abspath(sys.argv[1])
    failures = []
    shots = []
    with tempfile.TemporaryDirectory() as work:
        server, env = start_xvfb(work)
        as_from_desktop(env, work)
        trace = os.path.join(work, "window.trace")
        run = start_window_run(advert, ["--scale", "2", "--trace", trace], work, env)
        with kept_in_bounds(failures, run, server):
            window = focused_window(env)
            screen = Screen(env, window)
            wait_for_frame(work, 700)
            xdotool(env, "key", "space")
            wait_for_pause(work)
            # A move brings the bar; F12 in the same poll saves the frame under it.
            xdotool(env, "mousemove", "--window", window, "300", "200")
            wait_until(screen.bar_shown, 30, "no bar after a move of the mouse")
            xdotool(env, "mousemove", "--window", window, "310", "210", "key", "F12")
            shots.append(saved_screenshot(work, 1))
            # A click on the bar; F12 until the frame saved is no longer the paused one.
            xdotool(env, "mousemove", "--window", window, "300", "200")
            wait_until(screen.bar_shown, 30, "no bar before the click")
            xdotool(env, "mousemove", "--window", window, str(MARGIN + 30), str(TRACK_Y + 1), "click", "1")
            n = 2
            while True:
                xdotool(env, "key", "F12")
                shots.append(saved_screenshot(work, n))
                if shots[-1] != shots[0] or n > 60:
                    break
                n += 1
                time.sleep(0.1)
            # Played on, then ended.
            xdotool(env, "key", "space")
            if failure := end_with_escape(env, run, 60):
                failures.append(failure)

        if not failures:
            shown = frames_of(trace)
            seek = next((i for i in range(1, len(shown)) if shown[i] <= shown[i - 1]), None)
            if seek is None:
                failures.append("the click on the bar did not seek")
            else:
                paused, landed = shown[seek - 1], shown[seek]
                # The run had been no further than the frame paused on (and the frames
                # it made ahead for their sound): far enough from a minute's end.
                want = frame_at(30, paused)
                if landed != want:
                    failures.append(f"a click at x 30 of the track landed on {landed}, not {want}")
                expected = [os.path.join(work, f"frame_{f}.png") for f in (paused, landed)]
                subprocess.run([advert, "--headless", "--frames", str(paused + 1), "--screenshot",
                                f"{paused}:{expected[0]}", "--screenshot", f"{landed}:{expected[1]}"],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True, timeout=60)
                for got, path in zip([shots[0], shots[-1]], expected):
                    with open(path, "rb") as f:
                        if got != f.read():
                            failures.append(f"F12 did not save {os.path.basename(path)} as --screenshot does")
    report(failures, "the bar shows over the picture, F12 saves the frame without it, a click on it seeks")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The timeline's bar in a real window (a private Xvfb), over a live advert:
a move of the mouse brings it over the bottom of the picture; F12 while it
shows saves the frame without it, equal to --screenshot of that frame; a
click on the bar seeks to the frame under the pointer, as the timeline's
maths gives it, and F12 then saves that frame.

    timeline_bar_test.py ADVERT
"""
import glob
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_keys_test import end_with_escape, start_xvfb, stop, xdotool  # noqa: E402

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


def partial(work):
    # The trace is written beside its name and renamed at the end.
    paths = glob.glob(os.path.join(work, ".window.trace.partial-*"))
    return paths[0] if paths else None


def last_frame(path):
    # The last whole line of a file still being written.
    with open(path, "rb") as f:
        f.seek(max(0, os.path.getsize(path) - 8192))
        lines = f.read().split(b"\n")[:-1]
    return int(lines[-1].split(b",")[0].split(b":")[1]) if lines else -1


def wait_for(what, condition, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return
        time.sleep(0.05)
    raise TimeoutError(what)


class Screen:
    def __init__(self, env, window):
        self.env = env
        geometry = dict(line.split("=") for line in xdotool(env, "getwindowgeometry", "--shell", window).split())
        self.x, self.y = int(geometry["X"]), int(geometry["Y"])
        if (int(geometry["WIDTH"]), int(geometry["HEIGHT"])) != (WIDTH, HEIGHT):
            raise RuntimeError(f"the window is {geometry['WIDTH']}x{geometry['HEIGHT']}")

    def row(self, y):
        """The RGB bytes of row y of the window, as the server holds them."""
        out = subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "x11grab", "-video_size", f"{WIDTH}x1", "-i",
                              f"{self.env['DISPLAY']}+{self.x},{self.y + y}", "-frames:v", "1", "-f", "rawvideo",
                              "-pix_fmt", "rgb24", "-"], env=self.env, capture_output=True, timeout=30).stdout
        return out if len(out) == WIDTH * 3 else None

    def bar_shown(self):
        # The part of the track the run has not reached: its own grey, all along.
        row = self.row(TRACK_Y + TRACK_H // 2)
        return row is not None and row[(WIDTH - 100) * 3:(WIDTH - MARGIN - 2) * 3] == b"\x50" * ((94 - 2) * 3)


def screenshot(work, n):
    path = os.path.join(work, "Pictures", f"screenshot_{n:04d}.png")
    # Whole once its end is written.
    wait_for(f"F12 saved no {os.path.basename(path)}",
             lambda: os.path.exists(path) and open(path, "rb").read()[-8:-4] == b"IEND", 30)
    with open(path, "rb") as f:
        return f.read()


def main():
    advert = os.path.abspath(sys.argv[1])
    failures = []
    shots = []
    with tempfile.TemporaryDirectory() as work:
        server, env = start_xvfb(work)
        # Started as from a desktop, F12 saves into ~/Pictures, under the test's own folder.
        env["HOME"] = work
        env.pop("XDG_CONFIG_HOME", None)
        trace = os.path.join(work, "window.trace")
        run = subprocess.Popen([advert, "--console", "terminal", "--scale", "2", "--trace", trace], cwd=work,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
        try:
            window = xdotool(env, "search", "--sync", "--onlyvisible", "--name", "advert").split("\n")[0]
            xdotool(env, "windowfocus", "--sync", window)
            screen = Screen(env, window)
            wait_for("the advert never reached frame 700", lambda: partial(work) and last_frame(partial(work)) >= 700,
                     120)
            xdotool(env, "key", "space")
            # Paused: the trace stops growing (it is written some frames at a time).
            sizes = []
            wait_for("the advert did not pause", lambda: sizes.append(os.path.getsize(partial(work))) or
                     (len(sizes) > 30 and sizes[-1] == sizes[-31]), 30)
            # A move brings the bar; F12 in the same poll saves the frame under it.
            xdotool(env, "mousemove", "--window", window, "300", "200")
            wait_for("no bar after a move of the mouse", screen.bar_shown, 30)
            xdotool(env, "mousemove", "--window", window, "310", "210", "key", "F12")
            shots.append(screenshot(work, 1))
            # A click on the bar; F12 until the frame saved is no longer the paused one.
            xdotool(env, "mousemove", "--window", window, "300", "200")
            wait_for("no bar before the click", screen.bar_shown, 30)
            xdotool(env, "mousemove", "--window", window, str(MARGIN + 30), str(TRACK_Y + 1), "click", "1")
            n = 2
            while True:
                xdotool(env, "key", "F12")
                shots.append(screenshot(work, n))
                if shots[-1] != shots[0] or n > 60:
                    break
                n += 1
                time.sleep(0.1)
            # Played on, then ended.
            xdotool(env, "key", "space")
            if failure := end_with_escape(env, run, 60):
                failures.append(failure)
        except Exception as e:  # the run must not outlive the test
            failures.append(f"{type(e).__name__}: {e}")
        finally:
            stop(run, server)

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
    for f in failures:
        print("FAIL:", f, file=sys.stderr)
    if failures:
        sys.exit(1)
    print("the bar shows over the picture, F12 saves the frame without it, a click on it seeks")


main()

#!/usr/bin/env python3
"""The viewer's panel in a real window (a private Xvfb): paused, `?` draws
the keys over the top of the picture and `?` again takes them away, to the
bare picture; `i` draws the live figures.

    viewer_panel_test.py ADVERT
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_keys_test import end_with_escape, start_xvfb, stop, xdotool  # noqa: E402


def wait_until(test, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if test():
            return
        time.sleep(0.05)
    raise TimeoutError(what)


class Top:
    """The top rows of the window, as the server holds them."""

    def __init__(self, env, window):
        self.env = env
        geometry = dict(line.split("=") for line in xdotool(env, "getwindowgeometry", "--shell", window).split())
        self.x, self.y, self.w = int(geometry["X"]), int(geometry["Y"]), int(geometry["WIDTH"])

    def grab(self):
        return subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "x11grab", "-video_size", f"{self.w}x80", "-i",
                               f"{self.env['DISPLAY']}+{self.x},{self.y}", "-frames:v", "1", "-f", "rawvideo",
                               "-pix_fmt", "rgb24", "-"], env=self.env, capture_output=True, timeout=30).stdout


def main():
    advert = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as work:
        server, env = start_xvfb(work)
        env["HOME"] = work
        env.pop("XDG_CONFIG_HOME", None)
        run = subprocess.Popen([advert, "--console", "terminal", "--scale", "2"], cwd=work,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
        try:
            window = xdotool(env, "search", "--sync", "--onlyvisible", "--name", "advert").split("\n")[0]
            xdotool(env, "windowfocus", "--sync", window)
            top = Top(env, window)
            xdotool(env, "key", "space")
            # Paused, the picture stands still: the top rows stay as they are.
            wait_until(lambda: top.grab() == top.grab(), 10, "the pause")
            bare = top.grab()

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
        except Exception as e:  # the run must not outlive the test
            failures.append(f"{type(e).__name__}: {e}")
        finally:
            stop(run, server)
    for f in failures:
        print("FAIL:", f, file=sys.stderr)
    if failures:
        sys.exit(1)
    print("? and i draw the panel over the picture and take it away")


main()

#!/usr/bin/env python3
"""PgDn and PgUp in a real window (a private Xvfb): from a pause early in
the advert, PgDn lands on the next scene's first frame and PgDn again on the
one after; PgUp right after a scene's start goes to the scene before. The
scenes' starts are the chapters of a headless recording of the same run, and
F12 at each landing equals --screenshot of that frame.

    scene_keys_test.py ADVERT
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_keys_test import end_with_escape, start_xvfb, xdotool  # noqa: E402
from window_rig import (F12, as_from_desktop, focused_window, kept_in_bounds, report, screenshots,  # noqa: E402
                        start_window_run)

FRAME_HZ = 70.086303


def scene_starts(advert, work):
    """The scenes' first frames, from the chapters of a headless recording."""
    mkv = os.path.join(work, "scenes.mkv")
    # The first three scenes are enough; a lossless recording takes a while on a busy machine.
    subprocess.run([advert, "--headless", "--frames", "400", "--record", mkv], stdin=subprocess.DEVNULL,
                   capture_output=True, check=True, timeout=600)
    out = subprocess.run(["ffprobe", "-v", "error", "-show_chapters", "-of", "csv=p=0", mkv], capture_output=True,
                         text=True, check=True).stdout
    return [round(float(line.split(",")[3]) * FRAME_HZ) for line in out.splitlines() if line]


def main():
    advert = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as work:
        starts = scene_starts(advert, work)
        expected = [starts[1], starts[2], starts[1]]
        shots = screenshots(advert, work, expected)
        server, env = start_xvfb(work)
        as_from_desktop(env, work)
        run = start_window_run(advert, [], work, env)
        grab = F12(env, work)
        with kept_in_bounds(failures, run, server):
            focused_window(env)
            xdotool(env, "key", "space")  # early in the first scene (2.5 s long)
            for key, frame in zip(["Next", "Next", "Prior"], expected):
                xdotool(env, "key", key)
                # Paused, the landed frame stays: F12 until it shows it (the first may come before the landing).
                grab.until(shots[frame], 20, f"{key} did not land on frame {frame}; the scenes start at {starts[:4]}")
            if failure := end_with_escape(env, run, 30):
                failures.append(failure)
    report(failures, "PgDn and PgUp land on the scenes' first frames")


main()

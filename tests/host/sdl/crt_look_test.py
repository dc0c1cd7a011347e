#!/usr/bin/env python3
"""The CRT look in a real window (a private Xvfb): the same frame (gone to
with `g`, paused) shown sharp and with --look crt: the window shows scan
lines (the picture differs, darker but for the lines' middles), while F12
saves the frame itself in both, equal to --screenshot of it.

    crt_look_test.py ADVERT
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_keys_test import end_with_escape, start_xvfb, xdotool  # noqa: E402
from window_rig import (F12, as_from_desktop, focused_window, grab, report, screenshots, settled_grab,  # noqa: E402
                        start_window_run, window_geometry)


def main():
    advert = os.path.abspath(sys.argv[1])
    failures = []
    frame = 400
    with tempfile.TemporaryDirectory() as work:
        shot = screenshots(advert, work, [frame])[frame]
        server, env = start_xvfb(work)
        as_from_desktop(env, work)
        shown = {}
        try:
            for look in ("sharp", "crt"):
                folder = os.path.join(work, look)
                os.mkdir(folder)
                env["HOME"] = folder  # F12 from a desktop start saves there
                run = start_window_run(advert, ["--scale", "3", "--look", look], folder, env)
                try:
                    window = focused_window(env)
                    xdotool(env, "key", "space", "g", "4", "0", "0", "Return")
                    F12(env, folder).until(shot, 20, f"{look}: F12 is not --screenshot of frame {frame}")
                    # The top 300 rows: F12's notice and the timeline's bar are drawn along the
                    # bottom of a graphics frame, as this one is; the rows hold still once the frame is drawn.
                    g = window_geometry(env, window)
                    shown[look] = settled_grab(lambda: grab(env, g["X"], g["Y"], g["WIDTH"], 300, "gray"), 20,
                                               f"{look}: the window to hold still")
                    if failure := end_with_escape(env, run, 30):
                        failures.append(f"{look}: {failure}")
                finally:
                    stop_run(run)
        except Exception as e:  # the run must not outlive the test
            failures.append(f"{type(e).__name__}: {e}")
        finally:
            server.terminate()
            server.wait()
        if not failures:
            sharp, crt = shown["sharp"], shown["crt"]
            if sharp == crt:
                failures.append("the crt look shows what the sharp one does")
            elif not (0.4 * sum(sharp) < sum(crt) < sum(sharp)):
                failures.append(f"the crt look's light is {sum(crt) / max(1, sum(sharp)):.2f} of the sharp one's")
    report(failures, "the crt look draws scan lines in the window and leaves F12 the frame itself")


def stop_run(run):
    if run.poll() is None:
        run.kill()
        run.wait()


main()

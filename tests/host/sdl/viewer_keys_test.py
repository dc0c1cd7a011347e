#!/usr/bin/env python3
"""The viewer's keys in a real window (a private Xvfb): Space pauses (the
trace stops growing for a second, the process takes little CPU) and resumes;
`.` steps one frame and Left seeks 5 s back, each shown exactly: F12 saves
what the window shows, which equals --screenshot of that frame from the run
its saved keys give headless, and the trace shows the step and the seek; the
frames after the seek are the uninterrupted run's; `]` and Backspace change
the pace and the run goes on; ESC while paused ends it.

    viewer_keys_test.py ADVERT
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_keys_test import end_with_escape, start_xvfb, xdotool  # noqa: E402
from running_trace import partial_size  # noqa: E402
from window_rig import (as_from_desktop, cpu_seconds, focused_window, kept_in_bounds, report,  # noqa: E402
                        start_window_run)


def frames_of(path):
    with open(path) as f:
        return [(int(line.split(",")[0].split(":")[1]), line) for line in f]


def main():
    advert = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as work:
        server, env = start_xvfb(work)
        as_from_desktop(env, work)
        trace = os.path.join(work, "window.trace")
        keys = os.path.join(work, "window.keys")
        run = start_window_run(advert, ["--trace", trace, "--save-keys", keys], work, env)
        with kept_in_bounds(failures, run, server):
            window = focused_window(env)
            time.sleep(7)  # past frame 350, so that 5 s back is a seek, not the start

            xdotool(env, "key", "space")
            time.sleep(0.3)
            size, cpu = partial_size(work), cpu_seconds(run.pid)
            time.sleep(1.0)
            if partial_size(work) != size:
                failures.append("paused, yet the trace grew")
            used = cpu_seconds(run.pid) - cpu
            if used > 0.2:
                failures.append(f"paused, yet {used:.2f} s of CPU went in a second")

            for key in ["period", "F12", "Left", "F12", "space", "bracketright"]:
                xdotool(env, "key", key)
                time.sleep(0.5)
            xdotool(env, "key", "BackSpace")
            time.sleep(0.5)
            # ESC while paused: the pause lets the program have it.
            xdotool(env, "key", "space")
            time.sleep(0.5)
            if failure := end_with_escape(env, run, 30):
                failures.append(failure)

        if not failures:
            shown = frames_of(trace)
            seek = next((i for i in range(1, len(shown)) if shown[i][0] <= shown[i - 1][0]), None)
            if seek is None:
                failures.append("no seek in the trace")
            else:
                stepped, landed = shown[seek - 1][0], shown[seek][0]
                if landed != stepped - 350:
                    failures.append(f"Left from frame {stepped} landed on {landed}")
                # No key reached the advert before the seek: those frames are a run's without
                # keys; the later ones, the run its saved keys (the edited past, then ESC) give.
                before, after = os.path.join(work, "before.trace"), os.path.join(work, "after.trace")
                shots = [os.path.join(work, f"frame_{n}.png") for n in (stepped, landed)]
                subprocess.run([advert, "--headless", "--frames", str(stepped + 1), "--trace", before,
                                "--screenshot", f"{stepped}:{shots[0]}", "--screenshot", f"{landed}:{shots[1]}"],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True, timeout=60)
                subprocess.run([advert, "--headless", "--keys", "@" + keys, "--trace", after],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True, timeout=60)
                if shown[:seek] != frames_of(before):
                    failures.append("the frames before the seek are not the run's")
                if shown[seek:] != frames_of(after)[landed:]:
                    failures.append("the frames after the seek are not those of the run its saved keys give")
                for grab, shot in zip(["screenshot_0001.png", "screenshot_0002.png"], shots):
                    with open(os.path.join(work, "Pictures", grab), "rb") as a, open(shot, "rb") as b:
                        if a.read() != b.read():
                            failures.append(f"{grab} is not {os.path.basename(shot)}")
    report(failures, "the viewer's keys pause, step and seek exactly")


main()

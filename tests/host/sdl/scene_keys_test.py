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
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_keys_test import end_with_escape, start_xvfb, stop, xdotool  # noqa: E402

FRAME_HZ = 70.086303


def wait_until(test, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if test():
            return
        time.sleep(0.02)
    raise TimeoutError(what)


def scene_starts(advert, work):
    """The scenes' first frames, from the chapters of a headless recording."""
    mkv = os.path.join(work, "scenes.mkv")
    # The first three scenes are enough; a lossless recording takes a while on a busy machine.
    subprocess.run([advert, "--headless", "--frames", "400", "--record", mkv], stdin=subprocess.DEVNULL,
                   capture_output=True, check=True, timeout=600)
    out = subprocess.run(["ffprobe", "-v", "error", "-show_chapters", "-of", "csv=p=0", mkv], capture_output=True,
                         text=True, check=True).stdout
    return [round(float(line.split(",")[3]) * FRAME_HZ) for line in out.splitlines() if line]


def screenshots(advert, work, frames):
    """Each of `frames` as --screenshot saves it."""
    shots = {f: os.path.join(work, f"frame_{f}.png") for f in frames}
    command = [advert, "--headless", "--frames", str(max(frames) + 1)]
    for f, path in shots.items():
        command += ["--screenshot", f"{f}:{path}"]
    subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, check=True, timeout=60)
    return {f: open(path, "rb").read() for f, path in shots.items()}


def main():
    advert = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as work:
        starts = scene_starts(advert, work)
        expected = [starts[1], starts[2], starts[1]]
        shots = screenshots(advert, work, expected)
        server, env = start_xvfb(work)
        env["HOME"] = work
        env.pop("XDG_CONFIG_HOME", None)
        run = subprocess.Popen([advert, "--console", "terminal"], cwd=work, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
        grabs = 0

        def grab():
            """F12, and what it saved."""
            nonlocal grabs
            grabs += 1
            path = os.path.join(work, "Pictures", f"screenshot_{grabs:04d}.png")
            xdotool(env, "key", "F12")
            wait_until(lambda: os.path.exists(path) and os.path.getsize(path) > 0, 30, "F12's screenshot")
            time.sleep(0.05)  # written whole: the next grab comes after it
            return open(path, "rb").read()

        try:
            window = xdotool(env, "search", "--sync", "--onlyvisible", "--name", "advert").split("\n")[0]
            xdotool(env, "windowfocus", "--sync", window)
            xdotool(env, "key", "space")  # early in the first scene (2.5 s long)
            for key, frame in zip(["Next", "Next", "Prior"], expected):
                xdotool(env, "key", key)
                # Paused, the landed frame stays: F12 until it shows it (the first may come before the landing).
                deadline = time.monotonic() + 20
                while grab() != shots[frame]:
                    if time.monotonic() > deadline:
                        raise RuntimeError(f"{key} did not land on frame {frame}; the scenes start at {starts[:4]}")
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
    print("PgDn and PgUp land on the scenes' first frames")


main()

#!/usr/bin/env python3
"""Go to in a real window (a private Xvfb): paused, `g` then a frame number
and Enter lands on that frame, `g` and a time (0:05) on the frame of that
time; F12 then equals --screenshot of the frame; a text that is neither is
refused on the picture and the run stays where it was.

    go_to_test.py ADVERT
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
        time.sleep(0.02)
    raise TimeoutError(what)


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
    # What is typed, as keys, and the frame it lands on (5 s: 350.4 frames).
    cases = [(["4", "0", "0"], 400), (["0", "shift+semicolon", "0", "5"], 350), (["1", "2", "3", "4"], 1234)]
    with tempfile.TemporaryDirectory() as work:
        shots = screenshots(advert, work, [frame for _, frame in cases])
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
            wait_until(lambda: os.path.exists(path) and open(path, "rb").read()[-8:-4] == b"IEND", 30,
                       "F12's screenshot")
            return open(path, "rb").read()

        try:
            window = xdotool(env, "search", "--sync", "--onlyvisible", "--name", "advert").split("\n")[0]
            xdotool(env, "windowfocus", "--sync", window)
            xdotool(env, "key", "space")
            for keys, frame in cases:
                xdotool(env, "key", "g", *keys, "Return")
                # Paused, the frame landed on stays: F12 until it shows it.
                deadline = time.monotonic() + 20
                while grab() != shots[frame]:
                    if time.monotonic() > deadline:
                        raise RuntimeError(f"g {' '.join(keys)} Enter did not land on frame {frame}")
            # Neither a frame nor a time: refused, and the frame stays.
            xdotool(env, "key", "g", "period", "Return")
            if grab() != shots[cases[-1][1]]:
                failures.append("a text that is no time went somewhere")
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
    print("go to lands on the frame typed")


main()

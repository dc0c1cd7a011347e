#!/usr/bin/env python3
"""The settings file in a real window (a private Xvfb): `scale 1` there
makes a 320x240 window, a bad line is named on stderr in one line and
ignored, and --scale on the command line overrides the file.

    settings_test.py ADVERT
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_keys_test import end_with_escape, start_xvfb, stop, xdotool  # noqa: E402


def window_size(advert, env, args):
    """The window's size, and what the run said on stderr."""
    run = subprocess.Popen([advert, "--console", "terminal", *args], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    try:
        window = xdotool(env, "search", "--sync", "--onlyvisible", "--name", "advert").split("\n")[0]
        geometry = dict(line.split("=") for line in xdotool(env, "getwindowgeometry", "--shell", window).split())
        xdotool(env, "windowfocus", "--sync", window)
        failure = end_with_escape(env, run, 30)
        if failure:
            raise RuntimeError(failure)
        return (int(geometry["WIDTH"]), int(geometry["HEIGHT"])), run.stderr.read().decode()
    finally:
        if run.poll() is None:
            run.kill()
            run.wait()


def main():
    advert = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as work:
        server, env = start_xvfb(work)
        env["XDG_CONFIG_HOME"] = work
        os.makedirs(os.path.join(work, "vgademos"))
        settings = os.path.join(work, "vgademos", "settings")
        with open(settings, "w") as f:
            f.write("# the window small\nscale 1\nvolume 250\nbright yes\n")
        try:
            size, said = window_size(advert, env, [])
            if size != (320, 240):
                failures.append(f"scale 1 in the settings, yet the window is {size[0]}x{size[1]}")
            lines = said.splitlines()
            for number, text in ((3, "volume 250"), (4, "bright yes")):
                named = [line for line in lines if f"{settings} line {number}: '{text}'" in line]
                if len(named) != 1 or "ignored" not in named[0]:
                    failures.append(f"line {number} is not named once on stderr: {said!r}")
            size, _ = window_size(advert, env, ["--scale", "2"])
            if size != (640, 480):
                failures.append(f"--scale 2 on the command line, yet the window is {size[0]}x{size[1]}")
        except Exception as e:
            failures.append(f"{type(e).__name__}: {e}")
        finally:
            server.terminate()
            server.wait()
    for f in failures:
        print("FAIL:", f, file=sys.stderr)
    if failures:
        sys.exit(1)
    print("the settings file sets the scale, names a bad line, and the command line overrides it")


main()

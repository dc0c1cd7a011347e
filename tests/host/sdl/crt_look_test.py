#!/usr/bin/env python3
"""The CRT look in a real window (a private Xvfb): the same frame (gone to
with `g`, paused) shown sharp and with --look crt: the window shows scan
lines (the picture differs, darker but for the lines' middles), while F12
saves the frame itself in both, equal to --screenshot of it.

    crt_look_test.py ADVERT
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
    frame = 400
    with tempfile.TemporaryDirectory() as work:
        shot = screenshots(advert, work, [frame])[frame]
        server, env = start_xvfb(work)
        env["HOME"] = work
        env.pop("XDG_CONFIG_HOME", None)
        shown = {}
        try:
            for look in ("sharp", "crt"):
                folder = os.path.join(work, look)
                os.mkdir(folder)
                env["HOME"] = folder  # F12 from a desktop start saves there
                run = subprocess.Popen([advert, "--console", "terminal", "--scale", "3", "--look", look], cwd=folder,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                       env=env)
                try:
                    window = xdotool(env, "search", "--sync", "--onlyvisible", "--name", "advert").split("\n")[0]
                    xdotool(env, "windowfocus", "--sync", window)
                    xdotool(env, "key", "space", "g", "4", "0", "0", "Return")
                    grabs = 0
                    deadline = time.monotonic() + 20
                    while True:
                        grabs += 1
                        path = os.path.join(folder, "Pictures", f"screenshot_{grabs:04d}.png")
                        xdotool(env, "key", "F12")
                        wait_until(lambda: os.path.exists(path) and open(path, "rb").read()[-8:-4] == b"IEND", 30,
                                   "F12")
                        if open(path, "rb").read() == shot:
                            break
                        if time.monotonic() > deadline:
                            raise RuntimeError(f"{look}: F12 is not --screenshot of frame {frame}")
                    time.sleep(2.5)  # the notice of F12 and the bar go (2 s), then the picture is alone
                    g = dict(line.split("=") for line in xdotool(env, "getwindowgeometry", "--shell", window).split())
                    shown[look] = subprocess.run(
                        ["ffmpeg", "-loglevel", "error", "-f", "x11grab", "-video_size", f"{g['WIDTH']}x300", "-i",
                         f"{env['DISPLAY']}+{g['X']},{g['Y']}", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                         "gray", "-"], env=env, capture_output=True, timeout=30).stdout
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
    for f in failures:
        print("FAIL:", f, file=sys.stderr)
    if failures:
        sys.exit(1)
    print("the crt look draws scan lines in the window and leaves F12 the frame itself")


def stop_run(run):
    if run.poll() is None:
        run.kill()
        run.wait()


main()

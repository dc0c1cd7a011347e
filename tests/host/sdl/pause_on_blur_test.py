#!/usr/bin/env python3
"""--pause-on-blur in a real window (a private Xvfb): with the keyboard's
focus given elsewhere (the root window) the run pauses (its trace stops
growing), and with the focus back it goes on to its end.

    pause_on_blur_test.py ADVERT
"""
import glob
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_keys_test import end_with_escape, start_xvfb, stop, xdotool  # noqa: E402


def partial_size(work):
    return sum(os.path.getsize(p) for p in glob.glob(os.path.join(work, ".window.trace.partial-*")))


def wait_until(test, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if test():
            return
        time.sleep(0.05)
    raise TimeoutError(what)


def still_for(work, seconds, within):
    """Whether the trace stands still for `seconds` on end, within `within` seconds."""
    deadline = time.monotonic() + within
    size, since = partial_size(work), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.05)
        if partial_size(work) != size:
            size, since = partial_size(work), time.monotonic()
        elif time.monotonic() - since >= seconds:
            return True
    return False


def main():
    advert = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as work:
        server, env = start_xvfb(work)
        run = subprocess.Popen([advert, "--console", "terminal", "--pause-on-blur", "--trace",
                                os.path.join(work, "window.trace")], cwd=work, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
        try:
            window = xdotool(env, "search", "--sync", "--onlyvisible", "--name", "advert").split("\n")[0]
            xdotool(env, "windowfocus", "--sync", window)
            wait_until(lambda: partial_size(work) > 20000, 30, "the advert to run")
            root = subprocess.run(["xwininfo", "-root"], env=env, capture_output=True, text=True,
                                  check=True).stdout.split("Window id: ")[1].split()[0]
            xdotool(env, "windowfocus", root)
            if not still_for(work, 1.0, 10):
                failures.append("the focus went elsewhere, yet the run went on")
            xdotool(env, "windowfocus", "--sync", window)
            size = partial_size(work)
            wait_until(lambda: partial_size(work) > size + 20000, 30, "the focus back to let it go on")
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
    print("a window without the focus pauses, and goes on with it")


main()

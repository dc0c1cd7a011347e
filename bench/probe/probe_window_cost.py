#!/usr/bin/env python3
"""What the window's inspector costs: advert in a real window at 1x under a
private Xvfb, its CPU share (all threads, from /proc) over SECONDS, with the
inspector open (F2 after the first second, then a click on the tab VIEW:
"plane 0", "beam"; the palette's view when none) and without, in pairs taken
in turn so that the machine's load falls on both alike.

    bench/probe/probe_window_cost.py ADVERT [PAIRS [SECONDS [VIEW]]]
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "host", "sdl"))
from live_keys_test import start_xvfb, xdotool  # noqa: E402
from probe_window_test import tab_centre  # noqa: E402
from window_rig import cpu_seconds, focused_window  # noqa: E402


def share(advert, env, inspector, seconds, view=None):
    run = subprocess.Popen([advert, "--console", "terminal", "--scale", "1"], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    try:
        focused_window(env, "^advert$")
        time.sleep(1)
        if inspector:
            xdotool(env, "key", "F2")
            found = xdotool(env, "search", "--sync", "--onlyvisible", "--name", "^advert inspector")
            if view:
                xdotool(env, "mousemove", "--window", found.split("\n")[0], *map(str, tab_centre(view)), "click", "1")
        time.sleep(1)
        cpu, wall = cpu_seconds(run.pid), time.monotonic()
        time.sleep(seconds)
        return (cpu_seconds(run.pid) - cpu) / (time.monotonic() - wall)
    finally:
        run.kill()
        run.wait()


def main():
    advert = os.path.abspath(sys.argv[1])
    pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 10
    view = sys.argv[4] if len(sys.argv) > 4 else None
    with tempfile.TemporaryDirectory() as work:
        server, env = start_xvfb(work)
        try:
            without, with_open = [], []
            for _ in range(pairs):
                without.append(share(advert, env, False, seconds))
                with_open.append(share(advert, env, True, seconds, view))
                print(f"without {without[-1] * 100:5.1f}%  open {with_open[-1] * 100:5.1f}%  "
                      f"difference {(with_open[-1] - without[-1]) * 100:+5.1f}% of a core", flush=True)
            mean = lambda xs: sum(xs) / len(xs)
            print(f"mean: without {mean(without) * 100:.1f}%, open {mean(with_open) * 100:.1f}%, "
                  f"difference {(mean(with_open) - mean(without)) * 100:+.1f}% of a core")
        finally:
            server.terminate()
            server.wait()


if __name__ == "__main__":
    main()

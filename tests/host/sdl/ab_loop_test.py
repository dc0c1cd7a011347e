#!/usr/bin/env python3
"""The A-B loop in a real window (a private Xvfb): `l` sets A, `l` a moment
later sets B, and the run goes back from B to A again and again; each pass
is the frames from A to B exactly as the run without a loop shows them
(the trace of the repeats against a headless trace); a third `l` ends the
loop and the advert goes on to ESC.

    ab_loop_test.py ADVERT
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_keys_test import end_with_escape, start_xvfb, xdotool  # noqa: E402
from running_trace import partial_lines  # noqa: E402
from window_rig import focused_window, kept_in_bounds, report, start_window_run, wait_until  # noqa: E402


def frames_of(lines):
    return [int(line.split(",")[0].split(":")[1]) for line in lines]


def seeks_back(frames):
    return sum(1 for a, b in zip(frames, frames[1:]) if b <= a)


def main():
    advert = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as work:
        server, env = start_xvfb(work)
        trace = os.path.join(work, "window.trace")
        run = start_window_run(advert, ["--trace", trace], work, env)
        with kept_in_bounds(failures, run, server):
            window = focused_window(env)
            wait_until(lambda: len(partial_lines(work)) > 100, 30, "the advert to run")
            xdotool(env, "key", "l")
            seen = len(partial_lines(work))
            wait_until(lambda: len(partial_lines(work)) > seen + 50, 30, "frames after A")
            xdotool(env, "key", "l")
            wait_until(lambda: seeks_back(frames_of(partial_lines(work))) >= 3, 60, "three passes of the loop")
            xdotool(env, "key", "l")
            if failure := end_with_escape(env, run, 30):
                failures.append(failure)
        if not failures:
            with open(trace) as f:
                lines = f.read().splitlines()
            frames = frames_of(lines)
            backs = [i + 1 for i in range(len(frames) - 1) if frames[i + 1] <= frames[i]]
            a, b = frames[backs[0]], frames[backs[0] - 1]
            straight = os.path.join(work, "straight.trace")
            subprocess.run([advert, "--headless", "--frames", str(b + 1), "--trace", straight],
                           stdin=subprocess.DEVNULL, capture_output=True, check=True, timeout=60)
            with open(straight) as f:
                expected = f.read().splitlines()[a:b + 1]
            if a >= b or len(backs) < 3:
                failures.append(f"no loop: seeks back at {backs}")
            # Every pass but the last (cut short by the third `l`, or not) is A to B exactly.
            for start, end in zip(backs, backs[1:]):
                if lines[start:end] != expected:
                    failures.append(f"the pass from line {start} is frames {frames[start]}..{frames[end - 1]}, "
                                    f"not the run's {a}..{b}")
            if lines[a:b + 1] != expected:
                failures.append("the first pass is not the run's")
    report(failures, "the A-B loop repeats its frames exactly")


main()

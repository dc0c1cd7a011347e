#!/usr/bin/env python3
"""What the window's bar shows of a run that went otherwise (a private Xvfb,
a live advert): after a seek back the track stays lighter as far as the run
had been, for watching on goes there again; a key given there makes the run's
future anew, and the lighter part then ends where the frame shown is.

    new_key_bar_test.py ADVERT
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_keys_test import end_with_escape, start_xvfb, xdotool  # noqa: E402
from running_trace import wait_for_frame, wait_for_pause  # noqa: E402
from timeline_bar_test import HEIGHT, MARGIN, TRACK_H, TRACK_W, TRACK_Y, WIDTH, Screen  # noqa: E402
from window_rig import (as_from_desktop, focused_window, kept_in_bounds, report, settled_grab,  # noqa: E402
                        start_window_run, wait_until)

GREY, WHITE = (0x50, 0x50, 0x50), (0xFF, 0xFF, 0xFF)
# How far the run may be ahead of the frame shown when it pauses: a few
# frames, well under a pixel each of a minute's track.
AHEAD_PX = 3


def track(screen):
    """The track's middle row as (r, g, b) pixels, once it holds still."""
    row = settled_grab(lambda: screen.row(TRACK_Y + TRACK_H // 2), 30, "the bar never held still")
    if row is None:
        raise RuntimeError("the window's row could not be read")
    return [tuple(row[x * 3:x * 3 + 3]) for x in range(MARGIN, MARGIN + TRACK_W)]


def reach_and_mark(pixels):
    """The track's last x lighter than its unreached grey, and the middle of
    the frame shown's white mark."""
    reached = max((x for x, p in enumerate(pixels) if p != GREY), default=-1)
    white = [x for x, p in enumerate(pixels) if p == WHITE]
    if not white:
        raise RuntimeError("no mark of the frame shown on the track")
    return reached, sum(white) / len(white)


def main():
    advert = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as work:
        server, env = start_xvfb(work)
        as_from_desktop(env, work)
        run = start_window_run(advert, ["--scale", "2", "--trace", os.path.join(work, "window.trace")], work, env)
        with kept_in_bounds(failures, run, server):
            window = focused_window(env)
            screen = Screen(env, window)
            wait_for_frame(work, 700)
            # The pointer resting on the bar's band keeps the bar, away from its track.
            xdotool(env, "mousemove", "--window", window, str(WIDTH - 4), str(HEIGHT - 38))
            wait_until(screen.bar_shown, 30, "no bar under the resting pointer")
            xdotool(env, "key", "space")
            wait_for_pause(work)
            reached, mark = reach_and_mark(track(screen))
            if reached - mark > AHEAD_PX:
                failures.append(f"paused at the furthest frame, the track is lighter to x {reached}, "
                                f"the mark at {mark}")

            # 5 s back, still paused: the lighter part stays.
            xdotool(env, "key", "Left")
            wait_until(lambda: reach_and_mark(track(screen))[1] < mark - 30, 30, "the seek back did not land")
            back_reached, back_mark = reach_and_mark(track(screen))
            # (The mark, a few pixels wide, may have stood out past the reach.)
            if abs(back_reached - reached) > AHEAD_PX:
                failures.append(f"a seek back alone moved the track's reach from x {reached} to {back_reached}")

            # Played on, a key for the program, paused again.
            xdotool(env, "key", "space")
            xdotool(env, "key", "x")
            xdotool(env, "key", "space")
            wait_for_pause(work)
            new_reached, new_mark = reach_and_mark(track(screen))
            if new_mark >= back_reached - 10:
                failures.append(f"the run played on to x {new_mark} before the pause, near the old reach")
            elif not 0 <= new_reached - new_mark <= AHEAD_PX:
                failures.append(f"after a new key the track is lighter to x {new_reached} (it was {reached}), "
                                f"the frame shown at {new_mark}")
            if failure := end_with_escape(env, run, 60):
                failures.append(failure)
    report(failures, "a seek back keeps the bar's reach, a new key there forgets what lay past it")


if __name__ == "__main__":
    main()

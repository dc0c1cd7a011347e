#!/usr/bin/env python3
"""The timeline's preview in a real window (a private Xvfb), over a running
advert: the pointer resting on the bar shows, above it, the small picture
the run took of the second nearest the frame under the pointer, equal to
that frame's --screenshot reduced to 80x50 by block means and enlarged by
the sharp scaler; F12 meanwhile saves the frame without it; past the
furthest frame the box holds only the time and words, no picture.

    timeline_preview_test.py ADVERT
"""
import os
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_keys_test import end_with_escape, start_xvfb, xdotool  # noqa: E402
from running_trace import last_frame, partial_trace, wait_for_frame  # noqa: E402
from timeline_bar_test import (HEIGHT, MARGIN, RATE_DEN, RATE_NUM, TRACK_H, TRACK_W, TRACK_Y, WIDTH,  # noqa: E402
                               Screen, frame_at)
from window_rig import (as_from_desktop, focused_window, kept_in_bounds, report, saved_screenshot,  # noqa: E402
                        screenshots, start_window_run, wait_until)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from png_rgb import png_blob_rgb  # noqa: E402
from preview_means import reduced  # noqa: E402

# The preview's box over a 640x480 picture (host/sdl/timeline_preview_box.cpp):
# the bar's band is 40 rows tall; the picture 160x120 inside a one-pixel
# border, the time's row (16 rows, 2 apart above and below) under it, the
# box 4 rows above the band, centred on the pointer.
BAND_Y = HEIGHT - 40
PW, PH = 160, 120


def box_place(pointer_x, text_len, picture):
    inner_w = max(PW if picture else 0, text_len * 8 + 4)
    w, h = inner_w + 2, 2 + (PH if picture else 0) + 4 + 16
    x = min(max(pointer_x - w // 2, 0), WIDTH - w)
    return x, BAND_Y - 4 - h, w, h


def frame_of_second(s):
    return -(-s * RATE_NUM // RATE_DEN)


def nearest_taken(frame):
    second = frame * RATE_DEN // RATE_NUM
    before, after = frame_of_second(second), frame_of_second(second + 1)
    return before if frame - before <= after - frame else after


def pure_rows():
    """The preview's rows that show one row of the 80x50 picture unblended:
    the sharp scaler enlarges 50 rows 3 times, then reduces 150 to 120."""
    rows = {}
    for t in range(PH):
        lo, hi = t * 150 / PH, (t + 1) * 150 / PH
        if int(lo // 3) == int((hi - 1e-9) // 3):
            rows[t] = int(lo // 3)
    return rows


def main():
    advert = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as work:
        server, env = start_xvfb(work)
        as_from_desktop(env, work)
        trace = os.path.join(work, "window.trace")
        run = start_window_run(advert, ["--scale", "2", "--trace", trace], work, env)
        grabbed = {}
        with kept_in_bounds(failures, run, server):
            window = focused_window(env)
            screen = Screen(env, window)
            wait_for_frame(work, 700)
            # Running on (a Space could be lost to the server's key repeat on
            # a busy machine): until the run passes a minute the bar's extent
            # stays, and with it the frame under each x.
            shown = last_frame(partial_trace(work))
            # On the bar at track x 80: a frame the run has made. A move
            # there brings the bar, and the pointer resting on it keeps it
            # (however slowly a busy machine reads the screen back).
            track_x = 80
            pointer = MARGIN + track_x
            for x in (pointer - 5, pointer):
                xdotool(env, "mousemove", "--window", window, str(x), str(TRACK_Y + TRACK_H // 2))
            frame = frame_at(track_x, shown)
            time_text = f"{frame * RATE_DEN * 10 // RATE_NUM // 600}:" \
                        f"{frame * RATE_DEN * 10 // RATE_NUM // 10 % 60:02d}.x"
            x, y, w, h = box_place(pointer, len(time_text), True)
            # The box's border, then its picture.
            wait_until(lambda: (r := screen.row(y)) and r[x * 3:(x + w) * 3] == b"\xc0" * (w * 3), 30,
                       "no preview over the bar")
            grabbed["picture"] = screen.rect(x + 1 + (w - 2 - PW) // 2, y + 1, PW, PH)
            if grabbed["picture"] is None:
                raise RuntimeError("the preview's picture could not be read")
            xdotool(env, "key", "F12")
            grabbed["shot"] = saved_screenshot(work, 1)
            # Past the furthest frame: a box with the words, no picture.
            far_x = TRACK_W - 60
            far_frame = -(-far_x * frame_of_second(60) // (TRACK_W - 1))
            far_text = f"0:{far_frame * RATE_DEN // RATE_NUM:02d}.x  not played yet"
            fx, fy, fw, fh = box_place(MARGIN + far_x, len(far_text), False)
            xdotool(env, "mousemove", "--window", window, str(MARGIN + far_x), str(TRACK_Y + TRACK_H // 2))
            wait_until(lambda: (r := screen.row(fy)) and r[fx * 3:(fx + fw) * 3] == b"\xc0" * (fw * 3), 30,
                       "no box with words past the furthest frame")
            text_row = screen.row(fy + 1 + 2 + 8)
            if b"\xff\xff\xff" not in text_row[(fx + 2) * 3:(fx + fw - 2) * 3]:
                failures.append("no words in the box past the furthest frame")
            top = screen.row(y)
            if top[x * 3:(x + w) * 3] == b"\xc0" * (w * 3):
                failures.append("the picture's box stayed past the furthest frame")
            if last_frame(partial_trace(work)) >= frame_of_second(60):
                failures.append("the run passed a minute before the test was done: the bar's extent moved")
            if failure := end_with_escape(env, run, 60):
                failures.append(failure)

        if not failures:
            taken = nearest_taken(frame)
            # F12 saved a frame the run showed after the pointer came (the
            # trace's CRC of its pixels), not one with the preview over it.
            crc = f'"crc":"{zlib.crc32(png_blob_rgb(grabbed["shot"])[2]):08x}"'
            with open(trace) as f:
                if not any(crc in line for line in f if int(line.split(",")[0].split(":")[1]) >= shown):
                    failures.append("F12 under the preview did not save a frame the run showed")
            small = reduced(png_blob_rgb(screenshots(advert, work, [taken])[taken])[2], 320, 200)
            for t, source_row in pure_rows().items():
                at = source_row * 80 * 3
                want = b"".join(small[at + px // 2 * 3:at + px // 2 * 3 + 3] for px in range(PW))
                if grabbed["picture"][t * PW * 3:(t + 1) * PW * 3] != want:
                    failures.append(f"the preview's row {t} is not row {source_row} of frame {taken} reduced")
                    break
    report(failures, "the preview shows the picture of the second under the pointer, and words past the furthest frame")


if __name__ == "__main__":
    main()

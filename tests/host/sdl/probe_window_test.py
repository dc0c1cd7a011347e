#!/usr/bin/env python3
"""The window's inspector in a real window (a private Xvfb): F2 opens it
beside the picture, on the frame shown while paused; `.` and `,` move it
with the picture; its palette shows that frame's DAC as the trace has it; a click
on an entry lights exactly the picture's pixels of that entry's colour (on
a grab, against the grab before), a second click puts them out; each tab
of a plane and the beam's shows, pixel for pixel, the PNG `--inspect`
writes for that frame, and the wheel scrolls a plane taller than the
window; F2 closes it. The run's trace, with the inspector
open part of the way, is the one its saved keys give headless.

    probe_window_test.py ADVERT
"""
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_keys_test import end_with_escape, start_xvfb, xdotool  # noqa: E402
from running_trace import wait_for_frame, wait_for_pause  # noqa: E402
from window_rig import (focused_window, grab, kept_in_bounds, report, start_window_run, wait_until,  # noqa: E402
                        window_geometry)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from png_rgb import png_rgb  # noqa: E402

# --scale 1 --square-pixels: the picture is 320x200, pixel for pixel.
WIDTH, HEIGHT = 320, 200
# Below this row the timeline's bar may be drawn (for two seconds after a key).
ROWS = 140
# The panel at 1x (host/sdl/probe_panel.h): swatches of 12 pixels from
# (8, 52) under the tabs, a row from y 28 of tabs 20 pixels high, each its
# name's width and 8 pixels more, 4 apart; a view's picture from (8, 72)
# (host/sdl/probe_picture.h).
SWATCH, PALETTE_X, PALETTE_Y = 12, 8, 52
TABS = ["palette, registers", "plane 0", "plane 1", "plane 2", "plane 3", "beam"]
TABS_Y, PICTURE_X, PICTURE_Y = 28, 8, 72
LIT = (0xFF, 0x00, 0xFF)
# The PNGs --inspect writes beside the frame's JSON, by tab.
PNGS = {"plane 0": "plane-0", "plane 1": "plane-1", "plane 2": "plane-2", "plane 3": "plane-3", "beam": "beam"}


def tab_centre(name):
    x = 8 + sum(len(t) * 8 + 8 + 4 for t in TABS[:TABS.index(name)])
    return x + 10, TABS_Y + 10


def grab_bytes(env, x, y, w, h):
    """The RGB bytes of w x h pixels at x, y of the screen; None when they
    could not be read."""
    out = grab(env, x, y, w, h)
    return out if len(out) == w * h * 3 else None


def grab_pixels(env, x, y, w, h):
    """The pixel at px, py of a grab as (R, G, B)."""
    out = grab_bytes(env, x, y, w, h)
    if out is None:
        raise RuntimeError("no grab")
    return lambda px, py: tuple(out[(py * w + px) * 3:(py * w + px) * 3 + 3])


def geometry(env, window):
    g = window_geometry(env, window)
    return g["X"], g["Y"], g["WIDTH"], g["HEIGHT"]


def picture(env, window):
    x, y, w, h = geometry(env, window)
    if (w, h) != (WIDTH, HEIGHT):
        raise RuntimeError(f"the window is {w}x{h}")
    at = grab_pixels(env, x, y, WIDTH, ROWS)
    return [[at(px, py) for px in range(WIDTH)] for py in range(ROWS)]


def swatches(env, inspector):
    x, y, _, _ = geometry(env, inspector)
    at = grab_pixels(env, x, y, PALETTE_X + 16 * SWATCH, PALETTE_Y + 16 * SWATCH)
    return [at(PALETTE_X + i % 16 * SWATCH + 6, PALETTE_Y + i // 16 * SWATCH + 6) for i in range(256)]


def eight_bit(six):
    return (six * 255 + 31) // 63


def dac_of(trace, frame):
    with open(trace) as f:
        for line in f:
            if line.startswith(f'{{"frame":{frame},'):
                hexes = re.search(r'"dac":"([0-9a-f]+)"', line).group(1)
                values = bytes.fromhex(hexes)
                return [tuple(eight_bit(v) for v in values[i * 3:i * 3 + 3]) for i in range(256)]
    return None


def main():
    advert = os.path.abspath(sys.argv[1])
    failures = []
    shown = None
    shown_pictures = {}
    scrolled_plane = None
    with tempfile.TemporaryDirectory() as work:
        server, env = start_xvfb(work)
        trace = os.path.join(work, "window.trace")
        keys = os.path.join(work, "window.keys")
        run = start_window_run(advert, ["--scale", "1", "--square-pixels", "--trace", trace, "--save-keys", keys],
                               work, env)
        with kept_in_bounds(failures, run, server):
            window = focused_window(env, "^advert$")
            wait_for_frame(work, 1400)
            xdotool(env, "key", "space")
            wait_for_pause(work)

            def inspector_frame():
                found = xdotool(env, "search", "--onlyvisible", "--name", "^advert inspector")
                if not found:
                    return None
                name = xdotool(env, "getwindowname", found.split("\n")[0])
                m = re.search(r"frame (\d+)$", name)
                return (found.split("\n")[0], int(m.group(1))) if m else None

            xdotool(env, "key", "F2")
            wait_until(lambda: inspector_frame() is not None, 30, "F2 opened no inspector on the paused frame")
            inspector, paused_on = inspector_frame()
            ix, iy, _, _ = geometry(env, inspector)
            wx, wy, ww, _ = geometry(env, window)
            if ix < wx + ww and wx < ix + 100 and iy < wy + HEIGHT:
                failures.append(f"the inspector at {ix},{iy} covers the picture at {wx},{wy}")

            # A step forward, one back (a seek: a new machine), and forward again.
            for key, frame in (("period", paused_on + 1), ("comma", paused_on), ("period", paused_on + 1)):
                xdotool(env, "key", key)
                wait_until(lambda want=frame: (inspector_frame() or (0, 0))[1] == want, 60,
                           f"the inspector did not follow {key} to frame {frame}")
            shown = paused_on + 1
            time.sleep(0.2)  # drawn at most 50 ms after its title
            palette = swatches(env, inspector)

            before = picture(env, window)
            counts = {}
            for row in before:
                for p in row:
                    counts[p] = counts.get(p, 0) + 1
            # An entry whose colour no other entry has, shown on some pixels but not all.
            entry = next((i for i in range(256) if palette.count(palette[i]) == 1 and palette[i] != LIT and
                          0 < counts.get(palette[i], 0) < ROWS * WIDTH // 2), None)
            if entry is None:
                raise RuntimeError("no palette entry of its own colour on the picture")
            ix, iy, _, _ = geometry(env, inspector)
            click = (PALETTE_X + entry % 16 * SWATCH + 6, PALETTE_Y + entry // 16 * SWATCH + 6)
            xdotool(env, "mousemove", "--window", inspector, str(click[0]), str(click[1]), "click", "1")
            wait_until(lambda: any(LIT in row for row in picture(env, window)), 30,
                       "a click on a palette entry lit nothing")
            after = picture(env, window)
            wrong = [(x, y) for y in range(ROWS) for x in range(WIDTH // 2)
                     if (after[y][x] == LIT) != (before[y][x] == palette[entry])]
            if wrong:
                failures.append(f"entry {entry}: {len(wrong)} pixels wrongly lit or not, first at {wrong[0]}")
            xdotool(env, "mousemove", "--window", inspector, str(click[0]), str(click[1]), "click", "1")
            wait_until(lambda: picture(env, window) == before, 30, "a second click did not put the pixels out")

            # Each picture's tab: the window grows to show the picture whole
            # (the screen has room); its pixels are kept until the PNGs are made.
            sizes = {"beam": (800, 449)}
            sizes.update({name: (322, 822) for name in PNGS if name.startswith("plane")})
            for name, (w, h) in sizes.items():
                xdotool(env, "mousemove", "--window", inspector, *map(str, tab_centre(name)), "click", "1")
                grabs = []

                def steady(w=w, h=h):
                    ix, iy, iw, ih = geometry(env, inspector)
                    if iw < PICTURE_X + w or ih < PICTURE_Y + h:
                        return False
                    grabs.append(grab_bytes(env, ix + PICTURE_X, iy + PICTURE_Y, w, h))
                    return len(grabs) > 1 and grabs[-1] is not None and grabs[-1] == grabs[-2]
                wait_until(steady, 60, f"the {name} tab showed no steady picture")
                shown_pictures[name] = (w, h, grabs[-1])

            # Made shorter than the plane (plane 3, the last tab shown), the
            # window shows its top; a notch of the wheel scrolls it three
            # lines of text (48 pixels) on.
            xdotool(env, "windowsize", inspector, "492", "400")
            xdotool(env, "mousemove", "--window", inspector, "100", "200", "click", "5")
            grabs = []

            def scrolled():
                ix, iy, iw, ih = geometry(env, inspector)
                if ih != 400:
                    return False
                grabs.append(grab_bytes(env, ix + PICTURE_X, iy + PICTURE_Y, 322, 400 - PICTURE_Y))
                return len(grabs) > 1 and grabs[-1] is not None and grabs[-1] == grabs[-2] and \
                    grabs[-1] != shown_pictures["plane 3"][2][:len(grabs[-1])]
            wait_until(scrolled, 60, "the wheel did not scroll the plane")
            scrolled_plane = grabs[-1]

            xdotool(env, "key", "F2")
            wait_until(lambda: inspector_frame() is None, 30, "F2 did not close the inspector")
            # No window manager here to give the focus back.
            xdotool(env, "windowfocus", "--sync", window)
            xdotool(env, "key", "space")
            time.sleep(0.5)
            if failure := end_with_escape(env, run, 30):
                failures.append(failure)

        if not failures:
            if (dac := dac_of(trace, shown)) != palette:
                failures.append(f"the palette shown is not frame {shown}'s DAC in the trace")
            # A step back shows a frame again: each line is the replay's line of its frame.
            with open(trace) as f:
                shown_lines = f.read().splitlines()
            frame_of = lambda line: int(line.split(",")[0].split(":")[1])
            replay = os.path.join(work, "replay.trace")
            folder = os.path.join(work, "inspected")
            subprocess.run([advert, "--headless", "--console", "terminal", "--keys", "@" + keys, "--frames",
                            str(max(map(frame_of, shown_lines)) + 1), "--trace", replay, "--inspect",
                            f"{shown}:{folder}/"], cwd=work,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True, timeout=300)
            png = png_rgb(os.path.join(folder, f"frame-{shown}-plane-3.png"))
            if scrolled_plane != png[2][48 * 322 * 3:(48 + 400 - PICTURE_Y) * 322 * 3]:
                failures.append("the wheel's notch did not show the plane from its 48th row")
            for name, (w, h, rgb) in shown_pictures.items():
                png = png_rgb(os.path.join(folder, f"frame-{shown}-{PNGS[name]}.png"))
                if png != (w, h, rgb):
                    first = next((i // 3 for i in range(min(len(rgb), len(png[2]))) if rgb[i] != png[2][i]), None)
                    failures.append(f"the {name} tab is not the PNG of frame {shown} ({png[0]}x{png[1]}); "
                                    f"first difference at {(first % w, first // w) if first is not None else '-'}")
            with open(replay) as f:
                replayed = {frame_of(line): line for line in f.read().splitlines()}
            if any(replayed.get(frame_of(line)) != line for line in shown_lines):
                failures.append("the trace with the inspector open differs from the headless replay's")

    report(failures, "the inspector shows the paused frame's palette, planes and beam, and follows the steps")


if __name__ == "__main__":
    main()

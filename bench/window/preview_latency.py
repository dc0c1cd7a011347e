#!/usr/bin/env python3
"""How soon the timeline's preview follows the pointer in a real window: a
running advert at --scale 2 (640x480) under a private Xvfb; the pointer is
moved by the X server's test extension (as a real mouse's motion comes)
between two places on the bar, and the server's pixels are read back
(XGetImage, a fraction of a millisecond) until the preview's box stands at
the new place. Prints the times from each move to the box, against the
frame period (14.27 ms): the window reads its events after each frame.

    bench/window/preview_latency.py ADVERT [MOVES]
"""
import ctypes
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "host", "sdl"))
from live_keys_test import start_xvfb, stop  # noqa: E402
from running_trace import wait_for_frame  # noqa: E402
from timeline_bar_test import MARGIN, TRACK_H, TRACK_Y  # noqa: E402
from window_rig import focused_window, window_geometry  # noqa: E402

# The preview's box for a pointer at x over the 640x480 picture: 162 wide,
# its top border at row 294 (tests/host/sdl/timeline_preview_test.py).
BOX_W, BOX_Y, BORDER = 162, 294, 0xC0C0C0


def box_x(pointer):
    return min(max(pointer - BOX_W // 2, 0), 640 - BOX_W)


def main():
    advert = os.path.abspath(sys.argv[1])
    moves = int(sys.argv[2]) if len(sys.argv) > 2 else 60
    x11, xtst = ctypes.CDLL("libX11.so.6"), ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGetImage.restype = ctypes.c_void_p
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XGetPixel.restype = ctypes.c_ulong
    x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
    with tempfile.TemporaryDirectory() as work:
        server, env = start_xvfb(work)
        trace = os.path.join(work, "window.trace")
        run = subprocess.Popen([advert, "--console", "terminal", "--scale", "2", "--trace", trace], cwd=work,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               env=env)
        try:
            geometry = window_geometry(env, focused_window(env))
            wx, wy = geometry["X"], geometry["Y"]
            # Far enough that both places are frames the run has made.
            wait_for_frame(work, 2100)
            display = x11.XOpenDisplay(env["DISPLAY"].encode())
            root = x11.XDefaultRootWindow(display)

            def pixel(x, y):
                image = x11.XGetImage(display, root, wx + x, wy + y, 1, 1, 0xFFFFFF, 2)  # ZPixmap
                return x11.XGetPixel(image, 0, 0) & 0xFFFFFF if image else None

            places = [MARGIN + 20, MARGIN + 290]
            y = wy + TRACK_Y + TRACK_H // 2
            xtst.XTestFakeMotionEvent(display, -1, wx + places[0] - 5, y, 0)
            xtst.XTestFakeMotionEvent(display, -1, wx + places[0], y, 0)
            x11.XFlush(display)
            times = []
            for n in range(moves + 1):
                to = places[(n + 1) % 2]
                time.sleep(random.uniform(0.02, 0.05))  # any phase of the frame
                xtst.XTestFakeMotionEvent(display, -1, wx + to, y, 0)
                x11.XFlush(display)
                moved = time.perf_counter()
                while pixel(box_x(to) + 4, BOX_Y) != BORDER:
                    if time.perf_counter() - moved > 2:
                        raise TimeoutError("the preview did not follow the pointer")
                if n:  # the first move only brings the bar
                    times.append((time.perf_counter() - moved) * 1000)
        finally:
            stop(run, server)
    times.sort()
    print(f"{len(times)} moves: median {statistics.median(times):.1f} ms, 90th {times[len(times) * 9 // 10]:.1f} ms, "
          f"max {times[-1]:.1f} ms (a frame is {1000 * 1796 / 125875:.2f} ms)")


main()

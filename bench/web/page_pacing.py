#!/usr/bin/env python3
"""How the pages keep time in headless Chromium: each program runs for
SECONDS of frames with ?stats, and its pacing line is printed (frames shown
and drawn, the error against each frame's due time, which the display's
refresh rounds up, the sound's gaps, and the share of the wall time the
program kept the page busy, times 14.27 ms is its cost a frame).

usage: page_pacing.py [SITE_DIR] [SECONDS]   (default build-web/site, 30)
"""

import functools
import http.server
import os
import subprocess
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "web"))
from webdriver import Browser  # noqa: E402

site = sys.argv[1] if len(sys.argv) > 1 else "build-web/site"
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 30
rate = float(subprocess.check_output([os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "frame-rate")], text=True))
frames = int(seconds * rate)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=site))
threading.Thread(target=server.serve_forever, daemon=True).start()
browser = Browser()
try:
    for page in (f"advert.html?frames={frames}&stats", f"invite.html?s=2633&frames={frames}&stats"):
        browser.open(f"http://127.0.0.1:{server.server_address[1]}/{page}")
        browser.wait_for("return document.body.dataset.exitCode", seconds * 2 + 30, page)
        print(browser.script("return document.querySelector('#messages .error').textContent"))
finally:
    browser.close()
    server.shutdown()

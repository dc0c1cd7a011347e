#!/usr/bin/env python3
"""How the pages keep time in a browser engine: each program runs for
SECONDS of frames with ?stats, and its pacing line is printed (frames shown
and drawn, the error against each frame's due time, which the display's
refresh rounds up, the sound's gaps, and the share of the wall time the
program kept the page busy, times 14.27 ms is its cost a frame).

usage: page_pacing.py [SITE_DIR] [SECONDS] [ENGINE]
       (default build-web/site, 30, chromium; or firefox, webkit)
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "web"))
from webdriver import open_browser  # noqa: E402
from site_server import serve  # noqa: E402

site = sys.argv[1] if len(sys.argv) > 1 else "build-web/site"
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 30
engine = sys.argv[3] if len(sys.argv) > 3 else "chromium"
rate = float(subprocess.check_output([os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "frame-rate")], text=True))
frames = int(seconds * rate)


server, base = serve(site)
browser = open_browser(engine)
try:
    for page in (f"advert.html?frames={frames}&stats", f"invite.html?s=2633&frames={frames}&stats"):
        browser.open(f"{base}/{page}")
        browser.wait_for("return document.body.dataset.exitCode", seconds * 2 + 30, page)
        print(browser.script("return document.querySelector('#messages .output').textContent"))
finally:
    browser.close()
    server.shutdown()

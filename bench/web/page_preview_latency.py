#!/usr/bin/env python3
"""How soon the page's timeline preview follows the pointer: a running
advert; the mouse moves (the browser's own input) between two places on the
track MOVES times; each move is timed in the page from the pointer event's
timeStamp (and from its handler's start) to the preview's picture drawn
for the new place (the program answers within the handler), and to the
next animation frame after that (when the browser shows it). Prints the median and the largest in ms.

usage: page_preview_latency.py [SITE_DIR] [MOVES] [ENGINE]
       (default build-web/site, 30, chromium; or firefox, webkit)
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "web"))
from webdriver import open_browser  # noqa: E402
from site_server import serve  # noqa: E402

site = sys.argv[1] if len(sys.argv) > 1 else "build-web/site"
moves = int(sys.argv[2]) if len(sys.argv) > 2 else 30
engine = sys.argv[3] if len(sys.argv) > 3 else "chromium"

WATCH = """
window.previewTimes = [];
let moved = null;
document.getElementById('track').addEventListener('pointermove', e => {
  moved = {at: e.timeStamp, handled: performance.now()};
}, true);
const tell = webHost.timelinePreview.bind(webHost);
webHost.timelinePreview = state => {
  tell(state);
  if (moved === null || !state || !state.picture) return;
  const from = moved, drawn = performance.now();
  moved = null;
  requestAnimationFrame(() => previewTimes.push([drawn - from.handled, drawn - from.at, performance.now() - from.at]));
};
"""

server, base = serve(site)
browser = open_browser(engine)
try:
    browser.open(f"{base}/advert.html")
    browser.wait_for("return webHost.timelineState && Number(/frame (\\d+)/.exec(webHost.timelineState.label)[1]) > 1500",
                     120, "the advert to run 20 s")
    browser.script(WATCH)
    for n in range(moves):
        browser.hover("#track", 0.05 if n % 2 else 0.3)
        time.sleep(0.05)
    times = browser.wait_for(f"return previewTimes.length >= {moves // 2} && previewTimes", 30, "the previews")
finally:
    browser.close()
    server.shutdown()
ours, drawn, shown = ([t[i] for t in times] for i in range(3))
print(f"{engine}: {len(times)} moves: drawn {statistics.median(ours):.2f} ms (max {max(ours):.2f}) after the "
      f"event's handler began, {statistics.median(drawn):.1f} ms (max {max(drawn):.1f}) after the event's time "
      f"stamp; on screen by the next animation frame {statistics.median(shown):.1f} ms (max {max(shown):.1f})")

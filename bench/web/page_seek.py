#!/usr/bin/env python3
"""How long a seek takes in the page: each program opens at a moment 5 s
before 1, 3 and 5 minutes (the intro with a Sound Blaster mixing at
22050 Hz, as bench/timeline/seek_bench measures natively), then Right seeks
5 s on to the minute and Left back, ROUNDS times; a seek is timed in the
page from the key's event to the first timeline report of a frame at its
target (the run replays from the start each time). Prints the median and
the range of each in ms.

usage: page_seek.py [SITE_DIR] [ROUNDS] [ENGINE]
       (default build-web/site, 5, chromium; or firefox, webkit)
"""

import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "web"))
from webdriver import open_browser  # noqa: E402
from site_server import serve  # noqa: E402

site = sys.argv[1] if len(sys.argv) > 1 else "build-web/site"
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
engine = sys.argv[3] if len(sys.argv) > 3 else "chromium"
FRAMES_5S = 350

# Notes when each viewer's key comes and when the timeline first reports a
# frame at the frame asked for (the frame shown before, 5 s on or back; the
# page may have shown a frame more by the time the key reached the run).
WATCH = """
window.seekTimes = [];
let asked = null;
addEventListener('keydown', e => {
  const shown = Number(/frame (\\d+)/.exec(webHost.timelineState.label)[1]);
  asked = {at: performance.now(), target: shown + (e.code === 'ArrowRight' ? 1 : -1) * %d, back: e.code !== 'ArrowRight'};
}, true);
const tell = webHost.timeline.bind(webHost);
webHost.timeline = (...state) => {
  tell(...state);
  const frame = Number(/frame (\\d+)/.exec(state[2])[1]);
  if (asked && (asked.back ? frame <= asked.target + 5 : frame >= asked.target - 5)) {
    seekTimes.push([asked.back ? 'back' : 'on', frame, performance.now() - asked.at]);
    asked = null;
  }
};
""" % FRAMES_5S


server, base = serve(site)
browser = open_browser(engine)
try:
    for program, query in (("invite", "s=2222"), ("advert", "")):
        for minute in (1, 3, 5):
            browser.open(f"{base}/{program}.html?{query}#t={minute - 1}:55")
            browser.wait_for("return webHost.timelineState && /frame/.test(webHost.timelineState.label)", 60,
                             "the page at its moment")
            browser.script(WATCH)
            for n in range(rounds):
                for key, count in (("\ue014", 2 * n + 1), ("\ue012", 2 * n + 2)):  # Right, Left
                    browser.press_key(key)
                    browser.wait_for(f"return seekTimes.length >= {count}", 60,
                                     f"the seek {count} ({browser.script('return webHost.timelineState.label')})")
            times = browser.script("return seekTimes")
            on = [t for kind, _, t in times if kind == "on"]
            frames = sorted({f for kind, f, _ in times if kind == "on"})
            print(f"{program} seek to {minute} min (frame {frames[0]}): median {statistics.median(on):.0f} ms, "
                  f"{min(on):.0f} to {max(on):.0f} ms over {len(on)}", flush=True)
finally:
    browser.close()
    server.shutdown()

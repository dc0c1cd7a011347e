#!/usr/bin/env python3
"""What a run ahead holds of the browser: each program opens at a moment
far in (#t=60:00 by default, the intro silent), and from the page's first
script on the browser's long-task timing (Chromium's PerformanceObserver
'longtask', every task over 50 ms) and the gaps between animation frames
(in every engine) are noted until the first frame at the moment is shown.
Prints, for each site and program, how long the run ahead took, the longest
task, how many tasks were long, and the longest gap between animation frames.

usage: page_run_ahead.py [MOMENT] [ENGINE] SITE_DIR...
       (default 60:00, chromium, build-web/site; or firefox, webkit)
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "web"))
from webdriver import open_browser  # noqa: E402
from site_server import serve  # noqa: E402

moment = sys.argv[1] if len(sys.argv) > 1 else "60:00"
engine = sys.argv[2] if len(sys.argv) > 2 else "chromium"
sites = sys.argv[3:] or ["build-web/site"]

# Notes the long tasks and the animation frames' gaps from the page's start.
WATCH = b"""<script>
window.runAheadWatch = {longTasks: [], longestGap: 0, last: 0};
try {
  new PerformanceObserver(list => { for (const e of list.getEntries()) runAheadWatch.longTasks.push(e.duration); })
    .observe({type: 'longtask', buffered: true});
} catch (e) { runAheadWatch.longTasks = null; }
const frameGap = now => {
  const w = runAheadWatch;
  if (w.last) w.longestGap = Math.max(w.longestGap, now - w.last);
  w.last = now;
  if (!w.landed) requestAnimationFrame(frameGap);
};
requestAnimationFrame(frameGap);
</script>"""


browser = open_browser(engine)
try:
    for site in sites:
        server, base = serve(site, WATCH)
        for program, query in (("advert", ""), ("invite", "?s=1")):
            browser.open("about:blank")
            browser.open(f"{base}/{program}.html{query}#t={moment}")
            took = browser.wait_for("if (!(window.webHost && webHost.framesPresented > 0)) return null;"
                                    "runAheadWatch.landed = true; return performance.now()", 600, "the moment")
            w = browser.script("return runAheadWatch")
            tasks = w["longTasks"]
            long_tasks = (f"longest task {max(tasks):.0f} ms, {len(tasks)} over 50 ms" if tasks
                          else "no task over 50 ms" if tasks is not None else "no long-task timing")
            print(f"{site} {program} #t={moment}: shown after {took / 1000:.2f} s; {long_tasks}; "
                  f"longest gap between animation frames {w['longestGap']:.0f} ms", flush=True)
        server.shutdown()
finally:
    browser.close()

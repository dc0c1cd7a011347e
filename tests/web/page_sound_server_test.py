#!/usr/bin/env python3
"""The page's sound on a real sound server: a PulseAudio of the test's own
with a null sink that suspends when idle, the browser its client. A sound
server takes from a few hundred ms to seconds to start a browser's output
after its context says it runs, and the context's clock stands still
meanwhile; the page cuts the music the output did not take then and says so
(`cut`), drops nothing, and its offset is from the output's own timestamps:
--stats says no sample dropped, the latency of a started output and the
pictures in step with the sound.

    page_sound_server_test.py SITE_DIR ENGINE...
"""
import functools
import http.server
import os
import re
import shutil
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "host", "sdl"))
from sound_servers import SKIP, PulseAudio, wait_for  # noqa: E402
from webdriver import open_browser  # noqa: E402


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def figures(line):
    figure = lambda pattern: float(m.group(1)) if (m := re.search(pattern, line)) else None  # noqa: E731
    return {"latency p99": figure(r"audio latency p50 [\d.]+ ms p99 ([\d.]+)"),
            "offset p50": figure(r"offset p50 ([-+\d.]+)"), "offset p99": figure(r"offset p50 [-+\d.]+ ms p99 \|([\d.]+)\|"),
            "dropped": figure(r"samples dropped (\d+)"), "cut": figure(r"cut (\d+)"),
            "underruns": figure(r"underruns (\d+)")}


def run(engine, site, server):
    """Runs invite with sound for ten seconds on an idle server; returns its
    --stats line."""
    wait_for("the sink to suspend", lambda: server.sink_state() == "SUSPENDED", 20)
    browser = open_browser(engine)
    try:
        browser.open(f"{site}/invite.html?s=2333&frames=700&stats")
        browser.wait_for("return document.body.dataset.exitCode", 120, "the intro to end")
        return browser.script("return document.querySelector('#messages .output').textContent")
    finally:
        browser.close()


def main():
    site, engines = sys.argv[1], sys.argv[2:]
    for tool in ["pulseaudio", "pactl"]:
        if not shutil.which(tool):
            print(f"page_sound_server_test: {tool} is missing (scripts/install-deps test installs it)")
            return SKIP
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=site))
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    failures = []
    with tempfile.TemporaryDirectory() as work:
        server = PulseAudio(work, os.environ)
        saved = dict(os.environ)
        os.environ.update(server.env)  # the browsers' drivers hand it on
        try:
            for engine in engines:
                line = run(engine, f"http://127.0.0.1:{httpd.server_address[1]}", server)
                print(f"{engine}: {line}")
                f = figures(line)
                if f["latency p99"] is None:
                    failures.append(f"{engine}: no sound was heard")
                    continue
                if f["dropped"] != 0:
                    failures.append(f"{engine}: {f['dropped']:.0f} samples dropped")
                # Underruns are left out: a browser starved of a processor
                # (a busy machine) runs its 150 ms queue dry.
                # The queue's 150 ms and the output's own latency, not the
                # time the output took to start.
                if f["latency p99"] > 400:
                    failures.append(f"{engine}: latency p99 {f['latency p99']} ms")
                if abs(f["offset p50"]) > 50 or f["offset p99"] > 300:
                    failures.append(f"{engine}: offset p50 {f['offset p50']} ms p99 {f['offset p99']} ms")
        finally:
            os.environ.clear()
            os.environ.update(saved)
            server.stop()
            httpd.shutdown()
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""What showing a page costs the machine: headless Chromium at 960x720 runs
each page for SECONDS after a settling second, and the CPU time its
renderer and GPU processes took (from /proc) is printed as a share of one
core, for the sites given in turn (a baseline build's site beside this one),
ROUNDS times so that a busy machine's noise shows.

usage: page_cpu.py [SECONDS] [ROUNDS] SITE_DIR...
       (default 10 s, 2 rounds; advert, and invite with a sound card)
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "web"))
from webdriver import Chromium  # noqa: E402
from site_server import serve  # noqa: E402

seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 10
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 2
sites = sys.argv[3:] or ["build-web/site"]
ticks = os.sysconf("SC_CLK_TCK")


def page_processes(profile):
    """The renderer and GPU processes of the Chromium with this profile: the
    browser's descendants (only the browser's command line names it)."""
    commands, parents = {}, {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                # Chromium rewrites its command line as one string.
                commands[pid] = f.read().replace(b"\0", b" ")
            with open(f"/proc/{pid}/stat") as f:
                parents[pid] = f.read().rsplit(")", 1)[1].split()[1]
        except OSError:
            continue
    family = {pid for pid, command in commands.items() if f"--user-data-dir={profile}".encode() in command}
    grown = True
    while grown:
        more = {pid for pid, parent in parents.items() if parent in family} - family
        family |= more
        grown = bool(more)
    return [pid for pid in family
            if any(a in commands.get(pid, b"") for a in (b"--type=renderer", b"--type=gpu-process"))]


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total / ticks


pages = ["advert.html", "invite.html?s=2333"]
for r in range(rounds):
    for site in sites:
        server, base = serve(site)
        browser = Chromium(960, 720)
        try:
            for page in pages:
                browser.open(f"{base}/{page}")
                browser.wait_for("return window.webHost && webHost.framesPresented > 10", 60, page)
                time.sleep(1)
                pids = page_processes(browser.chromium_profile)
                before, start = cpu_seconds(pids), time.monotonic()
                time.sleep(seconds)
                share = (cpu_seconds(pids) - before) / (time.monotonic() - start)
                print(f"round {r + 1} {site} {page}: renderer + GPU {100 * share:.1f}% of a core", flush=True)
        finally:
            browser.close()
            server.shutdown()

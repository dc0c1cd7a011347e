#!/usr/bin/env python3
"""The advert's banner on standard output: in colour on a terminal (a pty),
plain text in a pipe, and --color always|never|auto as the usual tools take
it. The trace is the same bytes whichever way the banner is printed.

usage: colour_test.py ADVERT DATA_DIR
"""
import os
import select
import subprocess
import sys
import tempfile

ADVERT, DATA = sys.argv[1], sys.argv[2]
TIMEOUT = 120  # seconds; a sanitizer build is slow
SGR = b"\x1b["


def on_pty(args):
    """Standard output on a pty (stdin and stderr as the test has them)."""
    master, slave = os.openpty()
    proc = subprocess.Popen([ADVERT, *args], stdin=subprocess.DEVNULL, stdout=slave, stderr=subprocess.PIPE)
    os.close(slave)
    out = b""
    while True:
        ready, _, _ = select.select([master], [], [], TIMEOUT)
        if not ready:
            proc.kill()
            raise AssertionError("no end on the pty")
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the slave side closed
            break
        if not chunk:
            break
        out += chunk
    os.close(master)
    proc.wait(TIMEOUT)
    return proc.returncode, out


def in_pipe(args):
    run = subprocess.run([ADVERT, *args], stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
    return run.returncode, run.stdout


failures = []
work = tempfile.TemporaryDirectory(prefix="colour-test-")
traces = set()
# (standard output, --color, colour expected)
for where, run in (("pty", on_pty), ("pipe", in_pipe)):
    for choice in (None, "auto", "always", "never"):
        trace = os.path.join(work.name, f"{where}-{choice}.jsonl")
        args = ["--headless", "--dir", DATA, "--keys", "esc@60", "--trace", trace]
        if choice:
            args += ["--color", choice]
        code, out = run(args)
        want = choice == "always" or (choice in (None, "auto") and where == "pty")
        name = f"{where}, --color {choice or '(none)'}"
        if code != 0:
            failures.append(f"{name}: exit {code}")
        elif not out.strip():
            failures.append(f"{name}: no banner on stdout")
        elif (SGR in out) != want:
            failures.append(f"{name}: colour {'missing' if want else 'present'}: {out[:120]!r}")
        with open(trace, "rb") as f:
            traces.add(f.read())
if len(traces) != 1:
    failures.append(f"the traces differ: {len(traces)} kinds")

code, out = in_pipe(["--headless", "--color", "sometimes"])
if code != 2:
    failures.append(f"--color sometimes: exit {code}, expected 2")

for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)

#!/usr/bin/env python3
"""Headless runs of both programs as whole processes: speed as a multiple of
real time, peak memory, and the time from start to the first frame.

    bench/headless_runs.py [--build DIR] [--baseline DIR] [--runs N]

DIR holds advert and invite (a build tree's advert/advert and
invite/invite, or the two side by side). With --baseline, each figure is
printed beside the same run of the baseline's programs, taken in turn with
ours so that a machine that speeds up or slows down meets both alike.
Figures are medians; the targets are those the headless runs are held to.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
FRAMES_PER_SECOND = float(subprocess.check_output([ROOT / "scripts" / "frame-rate"], text=True))


def find_program(directory: Path, name: str) -> Path:
    for candidate in (directory / name / name, directory / name):
        if candidate.is_file() and os.access(candidate, os.X_OK):
            return candidate
    sys.exit(f"headless_runs: no {name} program in {directory}")


def run_once(command: list[str], cwd: Path) -> tuple[float, float]:
    """Wall seconds and peak resident MiB of one run."""
    start = time.perf_counter()
    process = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"headless_runs: {' '.join(command)} failed")
    return wall, usage.ru_maxrss / 1024


def rows(trace: str) -> list[tuple[str, str, list[str], int]]:
    """Name, program, arguments, frames shown."""
    return [
        ("advert, 7000 frames with --trace", "advert", ["--headless", "--frames", "7000", "--trace", trace], 7000),
        ("invite /s2333, 20000 frames with --trace", "invite",
         ["/s2333", "--headless", "--frames", "20000", "--trace", trace], 20000),
        ("advert, start to first frame", "advert", ["--headless", "--frames", "1"], 1),
        ("invite /s2333, start to first frame", "invite", ["/s2333", "--headless", "--frames", "1"], 1),
    ]


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=Path, default=ROOT / "build")
    parser.add_argument("--baseline", type=Path)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--data", type=Path, default=ROOT / "data", help="the DOS current directory of the runs")
    args = parser.parse_args()

    sides = [("ours", args.build)] + ([("baseline", args.baseline)] if args.baseline else [])
    with tempfile.TemporaryDirectory() as scratch:
        trace = str(Path(scratch) / "trace.jsonl")
        print(f"{'run':44} {'side':9} {'wall ms':>9} {'x real time':>12} {'peak MiB':>9}")
        for name, program, arguments, frames in rows(trace):
            figures = {side: [] for side, _ in sides}
            for _ in range(args.runs + 1):  # the first round warms the caches and is not counted
                for side, directory in sides:
                    figures[side].append(run_once([str(find_program(directory, program))] + arguments, args.data))
            medians = {}
            for side, _ in sides:
                counted = figures[side][1:]
                wall = statistics.median(w for w, _ in counted)
                peak = statistics.median(m for _, m in counted)
                medians[side] = wall
                speed = frames / FRAMES_PER_SECOND / wall
                print(f"{name:44} {side:9} {wall * 1000:9.1f} {speed:11.0f}x {peak:9.1f}")
            if args.baseline:
                print(f"{'':44} {'ours/base':9} {medians['ours'] / medians['baseline']:9.3f}")
    print("targets: advert at least 400x, invite at least 600x, peak at most 12 MB, first frame at most 12 ms")


if __name__ == "__main__":
    main()

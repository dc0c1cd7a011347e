#!/usr/bin/env python3
"""What the bus's tap costs a headless run, as whole processes taken in
pairs (A then B, again and again, the ratio taken pair by pair so that a
machine that speeds up or slows down meets both alike):

  tap off   this build's traced run against the baseline's (--baseline),
            advert 7,000 frames and invite /s2333 20,000 frames: held to 1.01
  tap on    the same runs with --port-log /dev/null against the traced run
            alone: held to 2

    bench/probe/tap_cost.py [--build DIR] [--baseline DIR] [--runs N]

DIR holds advert and invite (a build tree, or the two side by side).
Figures are medians of the pairs' ratios of wall time.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
RUNS = {"advert": ["--frames", "7000"], "invite": ["/s2333", "--frames", "20000"]}


def find_program(directory: Path, name: str) -> Path:
    for candidate in (directory / name / name, directory / name):
        if candidate.is_file() and os.access(candidate, os.X_OK):
            return candidate
    sys.exit(f"tap_cost: no {name} program in {directory}")


def wall_of(command: list[str]) -> float:
    start = time.perf_counter()
    code = subprocess.call(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    if code != 0:
        sys.exit(f"tap_cost: {' '.join(command)} failed")
    return wall


def paired_ratio(a: list[str], b: list[str], runs: int) -> float:
    wall_of(a), wall_of(b)  # warm the caches for both
    return statistics.median(wall_of(a) / wall_of(b) for _ in range(runs))


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=Path, default=ROOT / "build-test")
    parser.add_argument("--baseline", type=Path)
    parser.add_argument("--runs", type=int, default=15)
    args = parser.parse_args()
    data = ROOT / "data"
    for name, run in RUNS.items():
        ours = [str(find_program(args.build, name)), "--dir", str(data), "--headless", *run, "--trace", "/dev/null"]
        if args.baseline:
            theirs = [str(find_program(args.baseline, name)), *ours[1:]]
            print(f"{name:7} tap off / baseline   {paired_ratio(ours, theirs, args.runs):.3f}  (held to 1.01)")
        tapped = [*ours, "--port-log", "/dev/null"]
        print(f"{name:7} tap on / traced       {paired_ratio(tapped, ours, args.runs):.3f}  (held to 2)")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Headless runs of both programs as whole processes: speed as a multiple of
real time, peak memory, and the time from start to exit of a one-frame run,
each beside its floor: the least work that run has to do.

    bench/headless_runs.py [--build DIR] [--baseline DIR] [--runs N]

DIR holds advert and invite (a build tree's advert/advert and
invite/invite, or the two side by side). With --baseline, each figure is
printed beside the same run of the baseline's programs, taken in turn with
ours so that a machine that speeds up or slows down meets both alike.

The floors come from the build's bench/least_work/least_work (a program that
does only that work) and from the programs' own runs without the output:
a traced run's floor is the untraced run plus the least trace work (a CRC
for each new picture the trace shows, a line for every frame), a Y4M
recording's the unrecorded run plus storing and writing each frame's bytes
once, a one-frame run's a process that loads the libraries a headless run
needs and exits. The peak's floor is that process's peak. Each row ends with
the figure over its floor.

Peak memory is the program's own, from GNU time's report of the process it
starts (`/usr/bin/time -f %M`): a child of this script would count the
script's own size, which the kernel carries across exec. Figures are
medians; the targets are those the headless runs are held to.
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
GNU_TIME = "/usr/bin/time"


def find_program(directory: Path, name: str) -> Path:
    for candidate in (directory / name / name, directory / name, directory / "bench" / name / name):
        if candidate.is_file() and os.access(candidate, os.X_OK):
            return candidate
    sys.exit(f"headless_runs: no {name} program in {directory}")


def wall_of(command: list[str], cwd: Path) -> float:
    """Wall seconds of one run, output to /dev/null."""
    start = time.perf_counter()
    code = subprocess.call(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    if code != 0:
        sys.exit(f"headless_runs: {' '.join(command)} failed")
    return wall


def peak_of(command: list[str], cwd: Path, scratch: Path) -> float:
    """Peak resident MiB of the program itself."""
    report = scratch / "peak.txt"
    code = subprocess.call([GNU_TIME, "-f", "%M", "-o", str(report)] + command, cwd=cwd,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if code != 0:
        sys.exit(f"headless_runs: {' '.join(command)} failed under {GNU_TIME}")
    return int(report.read_text().split()[-1]) / 1024


def new_pictures(trace: str) -> int:
    """Frames of the trace that show a picture unlike the frame before."""
    count, last = 0, None
    with open(trace) as lines:
        for line in lines:
            crc = line.split('"crc":"', 1)[1][:8]
            count += crc != last
            last = crc
    return count


class Row:
    """A run of one program, and the runs whose times add up to its floor:
    ("program", arguments) is the same program, ("least", arguments) the
    least-work program."""

    def __init__(self, name: str, program: str, arguments: list[str], frames: int, floor: list[tuple[str, list[str]]]):
        self.name, self.program, self.arguments, self.frames, self.floor = name, program, arguments, frames, floor


def rows(trace: str) -> list[Row]:
    advert_frames, invite_frames, y4m_frames = 7000, 20000, 3000
    a, i, y = str(advert_frames), str(invite_frames), str(y4m_frames)
    return [
        Row("advert, 7000 frames with --trace", "advert", ["--headless", "--frames", a, "--trace", trace], advert_frames,
            [("program", ["--headless", "--frames", a]), ("least", ["trace", a, "{pictures}", trace + ".least"])]),
        Row("invite /s2333, 20000 frames with --trace", "invite", ["/s2333", "--headless", "--frames", i, "--trace", trace],
            invite_frames, [("program", ["/s2333", "--headless", "--frames", i]), ("least", ["trace", i, "{pictures}", trace + ".least"])]),
        Row("advert, 3000 frames to Y4M on /dev/null", "advert", ["--headless", "--frames", y, "--record", "/dev/null"],
            y4m_frames, [("program", ["--headless", "--frames", y]), ("least", ["y4m", y])]),
        Row("advert, --frames 1 start to exit", "advert", ["--headless", "--frames", "1"], 1, [("least", ["start"])]),
        Row("invite /s2333, --frames 1 start to exit", "invite", ["/s2333", "--headless", "--frames", "1"], 1,
            [("least", ["start"])]),
    ]


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=Path, default=ROOT / "build")
    parser.add_argument("--baseline", type=Path)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--data", type=Path, default=ROOT / "data", help="the DOS current directory of the runs")
    args = parser.parse_args()
    if not os.access(GNU_TIME, os.X_OK):
        sys.exit(f"headless_runs: {GNU_TIME} (GNU time) is needed for the peak memory")

    least = str(find_program(args.build, "least_work"))
    sides = [("ours", args.build)] + ([("baseline", args.baseline)] if args.baseline else [])
    with tempfile.TemporaryDirectory() as scratch_name:
        scratch = Path(scratch_name)
        trace = str(scratch / "trace.jsonl")
        print(f"{'run':42} {'side':9} {'wall ms':>9} {'x real':>7} {'peak MiB':>9}"
              f" {'floor ms':>9} {'MiB':>5} {'/floor':>7} {'MiB/fl':>7}")
        least_peak = []
        for row in rows(trace):
            def floor_command(kind: str, arguments: list[str], directory: Path) -> list[str]:
                arguments = [a.replace("{pictures}", str(new_pictures(trace))) for a in arguments]
                return ([least] if kind == "least" else [str(find_program(directory, row.program))]) + arguments

            walls = {side: [] for side, _ in sides}
            peaks = {side: [] for side, _ in sides}
            floors = {side: [] for side, _ in sides}
            for round_number in range(args.runs + 1):  # the first round warms the caches and is not counted
                for side, directory in sides:
                    command = [str(find_program(directory, row.program))] + row.arguments
                    wall = wall_of(command, args.data)
                    peak = peak_of(command, args.data, scratch)
                    # The floor's own program runs are the same side's.
                    floor = sum(wall_of(floor_command(kind, arguments, directory), args.data) for kind, arguments in row.floor)
                    if round_number:
                        walls[side].append(wall)
                        peaks[side].append(peak)
                        floors[side].append(floor)
                if not least_peak:
                    least_peak.append(peak_of([least, "start"], args.data, scratch))
            medians = {}
            for side, _ in sides:
                wall = statistics.median(walls[side])
                peak = statistics.median(peaks[side])
                floor = statistics.median(floors[side])
                medians[side] = wall
                speed = row.frames / FRAMES_PER_SECOND / wall
                print(f"{row.name:42} {side:9} {wall * 1000:9.1f} {speed:6.0f}x {peak:9.1f}"
                      f" {floor * 1000:9.1f} {least_peak[0]:5.1f} {wall / floor:7.2f} {peak / least_peak[0]:7.2f}")
            if args.baseline:
                print(f"{'':42} {'ours/base':9} {medians['ours'] / medians['baseline']:9.3f}")
    print("targets: advert at least 400x, invite at least 600x, Y4M at least 340x, peak at most 5 MB,"
          " --frames 1 at most 5 ms")


if __name__ == "__main__":
    main()

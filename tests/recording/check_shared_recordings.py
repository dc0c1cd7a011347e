#!/usr/bin/env python3
"""Recordings made to be shared, read back with real tools:
  - ffprobe reads the size, a 1:1 pixel aspect and the rate asked for, in
    each video format and in Y4M;
  - frames of a 1080p .mkv at 60 fps are the sharp scaler's enlargement of
    the screenshot of the frame shown nearest their time, exactly; chapters
    keep their times and the trace is the same as without a rate;
  - every frame of a GIF, a WebP and an APNG clip, decoded (ffmpeg; libwebp's
    webpmux and dwebp), is the screenshot of the frame shown at its time,
    pixel for pixel, a clip cut with --from and --frames; each loops; a
    clip over 60 s gets one line about its size;
  - a contact sheet's cells are the screenshots of their frames (the first,
    each chapter's start, each step) scaled to 320x240 by the sharp scaler.
  check_shared_recordings.py INVITE ADVERT DATA_DIR SHARP_SCALE_TOOL"""

import functools
import json
import os
import re
import subprocess
import sys
import tempfile
from fractions import Fraction

invite, advert, data, scaler = map(os.path.abspath, sys.argv[1:5])
VGA = Fraction(125875, 1796)  # scripts/frame-rate fraction
failures = []


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    failures.append(message)


def run(program, *arguments):
    args = [program, "--dir", data, "--headless"] + list(arguments)
    done = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(args)}: exit {done.returncode}: {done.stderr.strip()}")
    return done.stderr


def first_frame(program, *arguments):
    """The number of the first frame a clip shows (screenshots count from the run's start)."""
    run(program, *arguments, "--frames", "1", "--trace", "first.jsonl")
    return json.loads(open("first.jsonl").readline())["frame"]


@functools.lru_cache(maxsize=None)
def rgb_of(path, *filters):
    """Every frame of an image or video as RGB bytes, and its size."""
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "stream=width,height",
                            "-of", "json", path], capture_output=True, text=True, check=True)
    stream = json.loads(probe.stdout)["streams"][0]
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, *filters, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         capture_output=True, check=True).stdout
    return raw, stream["width"], stream["height"]


def scaled(png, width, height):
    picture, w, h = rgb_of(png)
    rgba = subprocess.run([scaler, str(w), str(h), str(width), str(height)], input=picture, capture_output=True,
                          check=True).stdout
    return without_alpha(rgba)


def without_alpha(rgba):
    rgb = bytearray(len(rgba) // 4 * 3)
    for c in range(3):
        rgb[c::3] = rgba[c::4]
    return bytes(rgb)


def nearest_shown(k, rate):
    """The shown frame nearest output frame k's time: round(k * VGA / rate)."""
    return int((2 * k * VGA.numerator * rate.denominator + VGA.denominator * rate.numerator) //
               (2 * VGA.denominator * rate.numerator))


def probe_stream(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                          "stream=width,height,sample_aspect_ratio,r_frame_rate", "-of", "json", path],
                         capture_output=True, text=True, check=True).stdout
    return json.loads(out)["streams"][0]


def chapters(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_chapters", "-of", "json", path], capture_output=True,
                         text=True, check=True).stdout
    return [(c["tags"]["title"], float(c["start_time"])) for c in json.loads(out)["chapters"]]


def webp_frames(path, work):
    """An animated WebP's frames as shown, 20 ms each, composed as a viewer does."""
    info = subprocess.run(["webpmux", "-info", path], capture_output=True, text=True, check=True).stdout
    width, height = map(int, re.search(r"Canvas size: (\d+) x (\d+)", info).groups())
    rows = [line.split() for line in info.splitlines() if re.match(r"\s*\d+:", line)]
    canvas = bytearray(width * height * 3)
    shown = []
    for row in rows:
        number, (w, h), (x0, y0, duration), dispose, blend = (row[0].rstrip(":"), map(int, row[1:3]),
                                                              map(int, row[4:7]), row[7], row[8])
        one = os.path.join(work, "one.webp")
        subprocess.run(["webpmux", "-get", "frame", number, path, "-o", one], check=True, capture_output=True)
        pam = subprocess.run(["dwebp", one, "-pam", "-o", "-"], capture_output=True, check=True).stdout
        pixels = pam[pam.index(b"ENDHDR\n") + 7:]
        for y in range(h):
            line = pixels[y * w * 4:(y + 1) * w * 4]
            at = ((y0 + y) * width + x0) * 3
            if blend != "yes" or 0 not in line[3::4]:
                canvas[at:at + w * 3] = without_alpha(line)
                continue
            for x in range(w):
                if line[x * 4 + 3]:
                    canvas[at + x * 3:at + x * 3 + 3] = line[x * 4:x * 4 + 3]
        shown += [bytes(canvas)] * (duration // 20)
        if dispose != "none":
            raise RuntimeError(f"{path}: frame {number} disposes to the background")
    return shown, width, height, "Loop Count : 0" in info


def check_sizes_and_rates():
    rows = [("mp4", "1080p", 60, (1440, 1080)), ("webm", "720p", 30, (960, 720)), ("mkv", "1080p", 50, (1440, 1080)),
            ("y4m", "960x720", 60, (960, 720))]
    for ext, size, rate, (width, height) in rows:
        out = f"sized.{ext}"
        run(advert, "--frames", "40", "--record", out, "--record-size", size, "--record-rate", str(rate))
        s = probe_stream(out)
        got = (s["width"], s["height"], s.get("sample_aspect_ratio"), s["r_frame_rate"])
        if got != (width, height, "1:1", f"{rate}/1"):
            fail(f"{out} at {size} and {rate}: ffprobe reads {got}")


def check_mkv_at_1080p60():
    rate = Fraction(60)
    start = first_frame(invite, "/s2333", "--from", "0:07")
    shots = {k: start + nearest_shown(k, rate) for k in (0, 1, 2, 5, 59, 60, 61, 150, 299)}
    arguments = []
    for k, i in shots.items():
        arguments += ["--screenshot", f"{i}:shot{i}.png"]
    run(invite, "/s2333", "--from", "0:07", "--frames", "360", "--record", "big.mkv", "--record-size", "1080p",
        "--record-rate", "60", "--trace", "big.jsonl", *arguments)
    count = int(subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v", "-show_entries",
                                "stream=nb_read_frames", "-of", "csv=p=0", "big.mkv"], capture_output=True, text=True,
                               check=True).stdout)
    expected = nearest_shown_count(360, rate)
    if count != expected:
        fail(f"big.mkv: {count} frames at 60 fps for 360 shown, expected {expected}")
    picked = "+".join(f"eq(n\\,{k})" for k in shots)
    frames, width, height = rgb_of("big.mkv", "-vf", f"select={picked}", "-vsync", "passthrough")
    size = width * height * 3
    for n, (k, i) in enumerate(shots.items()):
        if frames[n * size:(n + 1) * size] != scaled(f"shot{i}.png", 1440, 1080):
            fail(f"big.mkv: frame {k} is not the sharp scaler's 1080p of shown frame {i}")
    # The same run at the VGA's rate: chapters at the same times, the same trace.
    run(invite, "/s2333", "--from", "0:07", "--frames", "360", "--record", "exact.mkv", "--trace", "exact.jsonl")
    a, b = chapters("exact.mkv"), chapters("big.mkv")
    if [t for t, _ in a] != [t for t, _ in b] or any(abs(x - y) > 1 / 60 for (_, x), (_, y) in zip(a, b)):
        fail(f"chapters move with the rate: {a} at the VGA's rate, {b} at 60")
    if open("exact.jsonl", "rb").read() != open("big.jsonl", "rb").read():
        fail("the trace differs with --record-size and --record-rate")


def nearest_shown_count(shown, rate):
    k = 0
    while nearest_shown(k, rate) < shown:
        k += 1
    return k


def check_clips():
    rate = Fraction(50)
    shown = 141  # two seconds of the fire
    count = nearest_shown_count(shown, rate)
    start = first_frame(invite, "/s2333", "--from", "0:07")
    sources = [start + nearest_shown(k, rate) for k in range(count)]
    arguments = []
    for i in sorted(set(sources)):
        arguments += ["--screenshot", f"{i}:clip{i}.png"]
    for ext in ("gif", "webp", "apng"):
        run(invite, "/s2333", "--from", "0:07", "--frames", str(shown), "--record", f"clip.{ext}",
            *(arguments if ext == "gif" else []))
        if ext == "webp":
            frames, width, height, loops = webp_frames("clip.webp", ".")
        else:
            raw, width, height = rgb_of(f"clip.{ext}", "-vf", "fps=50")
            size = width * height * 3
            frames = [raw[i:i + size] for i in range(0, len(raw), size)]
            loops = loops_for_ever(f"clip.{ext}", ext)
        if (width, height) != (320, 200):
            fail(f"clip.{ext}: {width}x{height}, expected the program's 320x200")
        if len(frames) != count:
            fail(f"clip.{ext}: {len(frames)} frames at 50 fps for {shown} shown, expected {count}")
        if not loops:
            fail(f"clip.{ext}: does not loop for ever")
        for k, frame in enumerate(frames[:count]):
            if frame != rgb_of(f"clip{sources[k]}.png")[0]:
                fail(f"clip.{ext}: frame {k} differs from the screenshot of shown frame {sources[k]}")
                break


def check_long_clip_warning():
    said = run(advert, "--frames", str(61 * 70), "--record", "long.gif")
    lines = [line for line in said.splitlines() if line]
    if len(lines) != 1 or "60 s" not in lines[0] or "long.gif" not in lines[0]:
        fail(f"a 61 s GIF: expected one line about its size, got {lines}")
    if not os.path.getsize("long.gif"):
        fail("a 61 s GIF was not written")


def loops_for_ever(path, ext):
    data = open(path, "rb").read()
    if ext == "gif":
        at = data.find(b"NETSCAPE2.0")
        return at >= 0 and data[at + 11:at + 15] == b"\x03\x01\x00\x00"
    at = data.find(b"acTL")  # frames, then plays: 0 is for ever
    return at >= 0 and data[at + 8:at + 12] == b"\x00\x00\x00\x00"


def check_contact_sheet():
    every = 4
    run(advert, "--frames", "1400", "--contact-sheet", "sheet.png", "--contact-sheet-every", str(every), "--trace",
        "sheet.jsonl", "--record", "sheet.mkv")
    times = [json.loads(line)["us"] for line in open("sheet.jsonl")]
    cells = {0}
    for c in chapters("sheet.mkv"):
        cells.add(round(c[1] * VGA))
    step = (times[0] // (every * 10**6) + 1) * every * 10**6
    for i, t in enumerate(times):
        if t >= step:
            cells.add(i)
            step = (t // (every * 10**6) + 1) * every * 10**6
    cells = sorted(cells)
    arguments = []
    for i in cells:
        arguments += ["--screenshot", f"{i}:cell{i}.png"]
    run(advert, "--frames", "1400", *arguments)
    sheet, width, height = rgb_of("sheet.png")
    columns = 4
    if width != 8 + columns * 328 or height != 8 + (len(cells) + columns - 1) // columns * 268:
        fail(f"sheet.png: {width}x{height} for {len(cells)} cells")
        return
    for n, i in enumerate(cells):
        left, top = 8 + (n % columns) * 328, 8 + (n // columns) * 268
        cell = b"".join(sheet[((top + y) * width + left) * 3:((top + y) * width + left + 320) * 3] for y in range(240))
        if cell != scaled(f"cell{i}.png", 320, 240):
            fail(f"sheet.png: cell {n} is not shown frame {i} scaled")


with tempfile.TemporaryDirectory() as work:
    os.chdir(work)
    for check in (check_sizes_and_rates, check_mkv_at_1080p60, check_clips, check_long_clip_warning,
                  check_contact_sheet):
        try:
            check()
        except (RuntimeError, subprocess.CalledProcessError) as e:
            fail(f"{check.__name__}: {e}")
sys.exit(1 if failures else 0)

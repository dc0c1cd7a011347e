#!/usr/bin/env python3
"""--inspect and --port-log as a user meets them, over both programs' scenes:
each inspected frame is the traced frame (start address, palette), its
registers say what the program is known to write, its changes are those
between two trace lines, the port log of a palette fade holds the writes
that make it, and a run writes the same trace, WAV and recording with or
without them. Bad requests are refused as the other outputs' are.

usage: probe_outputs_test.py INVITE ADVERT DATA_DIR
"""
import json
import os
import struct
import subprocess
import sys
import tempfile

INVITE, ADVERT, DATA = sys.argv[1], sys.argv[2], sys.argv[3]
TIMEOUT = 300  # seconds; a sanitizer build is slow
work = tempfile.TemporaryDirectory(prefix="inspect-test-")
failures = []
checks = 0


def path(name):
    return os.path.join(work.name, name)


def check(ok, what):
    global checks
    checks += 1
    if not ok:
        failures.append(what)
    return ok


def run(program, args, stdin=b""):
    return subprocess.run([program, "--dir", DATA, "--headless", *args], input=stdin, capture_output=True,
                          timeout=TIMEOUT)


def lines(file):
    with open(file) as f:
        return [json.loads(line) for line in f]


def register(inspection, unit, name):
    u = next(u for u in inspection["registers"] if u["unit"] == unit)
    return next(r for r in u["registers"] if r["name"] == name)


def derived(inspection, unit, name):
    u = next(u for u in inspection["registers"] if u["unit"] == unit)
    return next(d for d in u["derived"] if d["name"] == name)


def field(reg, name):
    return next(f for f in reg["fields"] if f["name"] == name)


def png_size(file):
    with open(file, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


# The scenes: (name, frame, what the program is known to have written).
UNCHAINED = {("Sequencer", "Memory Mode"): 0x06, ("CRTC", "Underline Location"): 0x00,
             ("CRTC", "CRTC Mode Control"): 0xE3}
INVITE_GRAPHICS = {**UNCHAINED, ("Graphics Controller", "Graphics Mode"): 0x40}
# (program, its arguments, stdin, scenes)
RUNS = [
    ("advert", ADVERT, ["--frames", "420", "--keys", "esc@300"], b"", [
        ("advert's tiles", 100, UNCHAINED, "moves"),
        ("advert's tiles, the other page", 101, UNCHAINED, "moves"),
        ("advert's fade", 320, UNCHAINED, "fades"),
    ]),
    ("invite", INVITE, ["/s2333", "--frames", "2700", "--keys", "esc@2600"], b"", [
        ("invite's logo", 60, INVITE_GRAPHICS, "fades"),
        ("invite's picture", 300, INVITE_GRAPHICS, "moves"),
        ("invite's fire page", 520, INVITE_GRAPHICS, "any"),
        ("invite's page held", 1000, INVITE_GRAPHICS, "held"),
        ("invite's dissolve", 1300, INVITE_GRAPHICS, "any"),
        ("invite's fade-out", 2620, INVITE_GRAPHICS, "fades"),
    ]),
    ("invite's menu", INVITE, ["--console", "window", "--frames", "12", "--keys", "1+@8w,1-@10"], b"", [
        ("a text screen", 3, {}, "waits for a key"),
    ]),
]

for run_name, program, args, stdin, scenes in RUNS:
    stem = run_name.replace("'", "").replace(" ", "-")
    trace, ports = path(stem + ".trace"), path(stem + ".ports")
    inspect_args = []
    for _, frame, _, _ in scenes:
        inspect_args += ["--inspect", f"{frame}:{path(f'{stem}-{frame}.json')}"]
    folder_frame = scenes[0][1]
    inspect_args += ["--inspect", f"{folder_frame}:{path(stem + '-folder')}/"]
    r = run(program, [*args, "--trace", trace, "--port-log", ports, *inspect_args], stdin)
    if not check(r.returncode == 0, f"{run_name}: exit {r.returncode}: {r.stderr.decode()}"):
        continue
    traced = {t["frame"]: t for t in lines(trace)}
    logged = lines(ports)
    check(all(a["frame"] <= b["frame"] for a, b in zip(logged, logged[1:])), f"{run_name}: port log out of order")
    if run_name == "advert":
        # It ends by itself: its last palette writes come after the last frame shown.
        last = max(traced)
        check(last < 419 and logged[-1]["frame"] == last + 1 and logged[-1]["port"] == "3c9",
              f"{run_name}: the port log ends at {logged[-1]}, the trace at frame {last}")

    for name, frame, known, kind in scenes:
        f = json.load(open(path(f"{stem}-{frame}.json")))
        t, before, after = traced[frame], traced.get(frame - 1), traced.get(frame + 1)
        for key in ("frame", "us", "mode", "start", "dac"):
            check(f[key] == t[key], f"{name}: {key} is {f[key]!r}, the trace says {t[key]!r}")
        dac = bytes.fromhex(t["dac"])
        for e in f["palette"]:
            i = e["index"]
            six = list(dac[3 * i:3 * i + 3])
            check(e["rgb6"] == six, f"{name}: entry {i} is {e['rgb6']}, the trace's {six}")
            check(e["rgb8"] == [(v * 255 + 31) // 63 for v in six], f"{name}: entry {i} in 8 bits")
            if before:
                was = list(bytes.fromhex(before["dac"])[3 * i:3 * i + 3])
                check(e["changed"] == (was != six), f"{name}: entry {i} changed {e['changed']}, was {was} now {six}")
        changed = [e["index"] for e in f["palette"] if e["changed"]]
        if kind == "fades":
            check(len(changed) > 0, f"{name}: no palette entry changed in a fade")
        if kind == "held":
            check(not changed, f"{name}: entries {changed} changed on a held page")
            moved = [(u["unit"], r["name"]) for u in f["registers"] for r in u["registers"] if r["changed"]]
            check(not moved, f"{name}: registers {moved} changed on a held page")
        if after:
            start = derived(f, "CRTC", "start address")["value"]
            check(start == after["start"], f"{name}: start address {start}, the next frame shows {after['start']}")
        for (unit, reg_name), value in known.items():
            got = register(f, unit, reg_name)["value"]
            check(got == value, f"{name}: {unit} {reg_name} is {got:#04x}, the program writes {value:#04x}")
        mode_control = register(f, "Attribute Controller", "Attribute Mode Control")
        graphics = field(mode_control, "graphics mode")
        check(graphics["meaning"] == ("graphics" if t["mode"] == "graphics" else "text"), f"{name}: {graphics}")
        if known:
            chain = field(register(f, "Sequencer", "Memory Mode"), "chain 4")
            check(chain["value"] == 0 and chain["meaning"] == "off", f"{name}: chain 4 {chain}")
            check(f["on_screen"] == {"start": t["start"], "pitch": 80, "bytes_per_line": 80, "lines": 200},
                  f"{name}: on screen {f['on_screen']}")

        # The frame's accesses are the port log's lines of that frame.
        mine = [(a["port"], a["dir"], a["value"], a.get("reads", 1)) for a in f["accesses"]]
        theirs = [(a["port"], a["dir"], a["value"], a.get("reads", 1)) for a in logged if a["frame"] == frame]
        check(mine == theirs, f"{name}: {len(mine)} accesses inspected, {len(theirs)} logged")
        if program == ADVERT and kind == "moves":
            # Each frame: the four planes drawn through the map mask, then the next page's start address.
            vga = ("Sequencer", "Graphics Controller", "CRTC")
            reached = [a["register"] for a in f["accesses"] if a["dir"] == "out" and a["unit"] in vga]
            check(reached.count("Map Mask") >= 20 and reached[-2:] == ["Start Address High", "Start Address Low"],
                  f"{name}: the writes reach {sorted(set(reached))}, ending {reached[-2:]}")
        check(all(0 <= a["line"] < 449 and 0 <= a["dot"] < 800 for a in f["accesses"]), f"{name}: a beam off the frame")
        time = f["time"]
        parts = time["work_us"] + time["interrupts_us"] + time["polls_us"] + time["idle_us"] + time["key_wait_us"]
        check(abs(parts - time["frame_us"]) < 0.01, f"{name}: the time's parts {parts} make no frame {time}")
        check(abs(time["frame_us"] - 1e6 / (25175000 / 800 / 449)) < 0.01, f"{name}: a frame of {time['frame_us']} us")
        if kind == "waits for a key":
            check(time["key_wait_us"] > 0.9 * time["frame_us"], f"{name}: {time}")
        elif program == INVITE:
            check(time["idle_us"] > time["work_us"], f"{name}: the intro waits for its timer: {time}")
            check(any(i["device"] == "timer" for i in f["interrupts"]), f"{name}: no timer interrupt")
        else:
            check(time["polls_us"] > 0.5 * time["frame_us"], f"{name}: the advert polls the retrace: {time}")
        music = f["music"]
        if program == INVITE and kind != "waits for a key":
            ok = music and music["speed"] > 0 and music["tempo"] > 0 and len(music["channels"]) == 8
            check(ok, f"{name}: music {music}")
        else:
            check(music is None, f"{name}: music {music}")

        if kind == "fades" and program == ADVERT:
            # The fade writes the palette from entry 0 after the retrace: the
            # values the DAC shows in this frame.
            writes = [a for a in logged if a["frame"] == frame and a["dir"] == "out" and a["port"] in ("3c8", "3c9")]
            check(writes and writes[0]["port"] == "3c8" and writes[0]["value"] == 0, f"{name}: {writes[:1]}")
            values = [a["value"] for a in writes[1:]]
            named = [a["register"] for a in f["accesses"] if a["dir"] == "out" and a["port"] == "3c9"]
            want = [f"DAC entry {k // 3} {('red', 'green', 'blue')[k % 3]}" for k in range(len(values))]
            check(named == want, f"{name}: the DAC writes reach {named[:4]}..., not {want[:4]}...")
            check(values == list(dac[:len(values)]) and len(values) % 3 == 0 and values,
                  f"{name}: {len(values)} DAC writes that are not the palette shown")

    folder = path(stem + "-folder")
    f = json.load(open(os.path.join(folder, f"frame-{folder_frame}.json")))
    check(f["files"]["beam"] == f"frame-{folder_frame}-beam.png", f"{run_name}: files {f['files']}")
    check(png_size(os.path.join(folder, f["files"]["beam"])) == (800, 449), f"{run_name}: beam diagram size")
    for p in f["files"]["planes"]:
        pitch = f["on_screen"]["pitch"] or 80
        want = (pitch * 4 + 2, (65536 + pitch - 1) // pitch + 2)
        check(png_size(os.path.join(folder, p)) == want, f"{run_name}: {p} is {png_size(os.path.join(folder, p))}")

# A run with the inspection gives the same trace, WAV and recording as one without.
outs = {}
for tapped in (False, True):
    extra = ["--inspect", f"300:{path('same.json')}", "--port-log", path("same.ports")] if tapped else []
    names = [path(f"same-{tapped}.{ext}") for ext in ("trace", "wav", "y4m")]
    r = run(INVITE, ["/s2333", "--frames", "400", "--trace", names[0], "--wav", names[1], "--record", names[2], *extra])
    check(r.returncode == 0, f"same bytes, tapped {tapped}: {r.stderr.decode()}")
    outs[tapped] = [open(n, "rb").read() for n in names]
check(outs[False] == outs[True], "a run with --inspect and --port-log writes other trace, WAV or recording bytes")

# Refused as the other outputs are: a bad option, one destination twice, a
# frame never shown; an existing file keeps its mode.
refusals = [
    (["--inspect", "5:a.png"], 2, "FILE ending in .json"),
    (["--inspect", "x:a.json"], 2, "FRAME a frame number"),
    (["--inspect", f"5:{path('twice.json')}", "--inspect", f"6:{path('twice.json')}"], 2, "write to one place"),
    (["--port-log", path("twice"), "--trace", path("twice")], 2, "write to one place"),
    (["--inspect", f"5:{path('d')}/", "--screenshot", f"1:{path('d/frame-5-beam.png')}"], 2, "write to one place"),
    (["--inspect", f"5000:{path('never.json')}"], 1, "frame 5000 was never shown"),
    (["--inspect", f"5:{path('no/such/folder')}/"], 1, "no/such"),
]
for args, code, said in refusals:
    r = run(ADVERT, ["--frames", "10", *args])
    err = r.stderr.decode()
    first = err.split("\n")[0]
    check(r.returncode == code and said in first, f"{args}: exit {r.returncode}, said {err!r}")
    if code == 1:
        check(err.count("\n") == 1, f"{args}: said more than one line: {err!r}")
check(not os.path.exists(path("never.json")), "a frame never shown left a file")
kept = path("kept.json")
open(kept, "w").write("old\n")
os.chmod(kept, 0o640)
r = run(ADVERT, ["--frames", "10", "--inspect", f"5:{kept}"])
check(r.returncode == 0 and os.stat(kept).st_mode & 0o777 == 0o640 and json.load(open(kept))["frame"] == 5,
      "an inspection over an existing file keeps its mode")

for f in failures:
    print("FAIL:", f)
print(f"{len(failures)} of {checks} checks failed" if failures else f"inspections are the traced frames ({checks} checks)")
sys.exit(1 if failures else 0)

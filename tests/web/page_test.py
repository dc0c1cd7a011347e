#!/usr/bin/env python3
"""The programs' pages in headless Chromium, against the native build.

Each case is a page address and the native command line it must equal: the
frames the page traced are the native trace byte for byte, the canvas shows
the native last frame, and the samples the page handed to Web Audio are the
native WAV's data. A real ESC pressed in the page fades out and ends; a tab
hidden for a while pauses the run, which goes on to the same frames; the
button and F12 save the frame shown as a PNG.

usage: page_test.py SITE_DIR NATIVE_BUILD_DIR DATA_DIR
"""

import functools
import hashlib
import http.server
import json
import os
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(__file__))
from webdriver import Browser  # noqa: E402

SITE, NATIVE, DATA = sys.argv[1:4] if len(sys.argv) >= 4 else (None, None, None)

# (what it shows, program, page query, native arguments). The page's DOS
# console is the VGA text screen, as the window's is with --console window:
# those native runs are made in a window under Xvfb.
CASES = [
    ("advert to its banner", "advert", "keys=esc@200", ["--keys", "esc@200"]),
    ("advert cut off mid-run", "advert", "--frames=150", ["--frames", "150"]),
    ("invite silent, to its end", "invite", "s=1&keys=esc@420", ["/s1", "--keys", "esc@420"]),
    ("invite with sound, raw switch", "invite", "/s2633&--frames=300", ["/s2633", "--frames", "300"]),
    ("invite's menu answered by keys", "invite", "keys=1@30,esc@200&frames=260",
     ["--console", "window", "--keys", "1@30,esc@200", "--frames", "260"]),
]

# The CRC-32 of the frame on the canvas: the visible canvas is a whole
# multiple of the frame, drawn nearest-neighbour, so every k-th pixel is one
# pixel of the frame.
CANVAS_CRC = """
const screen = document.getElementById('screen');
const w = webHost.frameWidth, h = webHost.frameHeight;
const k = screen.width / w;
const px = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
let table = [];
for (let n = 0; n < 256; n++) {
  let c = n;
  for (let i = 0; i < 8; i++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  table.push(c >>> 0);
}
let crc = 0xffffffff;
for (let y = 0; y < h; y++)
  for (let x = 0; x < w; x++) {
    const at = ((y * k) * screen.width + x * k) * 4;
    for (let ch = 0; ch < 3; ch++) crc = table[(crc ^ px[at + ch]) & 0xff] ^ (crc >>> 8);
  }
return [w, h, k, ((crc ^ 0xffffffff) >>> 0).toString(16).padStart(8, '0')];
"""

# Whether anything but black is on the canvas.
CANVAS_LIT = """
const screen = document.getElementById('screen');
const px = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
for (let i = 0; i < px.length; i += 4) if (px[i] || px[i + 1] || px[i + 2]) return true;
return false;
"""

AUDIO_DIGEST = """
const done = arguments[arguments.length - 1];
const c = webHost.capture;
let total = 0;
for (const s of c.samples) total += s.length;
const all = new Int16Array(total);
let at = 0;
for (const s of c.samples) { all.set(s, at); at += s.length; }
crypto.subtle.digest('SHA-256', all.buffer).then(d =>
  done([c.rate, c.channels, total * 2,
        Array.from(new Uint8Array(d)).map(b => b.toString(16).padStart(2, '0')).join('')]));
"""


def wav_data(path):
    """(rate, channels, data bytes) of a PCM WAV file."""
    with open(path, "rb") as f:
        blob = f.read()
    at, rate, channels = 12, 0, 0
    while at + 8 <= len(blob):
        kind, size = blob[at:at + 4], struct.unpack("<I", blob[at + 4:at + 8])[0]
        body = blob[at + 8:at + 8 + size]
        if kind == b"fmt ":
            channels, rate = struct.unpack("<HI", body[2:8])
        elif kind == b"data":
            return rate, channels, body
        at += 8 + size + (size & 1)
    raise AssertionError(f"{path}: no data chunk")


def png_rgb(path):
    """(width, height, RGB bytes) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        blob = f.read()
    at, idat = 8, b""
    while at < len(blob):
        size, kind = struct.unpack(">I4s", blob[at:at + 8])
        body = blob[at + 8:at + 8 + size]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), f"{path}: depth {depth}, colour type {colour}"
        elif kind == b"IDAT":
            idat += body
        at += 12 + size
    channels = 3 if colour == 2 else 4
    stride = width * channels
    raw, rows, previous = zlib.decompress(idat), [], bytes(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, corner = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line))
        previous = line
    rgb = b"".join(bytes(row[i] for i in range(len(row)) if i % channels < 3) for row in rows)
    return width, height, rgb


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        handler = functools.partial(QuietHandler, directory=SITE)
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.site = f"http://127.0.0.1:{cls.server.server_address[1]}"
        cls.browser = Browser()
        cls.work = tempfile.TemporaryDirectory(prefix="page-test-")

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.shutdown()
        cls.work.cleanup()

    def native(self, program, args, name):
        trace = os.path.join(self.work.name, name + ".jsonl")
        wav = os.path.join(self.work.name, name + ".wav")
        command = [os.path.join(NATIVE, program, program), "--dir", DATA, "--trace", trace, "--wav", wav] + args
        env = dict(os.environ)
        if "window" in args:
            command = ["xvfb-run", "-a", "-s", "-screen 0 1024x768x24"] + command
            env["SDL_AUDIODRIVER"] = "dummy"
        else:
            command.insert(1, "--headless")
        run = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, timeout=300, env=env)
        self.assertEqual(run.returncode, 0, run.stderr.decode())
        with open(trace, "rb") as f:
            return f.read(), wav

    def run_page(self, program, query):
        b = self.browser
        b.open(f"{self.site}/{program}.html?{query}&trace=page.jsonl&capture")
        code = b.wait_for("return document.body.dataset.exitCode", 120, f"{program}?{query} to end")
        self.assertEqual(code, "0", b.script("return document.body.innerText"))
        trace = b.script("return Module.FS.readFile('page.jsonl', {encoding: 'utf8'})")
        return trace.encode()

    def test_pages_match_native(self):
        for i, (what, program, query, args) in enumerate(CASES):
            with self.subTest(what):
                native_trace, wav = self.native(program, args, f"case{i}")
                page_trace = self.run_page(program, query)
                native_lines, page_lines = native_trace.splitlines(), page_trace.splitlines()
                self.assertEqual(len(page_lines), len(native_lines), "frames traced")
                for n, (p, q) in enumerate(zip(page_lines, native_lines)):
                    self.assertEqual(p, q, f"trace line {n}")
                self.assertEqual(page_trace, native_trace)

                # A run cut off by --frames leaves its last frame on the
                # canvas; a program that ended leaves its text screen.
                w, h, k, crc = self.browser.script(CANVAS_CRC)
                if "--frames" in args:
                    last = native_lines[-1].decode()
                    self.assertIn(f'"crc":"{crc}"', last, f"canvas {w}x{h} (x{k}) is not the last frame")
                else:
                    self.assertEqual((w, h), (640, 400), "the text screen left on the canvas")
                    self.assertTrue(self.browser.script(CANVAS_LIT), "the text screen left is blank")

                rate, channels, data = wav_data(wav)
                page_rate, page_channels, size, digest = self.browser.async_script(AUDIO_DIGEST)
                self.assertEqual(size, len(data), "bytes of audio handed to Web Audio")
                if data:
                    self.assertEqual((page_rate, page_channels), (rate, channels))
                self.assertEqual(digest, hashlib.sha256(data).hexdigest(), "audio data")

    def test_an_output_in_a_folder_is_refused(self):
        # The page offers the files of a run by name; one it could not offer
        # is a bad option, not a run that ends well with nothing to save.
        b = self.browser
        b.open(f"{self.site}/advert.html?frames=5&trace=/tmp/t.jsonl")
        code = b.wait_for("return document.body.dataset.exitCode", 60, "the refusal")
        self.assertEqual(code, "2")
        self.assertIn("--trace takes a file name without a folder", b.script("return document.body.innerText"))

    def test_escape_key_fades_and_ends(self):
        b = self.browser
        b.open(f"{self.site}/advert.html?trace=page.jsonl")
        b.wait_for("return webHost.framesPresented > 100", 60, "the advert to run")
        b.press_key("\ue00c")  # Escape
        code = b.wait_for("return document.body.dataset.exitCode", 60, "the advert to end after ESC")
        self.assertEqual(code, "0")
        lines = b.script("return Module.FS.readFile('page.jsonl', {encoding: 'utf8'})").splitlines()
        graphics = [line for line in lines if '"mode":"graphics"' in line]
        self.assertGreater(len(graphics), 100)
        def brightest(line):
            dac = json.loads(line)["dac"]
            return max(int(dac[i:i + 2], 16) for i in range(0, len(dac), 2))
        self.assertGreater(brightest(graphics[0]), 40)
        self.assertLess(brightest(graphics[-1]), 4, "the palette faded out")
        self.assertEqual(b.script(CANVAS_CRC)[:2], [640, 400], "the banner's text screen is on the canvas")
        self.assertTrue(b.script(CANVAS_LIT), "the banner is on the canvas")

    def test_hidden_tab_pauses_and_resumes(self):
        b = self.browser
        b.open(f"{self.site}/advert.html?frames=500&trace=page.jsonl")
        b.wait_for("return webHost.framesPresented > 60", 60, "the advert to run")
        page = b.window()
        before = b.script("return webHost.framesPresented")
        b.new_tab()
        time.sleep(1.5)  # 105 frames' time
        b.close_tab()
        b.switch_to(page)
        after = b.script("return webHost.framesPresented")
        self.assertLess(after - before, 20, "frames went on while the tab was hidden")
        code = b.wait_for("return document.body.dataset.exitCode", 60, "the advert to end")
        self.assertEqual(code, "0")
        native_trace, _ = self.native("advert", ["--frames", "500"], "hidden")
        page_trace = b.script("return Module.FS.readFile('page.jsonl', {encoding: 'utf8'})").encode()
        self.assertEqual(page_trace, native_trace, "the pause changed the frames")

    def test_button_and_f12_save_the_frame_shown(self):
        b = self.browser
        shots = os.path.join(self.work.name, "shots")
        os.mkdir(shots)
        b.allow_downloads(shots)
        b.open(f"{self.site}/advert.html?frames=150&trace=page.jsonl")
        b.wait_for("return document.body.dataset.exitCode", 60, "the advert to end")
        b.script("document.getElementById('screenshot').click()")
        b.press_key("\ue03c")  # F12
        names = ["screenshot_0001.png", "screenshot_0002.png"]
        deadline = time.monotonic() + 20
        while sorted(os.listdir(shots)) != names and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(sorted(os.listdir(shots)), names)
        last = b.script("return Module.FS.readFile('page.jsonl', {encoding: 'utf8'})").splitlines()[-1]
        for name in names:
            width, height, rgb = png_rgb(os.path.join(shots, name))
            self.assertEqual((width, height), (320, 200), name)
            self.assertIn(f'"crc":"{zlib.crc32(rgb):08x}"', last, f"{name} is not the last frame")

    def test_alt_enter_and_the_button_toggle_full_screen(self):
        b = self.browser
        b.open(f"{self.site}/advert.html?frames=2000")
        b.wait_for("return webHost.framesPresented > 10", 60, "the advert to run")
        state = """const r = document.getElementById('screen').getBoundingClientRect();
                   return [document.fullscreenElement ? document.fullscreenElement.id : null,
                           Math.round(r.width / r.height * 3)];"""
        for toggle, shown in ((lambda: b.press_keys("\ue00a", "\ue006"), "stage"),  # Alt+Enter
                              (lambda: b.press_keys("\ue00a", "\ue007"), None),     # Alt+keypad Enter
                              (lambda: b.click("#fullscreen"), "stage")):
            toggle()
            element, ratio = b.wait_for(f"const s = (() => {{ {state} }})(); return s[0] === {json.dumps(shown)} && s",
                                        10, f"full screen to be {shown}")
            self.assertEqual(ratio, 4, "the picture at 4:3")
        self.assertFalse(b.script("return document.body.dataset.exitCode"), "the run goes on through full screen")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])

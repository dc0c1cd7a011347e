#!/usr/bin/env python3
"""The programs' pages in a browser engine, against the native build.

Each case is a page address and the native command line it must equal: the
frames the page traced are the native trace byte for byte, the canvas shows
the native last frame, and the samples the page handed to Web Audio are the
native WAV's data (after the silence before the card's first block, which
the WAV starts with). A real ESC pressed in the page fades out and ends; a tab
hidden for a while pauses the run, which goes on to the same frames; the
button and F12 save the frame shown as a PNG. No page reports an error from
its start to its end.

The native runs the pages are held to are made once, before the engines'
runs, which share them:

usage: page_test.py native NATIVE_BUILD_DIR DATA_DIR REFERENCE_DIR
       page_test.py ENGINE SITE_DIR NATIVE_BUILD_DIR DATA_DIR REFERENCE_DIR [SHARP_SCALE_TOOL]
ENGINE is chromium, firefox or webkit; with Chromium, the canvas is held
against the window's scaling that SHARP_SCALE_TOOL gives.
"""

import base64
import concurrent.futures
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
import urllib.parse
import zlib

sys.path.insert(0, os.path.dirname(__file__))
from webdriver import ENGINES, ERROR_WATCH, open_browser  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
from png_rgb import png_rgb  # noqa: E402
from preview_means import reduced  # noqa: E402

ENGINE = sys.argv[1] if len(sys.argv) > 1 else None
SITE, NATIVE, DATA, REFERENCES = sys.argv[2:6] if len(sys.argv) >= 6 else (None, None, None, None)
SCALER = sys.argv[6] if len(sys.argv) > 6 else None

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
    # An address's moment (#t=) opens the page as --from starts a run there.
    ("advert opened at a time", "advert", "frames=40#t=1:00.5", ["--from", "1:00.5", "--frames", "40"]),
    ("invite with sound opened at a frame past its menu", "invite", "keys=2@10,2@20,2@30,2@40,2@50&frames=60#t=1500",
     ["--console", "window", "--keys", "2@10,2@20,2@30,2@40,2@50", "--from", "1500", "--frames", "60"]),
]

# The CRC-32 of the frame the page shows (the canvas shows it scaled; the
# Chromium cases hold that against the window's scaling).
# The CRC-32 of the inspector's picture canvas, its RGB bytes row by row.
PICTURE_CRC = """
const c = document.getElementById('inspector-picture');
const px = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
let table = [];
for (let n = 0; n < 256; n++) {
  let k = n;
  for (let i = 0; i < 8; i++) k = k & 1 ? 0xedb88320 ^ (k >>> 1) : k >>> 1;
  table.push(k >>> 0);
}
let crc = 0xffffffff;
for (let at = 0; at < px.length; at += 4)
  for (let ch = 0; ch < 3; ch++) crc = table[(crc ^ px[at + ch]) & 0xff] ^ (crc >>> 8);
return ((crc ^ 0xffffffff) >>> 0).toString(16).padStart(8, '0');
"""

CANVAS_CRC = """
const w = webHost.frameWidth, h = webHost.frameHeight;
const k = 1;
const px = webHost.image.data;
let table = [];
for (let n = 0; n < 256; n++) {
  let c = n;
  for (let i = 0; i < 8; i++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  table.push(c >>> 0);
}
let crc = 0xffffffff;
for (let y = 0; y < h; y++)
  for (let x = 0; x < w; x++) {
    const at = (y * w + x) * 4;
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

# The frame the timeline shows and whether the run is paused.
SHOWN = """
const s = webHost.timelineState;
return s ? [Number(/frame (\\d+)/.exec(s.label)[1]), s.paused] : [-1, false];
"""

# The canvas as shown (at the display's pixels) and the frame it shows.
CANVAS_SHOWN = """
const done = arguments[arguments.length - 1];
const screen = document.getElementById('screen');
const r = screen.getBoundingClientRect();
const rgb = [];
const px = webHost.image.data;
for (let i = 0; i < px.length; i += 4) rgb.push(String.fromCharCode(px[i], px[i + 1], px[i + 2]));
const canvas = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
crypto.subtle.digest('SHA-256', canvas).then(d => done({
  frame: [webHost.frameWidth, webHost.frameHeight], rgb: btoa(rgb.join('')),
  canvas: [screen.width, screen.height], css: [r.width * devicePixelRatio, r.height * devicePixelRatio],
  digest: Array.from(new Uint8Array(d)).map(b => b.toString(16).padStart(2, '0')).join('')}));
"""

# The preview's picture as the program gave it, and where the preview lies.
PREVIEW_SHOWN = """
const box = e => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
const preview = document.getElementById('preview');
const canvas = preview.querySelector('canvas');
const px = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
const rgb = [];
for (let i = 0; i < px.length; i += 4) rgb.push(String.fromCharCode(px[i], px[i + 1], px[i + 2]));
const c = canvas.getBoundingClientRect();
return {rgb: btoa(rgb.join('')), box: box(preview), track: box(document.getElementById('track')),
        canvas: [c.width, c.height]};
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


def played(data, size):
    """The WAV's data as the card played it, `size` bytes of it: without the
    silence from the first frame's moment to the card's first block, which
    the WAV holds and a sound device is never handed. All of it when that
    lead is not silence, so that the comparison fails."""
    lead = len(data) - size
    return data[lead:] if 0 < lead < len(data) and not data[:lead].strip(b"\0") else data


# The native runs the cases are held to: a name, the program, its arguments.
# The hidden tab's run goes on to the same frames as one never hidden.
NATIVE_RUNS = [(f"case{i}", program, args) for i, (_, program, _, args) in enumerate(CASES)]
NATIVE_RUNS.append(("hidden", "advert", ["--frames", "500"]))
# A pause and steps leave the frames and the sound of a run that never paused.
NATIVE_RUNS.append(("paused", "invite", ["/s2633", "--frames", "700"]))


def make_native_run(native, data, references, name, program, args):
    """Runs the native program into references/name.jsonl and .wav."""
    trace = os.path.join(references, name + ".jsonl")
    wav = os.path.join(references, name + ".wav")
    command = [os.path.join(native, program, program), "--dir", data, "--trace", trace, "--wav", wav] + args
    env = dict(os.environ)
    if "window" in args:
        command = ["xvfb-run", "-a", "-s", "-screen 0 1024x768x24"] + command
        env["SDL_AUDIODRIVER"] = "dummy"
    else:
        command.insert(1, "--headless")
    run = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, timeout=300, env=env)
    if run.returncode != 0:
        raise RuntimeError(f"{' '.join(command)}: exit {run.returncode}: {run.stderr.decode()}")


def make_native_runs(native, data, references):
    os.makedirs(references, exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        for done in [pool.submit(make_native_run, native, data, references, *run) for run in NATIVE_RUNS]:
            done.result()


# Screens from a small phone to a 4K monitor, as (width, height, device
# pixels per CSS pixel).
VIEWPORTS = [(360, 640, 2), (390, 844, 3), (844, 390, 3), (768, 1024, 2), (1024, 768, 1),
             (1280, 800, 1), (1366, 768, 1), (1920, 1080, 1), (2560, 1440, 1.5), (3840, 2160, 1)]

# The page's box at the current size: the viewport, how far the document
# scrolls, the canvas and every visible button.
LAYOUT = """
const box = e => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
const root = document.documentElement;
const screen = document.getElementById('screen');
return {viewport: [innerWidth, innerHeight], scroll: [root.scrollWidth, root.scrollHeight],
        canvas: box(screen), backing: [screen.width, screen.height], ratio: devicePixelRatio,
        buttons: Array.from(document.querySelectorAll('button')).filter(b => b.offsetParent)
                      .map(b => [b.id || b.textContent, box(b)])};
"""


class PageHandler(http.server.SimpleHTTPRequestHandler):
    """Serves the site quietly, with the error watch at the top of each page."""

    def do_GET(self):
        path = self.path.split("?")[0]
        if not path.endswith(".html"):
            return super().do_GET()
        try:
            with open(os.path.join(self.directory, path.lstrip("/")), "rb") as f:
                page = f.read().replace(b"<head>", b"<head>" + ERROR_WATCH.encode(), 1)
        except OSError:
            return self.send_error(404)
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(page)))
        self.end_headers()
        self.wfile.write(page)

    def log_message(self, *args):
        pass


class PageCase(unittest.TestCase):
    """A browser and the site's server for a class of cases."""

    @classmethod
    def open_browser(cls):
        return open_browser(ENGINE)

    @classmethod
    def setUpClass(cls):
        handler = functools.partial(PageHandler, directory=SITE)
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.site = f"http://127.0.0.1:{cls.server.server_address[1]}"
        cls.browser = cls.open_browser()
        cls.work = tempfile.TemporaryDirectory(prefix="page-test-")

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.shutdown()
        cls.work.cleanup()

    def native(self, name):
        """The trace and the WAV path of a native run made before."""
        with open(os.path.join(REFERENCES, name + ".jsonl"), "rb") as f:
            return f.read(), os.path.join(REFERENCES, name + ".wav")

    def assertFits(self, size, expect_controls=True):
        """The page at `size` fits the viewport with no scrollbar: the
        picture at 4:3, and the buttons beside or under it, all in sight."""
        b = self.browser
        layout = b.script(LAYOUT)
        width, height = layout["viewport"]
        self.assertEqual(layout["viewport"], list(size[:2]), "the viewport emulated")
        self.assertLessEqual(layout["scroll"], [width, height], f"{size}: the page scrolls")
        left, top, right, bottom = layout["canvas"]
        self.assertTrue(0 <= left and 0 <= top and right <= width and bottom <= height, f"{size}: canvas {layout['canvas']}")
        self.assertAlmostEqual((right - left) / (bottom - top), 4 / 3, delta=0.01, msg=f"{size}: the picture at 4:3")
        self.assertGreaterEqual(min(right - left, bottom - top), min(width, height) * 0.5, f"{size}: the picture is small")
        self.assertGreaterEqual(layout["backing"][0], (right - left) * layout["ratio"] - 1, f"{size}: canvas pixels")
        if expect_controls:
            self.assertTrue(layout["buttons"], f"{size}: no buttons shown")
        for name, (l, t, r, bb) in layout["buttons"]:
            self.assertTrue(0 <= l and 0 <= t and r <= width and bb <= height, f"{size}: button {name} out of sight")
            self.assertTrue(r <= left or l >= right or bb <= top or t >= bottom, f"{size}: button {name} on the picture")
        return layout

    def assertNoPageErrors(self):
        self.assertEqual(self.browser.errors(), [], "errors the page reported")

    def tearDown(self):
        self.assertNoPageErrors()

    def close_at_end(self, press, what):
        """A run that writes no files stays open at its end (the timeline says
        so); `press` (ESC, its button) then ends it."""
        self.browser.wait_for("const s = webHost.timelineState; return s && /  end/.test(s.label)", 60, what)
        self.assertFalse(self.browser.script("return document.body.dataset.exitCode"), "the end did not stay open")
        press()


class PageTest(PageCase):

    def run_page(self, program, query):
        b = self.browser
        query, _, moment = query.partition("#")
        b.open(f"{self.site}/{program}.html?{query}&trace=page.jsonl&capture" + (f"#{moment}" if moment else ""))
        code = b.wait_for("return document.body.dataset.exitCode", 120, f"{program}?{query} to end")
        self.assertEqual(code, "0", b.script("return document.body.innerText"))
        trace = b.script("return Module.FS.readFile('page.jsonl', {encoding: 'utf8'})")
        return trace.encode()

    def test_pages_match_native(self):
        for i, (what, program, query, args) in enumerate(CASES):
            with self.subTest(what):
                native_trace, wav = self.native(f"case{i}")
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
                data = played(data, size)
                self.assertEqual(size, len(data), "bytes of audio handed to Web Audio")
                if data:
                    self.assertEqual((page_rate, page_channels), (rate, channels))
                self.assertEqual(digest, hashlib.sha256(data).hexdigest(), "audio data")
                self.assertNoPageErrors()

    def test_an_output_in_a_folder_is_refused(self):
        # The page offers the files of a run by name; one it could not offer
        # is a bad option, not a run that ends well with nothing to save.
        b = self.browser
        b.open(f"{self.site}/advert.html?frames=5&trace=/tmp/t.jsonl")
        code = b.wait_for("return document.body.dataset.exitCode", 60, "the refusal")
        self.assertEqual(code, "2")
        self.assertIn("--trace takes a file name without a folder", b.script("return document.body.innerText"))
        # The refusal and its pointer to --help are the errors the page reports.
        errors = b.errors()
        self.assertEqual(len(errors), 2, errors)
        self.assertIn("--trace takes a file name without a folder", errors[0])
        self.assertIn("Try 'advert --help'", errors[1])

    def test_keys_reach_the_program_as_the_keyboard_sends_them(self):
        # The page hands on each key event by its position; the machine gets
        # the keyboard's codes, E0h first for a key the 101-key keyboard
        # added, and keypad 8 is not the arrow that shares its code.
        b = self.browser
        b.open(f"{self.site}/advert.html?save-keys=keys.txt")
        b.wait_for("return webHost.framesPresented > 30", 60, "the advert to run")
        for key in ("a", "\ue017", "\ue022", "\ue00c"):  # A, Delete, keypad 8, ESC
            b.press_key(key)
        self.assertEqual(b.wait_for("return document.body.dataset.exitCode", 60, "ESC to end the advert"), "0")
        items = b.script("return Module.FS.readFile('keys.txt', {encoding: 'utf8'})").replace(",", " ").split()
        # ESC's release is in the log only when it came before the fade ended
        # the run, which a busy machine may delay past it.
        keys = [item.split("@")[0] for item in items]
        self.assertEqual(keys[:7], ["a+", "a-", "0xe053+", "0xe053-", "0x48+", "0x48-", "esc+"], items)
        self.assertIn(keys[7:], ([], ["esc-"]), items)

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

    @unittest.skipIf(ENGINE == "webkit", "MiniBrowser opens a new tab as a window beside the page, which stays shown")
    def test_hidden_tab_pauses_and_resumes(self):
        b = self.browser
        b.open(f"{self.site}/advert.html?frames=500&trace=page.jsonl")
        b.wait_for("return webHost.framesPresented > 60", 60, "the advert to run")
        page = b.window()
        # The frames presented when the page was hidden and shown again.
        b.script("window.shownAt = {}; document.addEventListener('visibilitychange', () => {"
                 " shownAt[document.hidden ? 'hidden' : 'shown'] = webHost.framesPresented; });")
        b.new_tab()
        time.sleep(1.5)  # 105 frames' time
        b.close_tab()
        b.switch_to(page)
        at = b.wait_for("return 'shown' in shownAt && shownAt", 10, "the page to be shown again")
        self.assertLess(at["shown"] - at["hidden"], 5, "frames went on while the tab was hidden")
        code = b.wait_for("return document.body.dataset.exitCode", 60, "the advert to end")
        self.assertEqual(code, "0")
        native_trace, _ = self.native("hidden")
        page_trace = b.script("return Module.FS.readFile('page.jsonl', {encoding: 'utf8'})").encode()
        self.assertEqual(page_trace, native_trace, "the pause changed the frames")

    @unittest.skipIf(ENGINE == "webkit", "MiniBrowser under WebDriver saves no download")
    def test_button_and_f12_save_the_frame_shown(self):
        b = self.browser
        shots = b.downloads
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

    @unittest.skipIf(ENGINE == "firefox", "Firefox under WebDriver BiDi refuses every full screen request")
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
            # WebKit refuses a request that comes while its last change of
            # full screen is still settling; a user presses again.
            reached = f"const s = (() => {{ {state} }})(); return s[0] === {json.dumps(shown)} && s"
            for attempt in range(3):
                toggle()
                try:
                    element, ratio = b.wait_for(reached, 10, f"full screen to be {shown}")
                    break
                except AssertionError:
                    if attempt == 2:
                        raise
            self.assertEqual(ratio, 4, "the picture at 4:3")
        self.assertFalse(b.script("return document.body.dataset.exitCode"), "the run goes on through full screen")


    @unittest.skipIf(ENGINE == "firefox", "Firefox under WebDriver BiDi refuses every full screen request")
    def test_escape_in_full_screen_reaches_the_program_or_the_page_says_how(self):
        b = self.browser
        b.open(f"{self.site}/advert.html?frames=3000")
        b.wait_for("return webHost.framesPresented > 30", 60, "the advert to run")
        b.click("#fullscreen")
        b.wait_for("return document.fullscreenElement && document.fullscreenElement.id === 'stage'", 10, "full screen")
        if b.script("return !!(navigator.keyboard && navigator.keyboard.lock)"):
            b.wait_for("return webHost.escapeLocked", 10, "the keyboard lock on ESC")
            self.assertTrue(b.script("return document.getElementById('notice').hidden"), "a notice on ESC")
            b.press_key("\ue00c")  # Escape
            self.close_at_end(lambda: b.press_key("\ue00c"), "ESC to end the program")
            self.assertEqual(b.wait_for("return document.body.dataset.exitCode", 30, "ESC to close the end"), "0")
            self.assertTrue(b.script("return !!document.fullscreenElement"), "ESC left full screen")
            return
        notice = b.wait_for("const n = document.getElementById('notice'); return !n.hidden && n.textContent", 10,
                            "the notice on ESC")
        self.assertIn("keeps ESC", notice)
        # Once is enough: leaving and coming back says nothing more.
        b.script("document.getElementById('notice').hidden = true")
        b.press_keys("\ue00a", "\ue006")
        b.wait_for("return !document.fullscreenElement", 10, "full screen to end")
        b.press_keys("\ue00a", "\ue006")
        b.wait_for("return !!document.fullscreenElement", 10, "full screen again")
        time.sleep(0.5)
        self.assertTrue(b.script("return document.getElementById('notice').hidden"), "the notice came again")
        b.click("#stage-escape")
        self.close_at_end(lambda: b.click("#stage-escape"), "the ESC button to end the program")
        self.assertEqual(b.wait_for("return document.body.dataset.exitCode", 30, "the ESC button to close the end"), "0")

    def shown(self):
        """The frame on the canvas, by the timeline, and whether paused."""
        return self.browser.script(SHOWN)

    def wait_shown(self, test, what):
        """Waits until the frame shown and the pause pass `test`; returns the frame."""
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            frame, paused = self.shown()
            if test(frame, paused):
                return frame
            time.sleep(0.05)
        self.fail(f"timed out waiting for {what} (frame {frame}, paused {paused})")

    def open_running(self, address, frames):
        """Opens `address` and waits until it has shown more than `frames` frames."""
        b = self.browser
        b.open(address)
        b.wait_for(f"return location.href === {json.dumps(address)} && webHost.timelineState", 60, "the page")
        return self.wait_shown(lambda f, p: f > frames, "the program to run")

    def assertShowsNativeFrame(self, lines, frame):
        """The canvas shows frame `frame` of the native trace `lines`."""
        crc = self.browser.script(CANVAS_CRC)[3]
        self.assertIn(f'"frame":{frame},', lines[frame].decode(), "the native trace's frames")
        self.assertIn(f'"crc":"{crc}"', lines[frame].decode(), f"the canvas is not frame {frame}")

    def native_screenshots(self, program, args, frames):
        """The CRC-32 of the RGB of each of `frames` as the native --screenshot saves it."""
        shots = {f: os.path.join(self.work.name, f"shot{f}.png") for f in frames}
        command = [os.path.join(NATIVE, program, program), "--headless", "--dir", DATA, *args,
                   "--frames", str(max(frames) + 1)]
        for f, path in shots.items():
            command += ["--screenshot", f"{f}:{path}"]
        subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, timeout=120, check=True)
        return {f: png_rgb(path) for f, path in shots.items()}

    def test_space_pauses_and_resumes_without_changing_a_frame_or_sample(self):
        b = self.browser
        self.open_running(f"{self.site}/invite.html?s=2633&frames=700&trace=page.jsonl&save-keys=keys.txt&capture", 100)
        b.press_key("\ue00d")  # Space
        frame = self.wait_shown(lambda f, p: p, "the pause")
        still = [b.script(CANVAS_CRC), b.script("return webHost.capture.samples.length")]
        time.sleep(1)  # 70 frames' time: nothing moves
        self.assertEqual(self.shown(), [frame, True])
        self.assertEqual([b.script(CANVAS_CRC), b.script("return webHost.capture.samples.length")], still,
                         "the picture or the sound went on while paused")
        native_trace, wav = self.native("paused")
        self.assertShowsNativeFrame(native_trace.splitlines(), frame)
        b.press_key("\ue00d")
        self.wait_shown(lambda f, p: f > frame + 10 and not p, "the intro to go on")
        self.assertEqual(b.wait_for("return document.body.dataset.exitCode", 300, "the intro to end"), "0")
        self.assertEqual(b.script("return Module.FS.readFile('page.jsonl', {encoding: 'utf8'})").encode(), native_trace,
                         "the pause changed the frames")
        rate, channels, data = wav_data(wav)
        digest = b.async_script(AUDIO_DIGEST)
        data = played(data, digest[2])
        self.assertEqual(digest, [rate, channels, len(data), hashlib.sha256(data).hexdigest()],
                         "the pause changed the sound")
        self.assertEqual(b.script("return Module.FS.readFile('keys.txt', {encoding: 'utf8'})").strip(), "",
                         "a viewer's key reached the program")

    def test_steps_and_seeks_while_paused_show_the_native_frames(self):
        b = self.browser
        self.open_running(f"{self.site}/advert.html", 100)
        b.press_key("\ue00d")  # Space
        frame = self.wait_shown(lambda f, p: p, "the pause")
        shown = {}
        for key, step in ((".", 1), (".", 1), (",", -1), ("\ue014", 350), ("\ue012", -350)):  # Right, Left
            b.press_key(key)
            frame += step
            self.wait_shown(lambda f, p, want=frame: f == want and p, f"{key!r} to show frame {frame}, paused")
            shown[frame] = b.script(CANVAS_CRC)[3]
        native = self.native_screenshots("advert", [], list(shown))
        for frame, crc in shown.items():
            self.assertEqual(crc, f"{zlib.crc32(native[frame][2]):08x}", f"the canvas is not frame {frame}")

    def test_a_new_key_after_a_seek_back_forgets_the_reach_past_it(self):
        # The timeline's reach (in track units) stays where the run had been
        # after a seek back; a key for the program there makes the run's
        # future anew, and the reach comes back to the frame shown.
        b = self.browser
        self.open_running(f"{self.site}/advert.html", 700)
        b.press_key("\ue00d")  # Space
        paused = self.wait_shown(lambda f, p: p, "the pause")
        reach = "return [webHost.timelineState.shown, webHost.timelineState.reached]"
        shown, reached = b.script(reach)
        b.press_key("\ue012")  # Left: 5 s back, still paused
        self.wait_shown(lambda f, p: f == paused - 350 and p, "the seek back")
        back_shown, back_reached = b.script(reach)
        self.assertLess(back_shown, shown - 500)
        self.assertEqual(back_reached, reached, "a seek back alone moved the reach")
        b.press_key("\ue00d")
        self.wait_shown(lambda f, p: f > paused - 350 and not p, "the advert to go on")
        b.press_key("a")
        # A few frames' units (2.4 each) ahead of the frame shown at most, long before it gets back there.
        b.wait_for(f"const s = webHost.timelineState; return s.shown < {reached - 300} && s.reached - s.shown < 50",
                   30, "the reach to come back to the frame shown after a new key")
        self.assertNoPageErrors()

    def test_the_inspector_shows_what_inspect_says_for_the_frame(self):
        b = self.browser
        self.open_running(f"{self.site}/advert.html", 300)
        b.press_key("\ue00d")  # Space
        paused = self.wait_shown(lambda f, p: p, "the pause")
        press = getattr(b, "tap", b.click)  # a finger where the engine's driver has one
        press("#inspect")
        opened = b.wait_for("return webHost.inspectionShown && webHost.inspectionShown.frame", 30, "the inspector")
        self.assertEqual(opened, paused, "the inspector opened on another frame than the one paused on")
        b.press_key(".")
        frame = b.wait_for(f"const i = webHost.inspectionShown; return i && i.frame === {paused + 1} && i.frame", 30,
                           "the inspector to follow the step")
        b.press_key("\ue032")  # F2
        b.wait_for("return document.getElementById('inspector').hidden && !webHost.inspectionShown", 30, "F2 to close")
        b.press_key("\ue032")
        b.wait_for(f"const i = webHost.inspectionShown; return i && i.frame === {frame}", 30, "F2 to open it again")

        folder = os.path.join(self.work.name, "inspected")
        subprocess.run([os.path.join(NATIVE, "advert", "advert"), "--headless", "--dir", DATA, "--frames",
                        str(frame + 2), "--inspect", f"{frame}:{folder}/"], stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=120, check=True)
        with open(os.path.join(folder, f"frame-{frame}.json")) as f:
            native = json.load(f)
        page = b.script("return webHost.inspectionShown")
        for key in ("frame", "us", "mode", "start", "dac", "on_screen", "music"):
            self.assertEqual(page[key], native[key], key)
        values = lambda units: [[u["unit"], [[r["index"], r["value"], r["fields"]] for r in u["registers"]]]
                                for u in units]
        self.assertEqual(values(page["registers"]), values(native["registers"]), "the registers")
        # What the panel shows: the frame, its swatches, each register's value.
        shown = b.script("""
            const p = document.getElementById('inspector');
            return {title: p.querySelector('h2').textContent,
                    swatches: Array.from(p.querySelectorAll('.swatch'), s => getComputedStyle(s).backgroundColor),
                    values: Array.from(p.querySelectorAll('tr[data-register]'),
                                       r => [r.dataset.register, r.querySelector('.value').textContent])};""")
        self.assertIn(f"frame {frame}, start {native['start']:04X}h", shown["title"])
        self.assertEqual(shown["swatches"], [f"rgb({e['rgb8'][0]}, {e['rgb8'][1]}, {e['rgb8'][2]})"
                                             for e in native["palette"]])
        self.assertEqual(shown["values"], [[f"{u['unit']}:{r['index']}", f"{r['value']:02X}"]
                                           for u in native["registers"] for r in u["registers"]])

        # A tap on an entry of its own colour lights the picture's pixels of that colour, and no others.
        rgb = [tuple(e["rgb8"]) for e in native["palette"]]
        counts = b.script("""
            const px = webHost.image.data, seen = {};
            for (let i = 0; i < px.length; i += 4) { const k = px[i] + ',' + px[i + 1] + ',' + px[i + 2];
                                                     seen[k] = (seen[k] || 0) + 1; }
            return seen;""")
        entry = next(i for i in range(256) if rgb.count(rgb[i]) == 1 and counts.get("%d,%d,%d" % rgb[i], 0) > 0)
        press(f".swatch[data-index='{entry}']")
        b.wait_for("return !document.getElementById('lit').hidden", 30, "the tap to light the pixels")
        same = b.script(f"""
            const lit = document.getElementById('lit');
            const l = lit.getContext('2d').getImageData(0, 0, lit.width, lit.height).data, px = webHost.image.data;
            let wrong = 0;
            for (let i = 0; i < px.length; i += 4)
              if ((l[i + 3] === 255) !== (px[i] === {rgb[entry][0]} && px[i + 1] === {rgb[entry][1]} &&
                                           px[i + 2] === {rgb[entry][2]})) wrong++;
            return [lit.width, lit.height, wrong];""")
        self.assertEqual(same, [320, 200, 0], f"entry {entry}: pixels lit wrongly")
        press(f".swatch[data-index='{entry}']")
        b.wait_for("return document.getElementById('lit').hidden", 30, "a second tap to put them out")

        # Each picture's tab shows the PNG --inspect writes for the frame,
        # pixel for pixel; the beam's needs a frame the bus's tap saw whole,
        # a step or two on from the one the inspector opened on.
        for _ in range(4):
            inspected = b.script("return webHost.inspectionShown")
            if inspected["tapped"]:
                break
            b.press_key(".")
            b.wait_for(f"const i = webHost.inspectionShown; return i && i.frame === {inspected['frame'] + 1}", 30,
                       "the inspector to follow the step")
        self.assertTrue(inspected["tapped"], "no frame the tap saw whole, four steps on")
        frame = inspected["frame"]
        folder = os.path.join(self.work.name, "stepped")
        subprocess.run([os.path.join(NATIVE, "advert", "advert"), "--headless", "--dir", DATA, "--frames",
                        str(frame + 2), "--inspect", f"{frame}:{folder}/"], stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=120, check=True)
        views = ["palette, registers", "plane 0", "plane 1", "plane 2", "plane 3", "beam"]
        for view, png in (("plane 0", "plane-0"), ("plane 1", "plane-1"), ("plane 2", "plane-2"),
                          ("plane 3", "plane-3"), ("beam", "beam")):
            with self.subTest(view):
                width, height, rgb = png_rgb(os.path.join(folder, f"frame-{frame}-{png}.png"))
                press(f".tab[data-view='{views.index(view)}']")
                shown = b.wait_for(f"""
                    const p = document.getElementById('inspector'), c = document.getElementById('inspector-picture');
                    if (p.dataset.view !== {json.dumps(view)} || !c || !c.isConnected || c.width === 0) return null;
                    return [c.width, c.height, (() => {{ {PICTURE_CRC} }})()];""", 30, f"the {view} tab")
                self.assertEqual(shown, [width, height, f"{zlib.crc32(rgb):08x}"], f"the {view} tab is not its PNG")
        press(".tab[data-view='0']")
        b.wait_for("return document.querySelectorAll('#inspector .swatch').length === 256", 30, "the palette's tab")

    def test_escape_while_paused_resumes_and_ends(self):
        # ESC is the program's way out: a pause lets it through, from the
        # keyboard and from the ESC button alike.
        b = self.browser
        for way in ("key", "button"):
            with self.subTest(way):
                self.open_running(f"{self.site}/advert.html?trace=page.jsonl", 60)
                b.press_key("\ue00d")  # Space
                self.wait_shown(lambda f, p: p, "the pause")
                if way == "key":
                    b.press_key("\ue00c")  # Escape
                else:
                    b.click("#escape")
                self.assertEqual(b.wait_for("return document.body.dataset.exitCode", 60, f"ESC's {way} to end"), "0")

    def test_the_end_stays_open_to_watch_again(self):
        # A page that writes no files keeps its end open: the timeline still
        # seeks (Home watches the advert again from its first frame), and ESC
        # at the end ends the run with the program's status.
        b = self.browser
        self.open_running(f"{self.site}/advert.html", 60)
        b.press_key("\ue00c")  # Escape: the advert fades and ends
        self.close_at_end(lambda: b.press_key("\ue011"), "the advert to end")  # Home
        self.wait_shown(lambda f, p: 0 < f < 200, "Home to watch the advert again")
        b.press_key("\ue00c")
        self.close_at_end(lambda: b.press_key("\ue00c"), "the advert to end again")
        self.assertEqual(b.wait_for("return document.body.dataset.exitCode", 60, "ESC to close the end"), "0")

    def test_keys_pressed_at_the_end_held_do_not_reach_the_run_watched_again(self):
        # The end held has no program to take a key: one pressed there is
        # not given to the run Home starts again (nor is it in a link's keys).
        b = self.browser
        self.open_running(f"{self.site}/advert.html", 60)
        b.press_key("\ue00c")  # Escape: the advert fades and ends
        self.close_at_end(lambda: b.press_key("a"), "the advert to end")
        b.press_key("\ue011")  # Home
        self.wait_shown(lambda f, p: 0 < f < 200, "Home to watch the advert again")
        b.click("#link")
        link = b.wait_for("return webHost.linkShown", 10, "the link to the moment shown")
        keys = urllib.parse.parse_qs(urllib.parse.urlsplit(link).query).get("keys", [""])[0]
        self.assertFalse([k for k in keys.split(",") if k.startswith("a")],
                         f"a key pressed at the end reached the run watched again: {link}")

    def test_help_and_figures_show_over_the_picture(self):
        b = self.browser
        self.open_running(f"{self.site}/advert.html", 30)
        panel = "const p = document.getElementById('panel'); return !p.hidden && p.textContent"
        b.press_key("/")  # the ? key
        self.assertIn("PgUp and PgDn", b.wait_for(panel, 10, "? to show the keys"))
        b.press_key("i")
        self.assertIn("present error", b.wait_for(f"const t = (() => {{ {panel} }})(); return /present error/.test(t) && t",
                                                 10, "i to show the figures"))
        b.press_key("/")
        b.press_key("i")
        b.wait_for("return document.getElementById('panel').hidden", 10, "? and i again to hide the panel")

    def test_the_go_to_field_lands_on_the_frame_typed(self):
        b = self.browser
        self.open_running(f"{self.site}/advert.html", 60)
        b.press_key("\ue00d")  # Space
        self.wait_shown(lambda f, p: p, "the pause")
        b.click("#go-to")
        for key in ("4", "0", "0", "\ue006"):  # 400, Enter
            b.press_key(key)
        self.wait_shown(lambda f, p: f == 400 and p, "the field to go to frame 400")
        native = self.native_screenshots("advert", [], [400])
        self.assertEqual(b.script(CANVAS_CRC)[3], f"{zlib.crc32(native[400][2]):08x}", "the canvas is not frame 400")
        self.assertEqual(b.script("return document.getElementById('go-to').value"), "", "the field kept its text")

    def test_a_go_to_typed_on_the_picture_lands_on_the_frame_typed(self):
        # As in the window: g, then the frame, shown over the picture while
        # typed; Enter goes there; a text that is no frame nor time is said.
        b = self.browser
        notice = "const n = document.getElementById('notice'); return !n.hidden && n.textContent"
        self.open_running(f"{self.site}/advert.html", 60)
        b.press_key("\ue00d")  # Space
        self.wait_shown(lambda f, p: p, "the pause")
        for key in ("g", "4", "0"):
            b.press_key(key)
        self.assertIn("40", b.wait_for(f"const t = (() => {{ {notice} }})(); return /40/.test(t) && t", 10,
                                       "the go-to typed to show over the picture"))
        b.press_key("0")
        b.press_key("\ue006")  # Enter
        self.wait_shown(lambda f, p: f == 400 and p, "the go-to typed to go to frame 400")
        b.wait_for("return document.getElementById('notice').hidden", 10, "the go-to to leave the picture")
        native = self.native_screenshots("advert", [], [400])
        self.assertEqual(b.script(CANVAS_CRC)[3], f"{zlib.crc32(native[400][2]):08x}", "the canvas is not frame 400")
        for key in ("g", ".", "\ue006"):
            b.press_key(key)
        self.assertIn("neither a frame nor a time", b.wait_for(notice, 10, "a bad go-to to be said"))
        self.assertEqual(self.shown(), [400, True], "a bad go-to moved the run")

    def test_the_volume_and_mute_are_kept_for_the_next_visit(self):
        b = self.browser
        heard = "return webHost.timelineState && webHost.timelineState.volume"
        address = f"{self.site}/advert.html"
        try:
            self.open_running(address, 30)
            for key in ("9", "9"):  # 90%, then muted
                b.press_key(key)
            b.wait_for(f"{heard} === 90", 10, "9 twice to set 90%")
            b.press_key("m")
            b.wait_for(f"{heard} === 0", 10, "m to mute")
            b.open("about:blank")  # a visit of its own, not the page still there
            self.open_running(address, 30)
            self.assertEqual(b.script(heard), 0, "the mute was not kept")
            b.press_key("m")
            b.wait_for(f"{heard} === 90", 10, "m to bring back the volume kept")
            # The address's volume outranks what is kept, and is not kept itself.
            b.open("about:blank")
            self.open_running(address + "?volume=40", 30)
            self.assertEqual(b.script(heard), 40, "the address's volume")
            b.open("about:blank")
            self.open_running(address, 30)
            self.assertEqual(b.script(heard), 90, "the address's volume was kept")
        finally:
            b.script("localStorage.clear()")

    def test_a_tap_on_the_timeline_pauses_and_a_drag_seeks(self):
        b = self.browser
        self.open_running(f"{self.site}/advert.html", 700)
        b.click("#track")  # a tap
        frame = self.wait_shown(lambda f, p: p, "a tap to pause")
        b.drag("#track", 0.9, 0.05)
        landed = self.wait_shown(lambda f, p: f < frame / 2 and p, "the drag to seek back")
        # Near 5% of the bar, which reaches to the end of the minute after the furthest frame.
        extent = (frame * 1_000_000 // 70_086_303 // 60 + 1) * 60 * 70.086303
        self.assertAlmostEqual(landed, 0.05 * extent, delta=0.01 * extent)
        crc = b.script(CANVAS_CRC)[3]
        self.assertEqual(crc, f"{zlib.crc32(self.native_screenshots('advert', [], [landed])[landed][2]):08x}",
                         f"the canvas is not frame {landed}")
        b.click("#track")
        self.wait_shown(lambda f, p: f > landed + 5 and not p, "a tap to go on")

    def test_the_timeline_preview_shows_the_second_under_the_pointer(self):
        b = self.browser
        self.open_running(f"{self.site}/advert.html", 700)
        b.click("#track")  # a tap
        paused = self.wait_shown(lambda f, p: p, "a tap to pause")
        b.hover("#track", 0.1)
        frame, time_text = b.wait_for("const s = webHost.previewState; return s && s.picture && [s.frame, s.time]", 30,
                                      "the preview's picture")
        # The picture nearest the frame under the pointer, near 10% of the bar.
        extent = (paused * 1_000_000 // 70_086_303 // 60 + 1) * 60 * 70.086303
        self.assertAlmostEqual(frame, 0.1 * extent, delta=0.01 * extent + 36)
        self.assertRegex(time_text, r"^0:0\d\.\d$")
        got = b.script(PREVIEW_SHOWN)
        width, height, rgb = self.native_screenshots("advert", [], [frame])[frame]
        self.assertEqual(base64.b64decode(got["rgb"]), reduced(rgb, width, height),
                         f"the preview is not frame {frame} reduced")
        box, track, pointer = got["box"], got["track"], got["track"][0] + 0.1 * (got["track"][2] - got["track"][0])
        self.assertLessEqual(box[3], track[1] + 1, "the preview lies over the track")
        self.assertLessEqual(box[0], pointer)
        self.assertGreaterEqual(box[2], pointer)
        self.assertAlmostEqual(got["canvas"][0] / got["canvas"][1], 4 / 3, places=2)
        # Past the furthest frame: words, no picture.
        b.hover("#track", 0.97)
        words = b.wait_for("const s = webHost.previewState; return s && !s.picture && "
                           "document.getElementById('preview').innerText", 30, "the preview's words")
        self.assertIn("not played yet", words)
        self.assertTrue(b.script("return document.querySelector('#preview canvas').hidden"))
        b.click("#track")
        self.wait_shown(lambda f, p: not p, "a tap to go on")
        self.assertNoPageErrors()

    def test_a_link_opens_at_the_moment_shown(self):
        b = self.browser
        self.open_running(f"{self.site}/invite.html", 0)
        b.wait_for("return document.querySelectorAll('#choices button').length", 30, "the menu")
        b.press_key("1")  # no sound
        self.wait_shown(lambda f, p: f > 150, "the intro to run")
        b.press_key("\ue00d")  # Space
        frame = self.wait_shown(lambda f, p: p, "the pause")
        crc = b.script(CANVAS_CRC)
        b.click("#link")
        link = b.wait_for("const a = document.querySelector('#moment a'); return a && a.href", 10, "the link")
        address, _, moment = link.partition("#")
        self.assertRegex(moment, r"^t=\d+:\d\d(\.\d+)?$")
        keys = urllib.parse.parse_qs(urllib.parse.urlsplit(address).query)["keys"][0]
        self.assertRegex(keys, r"^1\+@\d+,1-@\d+$", "the menu's answer")

        b.open(f"{address}&frames=1&trace=page.jsonl#{moment}")
        self.assertEqual(b.wait_for("return document.body.dataset.exitCode", 60, "the page at the moment"), "0")
        first = b.script("return Module.FS.readFile('page.jsonl', {encoding: 'utf8'})").splitlines()[0]
        self.assertIn(f'"frame":{frame},', first, "the link opened at another frame")
        self.assertEqual(b.script(CANVAS_CRC), crc)
        # The native screenshot of that frame, with those keys.
        shot = os.path.join(self.work.name, "moment.png")
        subprocess.run([os.path.join(NATIVE, "invite", "invite"), "--headless", "--dir", DATA, "--keys", keys,
                        "--frames", str(frame + 1), "--screenshot", f"{frame}:{shot}"],
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=120, check=True)
        width, height, rgb = png_rgb(shot)
        self.assertEqual(crc[3], f"{zlib.crc32(rgb):08x}", "the canvas is not the native screenshot")
        if SCALER and ENGINE == "chromium":
            got = b.async_script(CANVAS_SHOWN)
            native = subprocess.run([SCALER, *map(str, [width, height] + got["canvas"])], input=rgb,
                                    capture_output=True, check=True).stdout
            self.assertEqual(got["digest"], hashlib.sha256(native).hexdigest(), "not the window's pixels")

    def test_an_hour_in_is_written_in_hours(self):
        # #t= takes H:MM:SS.s; the timeline and the link then say the hours
        # as hours (1:02:03.5), not as minutes (62:03.5).
        b = self.browser
        b.open(f"{self.site}/advert.html#t=1:02:03.5")
        b.wait_for("return window.webHost && webHost.timelineState", 120, "the page an hour in")
        self.wait_shown(lambda f, p: f >= 260966, "the advert at 1:02:03.5")
        b.press_key("\ue00d")  # Space
        self.wait_shown(lambda f, p: p, "the pause")
        self.assertRegex(b.script("return webHost.timelineState.label"), r"^1:02:0\d\.\d  frame 2609\d\d ")
        b.click("#link")
        link = b.wait_for("const a = document.querySelector('#moment a'); return a && a.href", 10, "the link")
        self.assertRegex(link.partition("#")[2], r"^t=1:02:0\d(\.\d+)?$")

    def run_ahead(self):
        """The run ahead's line while it shows: its text, or None."""
        return self.browser.script("const e = document.getElementById('run-ahead'); return e.hidden ? null : e.textContent")

    def test_a_run_ahead_answers_on_its_way_and_stops_at_escape_or_a_new_seek(self):
        # A link far in runs ahead for many seconds: the page answers all the
        # while, its line under the picture moves on, and ESC stops it on an
        # exact frame, which then plays; a new seek from the go-to field
        # takes the run ahead to its own target instead.
        b = self.browser
        b.open(f"{self.site}/advert.html#t=20:00:00")
        first = b.wait_for("const e = document.getElementById('run-ahead');"
                           "return !e.hidden && /Going to 20:00:00\\.0: at/.test(e.textContent) && e.textContent", 30,
                           "the run ahead's line")
        b.wait_for(f"const e = document.getElementById('run-ahead'); return !e.hidden && e.textContent !== {json.dumps(first)}",
                   30, "the line to move on")
        b.press_key("\ue00c")  # Escape
        b.wait_for("return webHost.framesPresented > 0 && document.getElementById('run-ahead').hidden", 30,
                   "ESC to stop the run ahead")
        stopped = self.wait_shown(lambda f, p: f > 0, "the frame stopped at")
        self.wait_shown(lambda f, p: f > stopped + 20, "the run to go on from there")
        b.press_key("\ue00d")  # Space
        paused = self.wait_shown(lambda f, p: p, "the pause")
        self.assertLess(paused, 5_000_000, "the run ahead went on to its target")
        self.assertEqual(b.script(CANVAS_CRC)[3],
                         f"{zlib.crc32(self.native_screenshots('advert', [], [paused])[paused][2]):08x}",
                         f"the canvas is not frame {paused}")
        self.assertFalse(b.script("return document.body.dataset.exitCode"), "ESC reached the program")

        go_to = ("const f = document.getElementById('go-to'); f.value = arguments[0];"
                 "f.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter'}));")
        b.script(go_to, "20:00:00")
        b.wait_for("return document.getElementById('run-ahead').hidden === false", 30, "the go-to field's run ahead")
        b.script(go_to, "400")
        self.wait_shown(lambda f, p: f == 400 and p, "a new seek to take the run to frame 400")
        self.assertIsNone(self.run_ahead(), "the line stayed")

    def test_moments_past_the_end_or_the_reach_stop_there_with_a_line(self):
        b = self.browser
        # The advert ends at its ESC, before the moment: its banner stays, and a line says so.
        b.open(f"{self.site}/advert.html?keys=esc@200#t=1000")
        b.wait_for("return !!document.querySelector('#messages .error')", 30, "the line of the end")
        self.assertRegex(b.script("return document.querySelector('#messages .error').textContent"),
                         r"ended at frame \d+ \(0:0\d\.\d\), before the moment asked for")
        self.assertEqual(len(b.errors()), 1, "the line is the one error")
        self.assertRegex(b.script("return webHost.timelineState.label"), r"  end")
        self.assertIsNone(self.run_ahead())
        self.assertEqual([b.script("return webHost.frameWidth"), b.script("return webHost.frameHeight")], [640, 400],
                         "the banner's text screen on the canvas")
        # A moment no run could reach goes to the furthest the page runs ahead.
        b.open("about:blank")
        b.open(f"{self.site}/advert.html#t=999999999999999")
        b.wait_for("return !!document.querySelector('#messages .error')", 30, "the line of the reach")
        self.assertIn("past the furthest the page runs ahead (24:00:00.0)",
                      b.script("return document.querySelector('#messages .error').textContent"))
        self.assertEqual(len(b.errors()), 1, "the line is the one error")
        b.wait_for("const e = document.getElementById('run-ahead'); return !e.hidden && /Going to 24:00:00\\.0/.test(e.textContent)",
                   30, "the run ahead to the reach")
        b.press_key("\ue00c")
        b.wait_for("return webHost.framesPresented > 0 && document.getElementById('run-ahead').hidden", 30,
                   "ESC to stop the run ahead")

    def test_the_site_plays_offline_once_visited(self):
        # The first visit keeps the whole site (its service worker); with the
        # server gone, the page reloads and plays, and so does the other
        # program, never opened before, and its manifest names icons kept too.
        b = self.browser
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(PageHandler, directory=SITE))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        site = f"http://127.0.0.1:{server.server_address[1]}"
        try:
            b.open(f"{site}/advert.html")
            if not b.script("return 'serviceWorker' in navigator"):
                self.skipTest(f"{ENGINE} has no service workers here")
            b.wait_for("return !!navigator.serviceWorker.controller", 60, "the service worker to keep the site")
        finally:
            server.shutdown()
            server.server_close()
        for page in ("advert.html", "invite.html?s=1"):
            with self.subTest(page=page):
                b.open(f"{site}/{page}")
                b.wait_for("return window.webHost && webHost.framesPresented > 60", 60, f"{page} to play offline")
        icons = b.async_script("""
            const done = arguments[arguments.length - 1];
            fetch('invite.webmanifest').then(r => r.json())
              .then(m => Promise.all(m.icons.map(i => fetch(i.src).then(r => [i.sizes, r.ok, r.headers.get('content-type')]))))
              .then(done, e => done(String(e)));""")
        self.assertEqual([sizes for sizes, ok, _ in icons if ok], ["192x192", "512x512", "any"], icons)

    def test_a_bad_moment_is_refused_and_the_run_starts_at_the_beginning(self):
        b = self.browser
        for moment in ("t=abc", "t=1:75", "t=", "t=-3", "t=1.5", "t=1:2:3:4"):
            with self.subTest(moment=moment):
                b.open("about:blank")  # not a move within the same page
                b.open(f"{self.site}/advert.html?frames=5&trace=page.jsonl#{moment}")
                self.assertEqual(b.wait_for("return document.body.dataset.exitCode", 60, "the advert to end"), "0")
                first = b.script("return Module.FS.readFile('page.jsonl', {encoding: 'utf8'})").splitlines()[0]
                self.assertIn('"frame":0,', first)
                self.assertIn(f"moment {moment} is not a time", b.script("return document.body.innerText"))
                self.assertNoPageErrors()

    def test_status_says_what_the_sound_does(self):
        b = self.browser
        b.open(f"{self.site}/invite.html?s=2633&frames=600")
        state = "return [webHost.soundState, webHost.audioContextState, document.getElementById('status').textContent]"
        sound, context, text = b.wait_for(f"const s = (() => {{ {state} }})(); return s[1] && s", 30, "the sound to begin")
        if context == "running":
            self.assertEqual(sound, "on")
            self.assertIn("Sound on", text)
        else:
            self.assertEqual(sound, "blocked")
            self.assertIn("Sound is blocked by the browser", text)
        b.click("#screen")
        time.sleep(2.5)  # a browser with no sound device never says so
        sound, context, text = b.script(state)
        if context == "running":
            self.assertIn("Sound on", text)
        else:
            self.assertEqual(sound, "no output")
            self.assertIn("No sound output: the browser gives none", text)
        b.wait_for("return document.body.dataset.exitCode", 60, "the intro to end")
        self.assertIn("has ended", b.script("return document.getElementById('status').textContent"))


class ChromiumPageTest(PageCase):
    """What Chromium's emulation shows of other screens: sizes and pixel
    ratios, a touch screen without a keyboard, sound the browser holds back."""

    @classmethod
    def open_browser(cls):
        return open_browser("chromium", autoplay=False)

    def wait_end(self, what):
        code = self.browser.wait_for("return document.body.dataset.exitCode", 60, what)
        self.assertEqual(code, "0", what)

    def test_layout_fits_every_viewport(self):
        b = self.browser
        b.open(f"{self.site}/advert.html?frames=420&stats")
        for when in ("running", "ended"):
            if when == "ended":
                self.wait_end("the advert to end")
                self.assertIn("advert: ", b.script("return document.querySelector('#messages .output').textContent"),
                              "the stats line as output")
                self.assertFalse(b.script("return document.querySelector('#messages .error')"), "an error line")
            for size in VIEWPORTS:
                with self.subTest(when=when, size=size):
                    b.emulate(*size)
                    b.wait_for("return new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))",
                               5, "the layout")
                    self.assertFits(size, when == "running")
        b.emulate(800, 700)

    @unittest.skipUnless(SCALER, "no sharp_scale_tool given")
    def test_canvas_is_the_window_scaling_at_the_display_pixels(self):
        b = self.browser
        b.open(f"{self.site}/advert.html?frames=150")
        self.wait_end("the advert to end")
        for size in [(1366, 768, 1), (390, 844, 3), (1280, 800, 1.25), (1920, 1080, 2), (3840, 2160, 1)]:
            with self.subTest(size=size):
                b.emulate(*size)
                b.wait_for("return new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))",
                           5, "the layout")
                got = b.async_script(CANVAS_SHOWN)
                for device, css in zip(got["canvas"], got["css"]):
                    self.assertAlmostEqual(device, css, delta=0.01, msg="the canvas at the display's pixels")
                native = subprocess.run([SCALER, *map(str, got["frame"] + got["canvas"])],
                                        input=base64.b64decode(got["rgb"]), capture_output=True, check=True).stdout
                self.assertEqual(got["digest"], hashlib.sha256(native).hexdigest(),
                                 f"{got['frame']} to {got['canvas']}: not the window's pixels")
        b.emulate(800, 700)

    def test_taps_answer_the_menu_and_end_both_programs(self):
        b = self.browser
        portrait, landscape = (390, 844, 3), (844, 390, 3)
        b.emulate(*portrait, touch=True)
        # With sound from the start the browser holds it back until a tap.
        b.open(f"{self.site}/invite.html?s=2633")
        b.wait_for("return webHost.soundState === 'blocked'", 30, "the sound to wait for a gesture")
        self.assertIn("blocked by the browser", b.script("return document.getElementById('status').textContent"))
        b.tap("#screen")
        b.wait_for("return webHost.soundState === 'on'", 10, "a tap to start the sound")
        self.assertIn("Sound on", b.script("return document.getElementById('status').textContent"))

        b.open(f"{self.site}/invite.html?trace=page.jsonl")
        b.wait_for("return document.querySelectorAll('#choices button').length", 30, "the menu's buttons")
        # Each button says its choice in the menu's words, legible on a phone.
        self.assertEqual(b.script("return Array.from(document.querySelectorAll('#choices button'), e => e.textContent)"),
                         ["1) Nenhuma", "2) Sound Blaster", "3) Gravis Ultrasound"], "the first question's choices")
        for size, clipped in b.script("return Array.from(document.querySelectorAll('#choices button'), e => "
                                      "[parseFloat(getComputedStyle(e).fontSize), e.scrollWidth > e.clientWidth + 1])"):
            self.assertGreaterEqual(size, 12, "a choice's words too small to read")
            self.assertFalse(clipped, "a choice's words cut off")
        self.assertFits(portrait)
        b.tap("#choices [data-digit='2']")  # Sound Blaster: three questions more
        b.wait_for("return document.querySelectorAll('#choices button').length === 6", 10, "the port question")
        for digit in "231":
            b.tap(f"#choices [data-digit='{digit}']")
            time.sleep(0.3)
        b.wait_for("return document.getElementById('choices').hidden", 20, "the menu to be answered")
        b.wait_for("return webHost.soundState === 'on'", 20, "the taps to start the sound")
        b.emulate(*landscape, touch=True)
        time.sleep(0.3)
        layout = self.assertFits(landscape)
        self.assertTrue(all(box[0] >= layout["canvas"][2] for name, box in layout["buttons"] if name != "play"),
                        "the controls beside the picture (the timeline under it)")
        b.wait_for("return webHost.framesPresented > 300", 60, "the intro to run")
        b.tap("#escape")
        self.wait_end("the intro to end on the ESC button")  # it writes a trace: no end kept open
        trace = b.script("return Module.FS.readFile('page.jsonl', {encoding: 'utf8'})")
        self.assertIn('"mode":"graphics"', trace, "the intro ran past its menu")
        b.open(f"{self.site}/advert.html")
        b.wait_for("return webHost.framesPresented > 60", 30, "the advert to run")
        b.tap("#escape")
        self.close_at_end(lambda: b.tap("#escape"), "the advert to end on the ESC button")
        self.wait_end("the advert to end on the ESC button")
        b.emulate(800, 700)



class WebKitPageTest(PageCase):
    """What WebKit's own window does to the page."""

    def test_resizes_raise_no_error_and_keep_the_picture_fitted(self):
        # The stage's observer only notes the room; the picture is fitted at
        # the next frame, so no resize makes the layout change what the
        # observer measures inside its own delivery (WebKit reports that as
        # an uncaught error). The window goes through sizes each way, quickly
        # and with time to settle, while the advert plays.
        b = self.browser
        b.open(f"{self.site}/advert.html")
        b.wait_for("return webHost.framesPresented > 30", 60, "the advert to run")
        settle = "return new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))"
        sizes = [(640, 480), (1200, 900), (500, 800), (1000, 420), (820, 620), (1400, 700), (800, 700)]
        for quick in (True, False):
            for width, height in sizes:
                b.command("POST", "/window/rect", {"width": width, "height": height})
                if not quick:
                    b.wait_for(settle, 5, "the layout")
                    viewport = b.script("return [innerWidth, innerHeight]")
                    self.assertFits(viewport)
            b.wait_for(settle, 5, "the layout")
        self.assertGreater(b.script("return webHost.framesPresented"), 30)
        self.assertNoPageErrors()

if __name__ == "__main__":
    if ENGINE == "native" and len(sys.argv) == 5:
        make_native_runs(*sys.argv[2:5])
    elif ENGINE in ENGINES and REFERENCES:
        if ENGINE != "chromium":
            del ChromiumPageTest
        if ENGINE != "webkit":
            del WebKitPageTest
        unittest.main(argv=sys.argv[:1])
    else:
        sys.exit(__doc__.split("usage: ")[1])

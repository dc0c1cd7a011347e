#!/usr/bin/env python3
"""The clips as images in the browsers: a GIF, a WebP and an APNG recorded by
the native program load in an <img> in Chromium, Firefox and WebKit at the
program's 320x200 (a WebP at --record-size 720p at 960x720), and animate:
what the tab shows changes while the page does nothing (a canvas would not
say: it draws an animation's first frame).
  clip_images_test.py ENGINE ADVERT"""

import http.server
import os
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webdriver import ENGINES, open_browser  # noqa: E402

ENGINE = sys.argv[1] if len(sys.argv) > 1 else ""
ADVERT = sys.argv[2] if len(sys.argv) > 2 else ""
sys.argv[1:] = []

CLIPS = {"clip.gif": (320, 200), "clip.webp": (320, 200), "clip.apng": (320, 200), "big.webp": (960, 720)}

# A page of one clip, at the top left.
PAGE = '<!doctype html><html><head><meta charset=utf-8></head><body style="margin:0"><img id=clip src="{}"></body></html>'
LOADED = "const img = document.getElementById('clip'); return img.complete && [img.naturalWidth, img.naturalHeight];"


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


@unittest.skipUnless(ENGINE in ENGINES and ADVERT, "clip_images_test.py ENGINE ADVERT")
class ClipImages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="clip-images-")
        for name in CLIPS:
            extra = ["--record-size", "720p"] if name == "big.webp" else []
            # Two seconds from the sliding tiles, which move at every frame.
            subprocess.run([ADVERT, "--headless", "--from", "300", "--frames", "140", "--record",
                            os.path.join(cls.folder.name, name), *extra], check=True, stdout=subprocess.DEVNULL)
            with open(os.path.join(cls.folder.name, name + ".html"), "w") as f:
                f.write(PAGE.format(name))
        handler = lambda *a, **k: Quiet(*a, directory=cls.folder.name, **k)  # noqa: E731
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.base = f"http://127.0.0.1:{cls.server.server_address[1]}"
        cls.browser = open_browser(ENGINE, width=1000, height=800)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.shutdown()
        cls.folder.cleanup()

    def test_each_clip_loads_at_its_size_and_animates(self):
        for name, size in CLIPS.items():
            with self.subTest(name):
                self.browser.open(f"{self.base}/{name}.html")
                self.assertEqual(tuple(self.browser.wait_for(LOADED, 20, f"{name} to load")), size)
                self.assertEqual(self.browser.errors(), [])
                first = self.browser.screenshot()
                deadline = time.monotonic() + 20
                while self.browser.screenshot() == first:
                    self.assertLess(time.monotonic(), deadline, f"{name} shows one picture for 20 s")


if __name__ == "__main__":
    unittest.main()

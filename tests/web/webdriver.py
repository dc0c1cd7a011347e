"""Small clients for the browsers the page tests drive, all with the same few
commands: Chromium through chromedriver and WebKitGTK through WebKitWebDriver
(WebDriver over HTTP), Firefox through puppeteer-core (WebDriver BiDi).
Each browser is Debian's; none is downloaded.

open_browser(engine) starts one; every client's errors() gives what the page
reported as an error since it was opened (console errors, uncaught
exceptions, unhandled rejections)."""

import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

ENGINES = ("chromium", "firefox", "webkit")
HERE = os.path.dirname(os.path.abspath(__file__))

# Watches the page for errors from its first script on; the test's server
# puts it at the top of every page it serves.
ERROR_WATCH = """<script>
window.pageErrors = [];
addEventListener('error', e => pageErrors.push('uncaught: ' + e.message));
addEventListener('unhandledrejection', e =>
  pageErrors.push('unhandled rejection: ' + (e.reason && e.reason.message || String(e.reason))));
{ const error = console.error;
  console.error = function (...args) { pageErrors.push('console.error: ' + args.join(' ')); return error.apply(this, args); }; }
</script>"""

# WebDriver's key values as the names puppeteer knows them by.
KEY_NAMES = {"\ue00c": "Escape", "\ue03c": "F12", "\ue00a": "Alt", "\ue006": "Enter", "\ue007": "NumpadEnter",
             "\ue00d": " ", ".": ".", ",": ",", "\ue012": "ArrowLeft", "\ue014": "ArrowRight", "1": "1",
             "a": "a", "\ue017": "Delete", "\ue022": "Numpad8", "\ue011": "Home",
             "0": "0", "4": "4", "/": "/", "i": "i"}


# The viewport points of a drag along an element: [x at start, x at end, y].
DRAG_POINTS = """
const r = document.querySelector(arguments[0]).getBoundingClientRect();
return [Math.round(r.left + r.width * arguments[1]), Math.round(r.left + r.width * arguments[2]),
        Math.round(r.top + r.height / 2)];
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriverError(RuntimeError):
    pass


class Waiting:
    def wait_for(self, source, timeout, what):
        """Polls a script until it returns something true; returns that."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = self.script(source)
            if value:
                return value
            time.sleep(0.1)
        raise AssertionError(f"timed out after {timeout} s waiting for {what}")


class WebDriverBrowser(Waiting):
    """A browser behind a WebDriver server on a free port, one session."""

    def __init__(self, server, capabilities, new_session=True):
        self.port = free_port()
        self.profile = tempfile.TemporaryDirectory(prefix="page-test-")
        self.downloads = os.path.join(self.profile.name, "downloads")
        os.mkdir(self.downloads)
        self.driver = subprocess.Popen(server + [f"--port={self.port}"], start_new_session=True,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.base = f"http://127.0.0.1:{self.port}"
        deadline = time.monotonic() + 20
        while True:
            try:
                self._call("GET", "/status")
                break
            except (OSError, WebDriverError):
                if time.monotonic() > deadline:
                    self._stop_driver()
                    raise
                time.sleep(0.1)
        self.session = self._call("POST", "/session", {"capabilities": {"alwaysMatch": capabilities}})["sessionId"]

    def _call(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=120) as response:
                reply = json.load(response)
        except urllib.error.HTTPError as e:
            reply = json.load(e)
            raise WebDriverError(reply.get("value", {}).get("message", str(e))) from None
        return reply["value"]

    def command(self, method, path, body=None):
        return self._call(method, f"/session/{self.session}{path}", body)

    def open(self, url):
        """Opens `url` and waits for its load event: WebKit's driver returns
        as soon as the document is parsed, before its modules have run."""
        self.command("POST", "/url", {"url": url})
        self.wait_for("return document.readyState === 'complete'", 60, f"{url} to load")

    def script(self, source, *args):
        return self.command("POST", "/execute/sync", {"script": source, "args": list(args)})

    def async_script(self, source, *args):
        return self.command("POST", "/execute/async", {"script": source, "args": list(args)})

    def errors(self):
        return self.script("return window.pageErrors ? pageErrors.splice(0) : []")

    def screenshot(self):
        """What the tab shows, as base64 PNG."""
        return self.command("GET", "/screenshot")

    def window(self):
        """The handle of the current tab."""
        return self.command("GET", "/window")

    def new_tab(self):
        """Opens a blank tab in front, which hides the others, and switches to it."""
        handle = self.command("POST", "/window/new", {"type": "tab"})["handle"]
        self.switch_to(handle)
        return handle

    def switch_to(self, handle):
        self.command("POST", "/window", {"handle": handle})

    def close_tab(self):
        self.command("DELETE", "/window")

    def _keys(self, steps):
        self.command("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": steps}]})
        self.command("DELETE", "/actions")

    def press_key(self, key):
        """A real key press and release through the browser's input pipeline."""
        self._keys([{"type": "keyDown", "value": key}, {"type": "pause", "duration": 60},
                    {"type": "keyUp", "value": key}])

    def press_keys(self, *keys):
        """Keys pressed in order and let go in reverse, as a chord (Alt+Enter)."""
        self._keys([{"type": "keyDown", "value": k} for k in keys] +
                   [{"type": "keyUp", "value": k} for k in reversed(keys)])

    def click(self, css):
        """A real click on the element `css` selects."""
        element = self.command("POST", "/element", {"using": "css selector", "value": css})
        self.command("POST", f"/element/{next(iter(element.values()))}/click", {})

    def drag(self, css, start, end):
        """A mouse's press at `start` of the width of the element `css`
        selects (a fraction, halfway down), a move to `end` in steps, and
        the release there."""
        x0, x1, y = self.script(DRAG_POINTS, css, start, end)
        steps = [{"type": "pointerMove", "x": x0, "y": y}, {"type": "pointerDown", "button": 0}]
        steps += [{"type": "pointerMove", "x": round(x0 + (x1 - x0) * i / 8), "y": y, "duration": 20} for i in range(1, 9)]
        steps.append({"type": "pointerUp", "button": 0})
        self.command("POST", "/actions", {"actions": [{"type": "pointer", "id": "mouse",
                                                       "parameters": {"pointerType": "mouse"}, "actions": steps}]})
        self.command("DELETE", "/actions")

    def _stop_driver(self):
        try:
            os.killpg(self.driver.pid, signal.SIGTERM)
            self.driver.wait(10)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            os.killpg(self.driver.pid, signal.SIGKILL)

    def close(self):
        try:
            self.command("DELETE", "")
        except (OSError, WebDriverError):
            pass
        self._stop_driver()
        self.profile.cleanup()


class Chromium(WebDriverBrowser):
    """Headless Chromium; with autoplay, sound starts without a gesture."""

    def __init__(self, width=800, height=700, autoplay=True):
        profile = tempfile.mkdtemp(prefix="page-test-chromium-")
        args = ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                f"--window-size={width},{height}", f"--user-data-dir={profile}"]
        if autoplay:
            args.append("--autoplay-policy=no-user-gesture-required")
        super().__init__(["/usr/bin/chromedriver"], {
            "browserName": "chrome",
            "goog:chromeOptions": {"binary": "/usr/bin/chromium", "args": args}})
        self.chromium_profile = profile
        self.cdp("Browser.setDownloadBehavior", behavior="allow", downloadPath=self.downloads)

    def cdp(self, command, **params):
        return self.command("POST", "/goog/cdp/execute", {"cmd": command, "params": params})

    def emulate(self, width, height, ratio=1, touch=False):
        """The page as on a screen of width x height CSS pixels at `ratio`
        device pixels each; with touch, a touch screen without a mouse."""
        self.cdp("Emulation.setDeviceMetricsOverride", width=width, height=height,
                 deviceScaleFactor=ratio, mobile=touch)
        self.cdp("Emulation.setTouchEmulationEnabled", enabled=touch, maxTouchPoints=5 if touch else 1)

    def tap(self, css):
        """A finger's tap on the middle of the element `css` selects."""
        x, y = self.script(f"const r = document.querySelector({json.dumps(css)}).getBoundingClientRect();"
                           "return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];")
        self.command("POST", "/actions", {"actions": [{
            "type": "pointer", "id": "finger", "parameters": {"pointerType": "touch"}, "actions": [
                {"type": "pointerMove", "x": x, "y": y}, {"type": "pointerDown", "button": 0},
                {"type": "pause", "duration": 50}, {"type": "pointerUp", "button": 0}]}]})
        self.command("DELETE", "/actions")

    def close(self):
        super().close()
        shutil.rmtree(self.chromium_profile, ignore_errors=True)


class WebKit(WebDriverBrowser):
    """WebKitGTK's MiniBrowser, in a virtual X display of its own."""

    def __init__(self, width=800, height=700):
        binary = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
        super().__init__(["xvfb-run", "-a", "-s", "-screen 0 1920x1200x24", "WebKitWebDriver"], {
            "browserName": "MiniBrowser",
            "webkitgtk:browserOptions": {"binary": binary, "args": ["--automation"]}})
        self.command("POST", "/window/rect", {"width": width, "height": height})


class Firefox(Waiting):
    """Firefox ESR driven by tests/web/firefox_bidi.mjs."""

    def __init__(self, width=800, height=700):
        if not os.path.isdir(os.path.join(HERE, "node_modules", "puppeteer-core")):
            raise WebDriverError("no puppeteer-core: run 'npm ci' in tests/web (scripts/test does)")
        self.profile = tempfile.TemporaryDirectory(prefix="page-test-firefox-")
        self.downloads = os.path.join(self.profile.name, "downloads")
        os.mkdir(self.downloads)
        env = dict(os.environ, NODE_PATH=os.path.join(HERE, "node_modules"))
        self.bridge = subprocess.Popen(["node", os.path.join(HERE, "firefox_bidi.mjs"), "/usr/bin/firefox-esr",
                                        self.downloads, str(width), str(height)],
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=env,
                                       start_new_session=True)
        self.calls = 0

    def _call(self, command, *args):
        self.calls += 1
        self.bridge.stdin.write(json.dumps({"id": self.calls, "command": command, "args": list(args)}) + "\n")
        self.bridge.stdin.flush()
        line = self.bridge.stdout.readline()
        if not line:
            raise WebDriverError(f"the Firefox driver stopped (exit {self.bridge.wait()})")
        reply = json.loads(line)
        if "error" in reply:
            raise WebDriverError(reply["error"])
        return reply["value"]

    def open(self, url):
        self._call("open", url)

    def script(self, source, *args):
        return self._call("script", source, *args)

    def async_script(self, source, *args):
        return self._call("async_script", source, *args)

    def errors(self):
        return self._call("errors")

    def screenshot(self):
        return self._call("screenshot")

    def window(self):
        return self._call("window")

    def new_tab(self):
        return self._call("new_tab")

    def switch_to(self, handle):
        self._call("switch_to", handle)

    def close_tab(self):
        self._call("close_tab")

    def press_key(self, key):
        self._call("key_down", KEY_NAMES[key])
        time.sleep(0.06)
        self._call("key_up", KEY_NAMES[key])

    def press_keys(self, *keys):
        for k in keys:
            self._call("key_down", KEY_NAMES[k])
        for k in reversed(keys):
            self._call("key_up", KEY_NAMES[k])

    def click(self, css):
        self._call("click", css)

    def drag(self, css, start, end):
        x0, x1, y = self.script(DRAG_POINTS, css, start, end)
        self._call("drag", x0, x1, y)

    def close(self):
        try:
            self.bridge.stdin.write(json.dumps({"id": 0, "command": "quit", "args": []}) + "\n")
            self.bridge.stdin.close()
            self.bridge.wait(20)
        except (OSError, subprocess.TimeoutExpired):
            os.killpg(self.bridge.pid, signal.SIGKILL)
        self.profile.cleanup()


def open_browser(engine, **size):
    return {"chromium": Chromium, "firefox": Firefox, "webkit": WebKit}[engine](**size)

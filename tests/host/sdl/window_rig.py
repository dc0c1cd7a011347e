"""What the window tests share beside live_keys_test's Xvfb and keys: a run
in a window as from a desktop, its window found and given the focus, waits
on conditions, F12's screenshots and --screenshot's frames, grabs of what the
X server shows, the run's CPU time, and the test's verdict (the trace of a
run still going: running_trace)."""
import contextlib
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_keys_test import stop, xdotool  # noqa: E402


def wait_until(test, seconds, what, every=0.05):
    """Asks `test` every `every` seconds until it holds; TimeoutError naming
    `what` once `seconds` have gone without."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if test():
            return
        time.sleep(every)
    raise TimeoutError(what)


def as_from_desktop(env, home):
    """Started as from a desktop (no terminal on stdin), F12 saves into the
    user's pictures folder, ~/Pictures: here, under `home`; and no settings
    file of the user's is read."""
    env["HOME"] = home
    env.pop("XDG_CONFIG_HOME", None)


def start_window_run(program, args, work, env):
    """`program` in a window, its keys from the window, its stderr kept."""
    return subprocess.Popen([program, "--console", "terminal", *args], cwd=work, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)


def focused_window(env, name="advert"):
    """The run's window once it shows, with the keyboard's focus."""
    window = xdotool(env, "search", "--sync", "--onlyvisible", "--name", name).split("\n")[0]
    xdotool(env, "windowfocus", "--sync", window)
    return window


def window_geometry(env, window):
    """X, Y, WIDTH and HEIGHT of the window, in the server's pixels."""
    shell = dict(line.split("=") for line in xdotool(env, "getwindowgeometry", "--shell", window).split())
    return {key: int(shell[key]) for key in ("X", "Y", "WIDTH", "HEIGHT")}


def grab(env, x, y, width, height, pixels="rgb24"):
    """The screen's `width` x `height` pixels at x, y as the server holds them,
    raw in ffmpeg's pixel format `pixels`."""
    return subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "x11grab", "-video_size", f"{width}x{height}", "-i",
                           f"{env['DISPLAY']}+{x},{y}", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", pixels, "-"],
                          env=env, capture_output=True, timeout=30).stdout


def settled_grab(take, seconds, what):
    """What `take()` grabs once three grabs in a row agree: the window has
    drawn what it holds and holds still."""
    grabs = []
    wait_until(lambda: grabs.append(take()) or (len(grabs) >= 3 and grabs[-1] == grabs[-2] == grabs[-3]), seconds,
               what, every=0.02)
    return grabs[-1]


def screenshots(program, work, frames):
    """Each of `frames` as --screenshot saves it."""
    shots = {f: os.path.join(work, f"frame_{f}.png") for f in frames}
    command = [program, "--headless", "--frames", str(max(frames) + 1)]
    for f, path in shots.items():
        command += ["--screenshot", f"{f}:{path}"]
    subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, check=True, timeout=60)
    return {f: open(path, "rb").read() for f, path in shots.items()}


def saved_screenshot(home, n):
    """F12's `n`th screenshot under `home`, once it is whole (its end written)."""
    path = os.path.join(home, "Pictures", f"screenshot_{n:04d}.png")

    def whole():
        if not os.path.exists(path):
            return False
        with open(path, "rb") as f:
            return f.read()[-8:-4] == b"IEND"

    wait_until(whole, 30, f"F12 saved no {os.path.basename(path)}", every=0.02)
    with open(path, "rb") as f:
        return f.read()


class F12:
    """F12 in the window, as often as asked, and what each press saved under
    `home`."""

    def __init__(self, env, home):
        self.env, self.home, self.presses = env, home, 0

    def __call__(self):
        self.presses += 1
        xdotool(self.env, "key", "F12")
        return saved_screenshot(self.home, self.presses)

    def until(self, shot, seconds, failure):
        """F12 until it saves `shot` (the window may still be on its way
        there); RuntimeError(failure) once `seconds` have gone without."""
        deadline = time.monotonic() + seconds
        while self() != shot:
            if time.monotonic() > deadline:
                raise RuntimeError(failure)


def cpu_seconds(pid):
    """The CPU time process `pid` has taken, all its threads, from /proc."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


@contextlib.contextmanager
def kept_in_bounds(failures, run, server):
    """What goes wrong in the body a failure in `failures`, and neither the
    run nor the server outlives it."""
    try:
        yield
    except Exception as e:
        failures.append(f"{type(e).__name__}: {e}")
    finally:
        stop(run, server)


def report(failures, passed):
    """Each failure on stderr and exit 1, or what the test showed."""
    for f in failures:
        print("FAIL:", f, file=sys.stderr)
    if failures:
        sys.exit(1)
    print(passed)

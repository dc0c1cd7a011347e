#!/usr/bin/env python3
"""The programs started as a desktop launcher starts them (standard input at
/dev/null) in a real window on a private Xvfb. invite's DOS console is the
window: ESC in the menu ends the process within a second and takes the
window with it; a run whose keys are all scripted ends by itself, credits
and all; a last screen with news on it (a loading error) stays until a key,
and that key ends the run. F12 saves the screenshot into the user's pictures
folder (XDG, else ~/Pictures, made when missing), not the folder the
launcher started in. Without a sound device the intro says so on the
picture for a moment, not only on the stderr a launcher throws away.

usage: desktop_start_test.py INVITE ADVERT DATA_DIR
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

INVITE, ADVERT, DATA = (os.path.abspath(a) for a in sys.argv[1:4])
STARTUP = 60  # seconds for a window to show; a sanitizer build starts slowly


def start_xvfb():
    """A server on a display number of its own, like the window tests'.
    -noreset: the programs start one after another, and a server that resets
    when its last client leaves refuses the next one for a moment."""
    first = 100 + os.getpid() % 800
    for n in range(first + 400, first + 420):
        if os.path.exists(f"/tmp/.X{n}-lock"):
            continue
        server = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(250):
            if server.poll() is not None:
                break
            if subprocess.run(["xdpyinfo", "-display", f":{n}"], capture_output=True).returncode == 0:
                return server, f":{n}"
            time.sleep(0.02)
        server.kill()
        server.wait()
    raise SystemExit("cannot start Xvfb (scripts/install-deps test installs it)")


server, display = start_xvfb()
env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="x11")
env.pop("WAYLAND_DISPLAY", None)
# Under LeakSanitizer: the D-Bus connection SDL's video opens for good is the
# system library's, not a leak of ours.
suppressions = tempfile.NamedTemporaryFile("w", prefix="desktop-start-lsan-", suffix=".txt")
suppressions.write("leak:libdbus-1.so\n")
suppressions.flush()
env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"), f"suppressions={suppressions.name}"]))
failures = []


def start(program, *args, **popen):
    # Standard input at /dev/null, as a launcher leaves it.
    return subprocess.Popen([program, *args], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, **{"env": env, **popen})


def invite(*args):
    return start(INVITE, *args)


def window_of(proc):
    """The id of the program's window once it is shown, or None."""
    end = time.monotonic() + STARTUP
    while time.monotonic() < end and proc.poll() is None:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid)],
                               capture_output=True, text=True, env=env).stdout.split()
        if found:
            return found[0]
        time.sleep(0.05)
    return None


def ended_within(proc, seconds):
    try:
        proc.wait(seconds)
        return True
    except subprocess.TimeoutExpired:
        return False


def stop(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        proc.wait(10)


def press(window, key):
    # The key's release may find the window gone already: a fast end, no failure.
    # Released again at the server, so that no key stays down there for the next
    # program's window to find held when it takes the focus.
    subprocess.run(["xdotool", "key", "--window", window, key], capture_output=True, env=env)
    subprocess.run(["xdotool", "keyup", key], capture_output=True, env=env)


def notice_rows(window, seconds):
    """Whether, within `seconds`, the bottom of the window (a 640x480 one)
    shows the notice band: rows of white text on black."""
    geometry = dict(line.split("=") for line in subprocess.run(
        ["xdotool", "getwindowgeometry", "--shell", window], capture_output=True, text=True, env=env).stdout.split())
    x, y = int(geometry["X"]), int(geometry["Y"]) + int(geometry["HEIGHT"]) - 40
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        rows = subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "x11grab", "-video_size", "640x40", "-i",
                               f"{display}+{x},{y}", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                              capture_output=True, env=env, timeout=30).stdout
        if rows.count(b"\xff\xff\xff") >= 100:
            return True
        time.sleep(0.05)
    return False


def visible(window):
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^invite$"], capture_output=True,
                          text=True, env=env).stdout.split().count(window) > 0


try:
    # ESC in the menu, pressed in the window.
    p = invite("--dir", DATA)
    w = window_of(p)
    if not w:
        failures.append("menu: no window")
    else:
        time.sleep(0.5)  # the menu is up and waiting
        press(w, "Escape")
        pressed = time.monotonic()
        if not ended_within(p, 1.0):
            failures.append("menu: still running a second after ESC")
        else:
            took = time.monotonic() - pressed
            if p.returncode != 0:
                failures.append(f"menu: exit {p.returncode}")
            if visible(w):
                failures.append("menu: the window is still there after the end")
            print(f"menu ESC to the end: {took:.2f} s")
    stop(p)

    # Keys all scripted: the end comes by itself, without a real key.
    for what, keys in (("ESC in the menu", "esc@10"), ("the menu answered, then ESC", "1@10,esc@500")):
        p = invite("--dir", DATA, "--keys", keys)
        if not ended_within(p, STARTUP):
            failures.append(f"scripted, {what}: still waiting")
        elif p.returncode != 0:
            failures.append(f"scripted, {what}: exit {p.returncode}")
        stop(p)

    # A loading error is news: it stays until a key.
    with tempfile.TemporaryDirectory(prefix="window-console-") as empty:
        p = invite("--dir", empty, "/s1")
        w = window_of(p)
        if not w:
            failures.append("loading error: no window")
        elif ended_within(p, 1.5):
            failures.append("loading error: ended without waiting for a key")
        else:
            press(w, "space")
            if not ended_within(p, 5):
                failures.append("loading error: a key did not end the wait")
        stop(p)

    # No sound device: "running silent" on the picture for a moment; with a
    # device (SDL's dummy) no notice, so the white is the notice's.
    for driver, said in (("none-such", True), ("dummy", False)):
        p = start(INVITE, "--dir", DATA, "/s2333", "--scale", "2", env=dict(env, SDL_AUDIODRIVER=driver))
        w = window_of(p)
        if not w:
            failures.append(f"audio {driver}: no window")
        elif notice_rows(w, 3.0) != said:
            failures.append(f"audio {driver}: the notice was {'not ' if said else ''}on the picture")
        stop(p)

    # F12 on a desktop start: into XDG_PICTURES_DIR, made when missing; with
    # no user directories at all, into ~/Pictures, made too.
    for user_dirs, pictures in (('XDG_PICTURES_DIR="$HOME/Bilder"\n', "Bilder"), (None, "Pictures")):
        with tempfile.TemporaryDirectory(prefix="desktop-start-") as home:
            os.makedirs(os.path.join(home, ".config"))
            os.makedirs(os.path.join(home, "launcher"))
            if user_dirs:
                with open(os.path.join(home, ".config", "user-dirs.dirs"), "w") as f:
                    f.write(user_dirs)
            p = start(ADVERT, "--dir", DATA, cwd=os.path.join(home, "launcher"),
                      env=dict(env, HOME=home, XDG_CONFIG_HOME=""))
            w = window_of(p)
            if not w:
                failures.append(f"screenshot into {pictures}: no window")
            else:
                press(w, "F12")
                shot = os.path.join(home, pictures, "screenshot_0001.png")
                end = time.monotonic() + 10
                while not os.path.exists(shot) and time.monotonic() < end:
                    time.sleep(0.05)
                if not os.path.exists(shot):
                    failures.append(f"screenshot: not in {pictures}: {sorted(os.listdir(home))}")
                if os.listdir(os.path.join(home, "launcher")):
                    failures.append("screenshot: something written in the launcher's folder")
            stop(p)
finally:
    server.terminate()
    server.wait()

for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)

#!/usr/bin/env python3
"""A live run in a real window (a private Xvfb), its keys typed through the X
server (the invite's menu in the window included), saved with --save-keys and
replayed headless from the file: the replay shows every frame the live run
showed, trace line for trace line.

    live_keys_test.py INVITE ADVERT DATA_DIR
"""
import os
import subprocess
import sys
import tempfile
import time


def start_xvfb(work):
    # A display number chosen here: a server's own search takes over the
    # sockets of the servers it passes.
    number = 700 + os.getpid() % 90
    log = open(os.path.join(work, "xvfb.log"), "w")
    # Under LeakSanitizer: the D-Bus connection SDL's video keeps for good is
    # the system library's, not a leak of ours.
    suppressions = os.path.join(work, "lsan.supp")
    with open(suppressions, "w") as f:
        f.write("leak:libdbus-1.so\n")
    lsan = ":".join(filter(None, [os.environ.get("LSAN_OPTIONS"), f"suppressions={suppressions}"]))
    for _ in range(20):
        while os.path.exists(f"/tmp/.X{number}-lock"):
            number += 1
        server = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                                   "-noreset"], stdout=log, stderr=log)
        env = dict(os.environ, DISPLAY=f":{number}", SDL_AUDIODRIVER="dummy", LSAN_OPTIONS=lsan)
        env.pop("WAYLAND_DISPLAY", None)
        for _ in range(250):
            # Another test may have taken the same number a moment before:
            # the display is this server's only once its lock names it.
            if server.poll() is not None:
                break
            if holds_display(server, number) and subprocess.run(["xdpyinfo"], env=env,
                                                                capture_output=True).returncode == 0:
                return server, env
            time.sleep(0.02)
        server.kill()
        server.wait()
        number += 1
    sys.exit("Xvfb did not start")


def holds_display(server, number):
    """Whether the lock of display `number` is `server`'s."""
    try:
        with open(f"/tmp/.X{number}-lock") as f:
            return int(f.read().strip() or 0) == server.pid
    except (OSError, ValueError):
        return False


def xdotool(env, *args):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True, timeout=30).stdout.strip()


def end_with_escape(env, run, seconds):
    """ESC held for a few frames (the scenes read port 60h once a frame); the
    run's failure, or None once it has ended well."""
    xdotool(env, "keydown", "Escape")
    time.sleep(0.15)
    xdotool(env, "keyup", "Escape")
    code = run.wait(timeout=seconds)
    return None if code == 0 else f"exit {code}: {run.stderr.read().decode()}"


def stop(run, server):
    """Neither the run nor the server outlives a test."""
    if run.poll() is None:
        run.kill()
        run.wait()
    server.terminate()
    server.wait()


def live_run(program, data, work, name, env, typing):
    keys = os.path.join(work, name + ".keys")
    trace = os.path.join(work, name + ".live.trace")
    run = subprocess.Popen([program, "--console", "window", "--dir", data, "--save-keys", keys, "--trace", trace],
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    window = xdotool(env, "search", "--sync", "--onlyvisible", "--name", os.path.basename(program)).split("\n")[0]
    xdotool(env, "windowfocus", "--sync", window)
    time.sleep(0.3)
    for step in typing:
        if isinstance(step, float):
            time.sleep(step)
        else:
            xdotool(env, *step)
    try:
        code = run.wait(timeout=60)
    except subprocess.TimeoutExpired:
        run.kill()
        return f"{name}: the live run did not end", None, None
    if code != 0:
        return f"{name}: the live run exited {code}: {run.stderr.read().decode()}", None, None
    return None, keys, trace


def main():
    invite, advert, data = sys.argv[1:4]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        server, env = start_xvfb(work)
        try:
            # ESC held for a few frames (the scenes read port 60h once a frame),
            # then a key for the text screen the window holds at the end.
            esc = [("keydown", "Escape"), 0.15, ("keyup", "Escape"), 2.5, ("key", "space")]
            cases = [
                # The menu answered in the window (Sound Blaster, 220h, IRQ 5, 22050 Hz), a
                # stray key during the logo, ESC in the picture scene.
                ("invite", invite, [("key", "2"), 0.2, ("key", "2"), 0.2, ("key", "2"), 0.25, ("key", "2"), 2.0,
                                    ("key", "x"), 2.5] + esc),
                ("advert", advert, [1.5, ("key", "Delete"), 1.0] + esc),
            ]
            for name, program, typing in cases:
                error, keys, live = live_run(program, data, work, name, env, typing)
                if error:
                    failures.append(error)
                    continue
                replay = os.path.join(work, name + ".replay.trace")
                done = subprocess.run([program, "--headless", "--console", "window", "--dir", data, "--keys", "@" + keys,
                                       "--trace", replay], stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
                saved = open(keys).read()
                if done.returncode != 0:
                    failures.append(f"{name}: the replay exited {done.returncode}: {done.stderr.decode()}")
                    continue
                live_lines, replay_lines = open(live).readlines(), open(replay).readlines()
                if len(live_lines) < 200:
                    failures.append(f"{name}: the live run showed only {len(live_lines)} frames")
                if live_lines != replay_lines:
                    differ = next((i for i, (a, b) in enumerate(zip(live_lines, replay_lines)) if a != b),
                                  min(len(live_lines), len(replay_lines)))
                    failures.append(f"{name}: the replay differs from frame {differ} "
                                    f"({len(live_lines)} live, {len(replay_lines)} replayed); keys {saved.strip()}")
                if name == "invite" and saved.count("2+@") != 4:
                    failures.append(f"invite: the menu's answers are not all in the keys: {saved.strip()}")
        finally:
            server.terminate()
            server.wait()
    for f in failures:
        print("FAIL:", f, file=sys.stderr)
    if failures:
        sys.exit(1)
    print("live runs replay frame for frame")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The window on a PipeWire of the test's own with no session manager, as on
a machine where WirePlumber is missing or has left: SDL's pipewire driver
then waits for ever for a stream nobody links. The run must not hang: it
says in one line that it goes on silent, and ends as it would with sound.

    pipewire_no_session_test.py INVITE DATA
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_keys_test import start_xvfb, stop  # noqa: E402
from sound_servers import SKIP, wait_for  # noqa: E402


def main():
    invite, data = (os.path.abspath(a) for a in sys.argv[1:3])
    for tool in ["pipewire", "pw-cli", "Xvfb"]:
        if not shutil.which(tool):
            print(f"pipewire_no_session_test: {tool} is missing (scripts/install-deps test installs it)")
            return SKIP
    with tempfile.TemporaryDirectory() as work:
        xvfb, env = start_xvfb(work)
        runtime = os.path.join(work, "runtime")
        os.mkdir(runtime, 0o700)
        env = dict(env, XDG_RUNTIME_DIR=runtime, PIPEWIRE_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=work,
                   XDG_STATE_HOME=work, DISABLE_RTKIT="1", SDL_AUDIODRIVER="pipewire")
        for name in ["PULSE_SERVER", "DBUS_SESSION_BUS_ADDRESS", "PIPEWIRE_REMOTE"]:
            env.pop(name, None)
        log = open(os.path.join(work, "pipewire.log"), "w")
        server = subprocess.Popen(["pipewire"], stdin=subprocess.DEVNULL, stdout=log, stderr=log, env=env)
        run = None
        try:
            wait_for("PipeWire", lambda: server.poll() is None and subprocess.run(
                ["pw-cli", "info", "0"], env=env, capture_output=True).returncode == 0, 20)
            run = subprocess.Popen([invite, "--dir", data, "--frames", "140", "/s2333"], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            try:
                _, stderr = run.communicate(timeout=90)
            except subprocess.TimeoutExpired:
                print("FAIL: the run hung on a PipeWire with no session manager")
                return 1
            said = [line for line in stderr.splitlines() if "running silent" in line]
            if run.returncode != 0 or len(said) != 1 or "did not start" not in said[0]:
                print(f"FAIL: exit {run.returncode}, said:\n{stderr}")
                return 1
            print(said[0])
            return 0
        finally:
            if run:
                stop(run, xvfb)
            else:
                xvfb.terminate()
                xvfb.wait()
            server.terminate()
            server.wait()
            log.close()


if __name__ == "__main__":
    sys.exit(main())

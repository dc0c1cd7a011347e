#!/usr/bin/env python3
"""The window's sound on a real sound server: a PulseAudio of the test's own
(a private socket and runtime folder) with a null sink, whose monitor is
recorded and mapped onto the run's --wav by sound-match. Four runs of
invite in a window (a private Xvfb):

  a start on an idle server (its sink suspended): in step from the first
    second, nothing lost after the start, --stats's latency that of a warm
    server, not the second the sink took to wake;
  a 0.5 s stall of the server (SIGSTOP, SIGCONT) mid-run: the sound comes
    back in step within a second, and stays there;
  the card at 11025 Hz: no underrun, no gap in the music;
  the end of each: the music's last moments are in the recording.

    sound_server_test.py INVITE DATA SOUND_MATCH
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_keys_test import start_xvfb  # noqa: E402
from window_rig import wait_until  # noqa: E402

SKIP = 77


class Server:
    """A PulseAudio with one null sink, `out`, that suspends after a second
    idle (unless not `suspends`)."""

    def __init__(self, work, env, rate=44100, suspends=True):
        folder = os.path.join(work, "pulse")
        os.makedirs(os.path.join(folder, "runtime"))
        self.socket = os.path.join(folder, "native")
        with open(os.path.join(folder, "default.pa"), "w") as f:
            f.write(f"load-module module-native-protocol-unix socket={self.socket} auth-anonymous=1\n"
                    f"load-module module-null-sink sink_name=out rate={rate}\n"
                    + ("load-module module-suspend-on-idle timeout=1\n" if suspends else "")
                    + "set-default-sink out\n")
        self.env = dict(env, PULSE_SERVER=f"unix:{self.socket}", XDG_RUNTIME_DIR=os.path.join(folder, "runtime"),
                        PULSE_RUNTIME_PATH=os.path.join(folder, "runtime"), PULSE_STATE_PATH=folder,
                        PULSE_COOKIE=os.path.join(folder, "cookie"), SDL_AUDIODRIVER="pulseaudio")
        self.env.pop("PULSE_LATENCY_MSEC", None)
        self.log = open(os.path.join(folder, "log"), "w")
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "-F", os.path.join(folder, "default.pa"), "--daemonize=no", "--exit-idle-time=-1",
             "--use-pid-file=no", "--system=no", "--disallow-module-loading=no"],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log, env=self.env)
        wait_until(lambda: self.sink_state() is not None, 20, "the sound server", every=0.02)

    def sink_state(self):
        if self.process.poll() is not None:
            raise RuntimeError("the sound server ended")
        listed = subprocess.run(["pactl", "list", "short", "sinks"], env=self.env, capture_output=True, text=True)
        for line in listed.stdout.splitlines():
            fields = line.split()
            if len(fields) >= 2 and fields[1] == "out":
                return fields[-1]
        return None

    def stop(self):
        self.process.kill()
        self.process.wait()
        self.log.close()


def stats_of(stderr):
    line = next((l for l in stderr.splitlines() if "frames shown" in l), "")
    figure = lambda pattern: float(m.group(1)) if (m := re.search(pattern, line)) else None  # noqa: E731
    return {"latency": figure(r"audio latency p50 ([\d.]+)"), "offset": figure(r"offset p50 ([-+\d.]+)"),
            "dropped": figure(r"samples dropped (\d+)"), "underruns": figure(r"underruns (\d+)"), "line": line}


def run(server, invite, data, work, name, card, frames, rate, during=None, warm=False):
    """Runs invite in the window with the monitor recorded (on a warm
    server, from before the run: the recording keeps the sink awake);
    returns its --stats figures and the map of the recording onto its
    --wav."""
    wav, raw = os.path.join(work, f"{name}.wav"), os.path.join(work, f"{name}.raw")
    with open(raw, "wb") as out:
        recorder = subprocess.Popen(["parec", "--device=out.monitor", f"--rate={rate}", "--channels=1",
                                     "--format=s16le", "--latency-msec=10"],
                                    stdout=out, stderr=subprocess.DEVNULL, env=server.env)
        if warm:
            wait_until(lambda: server.sink_state() in ("IDLE", "RUNNING"), 20, "the sink to wake", every=0.02)
            wait_until(lambda: os.path.getsize(raw) > 0, 20, "the recording to start", every=0.02)
        program = subprocess.Popen([invite, "--dir", data, "--frames", str(frames), "--stats", "--wav", wav, card],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   text=True, env=server.env)
        try:
            if during:
                during(raw)
            _, stderr = program.communicate(timeout=120)
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()
            # The last of the music reaches the monitor a moment after the
            # run; a second more of the recording holds it on a busy machine.
            size = os.path.getsize(raw)
            wait_until(lambda: os.path.getsize(raw) > size + 2 * rate, 30, "the recording to take the end", every=0.02)
            recorder.terminate()
            recorder.wait()
    matched = subprocess.run([SOUND_MATCH, "--map", wav, raw], capture_output=True, text=True)
    steps = [tuple(float(v) for v in l.split()[1:]) for l in matched.stdout.splitlines() if l.startswith("step ")]
    return stats_of(stderr), steps, wav_seconds(wav)


def wav_seconds(path):
    import wave
    with wave.open(path) as w:
        return w.getnframes() / w.getframerate()


# A step this well matched is the music itself; the map's search over the
# whole recording can find a repeated phrase elsewhere at less.
MATCHED = 0.95


def lags(steps, start=0, end=1e9):
    """The lags of the steps heard from `start` to `end` seconds into the recording."""
    return [d - p for p, d, c in steps if start <= d < end and c > MATCHED]


def median(values):
    values = sorted(values)
    return values[len(values) // 2] if values else None


def jumps(steps, after):
    """Steps from `after` seconds into the recording on whose lag moved by
    more than 60 ms from the last one: a loss or a late start, not the cut
    of a short stall on a loaded machine."""
    out, last = [], None
    first = min((d for p, d, c in steps if c > MATCHED), default=0)
    for p, d, c in steps:
        if d < first + after or c < MATCHED:
            continue
        if last is not None and abs((d - p) - last) > 0.06:
            out.append(f"{p:.2f} s ({((d - p) - last) * 1000:+.0f} ms)")
        last = d - p
    return out


# Near the end, at a low card rate, the resampled music matches less well:
# a step at the run's own lag counts from this much on.
MATCHED_AT_LAG = 0.7


def check_end(failures, name, steps, seconds, rate):
    lag = median(lags(steps))
    heard = max((p for p, d, c in steps
                 if c > MATCHED or (lag is not None and c > MATCHED_AT_LAG and abs(d - p - lag) < 0.02)), default=0)
    # The map's last step starts a window (2048 samples) and a step (50 ms) before the end.
    if heard < seconds - 2048 / rate - 0.1:
        last = [f"{p:.2f}:{d - p:+.3f}:{c:.2f}" for p, d, c in steps[-8:]]
        failures.append(f"{name}: the music heard up to {heard:.2f} s of {seconds:.2f} s (last steps, "
                        f"moment:lag:correlation, {' '.join(last)})")


def main():
    global SOUND_MATCH
    invite, data, SOUND_MATCH = (os.path.abspath(a) for a in sys.argv[1:4])
    for tool in ["pulseaudio", "parec", "pactl", "Xvfb"]:
        if not shutil.which(tool):
            print(f"sound_server_test: {tool} is missing (scripts/install-deps test installs it)")
            return SKIP
    failures = []
    with tempfile.TemporaryDirectory() as work:
        xvfb, env = start_xvfb(work)
        server = None
        try:
            server = Server(work, env)

            # An idle start: the sink suspended.
            wait_until(lambda: server.sink_state() == "SUSPENDED", 20, "the sink to suspend", every=0.02)
            stats, steps, seconds = run(server, invite, data, work, "idle", "/s2333", 560, 44100)
            if not steps:
                failures.append("idle: no music found in the recording")
            else:
                if stats["latency"] is None or stats["latency"] > 250:
                    failures.append(f"idle: latency p50 {stats['latency']} ms ({stats['line']})")
                if stats["offset"] is None or abs(stats["offset"]) > 30:
                    failures.append(f"idle: offset p50 {stats['offset']} ms ({stats['line']})")
                if stats["dropped"] != 0:
                    failures.append(f"idle: samples dropped ({stats['line']})")
                if found := jumps(steps, 1.0):
                    failures.append(f"idle: the map jumps after the first second of sound at {', '.join(found)}")
                check_end(failures, "idle", steps, seconds, 44100)

            # A stall of the server mid-run, on a warm server. The recording
            # is the sink's own clock: the stalled time comes into it as
            # silence when the server catches up.
            stalled = []

            def stall(raw):
                wait_until(lambda: os.path.getsize(raw) > 4 * 2 * 44100, 30, "4 s of the recording", every=0.02)
                stalled.append(os.path.getsize(raw) / 2 / 44100)
                os.kill(server.process.pid, signal.SIGSTOP)
                time.sleep(0.5)  # the stall itself
                os.kill(server.process.pid, signal.SIGCONT)
            stats, steps, seconds = run(server, invite, data, work, "stall", "/s2333", 840, 44100, stall, warm=True)
            if not steps:
                failures.append("stall: no music found in the recording")
            else:
                # Just before the stall; from a second after it.
                before = median(lags(steps, stalled[0] - 1.5, stalled[0] - 0.1))
                after = median(lags(steps, stalled[0] + 1.5, 1e9))
                if before is None or after is None or abs(after - before) > 0.1:
                    by_second = [median(lags(steps, stalled[0] + k, stalled[0] + k + 1)) for k in range(-2, 8)]
                    failures.append(f"stall: the recording {before} s after the music before the stall, {after} s "
                                    f"from a second after it (by second from 2 s before: {by_second}; "
                                    f"{stats['line']})")
                check_end(failures, "stall", steps, seconds, 44100)

            # The card at 11025 Hz.
            stats, steps, seconds = run(server, invite, data, work, "s2331", "/s2331", 560, 11025)
            if not steps:
                failures.append("s2331: no music found in the recording")
            else:
                if stats["underruns"] != 0:
                    failures.append(f"s2331: underruns ({stats['line']})")
                if found := jumps(steps, 1.0):
                    failures.append(f"s2331: the map jumps at {', '.join(found)}")
                check_end(failures, "s2331", steps, seconds, 11025)
        except Exception as e:  # the servers must not outlive the test
            failures.append(f"{type(e).__name__}: {e}")
        finally:
            if server:
                server.stop()
            xvfb.terminate()
            xvfb.wait()
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

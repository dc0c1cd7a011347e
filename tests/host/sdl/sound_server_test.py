#!/usr/bin/env python3
"""The window's sound on a real sound server: a PulseAudio or a PipeWire of
the test's own (sound_servers.py) with a null sink, whose monitor is
recorded and mapped onto the run's --wav by sound-match. Three runs of
invite in a window (a private Xvfb), through SDL's DRIVER (the server's
own by default):

  a start on an idle server (its sink suspended): in step from the first
    second, nothing lost after the start, --stats's latency that of a warm
    server, not the second the sink took to wake;
  a 0.5 s stall of the server (SIGSTOP, SIGCONT) mid-run: the sound comes
    back in step within a second, and stays there;
  the card at 11025 Hz: no underrun, no gap in the music;
  the end of each: the music's last moments are in the recording.

    sound_server_test.py INVITE DATA SOUND_MATCH [pulseaudio|pipewire [DRIVER]]
"""
import bisect
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_keys_test import start_xvfb  # noqa: E402
from sound_servers import SERVERS, SKIP, missing_tool, wait_for  # noqa: E402


def stats_of(stderr):
    line = next((l for l in stderr.splitlines() if "frames shown" in l), "")
    figure = lambda pattern: float(m.group(1)) if (m := re.search(pattern, line)) else None  # noqa: E731
    return {"latency": figure(r"audio latency p50 ([\d.]+)"), "offset": figure(r"offset p50 ([-+\d.]+)"),
            "dropped": figure(r"samples dropped (\d+)"), "underruns": figure(r"underruns (\d+)"), "line": line}


class Recording:
    """The sink's monitor recorded by parec, each piece stamped on the wall
    clock as it arrives. A server that stalls may or may not make up the
    stalled time in silence afterwards (PulseAudio's null sink does,
    PipeWire's does not), so across a stall a moment of the recording is
    placed where a person would have heard it: its sample's time at the
    earliest its piece could have been made, over the pieces of the two
    seconds around it (a piece read late by a busy machine comes after
    others read on time). Elsewhere the recording's own clock is the
    steadier one."""

    def __init__(self, server, path, rate):
        self.rate, self.arrivals = rate, []  # (samples so far, monotonic time)
        self.file = open(path, "wb")
        self.parec = subprocess.Popen(["parec", "--device=out.monitor", f"--rate={rate}", "--channels=1",
                                       "--format=s16le", "--latency-msec=10"],
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=server.env)
        self.reader = threading.Thread(target=self.read)
        self.reader.start()

    def read(self):
        total = 0
        while piece := os.read(self.parec.stdout.fileno(), 4096):
            self.file.write(piece)
            total += len(piece)
            self.arrivals.append((total // 2, time.monotonic()))

    def seconds(self):
        return self.arrivals[-1][0] / self.rate if self.arrivals else 0

    def stop(self):
        self.parec.terminate()
        self.parec.wait()
        self.reader.join()
        self.file.close()

    def started(self):
        return self.arrivals[0][1] - self.arrivals[0][0] / self.rate

    def now(self):
        """Seconds since the recording's first sample was made."""
        return time.monotonic() - self.started()

    def heard_at(self, second):
        """When the recording's `second` was heard, on the clock of now()."""
        counts = [n for n, _ in self.arrivals]
        n = second * self.rate
        lo, hi = bisect.bisect_left(counts, n - self.rate), bisect.bisect_right(counts, n + self.rate)
        if hi <= lo:
            return second
        return second + min(t - k / self.rate for k, t in self.arrivals[lo:hi]) - self.started()


def run(server, invite, data, work, name, card, frames, rate, during=None, warm=False):
    """Runs invite in the window with the monitor recorded (on a warm
    server, from before the run: the recording keeps the sink awake);
    returns its --stats figures, the map of the recording onto its --wav
    (each step: moment in the WAV, in the recording, correlation), the
    WAV's length and the recording."""
    wav, raw = os.path.join(work, f"{name}.wav"), os.path.join(work, f"{name}.raw")
    recording = Recording(server, raw, rate)
    try:
        if warm:
            wait_for("the sink to wake", lambda: server.sink_state() in ("IDLE", "RUNNING"), 20)
            wait_for("the recording to start", lambda: recording.seconds() > 0, 20)
        program = subprocess.Popen([invite, "--dir", data, "--frames", str(frames), "--stats", "--wav", wav, card],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   text=True, env=server.env)
        try:
            if during:
                during(recording)
            _, stderr = program.communicate(timeout=120)
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()
        # The last of the music reaches the monitor a moment after the
        # run; a second more of the recording holds it on a busy machine.
        end = recording.seconds()
        wait_for("the recording to take the end", lambda: recording.seconds() > end + 1, 30)
    finally:
        recording.stop()
    matched = subprocess.run([SOUND_MATCH, "--map", wav, raw], capture_output=True, text=True)
    steps = [tuple(float(v) for v in l.split()[1:]) for l in matched.stdout.splitlines() if l.startswith("step ")]
    return stats_of(stderr), steps, wav_seconds(wav), recording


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
    of a short stall on a loaded machine. A lone step off the lag of the
    steps on both sides of it is the music found at a repeat of itself,
    not a move: music lost or played late moves every step after it."""
    kept = [(p, d - p) for p, d, c in steps if c >= MATCHED]
    first = min((p + lag for p, lag in kept), default=0)
    kept = [(p, lag) for p, lag in kept if p + lag >= first + after]
    out, last = [], None
    for i, (p, lag) in enumerate(kept):
        if last is not None and abs(lag - last) > 0.06:
            if i + 1 < len(kept) and abs(kept[i + 1][1] - last) <= 0.06:
                continue  # a lone step off the lag
            out.append(f"{p:.2f} s ({(lag - last) * 1000:+.0f} ms)")
        last = lag
    return out


# Near the end, at a low card rate, the resampled music matches less well:
# a step that goes on from the lag of the one before counts from this much on.
MATCHED_AT_LAG = 0.7


def check_end(failures, name, steps, seconds, rate, stats):
    # The music heard: well-matched steps, and the less well matched ones
    # that follow on from the lag of the step before (within 20 ms).
    heard, lag = 0, None
    for p, d, c in steps:
        if c > MATCHED or (lag is not None and c > MATCHED_AT_LAG and abs(d - p - lag) < 0.02):
            heard, lag = max(heard, p), d - p
    # The map's last step starts a window (2048 samples) and a step (50 ms) before the end.
    if heard < seconds - 2048 / rate - 0.1:
        last = [f"{p:.2f}:{d - p:+.3f}:{c:.2f}" for p, d, c in steps[-8:]]
        failures.append(f"{name}: the music heard up to {heard:.2f} s of {seconds:.2f} s (last steps, "
                        f"moment:lag:correlation, {' '.join(last)}; {stats['line']})")


def attempts(case, tries=3):
    """The failures of `case` when each of `tries` runs of it fails, none
    once one passes (the failed runs before it are printed)."""
    seen = []
    for attempt in range(tries):
        failures = case()
        if not failures:
            for number, earlier in enumerate(seen, 1):
                print(f"{case.__name__}: run {number} failed, run {attempt + 1} passed: {'; '.join(earlier)}")
            return []
        seen.append(failures)
    return [f"{case.__name__} (run {number}): {f}" for number, earlier in enumerate(seen, 1) for f in earlier]


def main():
    global SOUND_MATCH
    invite, data, SOUND_MATCH = (os.path.abspath(a) for a in sys.argv[1:4])
    kind = SERVERS[sys.argv[4] if len(sys.argv) > 4 else "pulseaudio"]
    driver = sys.argv[5] if len(sys.argv) > 5 else None
    if tool := missing_tool(kind.tools + ["Xvfb"]):
        print(f"sound_server_test: {tool} is missing (scripts/install-deps test installs it)")
        return SKIP
    failures = []
    with tempfile.TemporaryDirectory() as work:
        xvfb, env = start_xvfb(work)
        server = None
        try:
            server = kind(work, env)
            if driver:
                server.env["SDL_AUDIODRIVER"] = driver

            # An idle start: the sink suspended.
            def idle_start():
                failures = []
                wait_for("the sink to suspend", lambda: server.sink_state() == "SUSPENDED", 20)
                stats, steps, seconds, _ = run(server, invite, data, work, "idle", "/s2333", 560, 44100)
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
                        failures.append(f"idle: the map jumps after the first second of sound at {', '.join(found)} "
                                        f"({stats['line']})")
                    check_end(failures, "idle", steps, seconds, 44100, stats)
                return failures

            # A stall of the server mid-run, on a warm server, judged by
            # when each moment was heard (the recording's clock may skip
            # the stalled time or make it up in silence).
            def stall_mid_run():
                failures = []
                stalled = []

                def stall(recording):
                    wait_for("4 s of the recording", lambda: recording.seconds() > 4, 30)
                    stalled.append(recording.now())
                    server.stall(0.5)
                stats, steps, seconds, recording = run(server, invite, data, work, "stall", "/s2333", 840, 44100, stall,
                                                       warm=True)
                if not steps:
                    failures.append("stall: no music found in the recording")
                else:
                    heard = [(p, recording.heard_at(d), c) for p, d, c in steps]
                    # Just before the stall; from a second after it.
                    before = median(lags(heard, stalled[0] - 1.5, stalled[0] - 0.1))
                    after = median(lags(heard, stalled[0] + 1.5, 1e9))
                    if before is None or after is None or abs(after - before) > 0.1:
                        by_second = [median(lags(heard, stalled[0] + k, stalled[0] + k + 1)) for k in range(-2, 8)]
                        failures.append(f"stall: the recording {before} s after the music before the stall, {after} s "
                                        f"from a second after it (by second from 2 s before: {by_second}; "
                                        f"{stats['line']})")
                    check_end(failures, "stall", steps, seconds, 44100, stats)
                return failures

            # The card at 11025 Hz.
            def low_card_rate():
                failures = []
                stats, steps, seconds, _ = run(server, invite, data, work, "s2331", "/s2331", 560, 11025)
                if not steps:
                    failures.append("s2331: no music found in the recording")
                else:
                    if stats["underruns"] != 0:
                        failures.append(f"s2331: underruns ({stats['line']})")
                    if found := jumps(steps, 1.0):
                        failures.append(f"s2331: the map jumps at {', '.join(found)} ({stats['line']})")
                    check_end(failures, "s2331", steps, seconds, 11025, stats)
                return failures

            # A real-time case on a loaded machine can miss a deadline that
            # is not the program's: a case fails when three runs of it fail.
            for case in (idle_start, stall_mid_run, low_card_rate):
                failures += attempts(case)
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

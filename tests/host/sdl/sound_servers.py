"""Desktop sound servers of a test's own: a private runtime folder and socket,
one null sink `out` whose monitor `out.monitor` a test records, and nothing
of the user's session reached.

  PulseAudio: the server alone.
  PipeWire: the graph (pipewire), its session manager (WirePlumber, on a
    D-Bus of its own: it leaves without one) and its PulseAudio server
    (pipewire-pulse), which serves pactl, parec and SDL's pulseaudio driver
    as PulseAudio would; SDL's pipewire driver reaches the graph itself.

Both take `rate` (the sink's) and `suspends` (the sink suspends when idle, as
a desktop's does, or never); `sink_state()` is the sink's as pactl lists it,
`stall(seconds)` stops the server's processes that long, `stop()` ends them.
"""
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_rig import wait_until  # noqa: E402

SKIP = 77


def wait_for(what, condition, seconds):
    """The window tests' wait, every 20 ms, in the sound tests' order of words."""
    wait_until(condition, seconds, f"timed out waiting for {what}", every=0.02)


class _Server:
    def __init__(self, work, name):
        self.folder = os.path.join(work, name)
        self.runtime = os.path.join(self.folder, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self.log = open(os.path.join(self.folder, "log"), "w")
        self.processes = []

    def start(self, command, env):
        self.processes.append(subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=self.log,
                                               stderr=self.log, env=env))

    def pactl(self, *args):
        return subprocess.run(["pactl", *args], env=self.env, capture_output=True, text=True)

    def sink_state(self):
        if any(p.poll() is not None for p in self.processes):
            raise RuntimeError(f"the sound server ended (its log: {self.log.name})")
        for line in self.pactl("list", "short", "sinks").stdout.splitlines():
            fields = line.split()
            if len(fields) >= 2 and fields[1] == "out":
                return fields[-1]
        return None

    def stall(self, seconds):
        for p in self.processes:
            os.kill(p.pid, signal.SIGSTOP)
        time.sleep(seconds)  # the stall itself
        for p in self.processes:
            os.kill(p.pid, signal.SIGCONT)

    def stop(self):
        for p in reversed(self.processes):
            p.kill()
            p.wait()
        self.log.close()


class PulseAudio(_Server):
    """A PulseAudio whose sink suspends after a second idle."""

    tools = ["pulseaudio", "pactl", "parec"]

    def __init__(self, work, env, rate=44100, suspends=True):
        super().__init__(work, "pulse")
        socket = os.path.join(self.folder, "native")
        config = os.path.join(self.folder, "default.pa")
        with open(config, "w") as f:
            f.write(f"load-module module-native-protocol-unix socket={socket} auth-anonymous=1\n"
                    f"load-module module-null-sink sink_name=out rate={rate}\n"
                    + ("load-module module-suspend-on-idle timeout=1\n" if suspends else "")
                    + "set-default-sink out\n")
        self.env = dict(env, PULSE_SERVER=f"unix:{socket}", XDG_RUNTIME_DIR=self.runtime,
                        PULSE_RUNTIME_PATH=self.runtime, PULSE_STATE_PATH=self.folder,
                        PULSE_COOKIE=os.path.join(self.folder, "cookie"), SDL_AUDIODRIVER="pulseaudio")
        self.env.pop("PULSE_LATENCY_MSEC", None)
        self.start(["pulseaudio", "-n", "-F", config, "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                    "--system=no", "--disallow-module-loading=no"], self.env)
        wait_for("the sound server", lambda: self.sink_state() is not None, 20)


class PipeWire(_Server):
    """A PipeWire whose sink suspends after WirePlumber's 3 s idle."""

    tools = ["pipewire", "pipewire-pulse", "wireplumber", "dbus-daemon", "pactl", "parec"]

    def __init__(self, work, env, rate=44100, suspends=True):
        super().__init__(work, "pipewire")
        bus = os.path.join(self.runtime, "bus")
        self.env = dict(env, XDG_RUNTIME_DIR=self.runtime, PIPEWIRE_RUNTIME_DIR=self.runtime,
                        XDG_CONFIG_HOME=os.path.join(self.folder, "config"),
                        XDG_STATE_HOME=os.path.join(self.folder, "state"), DISABLE_RTKIT="1",
                        DBUS_SESSION_BUS_ADDRESS=f"unix:path={bus}",
                        PULSE_SERVER=f"unix:{os.path.join(self.runtime, 'pulse', 'native')}",
                        SDL_AUDIODRIVER="pipewire")
        for name in ["PIPEWIRE_REMOTE", "PULSE_LATENCY_MSEC", "PULSE_RUNTIME_PATH", "PULSE_COOKIE"]:
            self.env.pop(name, None)
        self.start(["dbus-daemon", "--session", f"--address=unix:path={bus}", "--nofork", "--nopidfile"], self.env)
        wait_for("the session's D-Bus", lambda: os.path.exists(bus), 20)
        self.start(["pipewire"], self.env)
        self.start(["wireplumber"], self.env)
        self.start(["pipewire-pulse"], self.env)
        wait_for("PipeWire's PulseAudio server", lambda: self.pactl("info").returncode == 0, 20)
        sink = f"rate={rate}" + ("" if suspends else " sink_properties=session.suspend-timeout-seconds=0")
        loaded = self.pactl("load-module", "module-null-sink", "sink_name=out", *sink.split(" "))
        if loaded.returncode != 0:
            raise RuntimeError(f"PipeWire refused the null sink: {loaded.stderr.strip()}")
        wait_for("the null sink", lambda: self.sink_state() is not None, 20)
        # WirePlumber takes a new sink as the default in its own time.
        wait_for("the null sink as the default", lambda: self.pactl("set-default-sink", "out").returncode == 0
                 and "Default Sink: out" in self.pactl("info").stdout, 20)


SERVERS = {"pulseaudio": PulseAudio, "pipewire": PipeWire}


def missing_tool(tools):
    return next((t for t in tools if not shutil.which(t)), None)

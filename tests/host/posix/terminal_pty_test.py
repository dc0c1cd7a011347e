#!/usr/bin/env python3
"""invite's sound menu on a real terminal (a pty): typed escape sequences,
typed Ctrl+C and Ctrl+\\, every signal that ends the process, Ctrl+Z then
fg, ESC (the shell's prompt then starts a line of its own), and keys typed
during a window run (on a private Xvfb: not echoed). Each run must end with
the expected code and leave the terminal exactly as it found it.

usage: terminal_pty_test.py INVITE DATA_DIR
INVITE may be the node program (invite.js): the same cases but those of
signals node itself keeps (SIGPIPE, which it ignores, the real-time ones,
which it cannot name, and the fault signals).
"""
import os
import resource
import signal
import sys
import subprocess
import tempfile
import termios

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sdl"))
from live_keys_test import start_xvfb  # noqa: E402
from pty_run import PtyRun  # noqa: E402

INVITE, DATA = sys.argv[1], sys.argv[2]
NODE = INVITE.endswith(".js")
COMMAND = ["node", INVITE] if NODE else [INVITE]


class Run(PtyRun):
    """invite on the slave side of a new pty, its controlling terminal."""

    def __init__(self, *args, as_job=False, window_env=None):
        """as_job: run as a shell runs a job, in a foreground process group of
        its own under a parent in the same session (a stop signal stops it
        only then); self.job is then its pid, self.pid the parent's.
        window_env: in a window, on the display this environment names."""
        job_pipe = os.pipe()

        def start():
            # No core files from the fault signals.
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
            # Python ignores SIGPIPE, which the program would keep ignored:
            # the default back, as a shell starts a program.
            signal.signal(signal.SIGPIPE, signal.SIG_DFL)
            argv = [*COMMAND, *([] if window_env else ["--headless"]), "--dir", DATA, *args]
            if window_env:
                os.execve(argv[0], argv, window_env)
            if not as_job:
                os.execvp(argv[0], argv)
            job = os.fork()
            if job == 0:
                os.setpgid(0, 0)
                signal.signal(signal.SIGTTOU, signal.SIG_IGN)
                os.tcsetpgrp(0, os.getpid())
                signal.signal(signal.SIGTTOU, signal.SIG_DFL)
                os.execvp(argv[0], argv)
            os.write(job_pipe[1], str(job).encode())
            _, st = os.waitpid(job, 0)
            os._exit(os.waitstatus_to_exitcode(st) & 0xFF)

        super().__init__(start)
        os.close(job_pipe[1])
        self.job = int(os.read(job_pipe[0], 32) or 0) if as_job else self.pid
        os.close(job_pipe[0])

    def wait_for_raw_mode(self):
        # The first key read puts the terminal in raw mode.
        self.wait_until("raw mode", lambda: not termios.tcgetattr(self.master)[3] & termios.ICANON)

    def wait_for_stop(self):
        def stopped():
            with open(f"/proc/{self.job}/stat") as f:
                return f.read().rsplit(")", 1)[1].split()[0] == "T"
        self.wait_until("the stop", stopped)

    def type(self, data):
        os.write(self.master, data)

    def finish(self):
        """The exit code, once the program has ended; checks the terminal."""
        status = self.wait_for_end()
        self.drain(0)
        after = termios.tcgetattr(self.master)
        os.close(self.master)
        if after != self.before:
            raise AssertionError(f"terminal left changed: {self.before} -> {after}")
        return os.waitstatus_to_exitcode(status)


failures = []


def case(name, expected, body, or_else=None):
    """Runs one case: body() starts a Run, acts on it and returns it."""
    try:
        run = body()
        got = run.finish()
        if got != expected and got != or_else:
            failures.append(f"{name}: exit {got}, expected {expected}; output {run.output[-300:]!r}")
    except AssertionError as e:
        failures.append(f"{name}: {e}")


def typed_sequences():
    # Broken, long and nested sequences are dropped or read as keys, never
    # misread or fatal; then 1 (no sound) and the intro runs its frames.
    run = Run("--frames", "30")
    run.wait_for_raw_mode()
    for k in (b"\x1b[" + b"9" * 40 + b"~",    # a number far past any int
              b"\x1b[1;" + b"9" * 40 + b"A",  # a huge modifier on an arrow
              b"\x1b[" + b"1;" * 60 + b"5~",  # many parameters
              b"\x1b[\x1b[B",                 # ESC inside a sequence
              b"\x1b[?2004h"):                # a private sequence
        run.type(k)
    run.type(b"1")
    return run


case("typed sequences, then 1", 0, typed_sequences)

# Signals at the menu, with the terminal in raw mode. INT and QUIT are typed,
# as a user sends them; the rest come from another process.
typed = {signal.SIGINT: b"\x03", signal.SIGQUIT: b"\x1c"}


def signalled(sig):
    run = Run()
    run.wait_for_raw_mode()
    if sig in typed:
        run.type(typed[sig])
    else:
        os.kill(run.pid, sig)
    return run


for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGPIPE,
            signal.SIGALRM, signal.SIGUSR1, signal.SIGUSR2, signal.SIGABRT, signal.SIGXCPU,
            signal.SIGVTALRM, signal.SIGPROF, signal.SIGIO, signal.SIGPWR, signal.SIGSYS,
            signal.SIGTRAP, signal.SIGSTKFLT, signal.SIGRTMIN, signal.SIGRTMAX):
    if NODE and sig in (signal.SIGPIPE, signal.SIGRTMIN, signal.SIGRTMAX):
        continue
    # Node's main thread cannot wait out a worker blocked in its key read: a
    # run there ends by the signal itself, the terminal put back all the same.
    case(sig.name, 128 + sig, lambda: signalled(sig), -sig if NODE else None)

# The fault signals end the process by the signal itself, for its core dump.
# Node keeps them to itself (its wasm bounds checks rely on its handler).
for sig in () if NODE else (signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL):
    case(sig.name, -sig, lambda: signalled(sig))


def stopped_and_continued():
    # Ctrl+Z at the menu gives the terminal back as it was; fg takes raw
    # mode again, so that "1" is a key, not a line waiting for Enter.
    run = Run("--frames", "30", as_job=True)
    run.wait_for_raw_mode()
    run.type(b"\x1a")
    run.wait_for_stop()
    now = termios.tcgetattr(run.master)
    if now != run.before:
        raise AssertionError(f"terminal while stopped: {run.before} -> {now}")
    os.kill(run.job, signal.SIGCONT)
    run.wait_for_raw_mode()
    run.type(b"1")
    return run


case("Ctrl+Z, then fg", 0, stopped_and_continued)


def escape_in_the_menu():
    # The menu's prompt is left open; the end of the run closes the line.
    run = Run()
    run.wait_for_raw_mode()
    # The prompt read back first: the menu's own lines end in new lines too.
    run.wait_until("the prompt", lambda: run.output.endswith(b"> "))
    run.type(b"\x1b")
    run.wait_until("the end of the output", lambda: run.output.endswith(b"\n"))
    if not run.output.rstrip(b"\r\n").endswith(b"> "):
        raise AssertionError(f"the output does not end with the prompt and a new line: {run.output[-80:]!r}")
    return run


case("ESC in the menu, then a new line", 0, escape_in_the_menu)


def typed_during_a_window_run(env):
    # The window shows while the terminal is the console's input: keys typed
    # there are not echoed over the run.
    run = Run("/s1", "--frames", "280", window_env=env)
    run.wait_until("the window", lambda: subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--pid", str(run.pid)], env=env, capture_output=True).stdout.strip())
    run.type(b"\x1bxq")
    run.drain(0.2)
    if b"^[" in run.output or b"xq" in run.output:
        raise AssertionError(f"typed keys echoed: {run.output[-80:]!r}")
    return run


# The node program has no window.
if not NODE:
    with tempfile.TemporaryDirectory(prefix="terminal-pty-") as work:
        server, xenv = start_xvfb(work)
        try:
            case("keys typed during a window run", 0, lambda: typed_during_a_window_run(xenv))
        finally:
            server.terminate()
            server.wait()

for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)

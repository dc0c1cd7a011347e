"""The trace of a run still going, as the window tests read it: a file's
trace from the part written beside its name (renamed at the end), a
stream's through a FIFO, a line a frame as the run writes it."""
import glob
import os
import threading
import time

from window_rig import wait_until


def partial_trace(work, name="window.trace"):
    """The path of the trace being written, or None before it is."""
    paths = glob.glob(os.path.join(work, f".{name}.partial-*"))
    return paths[0] if paths else None


def partial_size(work, name="window.trace"):
    """The bytes of trace written so far."""
    return sum(os.path.getsize(p) for p in glob.glob(os.path.join(work, f".{name}.partial-*")))


def partial_lines(work, name="window.trace"):
    """The whole lines of trace written so far."""
    lines = []
    for path in glob.glob(os.path.join(work, f".{name}.partial-*")):
        with open(path) as f:
            lines += f.read().split("\n")[:-1]
    return lines


def last_frame(path):
    """The frame of the last whole line of a file still being written; -1
    before the first."""
    with open(path, "rb") as f:
        f.seek(max(0, os.path.getsize(path) - 8192))
        lines = f.read().split(b"\n")[:-1]
    return int(lines[-1].split(b",")[0].split(b":")[1]) if lines else -1


def wait_for_frame(work, frame, seconds=120):
    """Until the trace being written has reached `frame`."""
    wait_until(lambda: (path := partial_trace(work)) and last_frame(path) >= frame, seconds,
               f"the advert never reached frame {frame}")


def wait_for_pause(work, seconds=30):
    """Until the trace being written stops growing for a second and a half
    (it is written some frames at a time): the run paused."""
    sizes = []
    wait_until(lambda: sizes.append(os.path.getsize(partial_trace(work))) or
               (len(sizes) > 30 and sizes[-1] == sizes[-31]), seconds, "the advert did not pause")


class TraceReader:
    """The trace through a FIFO made at `path`, as the run writes it: a
    file's trace goes out in blocks of many lines, a stream's a line at a
    time."""

    def __init__(self, path):
        os.mkfifo(path)
        self.path, self.lines = path, []
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()

    def read(self):
        with open(self.path) as f:
            for line in f:
                self.lines.append(line.rstrip("\n"))


def settled_lines(reader, run):
    """The trace's lines once they stop growing for a second (the end
    holds), the run still there."""
    last, since = -1, time.monotonic()
    while time.monotonic() - since < 1.0:
        if run.poll() is not None:
            raise RuntimeError(f"the run ended: exit {run.returncode}")
        n = len(reader.lines)
        if n != last:
            last, since = n, time.monotonic()
        time.sleep(0.05)
    return last

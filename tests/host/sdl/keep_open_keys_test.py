#!/usr/bin/env python3
"""Keys pressed while --keep-open holds the end, in a real window (a private
Xvfb): they have no program to go to, so the run watched again after Home
starts without them. The keys saved at the close (--save-keys) are the
script's alone, and the run watched again is the first, frame for frame.

    keep_open_keys_test.py ADVERT
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from keep_open_test import watched_again  # noqa: E402
from window_rig import report  # noqa: E402


def main():
    advert = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as work:
        saved = os.path.join(work, "keys.txt")
        # Keys for the program, typed at the end held.
        watched_again(advert, work, failures, ("a", "x", "Return"), ["--save-keys", saved])
        if not failures:
            with open(saved) as f:
                keys = f.read().strip()
            if keys != "esc+@150,esc-@157":
                failures.append(f"the keys that reached the program: {keys!r}, not the script's alone")
    report(failures, "keys pressed at the end held do not reach the run watched again")


if __name__ == "__main__":
    main()

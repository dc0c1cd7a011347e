#!/usr/bin/env python3
"""Writes the module_loading seeds that are whole MTM modules, each made to
take the player somewhere of its own: every pattern effect and extended
effect, order jumps and pattern breaks that loop, sample loops at and past
their edges, 16-bit and empty samples, extreme speeds, notes, volumes and
panning, the largest channel count, and the format's limits. The loader
takes every one of them, so that fuzzing starts past it.

usage: make_module_seeds.py SEEDS_FOLDER
"""
import os
import struct
import sys

ROWS = 64


def row(note=0, instrument=0, effect=0, param=0):
    return bytes([(note << 2) | (instrument >> 4), ((instrument & 0x0F) << 4) | effect, param])


def track(rows):
    """rows: {row number: (note, instrument, effect, param)}"""
    return b"".join(row(*rows.get(r, ())) for r in range(ROWS))


def sample(name, data, loop_start=0, loop_end=0, volume=64, finetune=0, sixteen_bit=False):
    return {"name": name, "data": data, "loop": (loop_start, loop_end), "volume": volume,
            "finetune": finetune, "attribute": 1 if sixteen_bit else 0}


def module(title, channels, samples, tracks, patterns, orders, comment=b"", pans=None, speed_rows=ROWS):
    """patterns: lists of 32 track numbers (1-based, 0 for none); orders: pattern numbers."""
    head = b"MTM" + bytes([0x10]) + title.encode().ljust(20, b"\0")[:20]
    head += struct.pack("<HBBHBBBB", len(tracks), len(patterns) - 1, len(orders) - 1, len(comment),
                        len(samples), 0, speed_rows, channels)
    pans = pans or [(0x3 if c % 2 == 0 else 0xC) for c in range(32)]
    head += bytes(pans[:32]).ljust(32, b"\0")
    records = b""
    for s in samples:
        records += s["name"].encode().ljust(22, b"\0")[:22]
        records += struct.pack("<III", len(s["data"]), *s["loop"])
        records += bytes([s["finetune"] & 0xFF, s["volume"] & 0xFF, s["attribute"]])
    order_list = bytes(orders).ljust(128, b"\0")
    table = b"".join(struct.pack("<32H", *(p + [0] * (32 - len(p)))) for p in patterns)
    body = b"".join(tracks) + table + comment + b"".join(s["data"] for s in samples)
    return head + records + order_list + body


def saw(n, step=7):
    return bytes((i * step) & 0xFF for i in range(n))


def seeds():
    tone = sample("tone", saw(600), 100, 600)
    out = {}

    # Every effect 0-F on a row of its own, with small and large parameters.
    rows = {}
    for e in range(16):
        if e in (0x0B, 0x0D, 0x0F):
            continue  # jumps, breaks and speed have seeds of their own
        rows[e * 4] = (24 + e, 1, e, 0x37)
        rows[e * 4 + 1] = (0, 0, e, 0xF1)
        rows[e * 4 + 2] = (0, 0, e, 0x00)  # "again" / no-op
    out["effects_every_kind"] = module("effects", 2, [tone], [track(rows), track({0: (36, 1, 0, 0)})],
                                       [[1, 2]], [0])

    # Extended effects E0-EF, with the pattern loop (E6) and delays.
    rows = {}
    for x in range(16):
        rows[x * 4] = (30, 1, 0x0E, (x << 4) | 3)
        rows[x * 4 + 1] = (32, 1, 0x0E, (x << 4) | 0)
    rows[20] = (30, 1, 0x0E, 0x60)  # loop start
    rows[22] = (31, 1, 0x0E, 0x62)  # loop twice
    out["effects_extended"] = module("extended", 1, [tone], [track(rows)], [[1]], [0])

    # Order jumps backwards and pattern breaks into a row: the song loops.
    jump = track({0: (30, 1, 0, 0), 10: (0, 0, 0x0D, 0x32), 40: (0, 0, 0x0B, 0x00)})
    brk = track({0: (40, 1, 0, 0), 5: (0, 0, 0x0B, 0x02), 6: (0, 0, 0x0D, 0x99)})
    out["order_jumps_and_breaks"] = module("jumps", 2, [tone], [jump, brk],
                                           [[1, 2], [2, 1], [1, 1]], [0, 1, 2, 1, 0])

    # Sample loops at and past their edges; 16-bit, empty and one-byte samples.
    edge_samples = [
        sample("loop whole", saw(256), 0, 256),
        sample("loop past end", saw(300), 200, 900),
        sample("loop backwards", saw(300), 250, 100),
        sample("loop of one", saw(64), 10, 11),
        sample("empty", b""),
        sample("one byte", b"\x80"),
        sample("sixteen bit", saw(801, 3), 2, 800, sixteen_bit=True),
        sample("silent", bytes(128), 0, 128, volume=0),
        sample("loud", saw(128), 0, 128, volume=255, finetune=0x0F),
    ]
    rows = {}
    for i in range(len(edge_samples)):
        rows[i * 6] = (20 + i * 4, i + 1, 0, 0)
        rows[i * 6 + 2] = (63, i + 1, 0x09, 0xFF)  # offset past the end
    out["sample_edges"] = module("samples", 2, edge_samples,
                                 [track(rows), track({1: (1, 7, 0x03, 0xFF), 3: (63, 2, 0x03, 0x01)})],
                                 [[1, 2]], [0])

    # Speed and tempo from the slowest to the fastest, and speed 0.
    rows = {0: (30, 1, 0x0F, 0x01), 8: (31, 1, 0x0F, 0x1F), 16: (32, 1, 0x0F, 0x20),
            24: (33, 1, 0x0F, 0xFF), 32: (34, 1, 0x0F, 0x00), 40: (35, 1, 0x0F, 0x06)}
    out["speeds"] = module("speeds", 1, [tone], [track(rows)], [[1]], [0, 0])

    # All 32 channels, panned from edge to edge, with volume columns.
    tracks = [track({c: (1 + c * 2, 1, 0x0C, c * 8), 32 + c: (62 - c, 1, 0x08, c * 8)}) for c in range(32)]
    out["thirty_two_channels"] = module("wide", 32, [tone], tracks, [list(range(1, 33))], [0],
                                        pans=[c // 2 for c in range(32)])

    # A comment, empty tracks in the pattern table, orders past the last used
    # one, and a pattern that plays nothing.
    out["comment_and_empty_tracks"] = module("comment", 4, [tone], [track({0: (30, 1, 0, 0)})],
                                             [[1, 0, 0, 1], [0, 0, 0, 0]], [1, 0, 1],
                                             comment=b"a short comment, forty bytes of it  ....")
    # The format's limits: 63 samples (some 16-bit, some looped, some
    # empty), 128 orders over the last of 128 patterns and back, and tracks
    # that every pattern shares.
    many = [sample(f"s{i}", saw(16 + i * 5, 1 + i % 9), (i * 3) % 16, 16 + i * 5 if i % 3 else 0,
                   volume=i, finetune=i % 16, sixteen_bit=i % 7 == 0) for i in range(63)]
    limit_tracks = [track({r: (1 + (r + t) % 63, 1 + (r * 5 + t) % 63, (r + t) % 16, (r * 17) & 0xFF)
                           for r in range(0, ROWS, 4)}) for t in range(3)]
    patterns = [[1 + (p + c) % 3 for c in range(4)] for p in range(128)]
    out["limits"] = module("limits", 4, many, limit_tracks, patterns, [127 - (o % 128) for o in range(128)])
    return out


def main():
    folder = sys.argv[1]
    for name, data in seeds().items():
        with open(os.path.join(folder, f"whole_{name}.mtm"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()

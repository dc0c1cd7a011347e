"""A picture reduced as the timeline's previews are taken
(host/core/timeline_previews.cpp), for the tests that hold a preview to
the frame it was taken of."""


def reduced(rgb, width, height):
    """80x50 RGB of block means, rounded half up."""
    bx, by = width // 80, height // 50
    out = bytearray()
    for ty in range(50):
        for tx in range(80):
            for c in range(3):
                total = sum(rgb[((ty * by + y) * width + tx * bx) * 3 + c + 3 * x] for y in range(by) for x in range(bx))
                out.append((total + bx * by // 2) // (bx * by))
    return bytes(out)

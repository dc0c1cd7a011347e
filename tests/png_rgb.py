"""A PNG's pixels for the tests that hold a picture to a file, read with
the standard library alone."""
import struct
import zlib


def png_rgb(path):
    """(width, height, RGB bytes) of an 8-bit RGB or RGBA PNG file."""
    with open(path, "rb") as f:
        return png_blob_rgb(f.read(), path)


def png_blob_rgb(blob, path="the PNG"):
    """(width, height, RGB bytes) of an 8-bit RGB or RGBA PNG's bytes."""
    at, idat = 8, b""
    while at < len(blob):
        size, kind = struct.unpack(">I4s", blob[at:at + 8])
        body = blob[at + 8:at + 8 + size]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), f"{path}: depth {depth}, colour type {colour}"
        elif kind == b"IDAT":
            idat += body
        at += 12 + size
    channels = 3 if colour == 2 else 4
    stride = width * channels
    raw, rows, previous = zlib.decompress(idat), [], bytes(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, corner = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line))
        previous = line
    rgb = b"".join(bytes(row[i] for i in range(len(row)) if i % channels < 3) for row in rows)
    return width, height, rgb

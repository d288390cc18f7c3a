#!/usr/bin/env python3
"""Draws the tool bar's LOAD and SAVE pictures: a white ring holding an arrow (down for LOAD,
up for SAVE) above a short bar, on a transparent ground. Shapes are given in unit coordinates
and rasterised with 4 x 4 supersampling, so edges are anti-aliased. Standard library only.

    python3 tools/make_toolbar_images.py resources/images
"""

import struct
import sys
import zlib
from pathlib import Path

SUBSAMPLES = 4


def in_ring(x, y):
    d2 = (x - 0.5) ** 2 + (y - 0.5) ** 2
    return 0.405 ** 2 <= d2 <= 0.47 ** 2


def in_rect(x, y, left, top, right, bottom):
    return left <= x <= right and top <= y <= bottom


def in_triangle(x, y, a, b, c):
    def side(p, q):
        return (x - q[0]) * (p[1] - q[1]) - (p[0] - q[0]) * (y - q[1])

    d1, d2, d3 = side(a, b), side(b, c), side(c, a)
    negative = d1 < 0 or d2 < 0 or d3 < 0
    positive = d1 > 0 or d2 > 0 or d3 > 0
    return not (negative and positive)


def load_shape(x, y):
    return (in_ring(x, y)
            or in_rect(x, y, 0.465, 0.22, 0.535, 0.50)
            or in_triangle(x, y, (0.34, 0.45), (0.66, 0.45), (0.5, 0.63))
            or in_rect(x, y, 0.33, 0.69, 0.67, 0.745))


def save_shape(x, y):
    return (in_ring(x, y)
            or in_triangle(x, y, (0.34, 0.41), (0.66, 0.41), (0.5, 0.23))
            or in_rect(x, y, 0.465, 0.38, 0.535, 0.62)
            or in_rect(x, y, 0.33, 0.69, 0.67, 0.745))


def rasterise(shape, size):
    rows = []
    for py in range(size):
        row = bytearray([0])  # filter type "none"
        for px in range(size):
            hits = 0
            for sy in range(SUBSAMPLES):
                for sx in range(SUBSAMPLES):
                    x = (px + (sx + 0.5) / SUBSAMPLES) / size
                    y = (py + (sy + 0.5) / SUBSAMPLES) / size
                    hits += shape(x, y)
            alpha = round(255 * hits / (SUBSAMPLES * SUBSAMPLES))
            row += bytes((255, 255, 255, alpha))
        rows.append(bytes(row))
    return b"".join(rows)


def png(size, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b""))


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "toolbarLoad.png").write_bytes(png(56, rasterise(load_shape, 56)))
    (folder / "toolbarSave.png").write_bytes(png(57, rasterise(save_shape, 57)))


if __name__ == "__main__":
    main()

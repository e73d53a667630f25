#!/usr/bin/env python3
"""Draws the desktop icons (hexodus-32/64/256.png): a white hex tile on a sky tile, with one of
the game's characters standing on it. Only the standard library: shapes are filled by testing
each sample point, four by four per pixel, and written as PNG with zlib.

    python3 assets/desktop/make_icons.py
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def inside_polygon(x, y, pts):
    c = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            c = not c
        j = i
    return c


def rounded_rect(x, y, x0, y0, x1, y1, r):
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def hexagon(cx, cy, rx, ry):
    return [(cx + rx * math.cos(math.radians(a)), cy + ry * math.sin(math.radians(a))) for a in range(0, 360, 60)]


def lerp(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


# The picture in a 1 x 1 square, y down: a list of (test, colour) painted in order.
SKY_TOP, SKY_BOTTOM = (0.55, 0.80, 0.96), (0.93, 0.97, 1.0)
TILE_TOP = hexagon(0.5, 0.66, 0.36, 0.19)
TILE_SIDE = [(x, y + 0.08) for x, y in TILE_TOP]
OUTLINE = (0.12, 0.10, 0.10)


def colour_at(x, y):
    if not rounded_rect(x, y, 0.02, 0.02, 0.98, 0.98, 0.2):
        return None
    c = lerp(SKY_TOP, SKY_BOTTOM, y)
    # The tile: a darker side under a white top.
    if inside_polygon(x, y, TILE_SIDE) or (0.14 <= x <= 0.86 and 0.66 <= y <= 0.74 and inside_polygon(x, y - 0.04, TILE_SIDE)):
        c = (0.72, 0.73, 0.76)
    if inside_polygon(x, y, TILE_TOP):
        c = (0.95, 0.96, 0.98)
    # The blob shadow.
    if ((x - 0.5) / 0.2) ** 2 + ((y - 0.68) / 0.07) ** 2 <= 1:
        c = lerp(c, (0, 0, 0), 0.3)
    # The figure: body, then the big head with its face, outlined.
    body = (0.38, 0.50, 0.62, 0.70)
    head = (0.27, 0.17, 0.73, 0.52)
    for (x0, y0, x1, y1), fill in ((body, (0.90, 0.22, 0.20)), (head, (0.90, 0.22, 0.20))):
        if rounded_rect(x, y, x0 - 0.025, y0 - 0.025, x1 + 0.025, y1 + 0.025, 0.05):
            c = OUTLINE
        if rounded_rect(x, y, x0, y0, x1, y1, 0.03):
            c = fill
    if rounded_rect(x, y, 0.27, 0.17, 0.73, 0.25, 0.03):
        c = (0.62, 0.15, 0.14)  # hair
    for ex in (0.40, 0.60):
        if rounded_rect(x, y, ex - 0.035, 0.3, ex + 0.035, 0.4, 0.015):
            c = OUTLINE
        if (x - (ex - 0.012)) ** 2 + (y - 0.325) ** 2 <= 0.012 ** 2:
            c = (1, 1, 1)
    if rounded_rect(x, y, 0.45, 0.44, 0.55, 0.465, 0.01):
        c = OUTLINE
    return c


def render(size, ss=4):
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0.0, 0.0, 0.0]
            cover = 0
            for sy in range(ss):
                for sx in range(ss):
                    c = colour_at((px + (sx + 0.5) / ss) / size, (py + (sy + 0.5) / ss) / size)
                    if c is not None:
                        cover += 1
                        for i in range(3):
                            acc[i] += c[i]
            if cover:
                row += bytes(int(round(min(1, acc[i] / cover) * 255)) for i in range(3))
                row.append(int(round(255 * cover / (ss * ss))))
            else:
                row += b"\0\0\0\0"
        rows.append(bytes(row))
    return rows


def write_png(path, rows, size):
    raw = b"".join(b"\0" + r for r in rows)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    for size in (32, 64, 256):
        write_png(os.path.join(HERE, "hexodus-%d.png" % size), render(size), size)

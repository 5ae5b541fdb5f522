#!/usr/bin/env python3
"""Draws content/ui/icons.png, the demo's inline icons: star, heart, gem and coin, 64x64 each in a
row. Run it again after changing a shape; the PNG is committed so builds need no Python."""
import math
import pathlib
import struct
import zlib

CELL = 64
SAMPLES = 4  # per axis: edges get 16 coverage levels


def star(x, y):
    # Five points. Below zero inside: the distance from the centre less the outline's, along the
    # ray from the centre through the point, which meets the edge from a point to an inner corner.
    outer, inner = 0.95, 0.42
    a = abs(math.atan2(x, y) % (2 * math.pi / 5) - math.pi / 5)
    p0 = (0.0, outer)
    p1 = (math.sin(math.pi / 5) * inner, math.cos(math.pi / 5) * inner)
    dx, dy = math.sin(a), math.cos(a)
    ex, ey = p1[0] - p0[0], p1[1] - p0[1]
    s = (p0[0] * ey - p0[1] * ex) / (dx * ey - dy * ex)
    return math.hypot(x, y) - s


def heart(x, y):
    y = y * 1.15 + 0.12
    x *= 1.15
    v = (x * x + y * y - 0.55) ** 3 - x * x * y ** 3 * 0.95
    return v


def gem(x, y):
    return abs(x) / 0.8 + abs(y + 0.05) / 0.95 - 1


def coin(x, y):
    return math.hypot(x, y) - 0.9


# Inside test, fill, outline and outline width (1 is half a cell).
ICONS = [
    (star, (255, 196, 26), (150, 96, 0), 0.09),
    (heart, (232, 52, 90), (130, 16, 40), 0.08),
    (gem, (46, 217, 160), (14, 110, 80), 0.09),
    (coin, (242, 165, 22), (160, 92, 0), 0.12),
]


def pixel(shape, fill, line, width, px, py):
    hits = lines = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = ((px + (sx + 0.5) / SAMPLES) / CELL) * 2 - 1
            y = 1 - ((py + (sy + 0.5) / SAMPLES) / CELL) * 2
            d = shape(x, y)
            if d <= 0:
                hits += 1
                if width > 0 and inner_distance(shape, x, y) < width:
                    lines += 1
    if hits == 0:
        return (0, 0, 0, 0)
    n = SAMPLES * SAMPLES
    f = (hits - lines) / hits
    rgb = tuple(round(fill[i] * f + line[i] * (1 - f)) for i in range(3))
    return rgb + (round(255 * hits / n),)


def inner_distance(shape, x, y):
    # How far inside the outline: the smallest step toward any of 16 directions that leaves it.
    best = 1.0
    for k in range(16):
        a = k * math.pi / 8
        step = 0.0
        while step < best and shape(x + math.cos(a) * step, y + math.sin(a) * step) <= 0:
            step += 0.02
        best = min(best, step)
    return best


def png(width, height, rows):
    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    rows = []
    for py in range(CELL):
        row = []
        for shape, fill, line, width in ICONS:
            for px in range(CELL):
                row.append(pixel(shape, fill, line, width, px, py))
        rows.append(row)
    out = pathlib.Path(__file__).with_name("icons.png")
    out.write_bytes(png(CELL * len(ICONS), CELL, rows))


if __name__ == "__main__":
    main()

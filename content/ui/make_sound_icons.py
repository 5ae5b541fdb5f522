#!/usr/bin/env python3
"""Draws content/ui/sound_on.png and sound_off.png, the settings popup's sound switches: a speaker
with waves, or crossed out. Run it again after changing a shape; the PNGs are committed."""
import math
import pathlib
import struct
import zlib

SIZE = 64
SAMPLES = 4


def speaker(x, y):
    # Body and cone, in -1..1 with y up.
    if -0.75 <= x <= -0.35 and abs(y) <= 0.25:
        return True
    return -0.35 <= x <= 0.05 and abs(y) <= 0.25 + (x + 0.35) * 1.3


def waves(x, y):
    r = math.hypot(x - 0.0, y)
    a = abs(math.atan2(y, x - 0.0))
    return x > 0.1 and a < 0.8 and (abs(r - 0.45) < 0.07 or abs(r - 0.72) < 0.07)


def cross(x, y):
    return x > 0.15 and abs(abs(y) - (x - 0.45)) < 0.09 and abs(y) < 0.32


def draw(shape):
    rows = []
    for py in range(SIZE):
        row = bytearray([0])
        for px in range(SIZE):
            hits = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / SIZE * 2 - 1
                    y = 1 - (py + (sy + 0.5) / SAMPLES) / SIZE * 2
                    hits += shape(x * 1.1, y * 1.1)
            row += bytes([255, 255, 255, round(255 * hits / SAMPLES ** 2)])
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


here = pathlib.Path(__file__).parent
(here / "sound_on.png").write_bytes(draw(lambda x, y: speaker(x, y) or waves(x, y)))
(here / "sound_off.png").write_bytes(draw(lambda x, y: speaker(x, y) or cross(x, y)))

#!/usr/bin/env python3
"""Draws the results and board art into content/ui/results/: medals, stars and rank-change
arrows, 64x64 each, with make_icons.py's shapes and PNG writer. The PNGs are committed."""
import math
import pathlib

from make_icons import CELL, coin, pixel, png, star


def arrow_up(x, y):
    # A head over a stem.
    head = max(-y - 0.05, abs(x) * 1.2 + y - 0.85)
    stem = max(abs(x) - 0.22, max(y - 0.05, -y - 0.8))
    return min(head, stem)


def arrow_down(x, y):
    return arrow_up(x, -y)


def dash(x, y):
    return max(abs(x) - 0.7, abs(y) - 0.2)


def nothing(x, y):
    return 1.0


ART = {
    "medal_gold": (coin, (255, 200, 40), (170, 110, 0), 0.12),
    "medal_silver": (coin, (205, 214, 226), (110, 120, 138), 0.12),
    "medal_bronze": (coin, (214, 134, 70), (120, 64, 24), 0.12),
    "medal_wood": (coin, (150, 104, 62), (86, 54, 26), 0.12),
    "medal_empty": (nothing, (0, 0, 0), (0, 0, 0), 0),
    "star_on": (star, (255, 196, 26), (150, 96, 0), 0.09),
    "star_off": (star, (70, 76, 96), (40, 44, 58), 0.09),
    "rank_up": (arrow_up, (70, 210, 110), (20, 110, 50), 0.08),
    "rank_down": (arrow_down, (232, 70, 70), (130, 20, 20), 0.08),
    "rank_same": (dash, (160, 168, 186), (90, 96, 110), 0.08),
}


def main():
    folder = pathlib.Path(__file__).with_name("results")
    folder.mkdir(exist_ok=True)
    for name, (shape, fill, line, width) in ART.items():
        rows = [[pixel(shape, fill, line, width, px, py) for px in range(CELL)] for py in range(CELL)]
        (folder / (name + ".png")).write_bytes(png(CELL, CELL, rows))


if __name__ == "__main__":
    main()

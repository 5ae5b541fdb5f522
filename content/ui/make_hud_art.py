#!/usr/bin/env python3
"""Draws the HUD's art: hud_icons.png (gem, star; the diamond counter's inline icon is cell 0)
and damage_vignette.png (the damage flash: red toward the edges, clear in the middle), with the
shapes and PNG writer of make_icons.py. The PNGs are committed so builds need no Python."""
import math
import pathlib

import make_icons as icons

HERE = pathlib.Path(__file__).parent


def hud_icons():
    cells = [icons.ICONS[2], icons.ICONS[0]]
    rows = []
    for py in range(icons.CELL):
        row = []
        for shape, fill, line, width in cells:
            for px in range(icons.CELL):
                row.append(icons.pixel(shape, fill, line, width, px, py))
        rows.append(row)
    (HERE / "hud_icons.png").write_bytes(icons.png(icons.CELL * len(cells), icons.CELL, rows))


def vignette(width=160, height=90):
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            x = (px + 0.5) / width * 2 - 1
            y = (py + 0.5) / height * 2 - 1
            d = max(0.0, math.hypot(x, y * 0.9) - 0.55) / 0.75
            a = min(1.0, d) ** 1.6
            row.append((220, 24, 32, round(200 * a)))
        rows.append(row)
    (HERE / "damage_vignette.png").write_bytes(icons.png(width, height, rows))


if __name__ == "__main__":
    hud_icons()
    vignette()

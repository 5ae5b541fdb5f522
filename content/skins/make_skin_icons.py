#!/usr/bin/env python3
"""Draws the skin pictures from the looks in stickman.json and trails.json: the shop and results
icons (content/images/skins/icons), the race-progress heads (content/images/skins/minis) and the
catalogue's pictures of the same items (content/images/catalog). Run it again after changing a
look; the PNGs are committed so builds need no Python."""
import json
import math
import pathlib
import re
import struct
import zlib

HERE = pathlib.Path(__file__).resolve().parent
IMAGES = HERE.parent / "images"
FIGURE = (0.13, 0.13, 0.16, 1.0)
# The figure's bones in spine units (StickProportions: head 0.2, neck 0.05, spine 0.55).
HEAD_R = 0.2 / 0.55
HEAD_Y = 1 + 0.25 / 0.55
LINE = 0.11 / 0.55


def load(name):
    text = (HERE / name).read_text()
    return json.loads(re.sub(r"^\s*//.*$", "", text, flags=re.M))


def color(value):
    if isinstance(value, list):
        return tuple(value) + (1.0,) * (4 - len(value))
    h = value.lstrip("#")
    parts = [int(h[i:i + 2], 16) / 255 for i in range(0, len(h), 2)]
    return tuple(parts) + (1.0,) * (4 - len(parts))


def seg_dist(p, a, b):
    ax, ay = p[0] - a[0], p[1] - a[1]
    bx, by = b[0] - a[0], b[1] - a[1]
    t = max(0.0, min(1.0, (ax * bx + ay * by) / (bx * bx + by * by or 1)))
    return math.hypot(ax - bx * t, ay - by * t)


def inside(p, pts):
    c = False
    for i in range(len(pts)):
        a, b = pts[i], pts[i - 1]
        if (a[1] > p[1]) != (b[1] > p[1]) and p[0] < (b[0] - a[0]) * (p[1] - a[1]) / (b[1] - a[1]) + a[0]:
            c = not c
    return c


def outline(shape):
    """The shape as a closed polygon (or an open path for a Polyline), in its carrier's units."""
    kind = shape.get("shape", "Rect")
    ox, oy = shape.get("offset", [0, 0])
    rot = math.radians(shape.get("rotation", 0))
    if kind == "Polygon" or kind == "Polyline":
        pts = [(x + ox, y + oy) for x, y in shape["points"]]
    elif kind == "Circle":
        r = shape.get("radius", 0.5)
        pts = [(ox + r * math.cos(a * math.pi / 24), oy + r * math.sin(a * math.pi / 24)) for a in range(48)]
    else:
        w, h = shape.get("size", [1, 1])
        r = min(shape.get("radius", 0.5), w / 2, h / 2) if kind == "RoundedRect" else 0
        pts = []
        for cx, cy, start in ((w / 2 - r, h / 2 - r, 0), (-w / 2 + r, h / 2 - r, 90),
                              (-w / 2 + r, -h / 2 + r, 180), (w / 2 - r, -h / 2 + r, 270)):
            for k in range(7):
                a = math.radians(start + k * 15)
                pts.append((ox + cx + r * math.cos(a), oy + cy + r * math.sin(a)))
    if rot:
        c, s = math.cos(rot), math.sin(rot)
        pts = [(ox + (x - ox) * c - (y - oy) * s, oy + (x - ox) * s + (y - oy) * c) for x, y in pts]
    return kind, pts


class Canvas:
    def __init__(self, size, centre, scale):
        self.size, self.centre, self.scale = size, centre, scale
        self.px = [[(0.0, 0.0, 0.0, 0.0)] * size for _ in range(size)]

    def world(self, i, j):
        return ((i + 0.5 - self.size / 2) / self.scale + self.centre[0],
                (self.size / 2 - j - 0.5) / self.scale + self.centre[1])

    def blend(self, i, j, c, cover):
        a = c[3] * cover
        if a <= 0:
            return
        r, g, b, da = self.px[j][i]
        out = a + da * (1 - a)
        mix = lambda s, d: (s * a + d * da * (1 - a)) / out
        self.px[j][i] = (mix(c[0], r), mix(c[1], g), mix(c[2], b), out)

    def paint(self, pts, closed, fill, line, width):
        half = width / 2
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        pad = half + 2 / self.scale
        i0 = max(0, int((min(xs) - pad - self.centre[0]) * self.scale + self.size / 2))
        i1 = min(self.size, int((max(xs) + pad - self.centre[0]) * self.scale + self.size / 2) + 1)
        j0 = max(0, int(self.size / 2 - (max(ys) + pad - self.centre[1]) * self.scale))
        j1 = min(self.size, int(self.size / 2 - (min(ys) - pad - self.centre[1]) * self.scale) + 1)
        edges = list(zip(pts, pts[1:] + pts[:1])) if closed else list(zip(pts, pts[1:]))
        pixel = 1 / self.scale
        for j in range(j0, j1):
            for i in range(i0, i1):
                p = self.world(i, j)
                d = min(seg_dist(p, a, b) for a, b in edges)
                if fill and closed:
                    sd = -d if inside(p, pts) else d
                    self.blend(i, j, fill, max(0.0, min(1.0, 0.5 - sd / pixel)))
                if line and width > 0:
                    self.blend(i, j, line, max(0.0, min(1.0, 0.5 - (d - half) / pixel)))

    def shape(self, shape, tint=FIGURE):
        kind, pts = outline(shape)
        fill = color(shape.get("fillColor", "#ffffff"))
        line = color(shape.get("lineColor", "#000000"))
        if shape.get("tinted"):
            fill = tuple(a * b for a, b in zip(fill, tint))
            line = tuple(a * b for a, b in zip(line, tint))
        if kind == "Polyline":
            self.paint(pts, False, None, line, shape.get("lineWidth", 0))
        else:
            self.paint(pts, True, fill, line, shape.get("lineWidth", 0))

    def disc(self, centre, radius, c):
        self.shape({"shape": "Circle", "offset": list(centre), "radius": radius,
                    "fillColor": list(c)})

    def stroke(self, pts, width, c):
        self.paint(pts, False, None, c, width)

    def png(self, path, width=None, height=None):
        width, height = width or self.size, height or self.size
        raw = b"".join(b"\0" + bytes(int(round(v * 255)) for px in row for v in px) for row in self.px)
        chunk = lambda tag, data: (struct.pack(">I", len(data)) + tag + data +
                                   struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF))
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
                         + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def look_color(look, key, default):
    c = color(look[key]) if key in look else (0, 0, 0, 0)
    return c if c[3] > 0 else default


def head_picture(look, size):
    # Head frame: origin at the head's centre, 1 = its radius; hats reach about 2.3 up.
    canvas = Canvas(size, (0, 0.45), size / 4.3)
    for s in look.get("backShapes", []):
        canvas.shape(s)
    canvas.disc((0, 0), 1, look_color(look, "headColor", FIGURE))
    canvas.disc((0.55, 0.2), 0.16, (0.95, 0.95, 0.95, 1))
    for s in look.get("shapes", []):
        canvas.shape(s)
    return canvas


def body_picture(look, size):
    # Torso frame: origin at the hip, 1 = the spine; the figure standing, arms and legs apart.
    canvas = Canvas(size, (0, 0.55), size / 2.6)
    bone = look_color(look, "boneColor", FIGURE)
    for s in look.get("backShapes", []):
        canvas.shape(s)
    canvas.stroke([(-0.35, -0.95), (0, 0), (0.35, -0.95)], LINE, bone)
    canvas.stroke([(-0.5, 0.2), (0, 0.9), (0.5, 0.2)], LINE, bone)
    canvas.stroke([(0, 0), (0, 1)], LINE, bone)
    canvas.disc((0, HEAD_Y), HEAD_R, look_color(look, "headColor", FIGURE))
    for s in look.get("shapes", []):
        canvas.shape(s)
    return canvas


def trail_picture(trail, size):
    canvas = Canvas(size, (0, 0), size / 2.4)
    head, tail = color(trail["headColor"]), color(trail["tailColor"])
    width = trail.get("width", 0.35) * 1.6
    steps = 24
    for k in range(steps):
        t0, t1 = k / steps, (k + 1) / steps
        mix = tuple(h + (tl - h) * t0 for h, tl in zip(head, tail))
        x0, x1 = 0.9 - 1.8 * t0, 0.9 - 1.8 * t1
        canvas.stroke([(x0, 0.25 * math.sin(x0 * 3)), (x1, 0.25 * math.sin(x1 * 3))], width * (1 - 0.6 * t0), mix)
    if "sparkColor" in trail:
        spark = color(trail["sparkColor"])
        for x, y in ((-0.3, 0.45), (0.2, -0.4), (-0.7, -0.25), (0.55, 0.42)):
            canvas.disc((x, y), 0.08, spark)
    canvas.disc((0.95, 0.25 * math.sin(2.85)), 0.2, FIGURE)
    return canvas


# Powerups have no look to borrow: a badge of its own colour and glyph for each.
POWERUPS = {
    "freeze": ("#2f7de1", [{"shape": "Polyline", "points": [[0, -0.55], [0, 0.55]], "lineWidth": 0.14, "lineColor": "#ffffff"},
                           {"shape": "Polyline", "points": [[-0.48, -0.28], [0.48, 0.28]], "lineWidth": 0.14, "lineColor": "#ffffff"},
                           {"shape": "Polyline", "points": [[-0.48, 0.28], [0.48, -0.28]], "lineWidth": 0.14, "lineColor": "#ffffff"}]),
    "recover": ("#2fa84f", [{"shape": "Rect", "size": [0.28, 1.0], "fillColor": "#ffffff"},
                            {"shape": "Rect", "size": [1.0, 0.28], "fillColor": "#ffffff"}]),
    "boost": ("#f28c28", [{"shape": "Polygon", "points": [[-0.45, -0.5], [0.55, 0], [-0.45, 0.5], [-0.2, 0]], "fillColor": "#ffffff"}]),
}


def powerup_badge(canvas, name, centre, radius):
    back, glyph = POWERUPS[name]
    canvas.disc(centre, radius, color(back))
    canvas.shape({"shape": "Circle", "offset": list(centre), "radius": radius, "fillColor": [0, 0, 0, 0],
                  "lineWidth": radius * 0.12, "lineColor": "#ffffff"})
    for s in glyph:
        placed = dict(s)
        placed["offset"] = [centre[0] + radius * s.get("offset", [0, 0])[0], centre[1] + radius * s.get("offset", [0, 0])[1]]
        if "points" in s:
            placed["points"] = [[radius * x, radius * y] for x, y in s["points"]]
        if "size" in s:
            placed["size"] = [radius * v for v in s["size"]]
        placed["lineWidth"] = radius * s.get("lineWidth", 0)
        canvas.shape(placed)


def powerup_pictures():
    for name in POWERUPS:
        single = Canvas(128, (0, 0), 128 / 2.3)
        powerup_badge(single, name, (0, 0), 1)
        single.png(IMAGES / "powerups" / f"{name}.png")
        single.png(IMAGES / "catalog" / f"powerup_{name}.png")
        pack = Canvas(128, (0, 0), 128 / 2.6)
        for centre in ((-0.55, -0.35), (0.55, -0.35), (0, 0.45)):
            powerup_badge(pack, name, centre, 0.62)
        pack.png(IMAGES / "catalog" / f"powerup_{name}_pack_3.png")
    for bundle, names in (("powerup_starter_pack", ("freeze", "recover", "boost")),
                          ("powerup_mega_pack", ("boost", "freeze", "recover"))):
        pack = Canvas(128, (0, 0), 128 / 2.6)
        for name, centre in zip(names, ((-0.55, -0.35), (0.55, -0.35), (0, 0.45))):
            powerup_badge(pack, name, centre, 0.62 if bundle == "powerup_starter_pack" else 0.7)
        pack.png(IMAGES / "catalog" / f"{bundle}.png")


def shop_icons():
    """Cells of 64: 0 lock, 1 trophy, 2 check mark, 3 video; for <sprite=N> and the card marks."""
    cells = []
    lock = Canvas(64, (0, 0), 64 / 2.4)
    lock.shape({"shape": "Polyline", "points": [[-0.45, 0.1], [-0.45, 0.55], [-0.25, 0.85], [0.25, 0.85], [0.45, 0.55], [0.45, 0.1]],
                "lineWidth": 0.2, "lineColor": "#d9dde3"})
    lock.shape({"shape": "RoundedRect", "offset": [0, -0.35], "size": [1.3, 1.0], "radius": 0.15, "fillColor": "#f0b429",
                "lineWidth": 0.08, "lineColor": "#8a6200"})
    lock.disc((0, -0.3), 0.14, (0.35, 0.25, 0.0, 1))
    cells.append(lock)
    cup = Canvas(64, (0, 0), 64 / 2.4)
    cup.shape({"shape": "Circle", "offset": [-0.55, 0.45], "radius": 0.3, "fillColor": [0, 0, 0, 0], "lineWidth": 0.14, "lineColor": "#f0b429"})
    cup.shape({"shape": "Circle", "offset": [0.55, 0.45], "radius": 0.3, "fillColor": [0, 0, 0, 0], "lineWidth": 0.14, "lineColor": "#f0b429"})
    cup.shape({"shape": "Polygon", "points": [[-0.7, 0.95], [0.7, 0.95], [0.5, 0.1], [0.12, -0.2], [-0.12, -0.2], [-0.5, 0.1]],
               "fillColor": "#f5c518", "lineWidth": 0.06, "lineColor": "#9c7a00"})
    cup.shape({"shape": "Rect", "offset": [0, -0.45], "size": [0.22, 0.5], "fillColor": "#d9a400"})
    cup.shape({"shape": "RoundedRect", "offset": [0, -0.85], "size": [0.9, 0.25], "radius": 0.08, "fillColor": "#9c7a00"})
    cells.append(cup)
    check = Canvas(64, (0, 0), 64 / 2.4)
    check.disc((0, 0), 1.0, (0.18, 0.66, 0.31, 1))
    check.shape({"shape": "Polyline", "points": [[-0.5, 0.0], [-0.12, -0.4], [0.55, 0.4]], "lineWidth": 0.25, "lineColor": "#ffffff"})
    cells.append(check)
    video = Canvas(64, (0, 0), 64 / 2.4)
    video.shape({"shape": "RoundedRect", "size": [1.9, 1.4], "radius": 0.3, "fillColor": "#e0245e"})
    video.shape({"shape": "Polygon", "points": [[-0.3, -0.42], [0.5, 0], [-0.3, 0.42]], "fillColor": "#ffffff"})
    cells.append(video)
    sheet = Canvas(64 * len(cells), (0, 0), 1)
    sheet.size_y = 64
    rows = [sum((cell.px[j] for cell in cells), []) for j in range(64)]
    sheet.px = rows
    sheet.png(HERE.parent / "ui" / "shop_icons.png", width=64 * len(cells), height=64)


def main():
    shop_icons()
    powerup_pictures()
    library = load("stickman.json")
    for category in library["categories"]:
        for entry in category["labels"]:
            item = entry["itemId"]
            look = entry.get("look", {})
            if category["name"] == "Hat":
                head_picture(look, 128).png(IMAGES / "skins" / "icons" / f"{item}.png")
                head_picture(look, 64).png(IMAGES / "skins" / "minis" / f"{item}.png")
                head_picture(look, 128).png(IMAGES / "catalog" / f"{item}.png")
            else:
                body_picture(look, 128).png(IMAGES / "skins" / "icons" / f"{item}.png")
                body_picture(look, 128).png(IMAGES / "catalog" / f"{item}.png")
    for trail in load("trails.json")["trails"]:
        trail_picture(trail, 128).png(IMAGES / "skins" / "icons" / f"{trail['id']}.png")
        trail_picture(trail, 128).png(IMAGES / "catalog" / f"{trail['id']}.png")


if __name__ == "__main__":
    main()

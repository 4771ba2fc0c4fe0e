#!/usr/bin/env python3
"""Makes the placeholder art in resources/ (UI atlas, flags, palette); tools/make_sounds.py makes the sounds.

Run it again after changing a shape; the output is kept in the repository so the game needs no
build step for it.
"""
import json
import math
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")

PALETTE = {
    "background": "#1b2340", "panel": "#2c3a6b", "panelLight": "#3d4f8f", "accent": "#ffb627",
    "text": "#ffffff", "textDark": "#1b2340", "button": "#2fbf71", "buttonAlt": "#e2495b",
    "card": "#fdf6e3", "cardHeader": "#ff7a3d", "daub": "#d6336c",
    "ballB": "#2f7de1", "ballI": "#e23b3b", "ballN": "#8e44ad", "ballG": "#27ae60", "ballO": "#f39c12",
}


def hex_rgb(h):
    h = h.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def rounded_box(x, y, w, h, r):
    """Signed distance to a rounded box centred in a w*h area (negative inside)."""
    qx = abs(x - w / 2) - (w / 2 - r)
    qy = abs(y - h / 2) - (h / 2 - r)
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def render(w, h, shade):
    """shade(x, y) -> (r, g, b, a) floats 0..1; 4x4 samples per pixel."""
    px = []
    for j in range(h):
        row = []
        for i in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sj in range(4):
                for si in range(4):
                    r, g, b, a = shade(i + (si + 0.5) / 4, j + (sj + 0.5) / 4)
                    acc[0] += r * a; acc[1] += g * a; acc[2] += b * a; acc[3] += a
            a = acc[3] / 16
            if a > 0:
                row.append([acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3], a])
            else:
                row.append([0, 0, 0, 0])
        px.append(row)
    return px


def inside(d):
    return 1.0 if d <= 0 else 0.0


def sprite_white(w=8, h=8):
    return render(w, h, lambda x, y: (1, 1, 1, 1))


def sprite_panel(size=64, r=18, border=3):
    def shade(x, y):
        d = rounded_box(x, y, size, size, r)
        if d > 0:
            return (0, 0, 0, 0)
        edge = 0.82 if d > -border else 1.0
        return (edge, edge, edge, 1)
    return render(size, size, shade)


def sprite_button(size=64, r=22):
    def shade(x, y):
        d = rounded_box(x, y, size, size, r)
        if d > 0:
            return (0, 0, 0, 0)
        t = y / size
        light = 1.0 - 0.25 * t          # lighter at the top
        if d > -3:
            light *= 0.78
        if y < size * 0.45 and d < -5:
            light = min(1.0, light + 0.08)  # a soft gloss
        return (light, light, light, 1)
    return render(size, size, shade)


def sprite_ball(color, size=96):
    cr, cg, cb = [c / 255 for c in hex_rgb(color)]
    c = size / 2
    def shade(x, y):
        dist = math.hypot(x - c, y - c)
        if dist > c - 1:
            return (0, 0, 0, 0)
        if dist < c * 0.58:
            return (1, 1, 1, 1)          # the white disc for the number
        # a little light from the top-left
        k = 1.0 - 0.25 * ((x + y) / size - 0.5)
        return (min(1, cr * k), min(1, cg * k), min(1, cb * k), 1)
    return render(size, size, shade)


def sprite_cell(size=64, r=10):
    def shade(x, y):
        d = rounded_box(x, y, size, size, r)
        if d > 0:
            return (0, 0, 0, 0)
        v = 0.86 if d > -2.5 else 1.0
        return (v, v, v, 1)
    return render(size, size, shade)


def sprite_hole(r, size=64):
    """The dim around a rounded shape of corner radius r: opaque outside the shape, clear inside. The
    tutorial lays it, sliced, over the opening of its frame, so a lifted button keeps its rounded look."""
    def shade(x, y):
        return (1, 1, 1, 0.0 if rounded_box(x, y, size, size, r) <= 0 else 1.0)
    return render(size, size, shade)


def sprite_outline(size=64, r=22, stroke=5):
    """A rounded frame of a shape, clear inside: the tutorial's pointer around what it points at."""
    def shade(x, y):
        d = rounded_box(x, y, size, size, r)
        return (1, 1, 1, 1.0 if -stroke <= d <= 0 else 0.0)
    return render(size, size, shade)


def sprite_daub(size=64):
    c = size / 2
    def shade(x, y):
        dist = math.hypot(x - c, y - c)
        return (1, 1, 1, 0.85 if dist < c - 4 else 0.0)
    return render(size, size, shade)


def sprite_toggle(on, size=48):
    def shade(x, y):
        d = rounded_box(x, y, size, size, 10)
        if d > 0:
            return (0, 0, 0, 0)
        if on:
            # a check mark
            def seg(ax, ay, bx, by):
                vx, vy = bx - ax, by - ay
                t = max(0, min(1, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
                return math.hypot(x - (ax + t * vx), y - (ay + t * vy))
            m = min(seg(12, 25, 21, 34), seg(21, 34, 37, 14))
            if m < 4:
                return (1, 1, 1, 1)
            return (0.18, 0.75, 0.44, 1)
        return (0.9, 0.9, 0.9, 1) if d > -4 else (0.35, 0.38, 0.5, 1)
    return render(size, size, shade)


def sprite_palette():
    names = list(PALETTE)
    w, h = 8 * len(names), 8
    def shade(x, y):
        r, g, b = hex_rgb(PALETTE[names[min(len(names) - 1, int(x // 8))]])
        return (r / 255, g / 255, b / 255, 1)
    return render(w, h, shade)


def layered(shapes):
    """shapes: list of (inside(x, y) -> bool, (r, g, b[, a])) drawn in order; the last hit wins."""
    def shade(x, y):
        out = (0, 0, 0, 0)
        for test, color in shapes:
            if test(x, y):
                out = color if len(color) == 4 else (*color, 1)
        return out
    return shade


def rgb(h):
    r, g, b = hex_rgb(h)
    return (r / 255, g / 255, b / 255)


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) <= r


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1


def box(x0, y0, x1, y1, r=0):
    w, h = x1 - x0, y1 - y0
    return lambda x, y: rounded_box(x - x0, y - y0, w, h, min(r, w / 2, h / 2)) <= 0


def segment(ax, ay, bx, by, width):
    def test(x, y):
        vx, vy = bx - ax, by - ay
        t = max(0, min(1, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
        return math.hypot(x - (ax + t * vx), y - (ay + t * vy)) <= width / 2
    return test


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 <= math.hypot(x - cx, y - cy) <= r1


def smile(cx, cy, r, width):
    """The lower half of a ring: a smiling mouth."""
    return lambda x, y: y > cy and abs(math.hypot(x - cx, y - cy) - r) <= width / 2


def face(cx, cy, r, skin):
    """A bingo-ball face: the ball, a white disc, two eyes with shine, a smile and cheeks."""
    return [
        (circle(cx, cy, r), skin),
        (circle(cx - r * 0.12, cy - r * 0.12, r * 0.86), tuple(min(1, c * 1.12) for c in skin)),
        (ellipse(cx - r * 0.33, cy - r * 0.08, r * 0.14, r * 0.2), rgb("#1b2340")),
        (ellipse(cx + r * 0.33, cy - r * 0.08, r * 0.14, r * 0.2), rgb("#1b2340")),
        (circle(cx - r * 0.29, cy - r * 0.16, r * 0.06), (1, 1, 1)),
        (circle(cx + r * 0.37, cy - r * 0.16, r * 0.06), (1, 1, 1)),
        (ellipse(cx - r * 0.58, cy + r * 0.22, r * 0.13, r * 0.08), rgb("#ff8fa3")),
        (ellipse(cx + r * 0.58, cy + r * 0.22, r * 0.13, r * 0.08), rgb("#ff8fa3")),
        (smile(cx, cy + r * 0.12, r * 0.3, r * 0.09), rgb("#1b2340")),
    ]


def sprite_character_small(size=128):
    c = size / 2
    shapes = [(circle(c, c, c - 1), (1, 1, 1)), (circle(c, c, c - 7), rgb("#2f7de1"))]
    shapes += face(c, c + 4, c - 16, rgb("#ffb627"))
    return render(size, size, layered(shapes))


def sprite_character_full(body, trim, skin, w=160, h=260):
    c = w / 2
    shapes = [
        (ellipse(c, h - 8, 58, 7), (0, 0, 0, 0.25)),                    # shadow
        (box(c - 34, 196, c - 10, h - 10, 10), rgb("#1b2340")),         # legs
        (box(c + 10, 196, c + 34, h - 10, 10), rgb("#1b2340")),
        (segment(c - 44, 128, c - 62, 182, 20), skin),                  # arms
        (segment(c + 44, 128, c + 62, 92, 20), skin),
        (circle(c - 63, 185, 12), skin),
        (circle(c + 64, 88, 12), skin),
        (box(c - 48, 112, c + 48, 214, 30), body),                      # body
        (box(c - 48, 176, c + 48, 190, 0), trim),                       # belt
        (circle(c, 154, 16), (1, 1, 1)),                                # badge
        (circle(c, 154, 11), trim),
    ]
    shapes += face(c, 64, 58, skin)
    return render(w, h, layered(shapes))


def sprite_close(size=56):
    c = size / 2
    return render(size, size, layered([
        (circle(c, c, c - 1), (1, 1, 1)),
        (circle(c, c, c - 5), (0.86, 0.86, 0.9)),
        (segment(c - 10, c - 10, c + 10, c + 10, 7), rgb("#1b2340")),
        (segment(c - 10, c + 10, c + 10, c - 10, 7), rgb("#1b2340")),
    ]))


def sprite_coin(size=48):
    c = size / 2
    return render(size, size, layered([
        (circle(c, c + 1, c - 1), rgb("#c98a00")),
        (circle(c, c, c - 2), rgb("#ffc93c")),
        (ring(c, c, c - 9, c - 6), rgb("#e0a100")),
        (box(c - 3, c - 9, c + 3, c + 9, 2), rgb("#e0a100")),
    ]))


def sprite_chip(size=48):
    c = size / 2
    shapes = [(circle(c, c, c - 1), rgb("#8e44ad")), (circle(c, c, c - 10), (1, 1, 1)),
              (circle(c, c, c - 14), rgb("#a55ec7"))]
    for k in range(8):
        a = k * math.pi / 4
        shapes.append((segment(c + math.cos(a) * (c - 8), c + math.sin(a) * (c - 8),
                               c + math.cos(a) * (c - 3), c + math.sin(a) * (c - 3), 5), (1, 1, 1)))
    return render(size, size, layered(shapes))


def sprite_bolt(size=48):
    pts = [(28, 3), (10, 27), (22, 27), (17, 45), (38, 19), (25, 19), (31, 3)]

    def inside_poly(x, y):
        n, hit = len(pts), False
        for i in range(n):
            (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % n]
            if (y0 > y) != (y1 > y) and x < (x1 - x0) * (y - y0) / (y1 - y0) + x0:
                hit = not hit
        return hit
    return render(size, size, layered([(circle(24, 24, 23), rgb("#2f7de1")), (inside_poly, rgb("#ffe14d"))]))


def sprite_key(size=48):
    return render(size, size, layered([
        (ring(16, 16, 6, 13), rgb("#ffc93c")),
        (segment(24, 24, 42, 42, 7), rgb("#ffc93c")),
        (segment(35, 35, 41, 29, 6), rgb("#ffc93c")),
        (segment(40, 40, 45, 35, 6), rgb("#ffc93c")),
    ]))


def sprite_clock(size=48):
    c = size / 2
    return render(size, size, layered([
        (circle(c, c, c - 1), rgb("#27ae60")),
        (circle(c, c, c - 6), (1, 1, 1)),
        (segment(c, c, c, c - 13, 4), rgb("#1b2340")),
        (segment(c, c, c + 9, c + 4, 4), rgb("#1b2340")),
        (circle(c, c, 3), rgb("#e23b3b")),
    ]))


def sprite_avatar_default(size=96):
    c = size / 2
    return render(size, size, layered([
        (circle(c, c, c - 1), rgb("#8fa3d9")),
        (circle(c, c * 0.78, c * 0.34), rgb("#eef2ff")),
        (lambda x, y: y > c * 1.22 and ellipse(c, c * 1.9, c * 0.62, c * 0.66)(x, y), rgb("#eef2ff")),
        (lambda x, y: math.hypot(x - c, y - c) > c - 1, (0, 0, 0, 0)),
    ]))


def sprite_frame_ring(size=112):
    c = size / 2
    return render(size, size, layered([
        (ring(c, c, c - 10, c - 1), rgb("#c98a00")),
        (ring(c, c, c - 8, c - 3), rgb("#ffc93c")),
    ]))


def sprite_loading(size=64):
    c = size / 2

    def arc(x, y):
        a = math.atan2(y - c, x - c)
        return -2.4 < a < 2.4 and c - 10 <= math.hypot(x - c, y - c) <= c - 2
    return render(size, size, layered([(arc, (1, 1, 1))]))


def sprite_knob(size=48):
    c = size / 2
    return render(size, size, layered([
        (circle(c, c + 1, c - 1), (0, 0, 0, 0.3)),
        (circle(c, c, c - 3), (1, 1, 1)),
        (circle(c - 3, c - 3, c - 12), (1, 1, 1)),
    ]))


def sprite_puzzle_piece(size=64):
    body = box(10, 10, 54, 54, 4)
    knob_top = circle(32, 8, 8)
    knob_right = circle(56, 32, 8)
    hole_left = circle(10, 32, 7)
    return render(size, size, layered([
        (lambda x, y: (body(x, y) or knob_top(x, y) or knob_right(x, y)) and not hole_left(x, y), (1, 1, 1)),
    ]))


def sprite_crown_icon(size=48):
    """The VIP track's experience: the crown of the top bar, drawn at the size of the other icons."""
    k = 64 / size
    pts = [(6, 50), (6, 18), (20, 34), (32, 10), (44, 34), (58, 18), (58, 50)]
    inner = [(10, 46), (10, 28), (20, 40), (32, 20), (44, 40), (54, 28), (54, 46)]
    def scaled(test):
        return lambda x, y: test(x * k, y * k)
    return render(size, size, layered([
        (scaled(polygon(pts)), rgb("#c98a00")),
        (scaled(polygon(inner)), rgb("#ffc93c")),
        (scaled(box(6, 50, 58, 58, 2)), rgb("#c98a00")),
        (scaled(circle(32, 34, 4)), rgb("#e2495b")),
    ]))


def sprite_pattern_icon(size=48):
    """A special pattern's part: a tile of nine dots, the corners and the middle lit."""
    shapes = [(box(2, 2, size - 2, size - 2, 9), rgb("#8e44ad")), (box(5, 5, size - 5, size - 5, 7), rgb("#a55ec7"))]
    for i in range(3):
        for j in range(3):
            lit = (i + j) % 2 == 0
            shapes.append((circle(12 + 12 * i, 12 + 12 * j, 4.5), rgb("#ffc93c") if lit else rgb("#5e2a7a")))
    return render(size, size, layered(shapes))


def sprite_ball_spot(size=128):
    """A soft golden glow with a ring: where the newest called ball shows."""
    c = size / 2
    def shade(x, y):
        d = math.hypot(x - c, y - c) / c
        if d > 1:
            return (0, 0, 0, 0)
        if 0.84 <= d <= 0.94:
            return (1.0, 0.78, 0.24, 1)
        glow = max(0.0, 1 - d) ** 0.8
        return (1.0, 0.9, 0.55, 0.15 + 0.55 * glow)
    return render(size, size, shade)


def sprite_chest(size=48):
    """A small treasure chest: a chest lying on a card cell."""
    return render(size, size, layered([
        (box(5, 18, 43, 43, 4), rgb("#7a4a1e")),
        (box(7, 20, 41, 41, 3), rgb("#a8672b")),
        (box(4, 8, 44, 22, 6), rgb("#7a4a1e")),
        (box(6, 10, 42, 20, 5), rgb("#c27c36")),
        (box(5, 19, 43, 24, 0), rgb("#ffc93c")),
        (box(21, 8, 27, 43, 0), rgb("#ffc93c")),
        (box(19, 22, 29, 32, 2), rgb("#e0a100")),
        (circle(24, 27, 2.2), rgb("#5a3412")),
    ]))


# Countries whose flags are plain enough to draw as they are; every other code gets a made-up flag.
# kind "v": vertical bands, "h": horizontal bands (equal unless weights follow), "cross": a Nordic cross
# (field, cross, inner cross), "centre": a centred cross, "disc": a disc on a field.
REAL_FLAGS = {
    "FR": ("v", "#0055a4", "#ffffff", "#ef4135"), "IT": ("v", "#009246", "#ffffff", "#ce2b37"),
    "IE": ("v", "#169b62", "#ffffff", "#ff883e"), "BE": ("v", "#000000", "#fdda24", "#ef3340"),
    "RO": ("v", "#002b7f", "#fcd116", "#ce1126"), "ML": ("v", "#14b53a", "#fcd116", "#ce1126"),
    "NG": ("v", "#008751", "#ffffff", "#008751"), "DE": ("h", "#000000", "#dd0000", "#ffce00"),
    "NL": ("h", "#ae1c28", "#ffffff", "#21468b"), "AT": ("h", "#ed2939", "#ffffff", "#ed2939"),
    "RU": ("h", "#ffffff", "#0039a6", "#d52b1e"), "HU": ("h", "#ce2939", "#ffffff", "#477050"),
    "BG": ("h", "#ffffff", "#00966e", "#d62612"), "EE": ("h", "#0072ce", "#000000", "#ffffff"),
    "LT": ("h", "#fdb913", "#006a44", "#c1272d"), "LU": ("h", "#ed2939", "#ffffff", "#00a1de"),
    "UA": ("h", "#0057b7", "#ffd700"), "PL": ("h", "#ffffff", "#dc143c"), "ID": ("h", "#ce1126", "#ffffff"),
    "MC": ("h", "#ce1126", "#ffffff"), "ES": ("h", "#aa151b", "#f1bf00", "#aa151b", (1, 2, 1)),
    "CO": ("h", "#fcd116", "#003893", "#ce1126", (2, 1, 1)), "SE": ("cross", "#006aa7", "#fecc02", None),
    "FI": ("cross", "#ffffff", "#002f6c", None), "DK": ("cross", "#c8102e", "#ffffff", None),
    "NO": ("cross", "#ba0c2f", "#ffffff", "#00205b"), "IS": ("cross", "#02529c", "#ffffff", "#dc1e35"),
    "CH": ("centre", "#da291c", "#ffffff"), "JP": ("disc", "#ffffff", "#bc002d"),
    "BD": ("disc", "#006a4e", "#f42a41"),
}


def real_flag(code, w, h):
    kind, *colours = REAL_FLAGS[code]
    if kind in ("v", "h"):
        weights = colours.pop() if isinstance(colours[-1], tuple) else (1,) * len(colours)
        total, at, shapes = sum(weights), 0, []
        for colour, weight in zip(colours, weights):
            a, b = at / total, (at + weight) / total
            shapes.append((box(w * a, 0, w * b, h) if kind == "v" else box(0, h * a, w, h * b), rgb(colour)))
            at += weight
        return render(w, h, layered(shapes))
    if kind == "cross":
        field, cross, inner = colours
        shapes = [(box(0, 0, w, h), rgb(field)), (box(0, h / 2 - 4, w, h / 2 + 4), rgb(cross)),
                  (box(13, 0, 21, h), rgb(cross))]
        if inner:
            shapes += [(box(0, h / 2 - 2, w, h / 2 + 2), rgb(inner)), (box(15, 0, 19, h), rgb(inner))]
        return render(w, h, layered(shapes))
    if kind == "centre":
        field, cross = colours
        return render(w, h, layered([(box(0, 0, w, h), rgb(field)),
                                     (box(w / 2 - 9, h / 2 - 3, w / 2 + 9, h / 2 + 3), rgb(cross)),
                                     (box(w / 2 - 3, h / 2 - 9, w / 2 + 3, h / 2 + 9), rgb(cross))]))
    field, disc = colours
    return render(w, h, layered([(box(0, 0, w, h), rgb(field)), (circle(w / 2, h / 2, h * 0.3), rgb(disc))]))


def flag_pattern(code, w=48, h=32):
    """A flag per code: the real one where it is plain (REAL_FLAGS), else stripes, a cross or a disc in
    colours picked from the code."""
    if code in REAL_FLAGS:
        return real_flag(code, w, h)
    colors = [rgb(c) for c in ("#c8102e", "#ffffff", "#003893", "#009739", "#ffcd00", "#000000",
                               "#ff7f00", "#75aadb", "#7b1f3a", "#00843d")]
    if code == "00":
        return render(w, h, layered([(box(0, 0, w, h), rgb("#9aa3b5")),
                                     (ring(w / 2, h / 2, 6, 9), (1, 1, 1)),
                                     (box(w / 2 - 1.5, h / 2 + 2, w / 2 + 1.5, h / 2 + 11), rgb("#9aa3b5"))]))
    a, b = ord(code[0]) - 65, ord(code[1]) - 65
    c1, c2, c3 = colors[a % 10], colors[(a + b * 3 + 1) % 10], colors[(b * 7 + 3) % 10]
    if c2 == c1:
        c2 = colors[(a + 5) % 10]
    if c3 == c2:
        c3 = colors[(b + 2) % 10]
    kind = (a * 26 + b) % 5
    if kind == 0:    # three horizontal bands
        shapes = [(box(0, 0, w, h), c1), (box(0, h / 3, w, 2 * h / 3), c2), (box(0, 2 * h / 3, w, h), c3)]
    elif kind == 1:  # three vertical bands
        shapes = [(box(0, 0, w, h), c1), (box(w / 3, 0, 2 * w / 3, h), c2), (box(2 * w / 3, 0, w, h), c3)]
    elif kind == 2:  # a cross
        shapes = [(box(0, 0, w, h), c1), (box(0, h / 2 - 4, w, h / 2 + 4), c2), (box(14, 0, 22, h), c2)]
    elif kind == 3:  # a disc
        shapes = [(box(0, 0, w, h), c1), (circle(w / 2, h / 2, 9), c2)]
    else:            # two bands and a triangle at the hoist
        shapes = [(box(0, 0, w, h / 2), c1), (box(0, h / 2, w, h), c2),
                  (lambda x, y: x < (h / 2 - abs(y - h / 2)) * 1.1, c3)]
    return render(w, h, layered(shapes))


def write_atlas(name, sprites, width=512):
    """Packs (name, pixels, border) sprites on shelves into Atlases/<name>.png and its description."""
    x, y, shelf = 1, 1, 0
    placed = []
    for sprite_name, px, border in sprites:
        h, w = len(px), len(px[0])
        if x + w + 1 > width:
            x, y, shelf = 1, y + shelf + 2, 0
        placed.append((sprite_name, x, y, w, h, px, border))
        x += w + 2
        shelf = max(shelf, h)
    height = 1
    while height < y + shelf + 2:
        height *= 2
    canvas = [[0] * (width * 4) for _ in range(height)]
    for sprite_name, sx, sy, w, h, px, border in placed:
        for j in range(h):
            for i in range(w):
                r, g, b, a = px[j][i]
                o = (sx + i) * 4
                canvas[sy + j][o:o + 4] = [round(r * 255), round(g * 255), round(b * 255), round(a * 255)]
    write_png(os.path.join(ROOT, "Atlases", name + ".png"), width, height, canvas)
    desc = {"texture": "Atlases/" + name + ".png", "width": width, "height": height, "sprites": []}
    for sprite_name, sx, sy, w, h, px, border in placed:
        entry = {"name": sprite_name, "x": sx, "y": sy, "w": w, "h": h}
        if border:
            entry["border"] = list(border)
        desc["sprites"].append(entry)
    with open(os.path.join(ROOT, "Atlases", name + ".json"), "w") as f:
        json.dump(desc, f, indent=1)
        f.write("\n")


def build_flags():
    """One flag per code of the country list, and "00" for an unknown country."""
    codes = []
    with open(os.path.join(ROOT, "CountryCodes.txt"), encoding="utf-8") as f:
        for line in f.read().splitlines():
            if len(line) >= 4 and line[:2] not in codes:
                codes.append(line[:2])
    if "00" not in codes:
        codes.append("00")
    write_atlas("Flags", [(code, flag_pattern(code), None) for code in codes], 1024)


def build_atlas():
    sprites = [
        ("white", sprite_white(), None),
        ("panel", sprite_panel(), (20, 20, 20, 20)),
        ("button", sprite_button(), (24, 24, 24, 24)),
        ("card_cell", sprite_cell(), (14, 14, 14, 14)),
        ("daub", sprite_daub(), None),
        ("toggle_off", sprite_toggle(False), None),
        ("toggle_on", sprite_toggle(True), None),
        ("palette", sprite_palette(), None),
    ]
    for letter, key in zip("bingo", ["ballB", "ballI", "ballN", "ballG", "ballO"]):
        sprites.append(("ball_" + letter, sprite_ball(PALETTE[key]), None))
    # icons and the game's character figure for the popups
    sprites += [
        ("character_full", sprite_character_full(rgb("#e2495b"), rgb("#ffb627"), rgb("#ffb627")), None),
        ("character_full2", sprite_character_full(rgb("#27ae60"), rgb("#fdf6e3"), rgb("#f39c12")), None),
        ("character_small", sprite_character_small(), None),
        ("close", sprite_close(), None),
        ("coin", sprite_coin(), None),
        ("chip", sprite_chip(), None),
        ("bolt", sprite_bolt(), None),
        ("key", sprite_key(), None),
        ("clock", sprite_clock(), None),
        # the profile, settings and puzzle views
        ("avatar_default", sprite_avatar_default(), None),
        ("frame_ring", sprite_frame_ring(), None),
        ("loading", sprite_loading(), None),
        ("knob", sprite_knob(), None),
        ("puzzle_piece", sprite_puzzle_piece(), None),
        # reward icons by kind
        ("icon_money", sprite_coin(), None),
        ("icon_bingo", sprite_chip(), None),
        ("icon_powerup", sprite_bolt(), None),
        ("icon_puzzle", sprite_puzzle_piece(48), None),
        ("icon_xp", sprite_clock(), None),
        ("icon_xp_vip", sprite_crown_icon(), None),
        ("icon_pattern", sprite_pattern_icon(), None),
        # the round screen: the spot where the newest ball appears, and the chest on a card cell
        ("ball_spot", sprite_ball_spot(), None),
        ("chest", sprite_chest(), None),
        # the tutorial's frame around the opening over a rounded button, panel or card cell, and its
        # pointer around the target (the radii and borders of button, panel and card_cell)
        ("hole_button", sprite_hole(22), (24, 24, 24, 24)),
        ("hole_panel", sprite_hole(18), (20, 20, 20, 20)),
        ("hole_card_cell", sprite_hole(10), (14, 14, 14, 14)),
        ("outline", sprite_outline(), (24, 24, 24, 24)),
    ]
    write_atlas("UI", sprites)
    with open(os.path.join(ROOT, "UI", "Palette.json"), "w") as f:
        json.dump(PALETTE, f, indent=1)
        f.write("\n")


def polygon(pts):
    def inside_poly(x, y):
        n, hit = len(pts), False
        for i in range(n):
            (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % n]
            if (y0 > y) != (y1 > y) and x < (x1 - x0) * (y - y0) / (y1 - y0) + x0:
                hit = not hit
        return hit
    return inside_poly


def star_points(cx, cy, r_out, r_in, n=5):
    pts = []
    for k in range(2 * n):
        a = -math.pi / 2 + k * math.pi / n
        r = r_out if k % 2 == 0 else r_in
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def sprite_star(size=64, fill="#ffb627", edge="#c98a00"):
    c = size / 2
    return render(size, size, layered([
        (polygon(star_points(c, c + 2, c - 1, c * 0.5)), rgb(edge)),
        (polygon(star_points(c, c + 2, c - 5, c * 0.5 - 3)), rgb(fill)),
    ]))


def sprite_crown(size=64):
    pts = [(6, 50), (6, 18), (20, 34), (32, 10), (44, 34), (58, 18), (58, 50)]
    return render(size, size, layered([
        (polygon(pts), rgb("#c98a00")),
        (polygon([(10, 46), (10, 28), (20, 40), (32, 20), (44, 40), (54, 28), (54, 46)]), rgb("#ffc93c")),
        (box(6, 50, 58, 58, 2), rgb("#c98a00")),
        (circle(32, 34, 4), rgb("#e2495b")),
    ]))


def sprite_gift(size=56):
    return render(size, size, layered([
        (box(6, 22, 50, 52, 4), rgb("#e2495b")),
        (box(3, 14, 53, 25, 3), rgb("#ff6b7d")),
        (box(24, 14, 32, 52, 0), rgb("#ffb627")),
        (ellipse(19, 10, 9, 6), rgb("#ffb627")),
        (ellipse(37, 10, 9, 6), rgb("#ffb627")),
        (ellipse(19, 10, 4, 2.5), rgb("#e2495b")),
        (ellipse(37, 10, 4, 2.5), rgb("#e2495b")),
    ]))


def sprite_menu(size=48):
    return render(size, size, layered([
        (box(8, 11, 40, 17, 3), (1, 1, 1)),
        (box(8, 21, 40, 27, 3), (1, 1, 1)),
        (box(8, 31, 40, 37, 3), (1, 1, 1)),
    ]))


def sprite_plus(size=36):
    c = size / 2
    return render(size, size, layered([
        (circle(c, c, c - 1), rgb("#1f8f52")),
        (circle(c, c - 1, c - 3), rgb("#2fbf71")),
        (box(c - 3, 8, c + 3, size - 9, 2), (1, 1, 1)),
        (box(8, c - 4, size - 8, c + 2, 2), (1, 1, 1)),
    ]))


def sprite_arrow(left, size=64):
    if left:
        pts = [(44, 8), (16, 32), (44, 56)]
    else:
        pts = [(20, 8), (48, 32), (20, 56)]
    return render(size, size, layered([
        (circle(32, 32, 31), rgb("#1b2340")),
        (circle(32, 32, 28), rgb("#ffb627")),
        (polygon([(x, y) for x, y in pts]), (1, 1, 1)),
    ]))


def sprite_dot(on, size=24):
    c = size / 2
    return render(size, size, layered([
        (circle(c, c, c - 1), (1, 1, 1) if on else (0.55, 0.6, 0.78)),
        (circle(c, c, c - 5), rgb("#ffb627") if on else (0.35, 0.4, 0.6)),
    ]))


def sprite_hint(size=48):
    c = size / 2
    return render(size, size, layered([
        (circle(c, c, c - 1), rgb("#8e44ad")),
        (circle(c, 20, 11), rgb("#ffe14d")),
        (box(c - 6, 28, c + 6, 38, 2), rgb("#ffe14d")),
        (box(c - 5, 39, c + 5, 42, 1), (1, 1, 1)),
    ]))


def sprite_pill(w=64, h=40):
    def shade(x, y):
        d = rounded_box(x, y, w, h, h / 2 - 1)
        if d > 0:
            return (0, 0, 0, 0)
        return (0.8, 0.8, 0.8, 1) if d > -2.5 else (1, 1, 1, 1)
    return render(w, h, shade)


def sprite_thumb(w=12, h=48):
    def shade(x, y):
        return (1, 1, 1, 1) if rounded_box(x, y, w, h, w / 2 - 0.5) <= 0 else (0, 0, 0, 0)
    return render(w, h, shade)


def build_hud_atlas():
    write_atlas("Hud", [
        ("star", sprite_star(), None),
        ("crown", sprite_crown(), None),
        ("gift", sprite_gift(), None),
        ("menu", sprite_menu(), None),
        ("plus", sprite_plus(), None),
        ("arrow_left", sprite_arrow(True), None),
        ("arrow_right", sprite_arrow(False), None),
        ("dot_off", sprite_dot(False), None),
        ("dot_on", sprite_dot(True), None),
        ("hint", sprite_hint(), None),
        ("pill", sprite_pill(), (19, 19, 19, 19)),
        ("thumb", sprite_thumb(), (0, 20, 0, 20)),
    ], width=256)


if __name__ == "__main__":
    build_atlas()
    build_hud_atlas()
    build_flags()

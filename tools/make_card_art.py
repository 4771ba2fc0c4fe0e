#!/usr/bin/env python3
"""Makes the placeholder art of the round's cards in resources/Atlases: "Cards" (cell marks, crosses,
sockets, loot, the plane and the walkers) and "Daubers" (every purchasable daub mark, "daub-N-C", and
its free-centre mark, named by the colour alone).

Run it again after changing a shape; the output is kept in the repository.
"""
import sys
import math

# The sibling scripts are imported as modules: leave no compiled copies of them in the checkout.
sys.dont_write_bytecode = True
import make_art
from make_art import (box, circle, ellipse, layered, polygon, render, rgb, ring, segment,
                      star_points, write_atlas)

# The colours of the dauber variants, by colour number.
DAUBER_COLORS = ["#d6336c", "#2f7de1", "#27ae60", "#8e44ad", "#f39c12", "#16a3b8"]
DAUBER_NUMBERS = [1, 2, 3, 4, 5]


def shade_color(color, k):
    r, g, b = rgb(color)
    if k >= 0:
        return (r + (1 - r) * k, g + (1 - g) * k, b + (1 - b) * k)
    return (r * (1 + k), g * (1 + k), b * (1 + k))


def heart(cx, cy, r):
    def test(x, y):
        u, v = (x - cx) / r, -(y - cy) / r + 0.25
        return (u * u + v * v - 1) ** 3 - u * u * v ** 3 <= 0
    return test


def diamond(cx, cy, r):
    return lambda x, y: abs(x - cx) + abs(y - cy) <= r


def mark_shapes(number, color, c, r):
    """The shapes of a daub mark of a style number, in its colour."""
    base, light, dark = rgb(color), shade_color(color, 0.35), shade_color(color, -0.3)
    if number == 1:
        return [(circle(c, c, r), dark), (circle(c, c, r - 3), base),
                (ellipse(c - r * 0.3, c - r * 0.35, r * 0.32, r * 0.18), light)]
    if number == 2:
        return [(ring(c, c, r - 10, r), dark), (ring(c, c, r - 7, r - 3), base)]
    if number == 3:
        return [(polygon(star_points(c, c + 2, r, r * 0.5)), dark),
                (polygon(star_points(c, c + 2, r - 4, r * 0.5 - 2)), base)]
    if number == 4:
        return [(heart(c, c, r * 0.78), dark), (heart(c, c, r * 0.68), base)]
    return [(diamond(c, c, r), dark), (diamond(c, c, r - 5), base),
            (diamond(c - r * 0.25, c - r * 0.25, r * 0.2), light)]


def sprite_mark(number, color, size=52):
    c = size / 2
    return render(size, size, layered(mark_shapes(number, color, c, c - 1)))


def sprite_center(color, size=52):
    """The free-centre mark: a star in the colour on a white disc."""
    c = size / 2
    return render(size, size, layered([
        (circle(c, c, c - 1), shade_color(color, -0.3)),
        (circle(c, c, c - 4), (1, 1, 1)),
        (polygon(star_points(c, c + 2, c - 8, c * 0.42)), rgb(color)),
    ]))


def sprite_daub(size=52):
    """The built-in daub: a soft magenta disc the number is read through."""
    c = size / 2
    base = rgb("#d6336c")
    return render(size, size, layered([
        (circle(c, c, c - 1), shade_color("#d6336c", -0.25) + (0.95,)),
        (circle(c, c, c - 4), base + (0.9,)),
        (ellipse(c - 9, c - 11, 9, 5), shade_color("#d6336c", 0.4) + (0.9,)),
    ]))


def sprite_cross(size=52):
    c = size / 2
    return render(size, size, layered([
        (segment(c - 17, c - 17, c + 17, c + 17, 11), rgb("#7a0f1f")),
        (segment(c - 17, c + 17, c + 17, c - 17, 11), rgb("#7a0f1f")),
        (segment(c - 16, c - 16, c + 16, c + 16, 7), rgb("#ff3b3b")),
        (segment(c - 16, c + 16, c + 16, c - 16, 7), rgb("#ff3b3b")),
    ]))


def sprite_bingo_mark(size=52):
    """Laid over each cell of a won line in multi-bingo."""
    c = size / 2
    return render(size, size, layered([
        (ring(c, c, c - 6, c - 1), rgb("#ffb627")),
        (polygon(star_points(c, c + 1, c - 12, c * 0.35)), rgb("#ffe14d") + (0.9,)),
    ]))


def sprite_socket(full, size=44):
    c = size / 2
    inner = rgb("#ffb627") if full else (0.2, 0.25, 0.42)
    return render(size, size, layered([
        (circle(c, c, c - 1), rgb("#0b1024")),
        (circle(c, c, c - 4), (0.55, 0.6, 0.78)),
        (circle(c, c, c - 7), inner),
    ]))


def sprite_gem(size=40):
    """Loot: a white gem, tinted per track."""
    pts = [(8, 14), (14, 6), (26, 6), (32, 14), (20, 34)]
    return render(size, size, layered([
        (polygon([(x + 0, y + 0) for x, y in pts]), (0.75, 0.75, 0.75)),
        (polygon([(11, 14), (15, 8), (25, 8), (29, 14), (20, 30)]), (1, 1, 1)),
        (polygon([(15, 9), (20, 9), (17, 14)]), (0.85, 0.85, 0.85)),
    ]))


def sprite_propeller(size=40):
    c = size / 2
    return render(size, size, layered([
        (circle(c, c, c - 1), rgb("#2f7de1")),
        (ellipse(c, c - 9, 4, 9), (1, 1, 1)),
        (ellipse(c, c + 9, 4, 9), (1, 1, 1)),
        (circle(c, c, 4), rgb("#ffb627")),
    ]))


def sprite_turbine(size=40):
    c = size / 2
    shapes = [(circle(c, c, c - 1), rgb("#e2495b")), (circle(c, c, c - 6), (0.25, 0.25, 0.3))]
    for k in range(6):
        a = k * math.pi / 3
        shapes.append((segment(c, c, c + math.cos(a) * (c - 8), c + math.sin(a) * (c - 8), 5), (0.85, 0.85, 0.9)))
    shapes.append((circle(c, c, 4), rgb("#ffe14d")))
    return render(size, size, layered(shapes))


def sprite_plane(w=96, h=56):
    return render(w, h, layered([
        (ellipse(48, 30, 40, 11), rgb("#fdf6e3")),
        (polygon([(40, 28), (58, 28), (46, 4)]), rgb("#e2495b")),
        (polygon([(40, 32), (58, 32), (46, 54)]), rgb("#c2303f")),
        (polygon([(8, 30), (20, 30), (12, 12)]), rgb("#e2495b")),
        (circle(72, 27, 4), rgb("#2f7de1")),
        (circle(62, 27, 4), rgb("#2f7de1")),
        (box(86, 20, 92, 40, 2), rgb("#1b2340")),
    ]))


def sprite_city(w=64, h=64):
    return render(w, h, layered([
        (box(4, 30, 20, 62, 2), rgb("#3d4f8f")),
        (box(22, 14, 40, 62, 2), rgb("#5a6fb8")),
        (box(42, 24, 60, 62, 2), rgb("#3d4f8f")),
        (box(27, 20, 31, 24), rgb("#ffe14d")),
        (box(33, 30, 37, 34), rgb("#ffe14d")),
        (box(9, 38, 13, 42), rgb("#ffe14d")),
        (box(47, 32, 51, 36), rgb("#ffe14d")),
    ]))


def sprite_walker(body, hat, size=56):
    c = size / 2
    return render(size, size, layered([
        (ellipse(c, size - 5, 16, 4), (0, 0, 0, 0.3)),
        (box(c - 12, 26, c + 12, size - 6, 8), rgb(body)),
        (circle(c, 22, 12), rgb("#ffd2a6")),
        (polygon([(c - 13, 16), (c + 13, 16), (c, -2)]), rgb(hat)),
        (ellipse(c, 32, 8, 6), (1, 1, 1)),
        (circle(c - 4, 21, 2), rgb("#1b2340")),
        (circle(c + 4, 21, 2), rgb("#1b2340")),
    ]))


def build_cards_atlas():
    sprites = [
        ("daub", sprite_daub(), None),
        ("center", sprite_center("#ffb627"), None),
        ("cross", sprite_cross(), None),
        ("bingo_mark", sprite_bingo_mark(), None),
        ("socket_empty", sprite_socket(False), None),
        ("socket_full", sprite_socket(True), None),
        ("gem", sprite_gem(), None),
        ("propeller", sprite_propeller(), None),
        ("turbine", sprite_turbine(), None),
        ("plane", sprite_plane(), None),
        ("city", sprite_city(), None),
        ("dwarf", sprite_walker("#27ae60", "#e2495b"), None),
    ]
    write_atlas("Cards", sprites, width=512)


def build_daubers_atlas():
    sprites = []
    for number in DAUBER_NUMBERS:
        for color_number, color in enumerate(DAUBER_COLORS):
            sprites.append(("daub-{0}-{1}".format(number, color_number), sprite_mark(number, color), None))
    for color_number, color in enumerate(DAUBER_COLORS):
        sprites.append((str(color_number), sprite_center(color), None))
    write_atlas("Daubers", sprites, width=512)


if __name__ == "__main__":
    build_cards_atlas()
    build_daubers_atlas()

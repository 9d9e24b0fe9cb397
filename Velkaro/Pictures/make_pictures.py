#!/usr/bin/python3
# Draws the viewer's button pictures and its icon (the PNG files beside this
# script, named after their resource ids). Run it again after changing a glyph.
from PIL import Image, ImageDraw
import math
import os

SIZE = 24
SCALE = 8          # drawn large, then reduced, for smooth edges
NORMAL = (64, 64, 68, 255)
HOT = (37, 136, 190, 255)
FOLDER = os.path.dirname(os.path.abspath(__file__))


def canvas(side=SIZE):
    big = side * SCALE
    image = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    return image, ImageDraw.Draw(image), SCALE


def save(image, name, side=SIZE):
    image.resize((side, side), Image.LANCZOS).save(os.path.join(FOLDER, name), optimize=True)


def camera(d, s, c):
    d.rounded_rectangle([2 * s, 7 * s, 22 * s, 20 * s], radius=2 * s, fill=c)
    d.polygon([(7 * s, 7 * s), (9 * s, 4 * s), (15 * s, 4 * s), (17 * s, 7 * s)], fill=c)
    d.ellipse([7 * s, 9 * s, 17 * s, 19 * s], fill=(0, 0, 0, 0))
    d.ellipse([9 * s, 11 * s, 15 * s, 17 * s], fill=c)


def gear(d, s, c):
    cx = cy = 12 * s
    for k in range(8):
        a = k * math.pi / 4
        x, y = cx + 8.5 * s * math.cos(a), cy + 8.5 * s * math.sin(a)
        d.ellipse([x - 2.2 * s, y - 2.2 * s, x + 2.2 * s, y + 2.2 * s], fill=c)
    d.ellipse([cx - 8 * s, cy - 8 * s, cx + 8 * s, cy + 8 * s], fill=c)
    d.ellipse([cx - 3.5 * s, cy - 3.5 * s, cx + 3.5 * s, cy + 3.5 * s], fill=(0, 0, 0, 0))


def play(d, s, c):
    d.polygon([(6 * s, 3 * s), (21 * s, 12 * s), (6 * s, 21 * s)], fill=c)


def stop(d, s, c):
    d.rounded_rectangle([5 * s, 5 * s, 19 * s, 19 * s], radius=2 * s, fill=c)


def capture(d, s, c):
    # A picture frame with a mountain, and an arrow into it.
    d.rectangle([2 * s, 5 * s, 18 * s, 19 * s], outline=c, width=2 * s)
    d.polygon([(4 * s, 17 * s), (9 * s, 10 * s), (12 * s, 14 * s), (14 * s, 12 * s), (16 * s, 17 * s)], fill=c)
    d.polygon([(17 * s, 13 * s), (23 * s, 13 * s), (20 * s, 17 * s)], fill=c)
    d.rectangle([19 * s, 6 * s, 21 * s, 13 * s], fill=c)


def magnifier(d, s, c, plus):
    d.ellipse([2 * s, 2 * s, 16 * s, 16 * s], outline=c, width=2 * s)
    d.line([(14 * s, 14 * s), (21 * s, 21 * s)], fill=c, width=4 * s)
    d.rectangle([5.5 * s, 8 * s, 12.5 * s, 10 * s], fill=c)
    if plus:
        d.rectangle([8 * s, 5.5 * s, 10 * s, 12.5 * s], fill=c)


def fit(d, s, c):
    for (x, y, dx, dy) in [(3, 3, 1, 1), (21, 3, -1, 1), (3, 21, 1, -1), (21, 21, -1, -1)]:
        d.polygon([(x * s, y * s), ((x + 7 * dx) * s, y * s), (x * s, (y + 7 * dy) * s)], fill=c)
        d.line([(x * s, y * s), ((x + 8 * dx) * s, (y + 8 * dy) * s)], fill=c, width=2 * s)


def actual(d, s, c):
    d.rectangle([4 * s, 5 * s, 6 * s, 19 * s], fill=c)
    d.polygon([(2 * s, 7 * s), (6 * s, 5 * s), (6 * s, 8 * s)], fill=c)
    d.rectangle([18 * s, 5 * s, 20 * s, 19 * s], fill=c)
    d.polygon([(16 * s, 7 * s), (20 * s, 5 * s), (20 * s, 8 * s)], fill=c)
    d.rectangle([11 * s, 8 * s, 13 * s, 10 * s], fill=c)
    d.rectangle([11 * s, 14 * s, 13 * s, 16 * s], fill=c)


GLYPHS = [
    (129, 130, camera),
    (131, 132, gear),
    (137, 138, play),
    (133, 134, stop),
    (135, 136, capture),
    (141, 142, lambda d, s, c: magnifier(d, s, c, True)),
    (145, 146, lambda d, s, c: magnifier(d, s, c, False)),
    (139, 140, fit),
    (143, 144, actual),
]

for normal, hot, draw in GLYPHS:
    for name, colour in ((normal, NORMAL), (hot, HOT)):
        image, d, s = canvas()
        draw(d, s, colour)
        save(image, "%d.png" % name)

# The program icon: a lens over a grid.
side = 64
image, d, s = canvas(side)
d.rounded_rectangle([2 * s, 2 * s, 62 * s, 62 * s], radius=10 * s, fill=(40, 44, 52, 255))
for k in range(10, 60, 10):
    d.line([(k * s, 8 * s), (k * s, 56 * s)], fill=(90, 96, 108, 255), width=s)
    d.line([(8 * s, k * s), (56 * s, k * s)], fill=(90, 96, 108, 255), width=s)
d.ellipse([14 * s, 14 * s, 50 * s, 50 * s], outline=HOT, width=5 * s)
d.line([(32 * s, 20 * s), (32 * s, 44 * s)], fill=(235, 235, 235, 255), width=2 * s)
d.line([(20 * s, 32 * s), (44 * s, 32 * s)], fill=(235, 235, 235, 255), width=2 * s)
save(image, "128.png", side)

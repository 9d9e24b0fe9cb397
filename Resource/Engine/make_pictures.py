#!/usr/bin/python3
# Draws the command-button pictures of the composition dialogs: pairs of a
# normal (grey) and a hot picture (the button's hover colour), 32 x 32 with
# alpha, pictures 8028 to 8047 and 8155 to 8156. Run it again after changing
# a glyph.
from PIL import Image, ImageDraw
import os

SIDE = 32
SCALE = 8          # drawn large, then reduced, for smooth edges
NORMAL = (90, 90, 90, 255)
CLEAR = (0, 0, 0, 0)
FOLDER = os.path.dirname(os.path.abspath(__file__))
BLUE = (37, 135, 190, 255)
RED = (203, 30, 30, 255)
GREEN = (35, 134, 79, 255)
PURPLE = (185, 30, 203, 255)
TEAL = (23, 136, 121, 255)


def p(v):
    return v * SCALE


def box(d, x0, y0, x1, y1, c, w=2):
    d.rectangle([p(x0), p(y0), p(x1), p(y1)], outline=c, width=p(w))


def line(d, points, c, w=2):
    d.line([(p(x), p(y)) for x, y in points], fill=c, width=p(w), joint="curve")


def poly(d, points, c):
    d.polygon([(p(x), p(y)) for x, y in points], fill=c)


def circle(d, cx, cy, r, c, w=2, fill=None):
    d.ellipse([p(cx - r), p(cy - r), p(cx + r), p(cy + r)], outline=c, width=p(w), fill=fill)


def folder(d, c):
    poly(d, [(3, 8), (12, 8), (15, 11), (29, 11), (29, 26), (3, 26)], c)
    poly(d, [(5, 14), (27, 14), (27, 24), (5, 24)], CLEAR)


def camera(d, c):
    d.rounded_rectangle([p(3), p(10), p(29), p(27)], radius=p(3), fill=c)
    poly(d, [(10, 10), (13, 6), (19, 6), (22, 10)], c)
    circle(d, 16, 18, 6, CLEAR, 0, fill=CLEAR)
    circle(d, 16, 18, 4, c, 0, fill=c)


def combine(d, c):
    box(d, 4, 4, 19, 19, c)
    box(d, 13, 13, 28, 28, c)
    poly(d, [(13, 13), (19, 13), (19, 19), (13, 19)], c)


def remove(d, c):
    circle(d, 16, 16, 12, c, 3)
    line(d, [(10, 10), (22, 22)], c, 3)
    line(d, [(22, 10), (10, 22)], c, 3)


def fit(d, c):
    for (x, y, sx, sy) in ((4, 4, 1, 1), (28, 4, -1, 1), (4, 28, 1, -1), (28, 28, -1, -1)):
        line(d, [(x, y + 8 * sy), (x, y), (x + 8 * sx, y)], c, 3)
    box(d, 11, 11, 21, 21, c)


def magnifier(d, c, plus):
    circle(d, 13, 13, 9, c, 3)
    line(d, [(20, 20), (28, 28)], c, 4)
    line(d, [(9, 13), (17, 13)], c, 2)
    if plus:
        line(d, [(13, 9), (13, 17)], c, 2)


def send(d, c):
    line(d, [(18, 6), (4, 6), (4, 26), (24, 26), (24, 18)], c, 2)
    line(d, [(12, 18), (27, 5)], c, 3)
    poly(d, [(29, 3), (29, 13), (19, 3)], c)


def layers(d, c, up):
    poly(d, [(3, 20), (13, 15), (23, 20), (13, 25)], c)
    poly(d, [(3, 13), (13, 8), (23, 13), (13, 18)], CLEAR)
    line(d, [(3, 13), (13, 8), (23, 13), (13, 18), (3, 13)], c, 2)
    if up:
        line(d, [(27, 28), (27, 8)], c, 3)
        poly(d, [(22, 11), (32, 11), (27, 4)], c)
    else:
        line(d, [(27, 4), (27, 24)], c, 3)
        poly(d, [(22, 21), (32, 21), (27, 28)], c)


def auto_camera(d, c):
    d.rounded_rectangle([p(2), p(12), p(22), p(26)], radius=p(2), fill=c)
    circle(d, 12, 19, 4, CLEAR, 0, fill=CLEAR)
    circle(d, 24, 9, 7, c, 2)
    line(d, [(24, 5), (24, 9), (27, 11)], c, 2)


GLYPHS = [
    (8028, folder, BLUE),
    (8030, camera, BLUE),
    (8032, combine, PURPLE),
    (8034, remove, RED),
    (8036, fit, GREEN),
    (8038, lambda d, c: magnifier(d, c, True), GREEN),
    (8040, lambda d, c: magnifier(d, c, False), GREEN),
    (8042, send, TEAL),
    (8044, lambda d, c: layers(d, c, False), GREEN),
    (8046, lambda d, c: layers(d, c, True), GREEN),
    (8155, auto_camera, BLUE),
]


def draw(glyph, colour, path):
    big = Image.new("RGBA", (SIDE * SCALE, SIDE * SCALE), CLEAR)
    glyph(ImageDraw.Draw(big), colour)
    big.resize((SIDE, SIDE), Image.LANCZOS).save(path, optimize=True)


def main():
    for number, glyph, hot in GLYPHS:
        draw(glyph, NORMAL, os.path.join(FOLDER, "%d.png" % number))
        draw(glyph, hot, os.path.join(FOLDER, "%d.png" % (number + 1)))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
# Draws the icons of the construction selection pop-up: 71 x 71 round buttons
# with alpha (transparent corners), a white glyph on a coloured disc. Pictures
# 8008 to 8027, 8142, 8148 to 8154, 8266 and 8267. Run it again after changing
# a glyph.
from PIL import Image, ImageDraw
import math
import os

SIDE = 71
SCALE = 8
CLEAR = (0, 0, 0, 0)
WHITE = (255, 255, 255, 255)
FOLDER = os.path.dirname(os.path.abspath(__file__))
BLUE = (37, 110, 190, 255)
RED = (203, 40, 40, 255)
GREEN = (35, 134, 79, 255)
PURPLE = (140, 50, 180, 255)
TEAL = (23, 136, 121, 255)
ORANGE = (215, 120, 20, 255)


def p(v):
    return v * SCALE


def line(d, points, w=4):
    d.line([(p(x), p(y)) for x, y in points], fill=WHITE, width=p(w), joint="curve")


def dot(d, x, y, r=4):
    d.ellipse([p(x - r), p(y - r), p(x + r), p(y + r)], fill=WHITE)


def ring(d, x, y, r, w=4):
    d.ellipse([p(x - r), p(y - r), p(x + r), p(y + r)], outline=WHITE, width=p(w))


def arc(d, x, y, r, start, end, w=4):
    d.arc([p(x - r), p(y - r), p(x + r), p(y + r)], start, end, fill=WHITE, width=p(w))


def text(d, s):
    # Plain strokes for the few letters used: X, Y, Z.
    strokes = {
        "X": [[(27, 25), (44, 46)], [(44, 25), (27, 46)]],
        "Y": [[(27, 25), (35.5, 36)], [(44, 25), (35.5, 36), (35.5, 46)]],
        "Z": [[(27, 25), (44, 25), (27, 46), (44, 46)]],
    }
    for stroke in strokes[s]:
        line(d, stroke)


def arrow(d, a, b):
    line(d, [a, b], 3)
    ang = math.atan2(b[1] - a[1], b[0] - a[0])
    for s in (2.6, -2.6):
        line(d, [b, (b[0] + 8 * math.cos(ang + s), b[1] + 8 * math.sin(ang + s))], 3)


GLYPHS = {
    8008: (BLUE, lambda d: (arc(d, 35.5, 38, 17, 180, 360), dot(d, 18.5, 38), dot(d, 35.5, 21), dot(d, 52.5, 38))),
    8009: (BLUE, lambda d: (line(d, [(16, 44), (55, 28)]), dot(d, 35.5, 36, 6))),
    8010: (BLUE, lambda d: (ring(d, 35.5, 35.5, 17), dot(d, 35.5, 18.5), dot(d, 20, 44), dot(d, 51, 44))),
    8011: (GREEN, lambda d: (ring(d, 35.5, 35.5, 18), ring(d, 35.5, 35.5, 11, 2))),
    8012: (GREEN, lambda d: (ring(d, 35.5, 35.5, 19, 3), ring(d, 35.5, 35.5, 9, 3), dot(d, 35.5, 35.5, 3))),
    8013: (RED, lambda d: (line(d, [(22, 24), (49, 24)]), line(d, [(31, 24), (31, 19), (40, 19), (40, 24)], 3),
                           line(d, [(25, 28), (28, 51), (43, 51), (46, 28)], 4), line(d, [(35.5, 31), (35.5, 46)], 3))),
    8014: (GREEN, lambda d: (line(d, [(14, 42), (32, 30), (57, 30), (39, 42), (14, 42)], 3), dot(d, 25, 36, 3),
                             dot(d, 45, 36, 3))),
    8015: (ORANGE, lambda d: (line(d, [(52, 48), (18, 48), (45, 20)]), arc(d, 18, 48, 16, 315, 360, 3))),
    8016: (ORANGE, lambda d: (line(d, [(16, 20), (55, 51)]), line(d, [(16, 51), (55, 20)]), dot(d, 35.5, 35.5, 6))),
    8017: (BLUE, lambda d: (line(d, [(16, 50), (55, 21)]), dot(d, 22, 45.5), dot(d, 49, 25.5))),
    8018: (PURPLE, lambda d: (line(d, [(16, 18), (16, 53)], 3), line(d, [(55, 18), (55, 53)], 3),
                              arrow(d, (35.5, 35.5), (53, 35.5)), arrow(d, (35.5, 35.5), (18, 35.5)))),
    8019: (PURPLE, lambda d: (dot(d, 16, 35.5), dot(d, 55, 35.5), arrow(d, (35.5, 35.5), (52, 35.5)),
                              arrow(d, (35.5, 35.5), (19, 35.5)))),
    8020: (PURPLE, lambda d: (line(d, [(16, 18), (16, 53)], 3), line(d, [(55, 18), (55, 53)], 3),
                              arrow(d, (30, 35.5), (18, 35.5)), arrow(d, (41, 35.5), (53, 35.5)))),
    8021: (ORANGE, lambda d: (line(d, [(52, 48), (18, 48), (45, 20)]), arc(d, 18, 48, 14, 0, 315, 3))),
    8022: (GREEN, lambda d: (line(d, [(16, 28), (55, 28)]), line(d, [(16, 44), (55, 44)]))),
    8023: (GREEN, lambda d: (line(d, [(18, 52), (54, 52)]), line(d, [(30, 52), (30, 18)]),
                             line(d, [(30, 42), (40, 42), (40, 52)], 2))),
    8024: (TEAL, lambda d: (line(d, [(16, 35.5), (55, 35.5)]), dot(d, 42, 35.5, 6))),
    8025: (TEAL, lambda d: (line(d, [(14, 35.5), (57, 35.5)]), dot(d, 14, 35.5), dot(d, 28.3, 35.5),
                            dot(d, 42.7, 35.5), dot(d, 57, 35.5))),
    8026: (GREEN, lambda d: (line(d, [(14, 40), (24, 32), (34, 40), (44, 32), (57, 38)], 3),
                             line(d, [(14, 26), (57, 26)], 2), line(d, [(14, 46), (57, 46)], 2))),
    8027: (PURPLE, lambda d: (text(d, "Z"), arrow(d, (55, 44), (55, 22)))),
    8142: (BLUE, lambda d: (d.ellipse([p(13), p(24), p(58), p(47)], outline=WHITE, width=p(4)),)),
    8148: (RED, lambda d: (text(d, "X"), line(d, [(14, 55), (57, 55)], 3))),
    8149: (RED, lambda d: (line(d, [(14, 46), (57, 46)], 3), arrow(d, (35.5, 44), (35.5, 22)))),
    8150: (RED, lambda d: (line(d, [(16, 50), (55, 50)], 3), arc(d, 16, 50, 30, 300, 355, 3),
                           arrow(d, (16, 50), (46, 26)))),
    8151: (RED, lambda d: (line(d, [(18, 16), (18, 54), (56, 54)], 3), dot(d, 18, 54, 6))),
    8152: (RED, lambda d: (text(d, "Y"), line(d, [(14, 16), (14, 55)], 3))),
    8153: (RED, lambda d: (line(d, [(25, 14), (25, 57)], 3), arrow(d, (27, 35.5), (50, 35.5)))),
    8154: (TEAL, lambda d: (ring(d, 26, 42, 9, 3), ring(d, 45, 29, 9, 3), arrow(d, (30, 38), (42, 32)))),
    8266: (RED, lambda d: (d.rounded_rectangle([p(15), p(22), p(56), p(49)], radius=p(4), outline=WHITE,
                                               width=p(3)),
                           dot(d, 24, 31, 2.5), dot(d, 35.5, 31, 2.5), dot(d, 47, 31, 2.5),
                           line(d, [(24, 40), (47, 40)], 3))),
    8267: (BLUE, lambda d: (line(d, [(16, 52), (56, 52)]), line(d, [(16, 52), (48, 20)]),
                            line(d, [(16, 52), (56, 36)], 2))),
}


def draw(colour, glyph, path):
    big = Image.new("RGBA", (SIDE * SCALE, SIDE * SCALE), CLEAR)
    d = ImageDraw.Draw(big)
    d.ellipse([p(1), p(1), p(SIDE - 1), p(SIDE - 1)], fill=colour)
    glyph(d)
    big.resize((SIDE, SIDE), Image.LANCZOS).save(path, optimize=True)


def main():
    for number, (colour, glyph) in GLYPHS.items():
        draw(colour, glyph, os.path.join(FOLDER, "%d.png" % number))


if __name__ == "__main__":
    main()

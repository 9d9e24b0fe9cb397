#!/usr/bin/python3
# Draws the setup pages' icons of the serial-instrument library: picture 1025,
# two 48 x 48 icons side by side (0 a gear for the model's page, 1 a cable plug
# for the serial page). Run it again after changing a glyph.
from PIL import Image, ImageDraw
import math
import os

SIDE = 48
SCALE = 8          # drawn large, then reduced, for smooth edges
COLOUR = (0, 122, 204, 255)
CLEAR = (0, 0, 0, 0)
FOLDER = os.path.dirname(os.path.abspath(__file__))


def gear(d, s, left):
    cx, cy = left + 24 * s, 24 * s
    for k in range(10):
        a = k * math.pi / 5
        x, y = cx + 17 * s * math.cos(a), cy + 17 * s * math.sin(a)
        d.ellipse([x - 4.5 * s, y - 4.5 * s, x + 4.5 * s, y + 4.5 * s], fill=COLOUR)
    d.ellipse([cx - 17 * s, cy - 17 * s, cx + 17 * s, cy + 17 * s], fill=COLOUR)
    d.ellipse([cx - 7 * s, cy - 7 * s, cx + 7 * s, cy + 7 * s], fill=CLEAR)


def plug(d, s, left):
    x = left
    # Two prongs, the body and the cable leaving downwards.
    d.rounded_rectangle([x + 16 * s, 4 * s, x + 20 * s, 16 * s], radius=1 * s, fill=COLOUR)
    d.rounded_rectangle([x + 28 * s, 4 * s, x + 32 * s, 16 * s], radius=1 * s, fill=COLOUR)
    d.rounded_rectangle([x + 10 * s, 14 * s, x + 38 * s, 32 * s], radius=4 * s, fill=COLOUR)
    d.polygon([(x + 16 * s, 32 * s), (x + 32 * s, 32 * s), (x + 27 * s, 38 * s), (x + 21 * s, 38 * s)], fill=COLOUR)
    d.rectangle([x + 22 * s, 38 * s, x + 26 * s, 46 * s], fill=COLOUR)


def main():
    big = Image.new("RGBA", (2 * SIDE * SCALE, SIDE * SCALE), CLEAR)
    d = ImageDraw.Draw(big)
    gear(d, SCALE, 0)
    plug(d, SCALE, SIDE * SCALE)
    big.resize((2 * SIDE, SIDE), Image.LANCZOS).save(os.path.join(FOLDER, "1025.png"), optimize=True)


if __name__ == "__main__":
    main()

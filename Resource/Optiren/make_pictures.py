#!/usr/bin/python3
# Draws the banners of the Quilla setup dialog: picture 3003 (the standard
# banner) and 3005 (the Brennick edition's), 360 x 40 each: a colour band
# with a lens ring at the left. Run it again after changing a colour.
from PIL import Image, ImageDraw
import os

WIDTH, HEIGHT = 360, 40
SCALE = 4          # drawn large, then reduced, for smooth edges
FOLDER = os.path.dirname(os.path.abspath(__file__))
BANNERS = {
    "3003.png": ((0, 94, 160), (0, 160, 200)),
    "3005.png": ((120, 30, 40), (200, 110, 40)),
}


def banner(left, right):
    w, h = WIDTH * SCALE, HEIGHT * SCALE
    big = Image.new("RGB", (w, h))
    d = ImageDraw.Draw(big)
    for x in range(w):
        t = x / (w - 1)
        d.line([(x, 0), (x, h)], fill=tuple(round(a + (b - a) * t) for a, b in zip(left, right)))
    cx, cy, r = h // 2 + 8 * SCALE, h // 2, 14 * SCALE
    d.ellipse([cx - r, cy - r, cx + r, cy + r], outline=(255, 255, 255), width=3 * SCALE)
    d.ellipse([cx - r // 3, cy - r // 3, cx + r // 3, cy + r // 3], fill=(255, 255, 255))
    return big.resize((WIDTH, HEIGHT), Image.LANCZOS)


def main():
    for name, (left, right) in BANNERS.items():
        banner(left, right).save(os.path.join(FOLDER, name), optimize=True)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
# Draws the sample pictures that the camera emulator plays on a machine
# without cameras: a calibration grid and a grain structure as a polished
# and etched metal shows it under the microscope. Fixed seed: the same files
# every run.
from PIL import Image, ImageDraw, ImageFilter, ImageFont
import math
import os
import random

WIDTH, HEIGHT = 1280, 960
FOLDER = os.path.dirname(os.path.abspath(__file__))


def calibration_grid():
    image = Image.new("RGB", (WIDTH, HEIGHT), (246, 246, 240))
    d = ImageDraw.Draw(image)
    step = 20
    for x in range(0, WIDTH + 1, step):
        major = (x - WIDTH // 2) % (5 * step) == 0
        d.line([(x, 0), (x, HEIGHT)], fill=(30, 30, 30) if major else (150, 150, 150), width=3 if major else 1)
    for y in range(0, HEIGHT + 1, step):
        major = (y - HEIGHT // 2) % (5 * step) == 0
        d.line([(0, y), (WIDTH, y)], fill=(30, 30, 30) if major else (150, 150, 150), width=3 if major else 1)
    cx, cy = WIDTH // 2, HEIGHT // 2
    for r in (100, 200, 300, 400):
        d.ellipse([cx - r, cy - r, cx + r, cy + r], outline=(200, 40, 40), width=2)
    try:
        font = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 18)
    except OSError:
        font = ImageFont.load_default()
    for k in range(-6, 7):
        x = cx + k * 5 * step
        if 0 < x < WIDTH:
            d.text((x + 4, cy + 4), "%d" % (k * 100), fill=(20, 20, 120), font=font)
    d.text((12, 12), "Calibration grid  20 px / 100 px", fill=(20, 20, 120), font=font)
    image.save(os.path.join(FOLDER, "CalibrationGrid.png"), optimize=True)


def grain_structure():
    rng = random.Random(20240611)
    cell = 64
    columns, rows = WIDTH // cell + 2, HEIGHT // cell + 2
    seeds = {}
    for gy in range(rows):
        for gx in range(columns):
            x = (gx - 1 + rng.random()) * cell
            y = (gy - 1 + rng.random()) * cell
            seeds[(gx, gy)] = (x, y, rng.randint(150, 225))
    pixels = bytearray(WIDTH * HEIGHT)
    for y in range(HEIGHT):
        gy = y // cell + 1
        for x in range(WIDTH):
            gx = x // cell + 1
            best = second = 1e18
            tone = 0
            for ny in (gy - 1, gy, gy + 1):
                for nx in (gx - 1, gx, gx + 1):
                    s = seeds.get((nx, ny))
                    if s is None:
                        continue
                    dd = (x - s[0]) ** 2 + (y - s[1]) ** 2
                    if dd < best:
                        second, best, tone = best, dd, s[2]
                    elif dd < second:
                        second = dd
            # Grain boundaries: where the two nearest seeds are about as near.
            edge = math.sqrt(second) - math.sqrt(best)
            value = tone if edge > 2.5 else int(tone * (0.25 + 0.3 * edge))
            pixels[y * WIDTH + x] = max(0, min(255, value))
    grey = Image.frombytes("L", (WIDTH, HEIGHT), bytes(pixels)).filter(ImageFilter.GaussianBlur(1.2))
    noise = Image.effect_noise((WIDTH, HEIGHT), 18).filter(ImageFilter.GaussianBlur(0.8))
    grey = Image.blend(grey, noise, 0.12)
    # A little inclusion here and there, and a warm tint of the illumination.
    d = ImageDraw.Draw(grey)
    for _ in range(60):
        x, y, r = rng.uniform(0, WIDTH), rng.uniform(0, HEIGHT), rng.uniform(1.5, 4.5)
        d.ellipse([x - r, y - r, x + r, y + r], fill=40)
    tint = Image.merge("RGB", (grey.point(lambda v: min(255, int(v * 1.04))), grey,
                               grey.point(lambda v: int(v * 0.86))))
    tint.save(os.path.join(FOLDER, "GrainStructure.jpg"), quality=85, optimize=True)


calibration_grid()
grain_structure()

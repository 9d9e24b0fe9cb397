"""Measures point sets with numpy, independently of the engine, and prints
the results as JSON. Usage: shape_oracle.py <input.json>

The input holds "circles" and "polygons", each a list of point lists [x, y].
For each circle: the algebraic least-squares circle (x^2 + y^2 + D x + E y + F
= 0 solved by least squares; the circle through three points). For each
polygon: the largest distance between two vertices and the direction of that
pair (from its point of smaller x, counter-clockwise as seen on a screen whose
y points down, 0 to 180 degrees), and the calliper widths over the 360 directions of a half turn in
0.5-degree steps: their minimum and mean."""
import json
import sys

import numpy as np


def circle(points):
    p = np.asarray(points, dtype=float)
    a = np.column_stack([p[:, 0], p[:, 1], np.ones(len(p))])
    b = -(p[:, 0] ** 2 + p[:, 1] ** 2)
    (d, e, f), *_ = np.linalg.lstsq(a, b, rcond=None)
    cx, cy = -d / 2.0, -e / 2.0
    return {"x": cx, "y": cy, "radius": float(np.sqrt(cx * cx + cy * cy - f))}


def feret(points):
    p = np.asarray(points, dtype=float)
    gaps = p[:, None, :] - p[None, :, :]
    distances = np.sqrt((gaps ** 2).sum(axis=2))
    i, j = np.unravel_index(np.argmax(distances), distances.shape)
    left, right = (p[i], p[j]) if p[i][0] <= p[j][0] else (p[j], p[i])
    angle = np.degrees(np.arctan2(left[1] - right[1], right[0] - left[0]))
    if angle < 0:
        angle += 180.0
    directions = np.radians(np.arange(360) * 0.5)
    along = p[:, 0:1] * np.cos(directions) + p[:, 1:2] * np.sin(directions)
    widths = along.max(axis=0) - along.min(axis=0)
    return {"maximum": float(distances[i, j]), "angle": float(angle), "minimum": float(widths.min()),
            "mean": float(widths.mean())}


def main():
    with open(sys.argv[1]) as source:
        sets = json.load(source)
    print(json.dumps({"circles": [circle(c) for c in sets.get("circles", [])],
                      "polygons": [feret(p) for p in sets.get("polygons", [])]}))


if __name__ == "__main__":
    main()

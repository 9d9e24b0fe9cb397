"""Measures the constructed tolerances of point sets with numpy and scipy,
independently of the engine, and prints the results as JSON.
Usage: tolerance_oracle.py <input.json>

The input holds lists of point lists:
- "lines": [x, y] points; straightness from the orthogonal-regression line
  (the spread of the signed distances across it), and the minimum-zone width
  of the convex hull (scipy), the narrowest strip of any direction;
- "circles": [x, y] points; circularity about the algebraic least-squares
  circle's centre (the largest minus the smallest distance);
- "planes": [x, y, z] points; flatness about the least-squares plane
  z = a x + b y + c (the largest minus the smallest residual);
- "pairs": two [x, y] lines; each line's fitted ends (two points as they are;
  more cut to their extent along the steeper axis), the shorter line the
  reference: parallelism, the difference of the measured ends' signed
  distances from it, and perpendicularity, the length of their shadow on it."""
import json
import sys

import numpy as np
from scipy.spatial import ConvexHull


def regression(p):
    mean = p.mean(axis=0)
    _, _, vt = np.linalg.svd(p - mean)
    return mean, vt[0]


def straightness(points):
    p = np.asarray(points, dtype=float)
    mean, u = regression(p)
    across = (p - mean) @ np.array([-u[1], u[0]])
    return float(across.max() - across.min())


def minimum_zone(points):
    p = np.asarray(points, dtype=float)
    try:
        hull = p[ConvexHull(p).vertices]
    except Exception:
        # Points on one line: no hull, no width.
        return 0.0
    widths = []
    for i in range(len(hull)):
        a, b = hull[i], hull[(i + 1) % len(hull)]
        d = (b - a) / np.linalg.norm(b - a)
        widths.append(np.abs((hull - a) @ np.array([-d[1], d[0]])).max())
    return float(min(widths))


def circularity(points):
    p = np.asarray(points, dtype=float)
    a = np.column_stack([p[:, 0], p[:, 1], np.ones(len(p))])
    b = -(p[:, 0] ** 2 + p[:, 1] ** 2)
    (d, e, _), *_ = np.linalg.lstsq(a, b, rcond=None)
    r = np.hypot(p[:, 0] + d / 2.0, p[:, 1] + e / 2.0)
    return float(r.max() - r.min())


def flatness(points):
    p = np.asarray(points, dtype=float)
    a = np.column_stack([p[:, 0], p[:, 1], np.ones(len(p))])
    coefficients, *_ = np.linalg.lstsq(a, p[:, 2], rcond=None)
    residuals = p[:, 2] - a @ coefficients
    return float(residuals.max() - residuals.min())


def fitted_ends(points):
    p = np.asarray(points, dtype=float)
    if len(p) == 2:
        return p[0], p[1]
    (x0, y0), (vx, vy) = regression(p)
    low, high = p.min(axis=0), p.max(axis=0)
    if abs(vy) <= 1e-8:
        return np.array([low[0], y0]), np.array([high[0], y0])
    if abs(vx) <= 1e-8 or abs(vy / vx) > 1.0:
        return (np.array([x0 + vx / vy * (low[1] - y0), low[1]]),
                np.array([x0 + vx / vy * (high[1] - y0), high[1]]))
    return (np.array([low[0], y0 + vy / vx * (low[0] - x0)]),
            np.array([high[0], y0 + vy / vx * (high[0] - x0)]))


def orientation(pair):
    a1, a2 = fitted_ends(pair[0])
    b1, b2 = fitted_ends(pair[1])
    if np.linalg.norm(b2 - b1) < np.linalg.norm(a2 - a1):
        (r1, r2), (e1, e2) = (b1, b2), (a1, a2)
    else:
        (r1, r2), (e1, e2) = (a1, a2), (b1, b2)
    u = (r2 - r1) / np.linalg.norm(r2 - r1)
    normal = np.array([-u[1], u[0]])
    parallelism = abs((e1 - r1) @ normal - (e2 - r1) @ normal)
    perpendicularity = abs((e1 - r1) @ u - (e2 - r1) @ u)
    return {"parallelism": float(parallelism), "perpendicularity": float(perpendicularity)}


def main():
    with open(sys.argv[1]) as source:
        sets = json.load(source)
    print(json.dumps({
        "lines": [{"straightness": straightness(p), "minimumZone": minimum_zone(p)} for p in sets.get("lines", [])],
        "circles": [{"circularity": circularity(p)} for p in sets.get("circles", [])],
        "planes": [{"flatness": flatness(p)} for p in sets.get("planes", [])],
        "pairs": [orientation(p) for p in sets.get("pairs", [])],
    }))


if __name__ == "__main__":
    main()

"""Writes, with ezdxf, one drawing of every entity kind a DXF import meets, in
the versions and file forms of the reader's tests, and prints as JSON what
ezdxf reads back from each file: the entities of the model space in file
order with their geometry, and for entities drawn in a plane of their own
(an extrusion other than (0, 0, 1)) their world points (ocs().to_wcs).
Usage: make_drawings.py <folder>"""
import json
import math
import os
import sys

import describe_dxf
import ezdxf
from ezdxf.math import Vec3

# (file name, ezdxf version, binary)
FORMS = [
    ("text-R12.dxf", "R12", False),
    ("text-R2000.dxf", "R2000", False),
    ("text-R2007.dxf", "R2007", False),
    ("text-R2018.dxf", "R2018", False),
    ("binary-R12.dxf", "R12", True),
    ("binary-R2018.dxf", "R2018", True),
]

MIRRORED = {"extrusion": (0, 0, -1)}
TILTED = {"extrusion": (0.3, -0.4, 0.8660254037844386)}
TEXT = "\u00d8 0.01 mm"


def build(doc):
    r12 = doc.dxfversion == "AC1009"
    msp = doc.modelspace()
    # What an import turns into objects.
    msp.add_point((1.5, -2.25, 0.5))
    line = msp.add_line((0, 0, 0), (10, 20, 0))
    # Extended data: R12's binary form gives its codes after the byte 255.
    doc.appids.new("KYTEST")
    line.set_xdata("KYTEST", [(1000, "note"), (1004, b"\x01\x00\xff"), (1010, (1, 2, 3)), (1040, 0.5),
                              (1070, 3), (1071, 70000)])
    if not r12:
        msp.add_ray((1, 1, 0), (0.6, 0.8, 0))
        msp.add_xline((2, 2, 0), (0, 1, 0))
    msp.add_circle((5, 6), 2.5)
    msp.add_circle((1, 2, 0.5), 1.5, dxfattribs=TILTED)
    msp.add_arc((-3, 4), 7, 30, 180)
    msp.add_arc((2, 3, 0.25), 4, 10, 80, dxfattribs=MIRRORED)
    msp.add_arc((-1, 1), 2, 20, 110, dxfattribs=TILTED)
    if not r12:
        msp.add_ellipse((100, 50), (20, 10), 0.25)
        msp.add_ellipse((40, -30), (0, 15), 0.5)
        msp.add_ellipse((0, 0), (5, 0), 0.5, start_param=0.5, end_param=2.0)
        msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (10, 0, 0, 0, 0), (10, 10, 0, 0, 0)], format="xyseb", close=True)
        msp.add_lwpolyline([(1, 1), (2, 3), (4, 2)])
        msp.add_lwpolyline([(1, 2, 0, 0, 0.25), (3, 4, 0, 0, 0), (5, 1, 0, 0, 0)], format="xyseb",
                           dxfattribs=dict(MIRRORED, elevation=2.0))
    msp.add_polyline2d([(0, 0), (5, 5), (10, 0)])
    msp.add_polyline2d([(0, 0), (4, 0), (4, 3)], close=True)
    msp.add_polyline3d([(1, 2, 3), (4, 5, 6), (7, 8, 9)])
    msp.add_polyline2d([(1, 1), (2, 5), (6, 3)], dxfattribs=dict(MIRRORED, elevation=(0, 0, 1.5)))
    # What an import passes over.
    text = msp.add_text(TEXT, dxfattribs={"height": 2.5})
    text.dxf.insert = (3, 4)
    block = doc.blocks.new("PART")
    block.add_line((0, 0), (1, 1))
    msp.add_blockref("PART", (5, 5))
    msp.add_solid([(0, 0), (1, 0), (0, 1), (1, 1)])
    msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 1), (0, 1, 0)])
    face = msp.add_polyface()
    face.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0)])
    mesh = msp.add_polymesh(size=(2, 2))
    for m in range(2):
        for n in range(2):
            mesh.set_mesh_vertex((m, n), (m, n, m * n))
    dim = msp.add_linear_dim(base=(3, 2), p1=(0, 0), p2=(3, 0))
    dim.render()
    if not r12:
        msp.add_mtext("several\\Plines")
        msp.add_spline([(0, 0), (1, 1), (2, 0), (3, 1)])
        hatch = msp.add_hatch(color=2)
        hatch.paths.add_polyline_path([(0, 0), (1, 0), (1, 1)], is_closed=True)


def vec(v):
    v = Vec3(v)
    return [v.x, v.y, v.z]


def arc_point_ocs(arc, degrees):
    a = math.radians(degrees)
    c = Vec3(arc.dxf.center)
    return Vec3(c.x + arc.dxf.radius * math.cos(a), c.y + arc.dxf.radius * math.sin(a), c.z)


def describe(entity):
    """describe_dxf's description, with world points for the planar kinds."""
    d = describe_dxf.describe(entity)
    kind = d["type"]
    ocs = entity.ocs()
    if kind in ("CIRCLE", "ARC"):
        d["center"] = vec(ocs.to_wcs(entity.dxf.center))
        if kind == "ARC":
            d["start_point"] = vec(ocs.to_wcs(arc_point_ocs(entity, entity.dxf.start_angle)))
            d["end_point"] = vec(ocs.to_wcs(arc_point_ocs(entity, entity.dxf.end_angle)))
        d["extrusion"] = vec(entity.dxf.extrusion)
    elif kind == "LWPOLYLINE":
        elevation = entity.dxf.elevation
        d["points"] = [vec(ocs.to_wcs((x, y, elevation))) for x, y in entity.get_points("xy")]
        d["bulges"] = [p[4] for p in entity.get_points("xyseb")]
        d["extrusion"] = vec(entity.dxf.extrusion)
    elif kind == "POLYLINE":
        d["flags"] = entity.dxf.flags
        if entity.is_2d_polyline:
            elevation = Vec3(entity.dxf.elevation).z
            d["points"] = [vec(ocs.to_wcs((v.dxf.location.x, v.dxf.location.y, elevation)))
                           for v in entity.vertices]
        d["extrusion"] = vec(entity.dxf.extrusion)
    return d


def main():
    folder = sys.argv[1]
    files = []
    for name, version, binary in FORMS:
        doc = ezdxf.new(version)
        build(doc)
        path = os.path.join(folder, name)
        doc.saveas(path, fmt="bin" if binary else "asc")
        back = ezdxf.readfile(path)
        files.append({
            "name": name,
            "path": path,
            "version": back.dxfversion,
            "binary": binary,
            "text": TEXT,
            "entities": [describe(e) for e in back.modelspace()],
        })
    print(json.dumps({"files": files}))


if __name__ == "__main__":
    main()

"""Describes a DXF drawing as JSON, read by ezdxf: version, audit result,
dimension styles, layers and every entity of the model space with its
geometry. Usage: describe_dxf.py <file>"""
import json
import sys

import ezdxf


def vec(v):
    return [float(v[0]), float(v[1]), float(v[2]) if len(v) > 2 else 0.0]


def describe(entity):
    kind = entity.dxftype()
    d = {"type": kind, "layer": entity.dxf.layer, "color": entity.dxf.color}
    if kind == "POINT":
        d["location"] = vec(entity.dxf.location)
    elif kind == "LINE":
        d["start"] = vec(entity.dxf.start)
        d["end"] = vec(entity.dxf.end)
    elif kind in ("RAY", "XLINE"):
        d["start"] = vec(entity.dxf.start)
        d["direction"] = vec(entity.dxf.unit_vector)
    elif kind in ("CIRCLE", "ARC"):
        d["center"] = vec(entity.dxf.center)
        d["radius"] = entity.dxf.radius
        if kind == "ARC":
            d["start_angle"] = entity.dxf.start_angle
            d["end_angle"] = entity.dxf.end_angle
    elif kind == "ELLIPSE":
        d["center"] = vec(entity.dxf.center)
        d["major_axis"] = vec(entity.dxf.major_axis)
        d["ratio"] = entity.dxf.ratio
        d["start_param"] = entity.dxf.start_param
        d["end_param"] = entity.dxf.end_param
    elif kind == "LWPOLYLINE":
        d["points"] = [[p[0], p[1], p[4]] for p in entity.get_points("xyseb")]
        d["closed"] = bool(entity.closed)
    elif kind == "POLYLINE":
        d["points"] = [vec(v.dxf.location) for v in entity.vertices]
        d["closed"] = bool(entity.is_closed)
        d["spatial"] = bool(entity.is_3d_polyline)
    elif kind in ("SOLID", "TRACE", "3DFACE"):
        d["corners"] = [vec(entity.dxf.get("vtx%d" % i)) for i in range(4)]
    elif kind == "TEXT":
        d["text"] = entity.dxf.text
        d["insert"] = vec(entity.dxf.insert)
        d["height"] = entity.dxf.height
    return d


def main():
    doc = ezdxf.readfile(sys.argv[1])
    auditor = doc.audit()
    out = {
        "version": doc.dxfversion,
        "header_version": doc.header.get("$ACADVER"),
        "audit_errors": [str(e.message) for e in auditor.errors],
        "audit_fixes": [str(f.message) for f in auditor.fixes],
        "layers": [layer.dxf.name for layer in doc.layers],
        "dimstyles": [
            {
                "name": s.dxf.name,
                "dimasz": s.dxf.get("dimasz"),
                "dimexo": s.dxf.get("dimexo"),
                "dimexe": s.dxf.get("dimexe"),
                "dimtxt": s.dxf.get("dimtxt"),
                "dimgap": s.dxf.get("dimgap"),
            }
            for s in doc.dimstyles
        ],
        "entities": [describe(e) for e in doc.modelspace()],
    }
    print(json.dumps(out))


if __name__ == "__main__":
    main()

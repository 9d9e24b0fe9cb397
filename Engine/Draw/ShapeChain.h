#pragma once
// ShapeChain: drawing, view test and hit test of a chain of straight edges
// through an object's points, open (the polyline) or closed (the polygon and
// the shapes drawn as polygons). Nothing is fitted: the edges pass through
// every point.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3D.h"
#include "Engine/Foundation/KyPoint3DArray.h"

#include <QPointF>
#include <QSizeF>

#include <vector>

class CEngineDrawObjectBase;
class QPainter;
class ShapeDrawing;

class ENGINE_API ShapeChain
{
public:
    // Each edge as the shared steps draw an outline: the mouse-over halo, then
    // the stroke in the colour of the object's state and the render type.
    static void DrawEdges(ShapeDrawing& drawing, const std::vector<QPointF>& corners, bool closed);
    // The Draw of a chain through all of the object's points: its edges, and
    // a handle on every point while it is entered or, selected, in the normal
    // view.
    static void Draw(CEngineDrawObjectBase& object, QPainter& painter, double zoom, const CKyPoint3D& origin,
                     double angle, int renderType, bool closed);
    // The object's points on the target, turned whenever the parent manager
    // shows live video.
    static std::vector<QPointF> ViewPoints(const CEngineDrawObjectBase& object, const CKyPoint3DArray& points,
                                           double zoom, const CKyPoint3D& origin, double angle);
    // The base hit test of a chain: the last point inside in point mode, every
    // point inside in mode zero, else a crossing of the chain with a side of
    // the region (closed: the chain of outline, which may differ from the
    // points tested).
    static int HitTest(const CKyPoint3DArray& points, const CKyPoint3DArray& outline, CKyPoint3DArray& region,
                       int pointMode, bool closed);
};

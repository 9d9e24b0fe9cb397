#pragma once
// ShapeGeometry: the tests that the shapes share for their view test and hit
// test, on top of the geometry toolbox: which of an object's points lie in a
// pick region, the sides of the region, and whether a chain of target points
// reaches into the view; and the circle fit of the circle and the arc.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3D.h"
#include "Engine/Foundation/KyPoint3DArray.h"
#include "Engine/Foundation/KyRect.h"

#include <QPointF>
#include <QSizeF>

#include <functional>
#include <vector>

class ENGINE_API ShapeGeometry
{
public:
    // The points of an object that lie inside a pick region.
    struct Inside
    {
        int count = 0;
        int last = -1; // index of the last point inside, -1 for none
    };
    static Inside PointsInside(const CKyPoint3DArray& region, const CKyPoint3DArray& points);
    // What the points alone decide of a hit test: in point mode the last point
    // inside the region, in mode zero kHitWhole when every point is inside;
    // kHitNone when they decide nothing and the outline has to.
    static int PointsHit(const CKyPoint3DArray& region, const CKyPoint3DArray& points, int pointMode);

    // The sides r0-r1, r1-r2, r2-r3, r3-r0 of a pick region as two-point
    // arrays; none when the region has fewer than four points.
    static std::vector<CKyPoint3DArray> RegionSides(const CKyPoint3DArray& region);

    // Whether a curve crosses a side of the region: crossings gives the
    // curve's points on the line of one side, and a point counts when it lies
    // on that side (PtInLine, tolerance 0.001). False for a region of fewer
    // than four points.
    static bool CurveCrossesRegion(const CKyPoint3DArray& region,
                                   const std::function<void(const CKyPoint3DArray& side,
                                                            CKyPoint3DArray& crossings)>& crossings);

    static CKyPoint3DArray ToArray(const std::vector<QPointF>& points);
    static CKyPoint3DArray Pair(const CKyPoint3D& a, const CKyPoint3D& b);

    // Inside the closed rectangle 0 <= x <= width, 0 <= y <= height.
    static bool InView(const QPointF& point, const QSizeF& size);
    // The view's border as a polygon (0, 0), (w, 0), (w, h), (0, h).
    static CKyPoint3DArray ViewBorder(const QSizeF& size);
    // A point of the chain in the view, or one of its segments (the closing
    // one too when closed) crossing the border.
    static bool ChainInView(const std::vector<QPointF>& points, const QSizeF& size, bool closed);
    // The square of the half side about the centre overlaps the closed view.
    static bool SquareInView(const QPointF& centre, double half, const QSizeF& size);

    // The smallest rectangle holding the points; all zero for none.
    static CKyRect BoundOf(const CKyPoint3DArray& points);
    // The square of the half side about the centre.
    static CKyRect SquareAbout(const CKyPoint3D& centre, double half);

    // The least-squares circle through the points; false when they give none.
    static bool FitCircle(const CKyPoint3DArray& points, CKyPoint3D& centre, double& radius);
};

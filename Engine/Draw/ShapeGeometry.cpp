/*
 * Answers whether a pick region touches a shape and whether a shape reaches into the view. A pick
 * test starts with PointsHit and, if the points decide nothing, goes on to the sides from
 * RegionSides, against a chain of edges or a curve's own crossings. A view test tries the points
 * before the costlier segment crossings. The methods keep no state, and what is compared must be
 * in the same coordinates.
 */
#include "Engine/Draw/ShapeGeometry.h"

#include "Engine/Draw/EngineDrawObjectBase.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"

#include <algorithm>

ShapeGeometry::Inside ShapeGeometry::PointsInside(const CKyPoint3DArray& region, const CKyPoint3DArray& points)
{
    const CEngineArithmeticGeometry geometry;
    Inside inside;
    for (int i = 0; i < points.GetCount(); ++i) {
        if (geometry.PtInPolygon(region, points[i])) {
            ++inside.count;
            // Overwritten on each find, so the highest index wins: with points 1 and 3 inside,
            // count is 2 and last is 3.
            inside.last = i;
        }
    }
    return inside;
}

int ShapeGeometry::PointsHit(const CKyPoint3DArray& region, const CKyPoint3DArray& points, int pointMode)
{
    const Inside inside = PointsInside(region, points);
    // In point mode the result is a point's index, not a hit code.
    if (pointMode && inside.count > 0)
        return inside.last;
    // Three of four points inside decide nothing. The test for more than zero keeps an object
    // without points, where 0 equals 0, from counting as a whole hit.
    if (!pointMode && inside.count == points.GetCount() && inside.count > 0)
        return CEngineDrawObjectBase::kHitWhole;
    return CEngineDrawObjectBase::kHitNone;
}

std::vector<CKyPoint3DArray> ShapeGeometry::RegionSides(const CKyPoint3DArray& region)
{
    std::vector<CKyPoint3DArray> sides;
    if (region.GetCount() < 4)
        return sides;
    // The remainder closes the ring: i = 3 pairs r3 with r0. Points after the fourth are ignored.
    for (int i = 0; i < 4; ++i)
        sides.push_back(Pair(region[i], region[(i + 1) % 4]));
    return sides;
}

bool ShapeGeometry::CurveCrossesRegion(
    const CKyPoint3DArray& region,
    const std::function<void(const CKyPoint3DArray& side, CKyPoint3DArray& crossings)>& crossings)
{
    constexpr double kOnSideTolerance = 0.001;
    const CEngineArithmeticGeometry geometry;
    for (const CKyPoint3DArray& side : RegionSides(region)) {
        // A fresh array for each side, so that a crossing found for one side is not tested against
        // another.
        CKyPoint3DArray found;
        crossings(side, found);
        // The callback may give points beyond the side's ends. For a side from (0, 0) to (10, 0),
        // a crossing at (12, 0) is on its line but does not count.
        for (const CKyPoint3D& point : found)
            if (geometry.PtInLine(side, point, kOnSideTolerance))
                return true;
    }
    return false;
}

CKyPoint3DArray ShapeGeometry::ToArray(const std::vector<QPointF>& points)
{
    CKyPoint3DArray array;
    array.Reserve(static_cast<int>(points.size()));
    for (const QPointF& point : points)
        array.Add(CKyPoint3D(point.x(), point.y(), 0.0));
    return array;
}

CKyPoint3DArray ShapeGeometry::Pair(const CKyPoint3D& a, const CKyPoint3D& b)
{
    CKyPoint3DArray pair;
    pair.Add(a);
    pair.Add(b);
    return pair;
}

bool ShapeGeometry::InView(const QPointF& point, const QSizeF& size)
{
    return point.x() >= 0.0 && point.x() <= size.width() && point.y() >= 0.0 && point.y() <= size.height();
}

// The corners run round the rectangle in order; swapping two neighbours would make the polygon's
// sides cross and spoil the test in ChainInView.
CKyPoint3DArray ShapeGeometry::ViewBorder(const QSizeF& size)
{
    CKyPoint3DArray border;
    border.Add(CKyPoint3D(0.0, 0.0, 0.0));
    border.Add(CKyPoint3D(size.width(), 0.0, 0.0));
    border.Add(CKyPoint3D(size.width(), size.height(), 0.0));
    border.Add(CKyPoint3D(0.0, size.height(), 0.0));
    return border;
}

bool ShapeGeometry::ChainInView(const std::vector<QPointF>& points, const QSizeF& size, bool closed)
{
    // Beyond saving work, this catches a chain wholly inside the view, which crosses no border and
    // would be missed below.
    for (const QPointF& point : points)
        if (InView(point, size))
            return true;
    const std::size_t n = points.size();
    if (n < 2)
        return false;
    const CEngineArithmeticGeometry geometry;
    const CKyPoint3DArray border = ViewBorder(size);
    // Four points give four segments when closed and three when open; only the closing one makes
    // the remainder below wrap to point 0. A closed chain that surrounds the view without crossing
    // it gives false, as none of its edges shows.
    const std::size_t pairs = closed ? n : n - 1;
    for (std::size_t i = 0; i < pairs; ++i) {
        const QPointF& a = points[i];
        const QPointF& b = points[(i + 1) % n];
        CKyPoint3DArray crossings;
        if (geometry.GetIntersectionPoint_PolygonLine(border, Pair(CKyPoint3D(a.x(), a.y(), 0.0),
                                                                   CKyPoint3D(b.x(), b.y(), 0.0)),
                                                      crossings, 1))
            return true;
    }
    return false;
}

bool ShapeGeometry::SquareInView(const QPointF& centre, double half, const QSizeF& size)
{
    // Touching counts: with centre x at -3 and half 3, the right side lies on 0 and still
    // overlaps.
    return centre.x() + half >= 0.0 && centre.x() - half <= size.width() && centre.y() + half >= 0.0 &&
           centre.y() - half <= size.height();
}

CKyRect ShapeGeometry::BoundOf(const CKyPoint3DArray& points)
{
    if (points.GetCount() == 0)
        return CKyRect();
    // Starting from the first point and not from zero keeps the origin out: (5, 5) and (8, 9) give
    // left 5, not 0.
    double left = points[0].x;
    double right = left;
    double top = points[0].y;
    double bottom = top;
    for (const CKyPoint3D& point : points) {
        left = std::min(left, point.x);
        right = std::max(right, point.x);
        top = std::min(top, point.y);
        bottom = std::max(bottom, point.y);
    }
    return CKyRect(left, top, right, bottom);
}

CKyRect ShapeGeometry::SquareAbout(const CKyPoint3D& centre, double half)
{
    return CKyRect(centre.x - half, centre.y - half, centre.x + half, centre.y + half);
}

bool ShapeGeometry::FitCircle(const CKyPoint3DArray& points, CKyPoint3D& centre, double& radius)
{
    const CEngineArithmeticGeometry geometry;
    // The centre and radius are to be used only when this returns true.
    return geometry.GetFitCircle(points, centre, radius, CEngineArithmeticGeometry::FC_LEASTSQUARES) != 0;
}

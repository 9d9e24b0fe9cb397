/*
 * Turns five entered points into the four side lines of a rectangle and intersects those lines to
 * get its corners. SidesOf sorts the points into sides, and Corners builds on it for drawing,
 * bounds and completion. Drawing works on points already mapped to the target, while the bounds
 * and the cached corners use the object's own points. Completion must run after the points change,
 * because the view test and the hit test read the cache it fills.
 */
#include "Engine/Draw/EngineDrawObjectRectangle.h"

#include "Engine/Draw/ShapeChain.h"
#include "Engine/Draw/ShapeDrawing.h"
#include "Engine/Draw/ShapeGeometry.h"
#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace {

constexpr int kPointCount = 5;
// Length of the second point of each direction line.
constexpr double kDirectionLength = 10.0;

// Makes a line from a point and a direction by adding a second point along it: (3, 4) with angle 0
// gives (3, 4) and (13, 4). The z of the point is kept.
CKyPoint3DArray DirectionLine(const CKyPoint3D& point, double radians)
{
    return ShapeGeometry::Pair(point, CKyPoint3D(point.x + kDirectionLength * std::cos(radians),
                                                 point.y + kDirectionLength * std::sin(radians), point.z));
}

} // namespace

bool CEngineDrawObjectRectangle::SidesOf(const CKyPoint3DArray& p, Sides& sides)
{
    if (p.GetCount() != kPointCount)
        return false;
    const CEngineArithmeticGeometry geometry;
    const CKyPoint3DArray base = ShapeGeometry::Pair(p[0], p[1]);
    // The third point starts as the opposite side, and the other two challenge it in turn. For
    // (0,0), (10,0), (5,6), (0,2), (10,3) the distances from the base are 6, 2 and 3, so (5,6)
    // stays opposite and (0,2) and (10,3) give the end sides.
    double distance = geometry.GetLineToPointPerpendicularDistance(base, p[2]);
    CKyPoint3D opposite = p[2];
    CKyPoint3D side1 = p[3];
    CKyPoint3D side2 = p[4];
    const double third = geometry.GetLineToPointPerpendicularDistance(base, p[3]);
    // The distance is raised along with the choice so that the last point is compared with the
    // farthest so far. The strict comparison lets the earlier point win a tie.
    if (third > distance) {
        distance = third;
        opposite = p[3];
        side1 = p[2];
        side2 = p[4];
    }
    // If the last point wins, all three roles are assigned anew, which also undoes a swap made
    // just above.
    if (geometry.GetLineToPointPerpendicularDistance(base, p[4]) > distance) {
        opposite = p[4];
        side1 = p[2];
        side2 = p[3];
    }
    const double theta = geometry.GetLineAngle(base);
    const double degrees = theta * 180.0 / std::numbers::pi;
    // The angle is in radians, so the quarter turn is added in degrees and converted back: a base
    // at 0 gives 90 degrees, or pi/2.
    const double perpendicular = (degrees + 90.0) * std::numbers::pi / 180.0;
    sides.base = base;
    sides.opposite = DirectionLine(opposite, theta);
    sides.first = DirectionLine(side1, perpendicular);
    sides.second = DirectionLine(side2, perpendicular);
    sides.oppositePoint = opposite;
    sides.firstPoint = side1;
    sides.secondPoint = side2;
    return true;
}

CKyPoint3DArray CEngineDrawObjectRectangle::Corners(const CKyPoint3DArray& p)
{
    CKyPoint3DArray corners;
    Sides sides;
    if (!SidesOf(p, sides))
        return corners;
    const CEngineArithmeticGeometry geometry;
    // The order of the pairs is what makes the corners run around the rectangle, since
    // neighbouring pairs share a side. The five points in the example of SidesOf give (0,0),
    // (0,6), (10,6) and (10,0).
    const CKyPoint3DArray* pairs[4][2] = {{&sides.base, &sides.first},
                                          {&sides.opposite, &sides.first},
                                          {&sides.opposite, &sides.second},
                                          {&sides.base, &sides.second}};
    for (const auto& pair : pairs) {
        CKyPoint3D corner;
        // A failed intersection is left out and no placeholder is added, so callers must use the
        // count of the result and not assume four corners.
        if (geometry.GetIntersectionPoint(*pair[0], *pair[1], corner, 0))
            corners.Add(corner);
    }
    return corners;
}

CEngineDrawObjectRectangle::CEngineDrawObjectRectangle()
{
    m_type = kType;
}

CEngineDrawObjectRectangle::~CEngineDrawObjectRectangle() = default;

void CEngineDrawObjectRectangle::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle,
                                      int renderType)
{
    ShapeDrawing drawing(*this, painter, zoom, origin, angle, renderType);
    if (!drawing.IsDrawn())
        return;
    const std::vector<QPointF> screen = drawing.MapPoints();
    if (GetStatus() != kStatusComplete) {
        // The base line while the rectangle is entered, and a small handle at every point.
        if (screen.size() >= 2)
            ShapePainting::Stroke(painter, ShapePainting::Segment(screen[0], screen[1]),
                                  m_displayProperties.GetColorObjectLine(), ShapeDrawing::kOutlineWidth);
        ShapePainting::Handles(painter, m_displayProperties, screen, ShapeDrawing::kCreatingHandleRadius, -1);
        return;
    }
    // The corners are derived from the mapped points, so they follow the zoom and the rotation of
    // the view without a separate mapping of the cached ones.
    const CKyPoint3DArray corners = Corners(ShapeGeometry::ToArray(screen));
    std::vector<QPointF> screenCorners;
    for (const CKyPoint3D& corner : corners)
        screenCorners.emplace_back(corner.x, corner.y);
    // The closing edge first, then around.
    for (std::size_t i = 0; i < screenCorners.size(); ++i) {
        // The index is unsigned, so the first corner needs its own case instead of i - 1. Four
        // corners give the edges 3-0, 0-1, 1-2 and 2-3; no corners give no edge.
        const QPointF& previous = screenCorners[i == 0 ? screenCorners.size() - 1 : i - 1];
        drawing.DrawOutline(ShapePainting::Segment(previous, screenCorners[i]));
    }
    // The handles sit at the five entered points, which are what can be moved, and not at the
    // derived corners.
    if (IsSelected() && renderType == 0)
        ShapePainting::Handles(painter, m_displayProperties, screen, ShapeDrawing::kHandleRadius,
                               GetMouseOveredPoint());
}

int CEngineDrawObjectRectangle::IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin, double angle)
{
    if (GetStatus() != kStatusComplete)
        return 1;
    return ShapeGeometry::ChainInView(ShapeChain::ViewPoints(*this, m_vertex, zoom, origin, angle), targetSize, true)
               ? 1
               : 0;
}

int CEngineDrawObjectRectangle::IsValidMultiPoints()
{
    return 0;
}

CKyRect CEngineDrawObjectRectangle::GetBoundRect()
{
    if (GetStatus() != kStatusComplete)
        return CKyRect();
    return ShapeGeometry::BoundOf(Corners(m_points));
}

int CEngineDrawObjectRectangle::HitTest(CKyPoint3DArray& region, int pointMode)
{
    if (GetStatus() != kStatusComplete)
        return kHitNone;
    // Two different lists are needed here: the entered points as vertices and the cached corners
    // as the closed outline.
    return ShapeChain::HitTest(m_points, m_vertex, region, pointMode, true);
}

int CEngineDrawObjectRectangle::Completion()
{
    // More than five points are refused as well as fewer, and the cached corners then stay as they
    // were.
    if (GetPointCount() != GetCompletionPoints())
        return 0;
    // The cache is refreshed before the status is looked at, so it also follows the points while a
    // vertex is being moved.
    m_vertex = Corners(m_points);
    if (GetStatus() != kStatusMovingVertex)
        SetStatus(kStatusComplete);
    return 1;
}

int CEngineDrawObjectRectangle::GetCompletionPoints()
{
    return kPointCount;
}

CEngineDrawObjectBase* CEngineDrawObjectRectangle::AllocateObject(int copy)
{
    auto* rectangle = new CEngineDrawObjectRectangle();
    if (copy)
        rectangle->CloneFrom(*this);
    return rectangle;
}

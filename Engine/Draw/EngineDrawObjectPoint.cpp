/*
 * Marks one position, the mean of the object's points, with a cross. Draw and IsValidViewPort
 * average the points after mapping them to the screen, while GetBoundRect and HitTest average them
 * in image pixels. No curve is fitted, so Completion depends on the number of points alone. MeanOf
 * is the shared step, and its false result makes the callers draw nothing or report an empty
 * result.
 */
#include "Engine/Draw/EngineDrawObjectPoint.h"

#include "Engine/Draw/ShapeDrawing.h"
#include "Engine/Draw/ShapeGeometry.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"

#include <QPainter>

#include <cmath>
#include <type_traits>

namespace {

// The mean of the points; false without points or when it is not finite.
template <typename Point, typename Range>
bool MeanOf(const Range& points, Point& mean)
{
    double x = 0.0;
    double y = 0.0;
    std::size_t count = 0;
    for (const auto& point : points) {
        // The branch follows the type of the result, so the range must hold points of that same
        // type. The branch not chosen is discarded at compile time, which lets one template serve
        // both accessor calls and plain fields.
        if constexpr (std::is_same_v<Point, QPointF>) {
            x += point.x();
            y += point.y();
        } else {
            x += point.x;
            y += point.y;
        }
        ++count;
    }
    // Guards the division below. On a false result mean is left as the caller passed it. The
    // points (0, 0) and (4, 2) give (2, 1).
    if (count == 0)
        return false;
    x /= static_cast<double>(count);
    y /= static_cast<double>(count);
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    if constexpr (std::is_same_v<Point, QPointF>)
        mean = QPointF(x, y);
    else
        mean = CKyPoint3D(x, y, 0.0);
    return true;
}

} // namespace

CEngineDrawObjectPoint::CEngineDrawObjectPoint()
{
    m_type = kType;
}

CEngineDrawObjectPoint::~CEngineDrawObjectPoint() = default;

void CEngineDrawObjectPoint::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType)
{
    ShapeDrawing drawing(*this, painter, zoom, origin, angle, renderType);
    if (!drawing.IsDrawn())
        return;
    const std::vector<QPointF> vertices = drawing.MapPoints();
    QPointF mark;
    if (!MeanOf(vertices, mark))
        return;
    QPainterPath cross;
    // Two separate strokes, each begun with moveTo so that no line joins them. The arms are
    // measured after mapping, so the cross keeps its size at any zoom.
    cross.moveTo(mark.x() - kCrossHalfLength, mark.y());
    cross.lineTo(mark.x() + kCrossHalfLength, mark.y());
    cross.moveTo(mark.x(), mark.y() - kCrossHalfLength);
    cross.lineTo(mark.x(), mark.y() + kCrossHalfLength);
    drawing.DrawOutline(cross);
    drawing.DrawPointHandles(vertices);
}

int CEngineDrawObjectPoint::IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin, double angle)
{
    const bool turn = ShapeDrawing::TurnsInLiveVideo(*this);
    std::vector<QPointF> mapped;
    for (const CKyPoint3D& point : m_points) {
        mapped.push_back(ShapeDrawing::MapPoint(*this, point, zoom, origin, angle, turn));
        if (ShapeGeometry::InView(mapped.back(), targetSize))
            return 1;
    }
    QPointF mean;
    // The mean can be visible when no point is: (-50, 50) and (150, 50) lie outside a 100 by 100
    // target, but their mean (50, 50) is inside.
    return MeanOf(mapped, mean) && ShapeGeometry::InView(mean, targetSize) ? 1 : 0;
}

int CEngineDrawObjectPoint::IsValidMultiPoints()
{
    return 0;
}

CKyRect CEngineDrawObjectPoint::GetBoundRect()
{
    CKyPoint3D mean;
    if (!MeanOf(m_points, mean))
        return CKyRect();
    // A rectangle without extent at the mean. The status is not consulted, so it is available
    // before completion.
    return CKyRect(mean.x, mean.y, mean.x, mean.y);
}

int CEngineDrawObjectPoint::HitTest(CKyPoint3DArray& region, int)
{
    if (GetStatus() != kStatusComplete)
        return kHitNone;
    const CEngineArithmeticGeometry geometry;
    // The lowest index inside the region wins, and the point mode is ignored.
    for (int i = 0; i < m_points.GetCount(); ++i)
        if (geometry.PtInPolygon(region, m_points[i]))
            return i;
    // With several points the cross may stand away from all of them, so it is tested on its own
    // and counts as the whole object.
    CKyPoint3D mean;
    if (MeanOf(m_points, mean) && geometry.PtInPolygon(region, mean))
        return kHitWhole;
    return kHitNone;
}

int CEngineDrawObjectPoint::Completion()
{
    if (GetPointCount() < GetCompletionPoints())
        return 0;
    // An object whose vertex is being moved keeps that status, though 1 is still returned.
    if (GetStatus() != kStatusMovingVertex)
        SetStatus(kStatusComplete);
    return 1;
}

int CEngineDrawObjectPoint::GetCompletionPoints()
{
    return 1;
}

CEngineDrawObjectBase* CEngineDrawObjectPoint::AllocateObject(int copy)
{
    auto* object = new CEngineDrawObjectPoint();
    // The copy takes the points and state but keeps its own new identity.
    if (copy)
        object->CloneFrom(*this);
    return object;
}

/*
 * Draws, culls and hit tests a circle that is stored as nothing but its points. Each geometric
 * operation fits centre and radius again, so a moved vertex takes effect without any cached value
 * to refresh. Draw fits the points after mapping them to the screen, while the other operations
 * fit them in image pixels. Completion sets the status that GetBoundRect and HitTest require
 * before they give a result.
 */
#include "Engine/Draw/EngineDrawObjectCircle.h"

#include "Engine/Draw/ShapeDrawing.h"
#include "Engine/Draw/ShapeGeometry.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"

#include <QPainterPath>

#include <optional>

CEngineDrawObjectCircle::CEngineDrawObjectCircle()
{
    m_type = kType;
}

CEngineDrawObjectCircle::~CEngineDrawObjectCircle() = default;

void CEngineDrawObjectCircle::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType)
{
    ShapeDrawing drawing(*this, painter, zoom, origin, angle, renderType);
    if (!drawing.IsDrawn())
        return;
    const std::vector<QPointF> screen = drawing.MapPoints();
    CKyPoint3D centre;
    double radius = 0.0;
    std::optional<QPainterPath> outline;
    // With too few points or a failed fit the outline stays empty, and DrawFittedCurve still
    // receives the mapped points. The radius of a fit to mapped points is already in screen units,
    // so zoom is not applied again.
    if (static_cast<int>(screen.size()) >= GetCompletionPoints() &&
        ShapeGeometry::FitCircle(ShapeGeometry::ToArray(screen), centre, radius)) {
        outline.emplace();
        outline->addEllipse(QPointF(centre.x, centre.y), radius, radius);
    }
    drawing.DrawFittedCurve(outline, screen);
}

int CEngineDrawObjectCircle::IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin, double angle)
{
    const bool turn = ShapeDrawing::TurnsInLiveVideo(*this);
    if (GetStatus() == kStatusComplete) {
        CKyPoint3D centre;
        double radius = 0.0;
        if (!ShapeGeometry::FitCircle(m_points, centre, radius))
            return 0;
        // The fit here is in image pixels, so the centre has to be mapped and the radius scaled:
        // 40 pixels at zoom 0.5 become 20 on the screen.
        const QPointF screenCentre = ShapeDrawing::MapPoint(*this, centre, zoom, origin, angle, turn);
        return ShapeGeometry::SquareInView(screenCentre, radius * zoom, targetSize) ? 1 : 0;
    }
    // Before completion, or while a vertex is being moved, one point in view is enough; without
    // points the result is 0.
    for (const CKyPoint3D& point : m_points)
        if (ShapeGeometry::InView(ShapeDrawing::MapPoint(*this, point, zoom, origin, angle, turn), targetSize))
            return 1;
    return 0;
}

int CEngineDrawObjectCircle::IsValidMultiPoints()
{
    return 1;
}

CKyRect CEngineDrawObjectCircle::GetBoundRect()
{
    CKyPoint3D centre;
    double radius = 0.0;
    // The count is tested as well as the status, because removing points does not reset a complete
    // status.
    if (GetStatus() != kStatusComplete || GetPointCount() < GetCompletionPoints() ||
        !ShapeGeometry::FitCircle(m_points, centre, radius))
        return CKyRect();
    return ShapeGeometry::SquareAbout(centre, radius);
}

int CEngineDrawObjectCircle::HitTest(CKyPoint3DArray& region, int pointMode)
{
    if (GetStatus() != kStatusComplete)
        return kHitNone;
    // Vertices are tested before the curve, so a region that touches both yields the vertex result
    // rather than kHitWhole.
    const int pointsHit = ShapeGeometry::PointsHit(region, m_points, pointMode);
    if (pointsHit != kHitNone)
        return pointsHit;
    CKyPoint3D centre;
    double radius = 0.0;
    if (!ShapeGeometry::FitCircle(m_points, centre, radius))
        return kHitNone;
    const bool crossed = ShapeGeometry::CurveCrossesRegion(region, [&](const CKyPoint3DArray& side,
                                                                        CKyPoint3DArray& crossings) {
        CEngineArithmeticGeometry().GetIntersectionPoint_CicleLine(centre, radius, side, crossings);
    });
    return crossed ? kHitWhole : kHitNone;
}

int CEngineDrawObjectCircle::Completion()
{
    if (GetPointCount() < GetCompletionPoints())
        return 0;
    CKyPoint3D centre;
    double radius = 0.0;
    if (!ShapeGeometry::FitCircle(m_points, centre, radius))
        return 0;
    // A vertex move in progress keeps its status, so HitTest goes on returning kHitNone until the
    // status is set to complete.
    if (GetStatus() != kStatusMovingVertex)
        SetStatus(kStatusComplete);
    return 1;
}

int CEngineDrawObjectCircle::GetCompletionPoints()
{
    // A circle has three unknowns, two for the centre and one for the radius.
    return 3;
}

CEngineDrawObjectBase* CEngineDrawObjectCircle::AllocateObject(int copy)
{
    auto* circle = new CEngineDrawObjectCircle();
    // CloneFrom leaves out the identity, so the copy keeps the one its constructor made.
    if (copy)
        circle->CloneFrom(*this);
    return circle;
}

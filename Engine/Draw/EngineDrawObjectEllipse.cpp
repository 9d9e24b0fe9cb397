/*
 * Draws, culls and hit tests an ellipse that is fitted again from its points whenever its geometry
 * is needed. FitEllipse supplies centre, semi-axes and angle to these operations, and a false
 * result means the other fields must not be used. Draw fits the mapped screen points and turns the
 * result into a path through Outline; the remaining operations fit in image pixels. Culling and
 * bounds use a square that ignores the angle, whereas hit testing uses the turned curve itself.
 */
#include "Engine/Draw/EngineDrawObjectEllipse.h"

#include "Engine/Draw/ShapeDrawing.h"
#include "Engine/Draw/ShapeGeometry.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"

#include <QPainterPath>
#include <QTransform>

#include <optional>

namespace {

// Result of one fit, in the coordinates of the points that were fitted: screen units in Draw,
// image pixels elsewhere. a and b are semi-axes.
struct Ellipse
{
    CKyPoint3D centre;
    double a = 0.0;
    double b = 0.0;
    double angle = 0.0; // degrees, counter-clockwise on the screen
};

bool FitEllipse(const CKyPoint3DArray& points, Ellipse& ellipse)
{
    const CEngineArithmeticGeometry geometry;
    return geometry.GetFitEllipse(points, ellipse.centre, ellipse.a, ellipse.b, ellipse.angle) != 0;
}

QPainterPath Outline(const Ellipse& ellipse)
{
    QPainterPath path;
    path.addEllipse(QPointF(0.0, 0.0), ellipse.a, ellipse.b);
    // A negative turn of the y-down target turns the a axis counter-clockwise.
    QTransform transform;
    // QTransform applies the call made last to the points first, so the ellipse turns about its
    // own centre and is then moved into place. In the other order the centre would swing around
    // the origin. With a = 10, angle 30 and centre (100, 50), the end of the a axis goes from (10,
    // 0) to about (8.66, -5) and then to (108.66, 45), which is above the centre.
    transform.translate(ellipse.centre.x, ellipse.centre.y);
    transform.rotate(-ellipse.angle);
    return transform.map(path);
}

} // namespace

CEngineDrawObjectEllipse::CEngineDrawObjectEllipse()
{
    m_type = kType;
}

CEngineDrawObjectEllipse::~CEngineDrawObjectEllipse() = default;

void CEngineDrawObjectEllipse::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle,
                                    int renderType)
{
    ShapeDrawing drawing(*this, painter, zoom, origin, angle, renderType);
    if (!drawing.IsDrawn())
        return;
    const std::vector<QPointF> screen = drawing.MapPoints();
    Ellipse ellipse;
    std::optional<QPainterPath> outline;
    if (static_cast<int>(screen.size()) >= GetCompletionPoints() &&
        FitEllipse(ShapeGeometry::ToArray(screen), ellipse))
        outline = Outline(ellipse);
    drawing.DrawFittedCurve(outline, screen);
}

int CEngineDrawObjectEllipse::IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin, double angle)
{
    // Until the object is complete it counts as in view wherever its points lie, also while a
    // vertex is being moved.
    if (GetStatus() != kStatusComplete)
        return 1;
    Ellipse ellipse;
    if (!FitEllipse(m_points, ellipse))
        return 0;
    const QPointF screenCentre =
        ShapeDrawing::MapPoint(*this, ellipse.centre, zoom, origin, angle, ShapeDrawing::TurnsInLiveVideo(*this));
    // No point of the ellipse is farther from the centre than its longer semi-axis, so a + b
    // covers it at any angle. With a = 30, b = 10 and zoom 2 the value passed is 80. The square is
    // larger than the curve, so an ellipse just outside the view may still be reported as visible.
    return ShapeGeometry::SquareInView(screenCentre, (ellipse.a + ellipse.b) * zoom, targetSize) ? 1 : 0;
}

int CEngineDrawObjectEllipse::IsValidMultiPoints()
{
    return 1;
}

CKyRect CEngineDrawObjectEllipse::GetBoundRect()
{
    Ellipse ellipse;
    // A complete status outlives the removal of points, so the count is checked again before
    // fitting.
    if (GetStatus() != kStatusComplete || GetPointCount() < GetCompletionPoints() || !FitEllipse(m_points, ellipse))
        return CKyRect();
    return ShapeGeometry::SquareAbout(ellipse.centre, ellipse.a + ellipse.b);
}

int CEngineDrawObjectEllipse::HitTest(CKyPoint3DArray& region, int pointMode)
{
    if (GetStatus() != kStatusComplete)
        return kHitNone;
    const int pointsHit = ShapeGeometry::PointsHit(region, m_points, pointMode);
    if (pointsHit != kHitNone)
        return pointsHit;
    Ellipse ellipse;
    if (!FitEllipse(m_points, ellipse))
        return kHitNone;
    // Reached when PointsHit reports kHitNone; the region then has to cross the curve, and one
    // lying wholly inside the ellipse without touching it is no hit.
    const bool crossed = ShapeGeometry::CurveCrossesRegion(region, [&](const CKyPoint3DArray& side,
                                                                        CKyPoint3DArray& crossings) {
        CEngineArithmeticGeometry().GetIntersectionPoint_EllipseLine(ellipse.centre, ellipse.a, ellipse.b,
                                                                     ellipse.angle, side, crossings);
    });
    return crossed ? kHitWhole : kHitNone;
}

int CEngineDrawObjectEllipse::Completion()
{
    if (GetPointCount() < GetCompletionPoints())
        return 0;
    Ellipse ellipse;
    if (!FitEllipse(m_points, ellipse))
        return 0;
    // The status changes after a successful fit and not before, so a failed one leaves it
    // untouched.
    if (GetStatus() != kStatusMovingVertex)
        SetStatus(kStatusComplete);
    return 1;
}

int CEngineDrawObjectEllipse::GetCompletionPoints()
{
    // A general ellipse has five unknowns: two for the centre, two semi-axes and the angle.
    return 5;
}

CEngineDrawObjectBase* CEngineDrawObjectEllipse::AllocateObject(int copy)
{
    auto* ellipse = new CEngineDrawObjectEllipse();
    if (copy)
        ellipse->CloneFrom(*this);
    return ellipse;
}

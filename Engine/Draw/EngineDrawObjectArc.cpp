/*
 * Turns points into an arc by fitting a circle and leaving out the widest angular gap between
 * them. Completion runs FitSpan, which stores the gap and its two bounding angles; Draw and
 * HitTest then read these angles once the status is complete. The circle itself is not stored:
 * drawing, bounds, view test and hit test each fit it again from the points. After the points of a
 * complete arc change, Completion has to run again, or the stored angles no longer match the newly
 * fitted circle.
 */
#include "Engine/Draw/EngineDrawObjectArc.h"

#include "Engine/Draw/ShapeDrawing.h"
#include "Engine/Draw/ShapeGeometry.h"
#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// The geometry toolbox's direction from the point towards the centre, in degrees.
double TowardsCentre(const CKyPoint3D& centre, const CKyPoint3D& point)
{
    return CEngineArithmeticGeometry().GetLineAngle(centre, point) * 180.0 / std::numbers::pi;
}

// Corrects by one turn at most, so the input has to lie between -360 and 720. Both 0 and 360 pass
// unchanged, which is why the two callers can name the same direction differently.
double IntoFullTurn(double angle)
{
    if (angle < 0.0)
        angle += 360.0;
    if (angle > 360.0)
        angle -= 360.0;
    return angle;
}

// A point's angle as completion stores it: (0, 360], a point straight to the
// right of the centre at 360.
double StoredAngle(const CKyPoint3D& centre, const CKyPoint3D& point)
{
    // For a point straight to the right TowardsCentre gives 180, so 360 - 180 + 180 = 360, which
    // stays.
    return IntoFullTurn(360.0 - TowardsCentre(centre, point) + 180.0);
}

// The same direction as drawing an incomplete arc measures it: [0, 360).
double DrawingAngle(const CKyPoint3D& centre, const CKyPoint3D& point)
{
    // The same 180 gives 360 - (180 + 180) = 0 here.
    return IntoFullTurn(360.0 - (TowardsCentre(centre, point) + 180.0));
}

struct Span
{
    double gap = 0.0;
    double start = 0.0;
    // Keeps -1 only if no gap was found, as with an empty list; a single angle already yields a
    // gap of 360.
    double end = -1.0;
};

// The largest gap between neighbouring angles and the angles on either side
// of it; of equal gaps the first in ascending order wins.
Span LargestGap(std::vector<double> angles)
{
    std::sort(angles.begin(), angles.end(), [](double a, double b) {
        return CEngineDrawObjectArc::PtAngleSorter(&a, &b) < 0;
    });
    Span span;
    const std::size_t n = angles.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The first entry closes the circle from the last angle across 0. For 10, 40 and 300 the
        // gaps are 70, 30 and 260, so start becomes 40 and end 300: the arc runs clockwise from 40
        // through 10 to 300.
        const double gap = i == 0 ? 360.0 - angles[n - 1] + angles[0] : angles[i] - angles[i - 1];
        if (gap > span.gap) {
            span.gap = gap;
            span.end = angles[i];
            span.start = i == 0 ? angles[n - 1] : angles[i - 1];
        }
    }
    return span;
}

// Clockwise on the screen from the start angle to the end angle.
QPainterPath ArcPath(const CKyPoint3D& centre, double radius, double start, double end)
{
    const QRectF box(centre.x - radius, centre.y - radius, 2.0 * radius, 2.0 * radius);
    // The inner fmod may be negative; adding 360 and reducing again gives a sweep from 0 up to but
    // not including 360. Start 40 and end 300 give -260, then 100.
    const double clockwise = std::fmod(std::fmod(start - end, 360.0) + 360.0, 360.0);
    QPainterPath path;
    path.arcMoveTo(box, start);
    // Qt counts positive sweeps counter-clockwise, hence the minus sign.
    path.arcTo(box, start, -clockwise);
    return path;
}

} // namespace

CEngineDrawObjectArc::CEngineDrawObjectArc()
{
    m_type = kType;
}

CEngineDrawObjectArc::~CEngineDrawObjectArc() = default;

int CEngineDrawObjectArc::PtAngleSorter(const double* first, const double* second)
{
    if (*first == *second)
        return 0;
    return *first > *second ? 1 : -1;
}

void CEngineDrawObjectArc::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType)
{
    ShapeDrawing drawing(*this, painter, zoom, origin, angle, renderType);
    if (!drawing.IsDrawn())
        return;
    const std::vector<QPointF> screen = drawing.MapPoints();
    const CKyPoint3DArray screenPoints = ShapeGeometry::ToArray(screen);
    CKyPoint3D centre;
    double radius = 0.0;
    // The fit uses mapped points, so centre and radius are already in screen units and need no
    // zoom. With too few points or no fit, only the handles are drawn.
    if (screenPoints.GetCount() >= GetCompletionPoints() &&
        ShapeGeometry::FitCircle(screenPoints, centre, radius)) {
        // The stored angles turn with the points: the turn is clockwise on
        // the screen, the angles count counter-clockwise.
        double start = m_startAngle - angle;
        double end = m_endAngle - angle;
        // Until completion the stored angles may be unset or out of date, so the span is measured
        // from the screen points. These already include the turn, so angle is not subtracted
        // again.
        if (GetStatus() != kStatusComplete) {
            std::vector<double> angles;
            for (const CKyPoint3D& point : screenPoints)
                angles.push_back(DrawingAngle(centre, point));
            const Span span = LargestGap(std::move(angles));
            start = span.start;
            end = span.end;
        }
        // The halo and the state and render-type colours apply while the arc
        // is entered too.
        drawing.DrawOutline(ArcPath(centre, radius, start, end));
    }
    if (GetStatus() != kStatusComplete)
        ShapePainting::Handles(painter, m_displayProperties, screen, ShapeDrawing::kHandleRadius,
                               GetMouseOveredPoint());
    else
        drawing.DrawPointHandles(screen);
}

int CEngineDrawObjectArc::IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin, double angle)
{
    if (GetStatus() != kStatusComplete)
        return 1;
    CKyPoint3D centre;
    double radius = 0.0;
    if (!ShapeGeometry::FitCircle(m_points, centre, radius))
        return 0;
    const QPointF screenCentre =
        ShapeDrawing::MapPoint(*this, centre, zoom, origin, angle, ShapeDrawing::TurnsInLiveVideo(*this));
    // This fit uses the unmapped points, so the radius is scaled by zoom here. The test covers the
    // whole circle's square and can pass while the arc itself is out of view.
    return ShapeGeometry::SquareInView(screenCentre, radius * zoom, targetSize) ? 1 : 0;
}

int CEngineDrawObjectArc::IsValidMultiPoints()
{
    return 1;
}

CKyRect CEngineDrawObjectArc::GetBoundRect()
{
    CKyPoint3D centre;
    double radius = 0.0;
    if (GetStatus() != kStatusComplete || GetPointCount() < GetCompletionPoints() ||
        !ShapeGeometry::FitCircle(m_points, centre, radius))
        return CKyRect();
    return ShapeGeometry::SquareAbout(centre, radius);
}

int CEngineDrawObjectArc::HitTest(CKyPoint3DArray& region, int pointMode)
{
    if (GetStatus() != kStatusComplete)
        return kHitNone;
    // Points are tested before the curve, so a point hit takes precedence over kHitWhole.
    const int pointsHit = ShapeGeometry::PointsHit(region, m_points, pointMode);
    if (pointsHit != kHitNone)
        return pointsHit;
    CKyPoint3D centre;
    double radius = 0.0;
    if (!ShapeGeometry::FitCircle(m_points, centre, radius))
        return kHitNone;
    // The sweep counts counter-clockwise from the end angle to the start angle, the reverse of the
    // drawing direction. Start 200 and end 10 give 190; start 40 and end 300 give 40 + 360 - 300 =
    // 100.
    const double sweep =
        m_endAngle <= m_startAngle ? m_startAngle - m_endAngle : m_startAngle + 360.0 - m_endAngle;
    const bool crossed = ShapeGeometry::CurveCrossesRegion(region, [&](const CKyPoint3DArray& side,
                                                                        CKyPoint3DArray& crossings) {
        CEngineArithmeticGeometry().GetIntersectionPoint_ArcLine(centre, radius, m_endAngle, sweep, side, crossings);
    });
    return crossed ? kHitWhole : kHitNone;
}

int CEngineDrawObjectArc::FitSpan(CKyPoint3D& centre, double& radius)
{
    if (!ShapeGeometry::FitCircle(m_points, centre, radius))
        return 0;
    std::vector<double> angles;
    for (const CKyPoint3D& point : m_points)
        angles.push_back(StoredAngle(centre, point));
    const Span span = LargestGap(std::move(angles));
    m_largestGap = span.gap;
    m_startAngle = span.start;
    m_endAngle = span.end;
    return 1;
}

int CEngineDrawObjectArc::Completion()
{
    if (GetPointCount() < GetCompletionPoints())
        return 0;
    CKyPoint3D centre;
    double radius = 0.0;
    if (!FitSpan(centre, radius))
        return 0;
    // While a vertex is being moved the angles are refreshed but the status stays, so the move is
    // not ended here.
    if (GetStatus() != kStatusMovingVertex)
        SetStatus(kStatusComplete);
    return 1;
}

int CEngineDrawObjectArc::GetCompletionPoints()
{
    return 3;
}

// Returns a new object that the caller owns. The arc's own fields are private to this class and
// copied one by one, so a field added later needs its own line here.
CEngineDrawObjectBase* CEngineDrawObjectArc::AllocateObject(int copy)
{
    auto* arc = new CEngineDrawObjectArc();
    if (copy) {
        arc->CloneFrom(*this);
        arc->m_largestGap = m_largestGap;
        arc->m_startAngle = m_startAngle;
        arc->m_endAngle = m_endAngle;
    }
    return arc;
}

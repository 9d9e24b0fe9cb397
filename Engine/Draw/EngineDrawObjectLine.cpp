/*
 * Draws, culls and hit tests a straight line given by two or more points, with optional arrowheads
 * at its ends. Draw maps the points to the screen and fits a segment there; Completion runs the
 * same fit in image pixels to decide whether the points give a line at all. The view test, the
 * bounds and the hit test work from the points without fitting. Until the status is complete, Draw
 * takes a separate path with the plain line colour, and bounds and hit test report nothing.
 */
#include "Engine/Draw/EngineDrawObjectLine.h"

#include "Engine/Draw/ShapeDrawing.h"
#include "Engine/Draw/ShapeGeometry.h"
#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"

#include <QPainter>


namespace {

// The fitted segment of the points; false when they give no line.
bool FitSegment(const CKyPoint3DArray& points, CKyPoint3D& first, CKyPoint3D& second)
{
    // A least-squares fit, whose two end points are written to first and second. Callers must not
    // use them after a false result.
    const CEngineArithmeticGeometry geometry;
    return geometry.GetFitLine(points, first, second, CEngineArithmeticGeometry::FL_L2, 0.0) != 0;
}

// Drops z, as the painter works in two dimensions.
QPointF ToQPoint(const CKyPoint3D& point)
{
    return {point.x, point.y};
}

// The arrowheads that are switched on, filled in one colour.
void DrawCaps(QPainter& painter, bool start, bool end, const QPointF& first, const QPointF& second,
              const D3DCOLORVALUE& colour)
{
    if (start || end)
        ShapePainting::Fill(painter, ShapePainting::LineArrowheads(first, second, start, end), colour);
}

} // namespace

CEngineDrawObjectLine::CEngineDrawObjectLine()
{
    m_type = kType;
}

CEngineDrawObjectLine::~CEngineDrawObjectLine() = default;

void CEngineDrawObjectLine::SetShowStartCap(int show)
{
    m_showStartCap = show;
}

int CEngineDrawObjectLine::GetShowStartCap()
{
    return m_showStartCap;
}

void CEngineDrawObjectLine::SetShowEndCap(int show)
{
    m_showEndCap = show;
}

int CEngineDrawObjectLine::GetShowEndCap()
{
    return m_showEndCap;
}

void CEngineDrawObjectLine::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType)
{
    ShapeDrawing drawing(*this, painter, zoom, origin, angle, renderType);
    if (!drawing.IsDrawn())
        return;
    const std::vector<QPointF> screen = drawing.MapPoints();
    const CEngineDisplayProperties& colours = m_displayProperties;

    // Also taken while a vertex is being moved, since that status is not complete either.
    if (GetStatus() != kStatusComplete) {
        // The rubber band while the line is entered, in its plain colour.
        if (screen.size() == 2) {
            // Two points are joined directly without a fit, so the band follows them even when
            // they coincide and no line could be fitted.
            ShapePainting::Stroke(painter, ShapePainting::Segment(screen[0], screen[1]), colours.GetColorObjectLine(),
                                  ShapeDrawing::kOutlineWidth);
            DrawCaps(painter, m_showStartCap != 0, m_showEndCap != 0, screen[0], screen[1],
                     colours.GetColorObjectLine());
            ShapePainting::Handles(painter, colours, screen, ShapeDrawing::kHandleRadius, -1);
        } else {
            // Reached with no point, one point, or more than two. When the fit gives no segment
            // the handles are still drawn, so a first point is visible before the second is
            // placed.
            CKyPoint3D first;
            CKyPoint3D second;
            if (FitSegment(ShapeGeometry::ToArray(screen), first, second))
                ShapePainting::Stroke(painter, ShapePainting::Segment(ToQPoint(first), ToQPoint(second)),
                                      colours.GetColorObjectLine(), ShapeDrawing::kOutlineWidth);
            ShapePainting::Handles(painter, colours, screen, ShapeDrawing::kCreatingHandleRadius, -1);
        }
        return;
    }

    CKyPoint3D first;
    CKyPoint3D second;
    // Fitting the mapped points gives end points already in screen units. The arrowheads take the
    // outline's colour from the drawing so that both match.
    if (FitSegment(ShapeGeometry::ToArray(screen), first, second)) {
        drawing.DrawOutline(ShapePainting::Segment(ToQPoint(first), ToQPoint(second)));
        DrawCaps(painter, m_showStartCap != 0, m_showEndCap != 0, ToQPoint(first), ToQPoint(second),
                 drawing.OutlineColour());
    }
    // Outside the test above, so the points stay visible when the fit fails, and after the line,
    // so the handles lie on top of it.
    drawing.DrawPointHandles(screen);
}

int CEngineDrawObjectLine::IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin, double angle)
{
    const bool turn = ShapeDrawing::TurnsInLiveVideo(*this);
    std::vector<QPointF> screen;
    for (const CKyPoint3D& point : m_points) {
        screen.push_back(ShapeDrawing::MapPoint(*this, point, zoom, origin, angle, turn));
        // One visible point settles the question and saves the crossing test below.
        if (ShapeGeometry::InView(screen.back(), targetSize))
            return 1;
    }
    if (screen.empty())
        return 0;
    const CEngineArithmeticGeometry geometry;
    CKyPoint3DArray crossings;
    // A line can cross the view with both ends outside it: on a 100 by 100 target, the points
    // (-10, 50) and (200, 50) are both out of view, yet the segment between them cuts the left and
    // right borders.
    return geometry.GetIntersectionPoint_PolygonLine(ShapeGeometry::ViewBorder(targetSize),
                                                     ShapeGeometry::ToArray(screen), crossings, 1)
               ? 1
               : 0;
}

int CEngineDrawObjectLine::IsValidMultiPoints()
{
    return 1;
}

CKyRect CEngineDrawObjectLine::GetBoundRect()
{
    if (GetStatus() != kStatusComplete)
        return CKyRect();
    // Covers the stored points rather than the fitted segment, so no fit is needed and none can
    // fail.
    return ShapeGeometry::BoundOf(m_points);
}

int CEngineDrawObjectLine::HitTest(CKyPoint3DArray& region, int pointMode)
{
    // Fewer than three corners enclose no area, so such a region cannot hit.
    if (GetStatus() != kStatusComplete || region.GetCount() < 3)
        return kHitNone;
    const int pointsHit = ShapeGeometry::PointsHit(region, m_points, pointMode);
    if (pointsHit != kHitNone)
        return pointsHit;
    const CEngineArithmeticGeometry geometry;
    CKyPoint3DArray crossings;
    // Tests the region's sides against the stored points, after the vertices have had their chance
    // to give a more exact result.
    return geometry.GetIntersectionPoint_PolygonLine(region, m_points, crossings, 1) ? kHitWhole : kHitNone;
}

int CEngineDrawObjectLine::Completion()
{
    if (GetPointCount() < GetCompletionPoints())
        return 0;
    CKyPoint3D first;
    CKyPoint3D second;
    // Two points in the same place pass the count but give no line, so the object stays incomplete
    // until they differ.
    if (!FitSegment(m_points, first, second))
        return 0;
    if (GetStatus() != kStatusMovingVertex)
        SetStatus(kStatusComplete);
    return 1;
}

int CEngineDrawObjectLine::GetCompletionPoints()
{
    return 2;
}

CEngineDrawObjectBase* CEngineDrawObjectLine::AllocateObject(int copy)
{
    auto* line = new CEngineDrawObjectLine();
    if (copy) {
        line->CloneFrom(*this);
        // CloneFrom is the base version and knows nothing of the arrowheads, so they are copied
        // here. A flag added to this class needs a line here too.
        line->m_showStartCap = m_showStartCap;
        line->m_showEndCap = m_showEndCap;
    }
    return line;
}

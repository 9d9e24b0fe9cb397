/*
 * Draws and hit-tests shapes made of straight edges between points. Draw lets a ShapeDrawing
 * decide whether anything shows, maps the points, strokes the edges and puts handles on top.
 * HitTest lets the points decide first and looks at the outline only when they settle nothing.
 * Both need the same closed flag for a shape, or its closing edge would be visible but not hit, or
 * the reverse.
 */
#include "Engine/Draw/ShapeChain.h"

#include "Engine/Draw/EngineDrawObjectBase.h"
#include "Engine/Draw/ShapeDrawing.h"
#include "Engine/Draw/ShapeGeometry.h"
#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"

void ShapeChain::DrawEdges(ShapeDrawing& drawing, const std::vector<QPointF>& corners, bool closed)
{
    for (std::size_t i = 1; i < corners.size(); ++i)
        drawing.DrawOutline(ShapePainting::Segment(corners[i - 1], corners[i]));
    // Two corners have no separate closing edge; it would only stroke the same segment again.
    if (closed && corners.size() >= 3)
        drawing.DrawOutline(ShapePainting::Segment(corners.back(), corners.front()));
}

void ShapeChain::Draw(CEngineDrawObjectBase& object, QPainter& painter, double zoom, const CKyPoint3D& origin,
                      double angle, int renderType, bool closed)
{
    ShapeDrawing drawing(object, painter, zoom, origin, angle, renderType);
    if (!drawing.IsDrawn())
        return;
    const std::vector<QPointF> screen = drawing.MapPoints();
    // Edges look the same in every status.
    DrawEdges(drawing, screen, closed);
    // While the object is entered, the handles appear in every render type; once it is complete,
    // only when it is selected and the render type is 0. The mapped points keep the object's
    // order, so the moused-over index fits them.
    if (object.GetStatus() != CEngineDrawObjectBase::kStatusComplete || (object.IsSelected() && renderType == 0))
        ShapePainting::Handles(painter, *object.GetEngineDisplayPropertiesPtr(), screen, ShapeDrawing::kHandleRadius,
                               object.GetMouseOveredPoint());
}

std::vector<QPointF> ShapeChain::ViewPoints(const CEngineDrawObjectBase& object, const CKyPoint3DArray& points,
                                            double zoom, const CKyPoint3D& origin, double angle)
{
    // Asked once for the whole chain. Unlike ShapeDrawing::Map, this takes no account of a render
    // type.
    const bool turn = ShapeDrawing::TurnsInLiveVideo(object);
    std::vector<QPointF> screen;
    screen.reserve(static_cast<std::size_t>(points.GetCount()));
    for (const CKyPoint3D& point : points)
        screen.push_back(ShapeDrawing::MapPoint(object, point, zoom, origin, angle, turn));
    return screen;
}

int ShapeChain::HitTest(const CKyPoint3DArray& points, const CKyPoint3DArray& outline, CKyPoint3DArray& region,
                        int pointMode, bool closed)
{
    const int pointsHit = ShapeGeometry::PointsHit(region, points, pointMode);
    if (pointsHit != CEngineDrawObjectBase::kHitNone)
        return pointsHit;
    // A single point has no edge to cross.
    if (outline.GetCount() < 2)
        return CEngineDrawObjectBase::kHitNone;
    const CEngineArithmeticGeometry geometry;
    // This also runs in point mode when no point was inside, so a click on an edge reports the
    // whole object there too. A region lying wholly inside a closed chain crosses no edge and is
    // no hit.
    for (const CKyPoint3DArray& side : ShapeGeometry::RegionSides(region)) {
        CKyPoint3DArray crossings;
        const int crossed = closed ? geometry.GetIntersectionPoint_PolygonLine(outline, side, crossings, 1)
                                   : geometry.GetIntersectionPoint_PolylineLine(outline, side, crossings, 1);
        if (crossed)
            return CEngineDrawObjectBase::kHitWhole;
    }
    return CEngineDrawObjectBase::kHitNone;
}

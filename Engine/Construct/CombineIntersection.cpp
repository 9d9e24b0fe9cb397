/*
 * Works out where two measured shapes cross by picking a calculation from the pair of shape codes.
 * Find runs Turn with the sources as given and, when that yields no point, once more with them
 * swapped, so a mixed pair needs its calculation in one order only. Turn refits circles and
 * ellipses from the sources' points on each call, and a failed fit leaves the result without
 * points. Polylines, polygons and rectangles are broken into edges, which are crossed one at a
 * time. Nothing is kept between calls.
 */
#include "Engine/Construct/CombineIntersection.h"

#include "Engine/Construct/MeasureCombine.h"
#include "Engine/Draw/EngineDrawObjectArc.h"
#include "Engine/Draw/EngineDrawObjectRectangle.h"
#include "Engine/Draw/ShapeGeometry.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"

#include <functional>
#include <vector>

using MC = MeasureCombine;

namespace {

// Tolerance for PtInLine. A crossing calculated in floating point seldom falls exactly on its
// edge, so an exact test would drop real ones.
constexpr double kOnEdge = 0.001;
// Last argument of the line crossing calls: kUnbounded where the line is a source of its own,
// kBounded where it is one edge of an outline.
constexpr int kUnbounded = 0;
constexpr int kBounded = 1;

struct Circle
{
    CKyPoint3D centre;
    double radius = 0.0;
};

// The angle belongs to a and b in the order the fit returned them, so the values must be passed on
// together and unswapped.
struct Ellipse
{
    CKyPoint3D centre;
    double a = 0.0;
    double b = 0.0;
    // As fitted: counter-clockwise on the screen, the toolbox's own sense.
    double angle = 0.0;
};

std::optional<Circle> CircleOf(CEngineCastingMeasureObject& source)
{
    Circle circle;
    if (!ShapeGeometry::FitCircle(*source.GetPoints(), circle.centre, circle.radius))
        return std::nullopt;
    return circle;
}

std::optional<Ellipse> EllipseOf(CEngineCastingMeasureObject& source)
{
    Ellipse ellipse;
    if (!CEngineArithmeticGeometry().GetFitEllipse(*source.GetPoints(), ellipse.centre, ellipse.a, ellipse.b,
                                                   ellipse.angle))
        return std::nullopt;
    return ellipse;
}

// The shapes EdgesOf can break into edges. A plain line is left out because Turn deals with it as
// an unbounded line before asking.
bool IsOutline(uint32_t shape)
{
    return shape == MC::kPolyline || shape == MC::kPolygon || shape == MC::kRectangle;
}

// The corners of a rectangle as its completion found them; none for a
// source that is not a drawn rectangle.
CKyPoint3DArray CornersOf(CEngineCastingMeasureObject& source)
{
    const auto* rectangle = dynamic_cast<const CEngineDrawObjectRectangle*>(&source);
    return rectangle != nullptr ? rectangle->GetVertex() : CKyPoint3DArray();
}

// The outline that another shape's edges are crossed with: a rectangle's
// corners, else the vertices.
CKyPoint3DArray OutlineOf(CEngineCastingMeasureObject& source)
{
    return MC::ShapeOf(source) == MC::kRectangle ? CornersOf(source) : *source.GetPoints();
}

// The edges of a polyline (between neighbours), a polygon (and the closing
// one from the first to the last vertex) or a rectangle (from the last
// corner to the first, then round).
std::vector<CKyPoint3DArray> EdgesOf(CEngineCastingMeasureObject& source)
{
    std::vector<CKyPoint3DArray> edges;
    const uint32_t shape = MC::ShapeOf(source);
    if (shape == MC::kRectangle) {
        const CKyPoint3DArray corners = CornersOf(source);
        const int n = corners.GetCount();
        // Adding n before the remainder keeps the index from going negative. With four corners the
        // edges are 3-0, 0-1, 1-2 and 2-3. Without corners the loop body never runs, so there is
        // no remainder by zero.
        for (int i = 0; i < n; ++i)
            edges.push_back(ShapeGeometry::Pair(corners[(i + n - 1) % n], corners[i]));
        return edges;
    }
    const CKyPoint3DArray& points = *source.GetPoints();
    // Starting at 1 gives one edge fewer than there are points, and none for an empty or
    // single-point source.
    for (int i = 1; i < points.GetCount(); ++i)
        edges.push_back(ShapeGeometry::Pair(points[i - 1], points[i]));
    // The count test keeps a polygon of one vertex from getting an edge from that vertex to
    // itself.
    if (shape == MC::kPolygon && points.GetCount() > 1)
        edges.push_back(ShapeGeometry::Pair(points[0], points[points.GetCount() - 1]));
    return edges;
}

// The crossings of each edge with a curve, kept where they lie on the edge.
void AlongEdges(CEngineCastingMeasureObject& outline, CKyPoint3DArray& found,
                const std::function<void(const CKyPoint3DArray& edge, CKyPoint3DArray& crossings)>& cross)
{
    const CEngineArithmeticGeometry geometry;
    for (const CKyPoint3DArray& edge : EdgesOf(outline)) {
        // A new array for each edge, so that the crossings of one edge are not tested against the
        // next. A crossing at a shared corner can pass for both edges and is then added twice.
        CKyPoint3DArray crossings;
        cross(edge, crossings);
        for (const CKyPoint3D& point : crossings)
            if (geometry.PtInLine(edge, point, kOnEdge))
                found.Add(point);
    }
}

// The arc's sweep, counter-clockwise on the screen from its end angle.
bool ArcSpan(CEngineCastingMeasureObject& source, double& start, double& sweep)
{
    const auto* arc = dynamic_cast<const CEngineDrawObjectArc*>(&source);
    if (arc == nullptr)
        return false;
    const double s = arc->GetStartAngle();
    const double e = arc->GetEndAngle();
    start = e;
    // The sweep runs from the end angle up to the start angle, with a full turn added when that
    // passes zero. Start 90 and end 30 give 30 and a sweep of 60; start 30 and end 300 give 300
    // and a sweep of 90. Equal angles give a sweep of 0.
    sweep = e <= s ? s - e : s + 360.0 - e;
    return true;
}

} // namespace

std::optional<CombineIntersection::Found> CombineIntersection::Find(CEngineCastingMeasureObject& first,
                                                                     CEngineCastingMeasureObject& second)
{
    // The second round serves pairs such as circle and line: the circle branch of Turn has no case
    // for a line, but with the line first the pair is found. Only the points decide, since Turn
    // may set a mask and still find nothing.
    for (const auto& [one, other] : {std::pair{&first, &second}, std::pair{&second, &first}}) {
        Found found = Turn(*one, *other);
        if (found.points.GetCount() > 0)
            return found;
    }
    return std::nullopt;
}

// The branches go by the first shape: line, circle or arc, ellipse, then outlines. Each of the
// first three returns, so an outline is reached only when the first shape is none of them. A new
// pair must be placed where one of its two orders arrives.
CombineIntersection::Found CombineIntersection::Turn(CEngineCastingMeasureObject& first,
                                                     CEngineCastingMeasureObject& other)
{
    const CEngineArithmeticGeometry geometry;
    const uint32_t a = MC::ShapeOf(first);
    const uint32_t b = MC::ShapeOf(other);
    const bool round = b == MC::kCircle || b == MC::kArc;
    Found found;
    CKyPoint3DArray& points = found.points;
    if (a == MC::kLine) {
        const CKyPoint3DArray& line = *first.GetPoints();
        // An arc is recorded with the circle's bit, as it is crossed as its whole circle here. The
        // mask is set even for a shape without a case below, which does no harm because Find drops
        // a result without points.
        found.mask = MC::kLine | (round ? MC::kCircle : b);
        if (b == MC::kLine) {
            CKyPoint3D crossing;
            if (geometry.GetIntersectionPoint(line, *other.GetPoints(), crossing, kUnbounded))
                points.Add(crossing);
        } else if (round) {
            if (const std::optional<Circle> circle = CircleOf(other))
                geometry.GetIntersectionPoint_CicleLine(circle->centre, circle->radius, line, points);
        } else if (b == MC::kEllipse) {
            if (const std::optional<Ellipse> e = EllipseOf(other))
                geometry.GetIntersectionPoint_EllipseLine(e->centre, e->a, e->b, e->angle, line, points);
        } else if (b == MC::kPolyline) {
            geometry.GetIntersectionPoint_PolylineLine(*other.GetPoints(), line, points, kUnbounded);
        } else if (b == MC::kPolygon || b == MC::kRectangle) {
            geometry.GetIntersectionPoint_PolygonLine(OutlineOf(other), line, points, kUnbounded);
        }
        return found;
    }
    if (a == MC::kCircle || a == MC::kArc) {
        const std::optional<Circle> circle = CircleOf(first);
        if (!circle)
            return found;
        if (round) {
            found.mask = MC::kCircle;
            if (const std::optional<Circle> two = CircleOf(other))
                geometry.GetIntersectionPoint_CircleCircle(circle->centre, circle->radius, two->centre, two->radius,
                                                           points);
        } else if (b == MC::kEllipse) {
            found.mask = MC::kCircle | MC::kEllipse;
            if (const std::optional<Ellipse> e = EllipseOf(other))
                geometry.GetIntersectionPoint_CircleEllipse(circle->centre, circle->radius, e->centre, e->a, e->b,
                                                            e->angle, points);
        }
        return found;
    }
    if (a == MC::kEllipse) {
        if (b != MC::kEllipse)
            return found;
        found.mask = MC::kEllipse;
        const std::optional<Ellipse> one = EllipseOf(first);
        // The second fit is tried only after the first succeeds, so testing two alone also proves
        // that one holds a value.
        const std::optional<Ellipse> two = one ? EllipseOf(other) : std::nullopt;
        if (two)
            geometry.GetIntersectionPoint_EllipseEllipse(one->centre, one->a, one->b, one->angle, two->centre, two->a,
                                                         two->b, two->angle, points);
        return found;
    }
    if (!IsOutline(a))
        return found;
    // Here the circle and the arc part ways, so round is not used: against edges the arc needs its
    // sweep, and its mask stays 0.
    if (b == MC::kCircle) {
        found.mask = MC::kLine | MC::kCircle;
        if (const std::optional<Circle> circle = CircleOf(other))
            AlongEdges(first, points, [&](const CKyPoint3DArray& edge, CKyPoint3DArray& crossings) {
                geometry.GetIntersectionPoint_CicleLine(circle->centre, circle->radius, edge, crossings);
            });
    } else if (b == MC::kEllipse) {
        found.mask = MC::kLine | MC::kEllipse;
        if (const std::optional<Ellipse> e = EllipseOf(other))
            AlongEdges(first, points, [&](const CKyPoint3DArray& edge, CKyPoint3DArray& crossings) {
                geometry.GetIntersectionPoint_EllipseLine(e->centre, e->a, e->b, e->angle, edge, crossings);
            });
    } else if (b == MC::kArc) {
        const std::optional<Circle> circle = CircleOf(other);
        double start = 0.0;
        double sweep = 0.0;
        // Both the fit and the angles are needed. A source coded as an arc whose object is not a
        // CEngineDrawObjectArc finds nothing rather than being crossed as a whole circle.
        if (circle && ArcSpan(other, start, sweep))
            AlongEdges(first, points, [&](const CKyPoint3DArray& edge, CKyPoint3DArray& crossings) {
                geometry.GetIntersectionPoint_ArcLine(circle->centre, circle->radius, start, sweep, edge, crossings);
            });
    } else if (IsOutline(b) && b >= a) {
        // Outlines meet edge by edge, the polyline row first: a polyline is
        // crossed as a polyline, polygons and rectangles as closed outlines.
        const CKyPoint3DArray outline = OutlineOf(other);
        // The test b >= a on the shape codes lets two different outlines through in one order
        // only; the other order returns empty. These edges do not pass through AlongEdges, so
        // kOnEdge plays no part and kBounded must be given.
        for (const CKyPoint3DArray& edge : EdgesOf(first)) {
            if (b == MC::kPolyline)
                geometry.GetIntersectionPoint_PolylineLine(outline, edge, points, kBounded);
            else
                geometry.GetIntersectionPoint_PolygonLine(outline, edge, points, kBounded);
        }
    }
    return found;
}

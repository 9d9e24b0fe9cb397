/*
 * Builds, draws and hit-tests the angle between two fitted lines. CanCombineObject offers either
 * the parallel variant or the inner and outer ones, and CalcCombineObject turns the chosen one
 * into vertices plus a stored value. Parallel lines give a plain two-point segment; other pairs
 * give an arc of seven points in a fixed order that drawing, bounds, hit test and completion all
 * rely on. The arc runs clockwise on the target from its first point, so inner and outer differ in
 * which arm comes first and in the value.
 */
#include "Engine/Construct/EngineMeasureCombineObjectAngle.h"

#include "Engine/Construct/MeasureCombine.h"
#include "Engine/Draw/ShapeDrawing.h"
#include "Engine/Draw/ShapeGeometry.h"
#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Measure/EngineMeasureTypes.h"
#include "Engine/Measure/MeasureShape.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace R = EngineMeasureResult;
using MC = MeasureCombine;

namespace {

constexpr int kSegmentPoints = 2;
// The order is fixed: 0 is the arc's start, 1 the vertex, 2 the arc's end, 3 and 4 the ends of one
// tick, 5 and 6 those of the other. The two helpers that add the points and every reader of them
// must agree on it.
constexpr int kArcPoints = 7;
constexpr double kStraight = 180.0;
constexpr double kHalfMark = 50.0;

double Planar(const CKyPoint3D& a, const CKyPoint3D& b)
{
    return CEngineArithmeticGeometry().GetDistance(a, b, 0);
}

bool FitLine(const CKyPoint3DArray& points, CKyPoint3D& first, CKyPoint3D& second)
{
    return CEngineArithmeticGeometry().GetFitLine(points, first, second, CEngineArithmeticGeometry::FL_L2, 0.0) !=
           0;
}

// A test only: the fitted ends are thrown away, and CrossingAngle fits the lines again when it
// needs them.
bool BothFit(const CKyPoint3DArray& first, const CKyPoint3DArray& second)
{
    CKyPoint3D a;
    CKyPoint3D b;
    return FitLine(first, a, b) && FitLine(second, a, b);
}

// The mid point of a source's first two points.
CKyPoint3D FirstMidPoint(CEngineCastingMeasureObject& source)
{
    CKyPoint3D first;
    CKyPoint3D second;
    if (!source.GetPoint(0, first) || !source.GetPoint(1, second))
        throw std::invalid_argument("a line of fewer than two points");
    return CEngineArithmeticGeometry().GetMidPoint(first, second);
}

CKyPoint3D ToPoint(const QPointF& point)
{
    return CKyPoint3D(point.x(), point.y(), 0.0);
}

// The target direction from a to b in degrees, clockwise on the target.
double TargetDirection(const QPointF& a, const QPointF& b)
{
    return MC::Direction(ToPoint(a), ToPoint(b));
}

} // namespace

CEngineMeasureCombineObjectAngle::CEngineMeasureCombineObjectAngle()
{
    MeasureShape::Construct(*this, *this, kType, 0);
}

CEngineMeasureCombineObjectAngle::~CEngineMeasureCombineObjectAngle() = default;

void CEngineMeasureCombineObjectAngle::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle,
                                            int renderType)
{
    MC::DrawFigure(*this, *this, painter, zoom, origin, angle, renderType,
                   [this](const ShapeDrawing& drawing) -> std::optional<MC::Figure> {
                       // The segment below reads the first two mapped points, so an object with
                       // fewer has no figure.
                       if (GetPointCount() < kSegmentPoints)
                           return std::nullopt;
                       std::vector<QPointF> p;
                       for (const CKyPoint3D& point : m_points)
                           p.push_back(drawing.Map(point));
                       MC::Figure figure;
                       if (GetPointCount() < kArcPoints ||
                           (m_combineOption.GetOption() == kParallel && Angle() == 0.0)) {
                           figure.stroked = ShapePainting::Segment(p[0], p[1]);
                           return figure;
                       }
                       // Clockwise on the target by the angle itself, so that the
                       // arc is the angle whatever its size.
                       const double radius = std::hypot(p[0].x() - p[1].x(), p[0].y() - p[1].y());
                       const QRectF circle(p[1].x() - radius, p[1].y() - radius, 2.0 * radius, 2.0 * radius);
                       figure.stroked.moveTo(p[0]);
                       // Qt measures arc angles counter-clockwise, while target directions run
                       // clockwise, hence 360 minus the direction and a negative sweep. With the
                       // first arm at direction 30 and an angle of 60, the arc starts at 330 and
                       // sweeps -60 to 270, which is direction 90.
                       figure.stroked.arcTo(circle, 360.0 - TargetDirection(p[1], p[0]), -Angle());
                       figure.stroked.addPath(ShapePainting::Segment(p[3], p[4]));
                       figure.stroked.addPath(ShapePainting::Segment(p[5], p[6]));
                       // Each tip on an end of the arc, pointing on along it.
                       figure.filled.addPath(ShapePainting::Arrowhead(p[0], TargetDirection(p[0], p[1]) + 90.0));
                       // The first arrowhead adds 90 to the direction towards the vertex and this
                       // one to the direction away from it, so the two tips point opposite ways
                       // round the circle. An arc from 30 to 90 gets tips at 300 (210 + 90) and
                       // 180 (90 + 90).
                       figure.filled.addPath(ShapePainting::Arrowhead(p[2], TargetDirection(p[1], p[2]) + 90.0));
                       return figure;
                   });
}

int CEngineMeasureCombineObjectAngle::IsValidViewPort(QSizeF& /*targetSize*/, double /*zoom*/,
                                                      CKyPoint3D /*origin*/, double /*angle*/)
{
    return 1;
}

int CEngineMeasureCombineObjectAngle::IsValidMultiPoints()
{
    return 0;
}

CKyRect CEngineMeasureCombineObjectAngle::GetBoundRect()
{
    if (GetStatus() != kStatusComplete)
        return CKyRect();
    if (GetPointCount() < 3)
        return MeasureShape::Bound(ShapeGeometry::BoundOf(m_points), *this);
    // The square is sized by the arc's radius about the vertex, so it does not depend on which
    // part of the circle the arc covers.
    return MeasureShape::Bound(ShapeGeometry::SquareAbout(m_points[1], Planar(m_points[1], m_points[0])), *this);
}

int CEngineMeasureCombineObjectAngle::HitTest(CKyPoint3DArray& region, int /*pointMode*/)
{
    if (GetStatus() != kStatusComplete)
        return kHitNone;
    // Having every vertex inside the region counts as a hit before any crossing is looked for,
    // since a figure lying wholly inside may cross none of the region's sides.
    if (ShapeGeometry::PointsInside(region, m_points).count == GetPointCount())
        return kHitWhole;
    const CEngineArithmeticGeometry geometry;
    if (GetPointCount() < 3) {
        CKyPoint3DArray crossings;
        return geometry.GetIntersectionPoint_PolygonLine(region, m_points, crossings, 1) ? kHitWhole : kHitNone;
    }
    if (region.GetCount() < 4)
        throw std::invalid_argument("an arc is hit-tested against four sides");
    const CKyPoint3D centre = m_points[1];
    const double radius = Planar(centre, m_points[0]);
    // Counter-clockwise on the screen from the arc's end back to its start.
    const double start = MC::ScreenAngle(centre, m_points[2]);
    // The stored arc runs clockwise from point 0 to point 2, so the counter-clockwise sweep starts
    // at point 2. With point 0 at 30 and point 2 at 300 the difference is -270, and adding a full
    // turn gives the true sweep of 90. Only the arc is tested for crossings, not the ticks.
    double sweep = MC::ScreenAngle(centre, m_points[0]) - start;
    if (sweep < 0.0)
        sweep += 360.0;
    return ShapeGeometry::CurveCrossesRegion(region,
                                             [&](const CKyPoint3DArray& side, CKyPoint3DArray& crossings) {
                                                 geometry.GetIntersectionPoint_ArcLine(centre, radius, start, sweep,
                                                                                       side, crossings);
                                             })
               ? kHitWhole
               : kHitNone;
}

void CEngineMeasureCombineObjectAngle::OffsetPoint(CKyPoint3D& delta, int index)
{
    MC::OffsetDimension(*this, *this, delta, index);
}

int CEngineMeasureCombineObjectAngle::Completion()
{
    if (GetPointCount() < kSegmentPoints)
        return 0;
    const CEngineArithmeticGeometry geometry;
    if (GetPointCount() < 3) {
        // The parallel segment carries its dimension at its middle.
        MC::CompleteDimension(*this, *this, geometry.GetMidPoint(m_points[0], m_points[1]));
        return 1;
    }
    const CKyPoint3D& vertex = m_points[1];
    const double m = MC::ScreenAngle(vertex, m_points[0]);
    const double n = MC::ScreenAngle(vertex, m_points[2]);
    // The sweep is clockwise from the first arm to the last, so a negative difference needs a full
    // turn added. With m at 30 and n at 300 the sweep is 90 and the middle lies at screen angle
    // -15. As a target direction that is 375, the same as 15, and the dimension is placed there at
    // the arc's radius.
    const double sweep = m >= n ? m - n : m + 360.0 - n;
    MC::CompleteDimension(*this, *this,
                          MC::Along(vertex, MC::Wrap(360.0 - (m - sweep / 2.0)), Planar(vertex, m_points[0])));
    return 1;
}

int CEngineMeasureCombineObjectAngle::GetCompletionPoints()
{
    return 0;
}

CEngineDrawObjectBase* CEngineMeasureCombineObjectAngle::AllocateObject(int copy)
{
    return MC::Allocate(*this, copy);
}

void* CEngineMeasureCombineObjectAngle::DXFExport()
{
    return nullptr;
}

int CEngineMeasureCombineObjectAngle::CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                       std::vector<CEngineMeasureCombineOption>& options)
{
    // Exactly two sources, both lines, are accepted; the calculation below reads just the first
    // two.
    if (sources.size() != 2 || sources[0] == nullptr || sources[1] == nullptr ||
        MC::ShapeOf(*sources[0]) != MC::kLine || MC::ShapeOf(*sources[1]) != MC::kLine)
        return 0;
    const CKyPoint3DArray& first = *sources[0]->GetPoints();
    const CKyPoint3DArray& second = *sources[1]->GetPoints();
    // A line that fits none has no angle, not a parallel one.
    if (!BothFit(first, second))
        return 0;
    // An included angle of exactly 0 leaves no arc to draw, so the parallel variant replaces the
    // inner and outer pair.
    if (CEngineArithmeticGeometry().GetIncludedAngle(first, second) == 0.0)
        return MC::Offer(*this, options, kParallel);
    MC::Offer(*this, options, kInner);
    return MC::Offer(*this, options, kOuter);
}

int CEngineMeasureCombineObjectAngle::CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                        CEngineMeasureCombineOption& option)
{
    if (!MC::Begin(*this, *this, *this, option))
        return 0;
    if (sources.size() < 2 || sources[0] == nullptr || sources[1] == nullptr)
        throw std::invalid_argument("an angle of fewer than two lines");
    // Read from the stored option after Begin has accepted the one passed in, so this line must
    // not move above that call.
    const uint32_t variant = m_combineOption.GetOption();
    if (variant == kParallel) {
        CKyPoint3D first = FirstMidPoint(*sources[0]);
        CKyPoint3D second = FirstMidPoint(*sources[1]);
        // No lines are fitted in this variant: the value is simply 0, and the segment joins the
        // middles of the two sources.
        SetAngle(0.0);
        AddPoint(first);
        AddPoint(second);
        Completion();
        return 1;
    }
    if ((variant & (kInner | kOuter)) == 0)
        return 0;
    // An option with both bits set is calculated as the inner angle. To get both angles the caller
    // must split the option, as the combine manager does.
    const bool inner = (variant & kInner) != 0;
    const CKyPoint3DArray& first = *sources[0]->GetPoints();
    const CKyPoint3DArray& second = *sources[1]->GetPoints();
    if (!BothFit(first, second))
        return 0;
    const double included = CEngineArithmeticGeometry().GetIncludedAngle(first, second);
    // Kept as it is for the straight case, where inner and outer agree because 360 - 180 is 180
    // again. CrossingAngle overwrites it.
    double value = kStraight;
    // Both helpers return false before adding any point, so a failure here leaves no partial
    // figure.
    if (included == kStraight ? !StraightAngle(first, second, inner)
                              : !CrossingAngle(first, second, inner, included, value))
        return 0;
    // Checked before the value is stored. Degenerate lines can give non-finite points, and these
    // are removed again so that a failed calculation keeps no vertices.
    if (!MC::AllFinite(m_points) || !std::isfinite(value)) {
        RemoveAllPoint();
        return 0;
    }
    SetAngle(value);
    Completion();
    return 1;
}

bool CEngineMeasureCombineObjectAngle::StraightAngle(const CKyPoint3DArray& first, const CKyPoint3DArray& second,
                                                     bool inner)
{
    CKyPoint3DArray all = first;
    for (const CKyPoint3D& point : second)
        all.Add(point);
    const CEngineArithmeticGeometry geometry;
    CKyPoint3D f0;
    CKyPoint3D f1;
    // At 180 degrees the lines have no usable crossing, so one line is fitted through the points
    // of both and its middle serves as the vertex.
    if (!FitLine(all, f0, f1))
        return false;
    const CKyPoint3D vertex = geometry.GetMidPoint(f0, f1);
    // The radius is the distance from the vertex to the nearer of the two line marks, but never
    // below kLeastRadius, so that the arc does not shrink to nothing when a mark falls on the
    // vertex.
    const double radius = std::max(std::min(Planar(geometry.GetPointFromLine(first, kHalfMark), vertex),
                                            Planar(geometry.GetPointFromLine(second, kHalfMark), vertex)),
                                   kLeastRadius);
    // GetLineAngle answers in radians, while the directions used here are in degrees.
    const double lambda = geometry.GetLineAngle(first) * 180.0 / std::numbers::pi;
    CKyPoint3D e = MC::Along(vertex, lambda + 180.0, radius);
    CKyPoint3D f = MC::Along(vertex, lambda, radius);
    CKyPoint3D h = vertex;
    // The two arms lie opposite each other, so swapping first and last moves the half circle to
    // the other side of the line: inner runs from e to f, outer from f to e.
    AddPoint(inner ? e : f);
    AddPoint(h);
    AddPoint(inner ? f : e);
    for (const CKyPoint3D* arm : {&e, &f}) {
        CKyPoint3D out = MC::Along(*arm, lambda, kTickHalfLength);
        CKyPoint3D back = MC::Along(*arm, lambda + 180.0, kTickHalfLength);
        AddPoint(out);
        AddPoint(back);
    }
    return true;
}

bool CEngineMeasureCombineObjectAngle::CrossingAngle(const CKyPoint3DArray& first, const CKyPoint3DArray& second,
                                                     bool inner, double included, double& value)
{
    const CEngineArithmeticGeometry geometry;
    CKyPoint3D ip;
    // Without a crossing there is no vertex to build the arc on, so the calculation fails.
    if (!geometry.GetIntersectionPoint(first, second, ip, 0))
        return false;
    // Each line's ends, the nearer to the crossing first.
    CKyPoint3D a;
    CKyPoint3D b;
    CKyPoint3D c;
    CKyPoint3D d;
    if (!FitLine(first, a, b) || !FitLine(second, c, d))
        return false;
    // With the nearer end first, the direction from a to b leads away from the crossing, so the
    // arm falls on the side where the line extends furthest. The second line is treated the same
    // way.
    if (Planar(ip, b) < Planar(ip, a))
        std::swap(a, b);
    if (Planar(ip, d) < Planar(ip, c))
        std::swap(c, d);
    const double m = std::min(Planar(ip, a), Planar(ip, c));
    // Halfway between the nearest and the farthest end distance. With near ends at 10 and 20 and
    // far ends at 50 and 90, m is 10 and the radius is 10 + (90 - 10) / 2 = 50.
    const double radius = m + (std::max(Planar(ip, b), Planar(ip, d)) - m) / 2.0;
    CKyPoint3D e = MC::Along(ip, MC::Direction(a, b), radius);
    CKyPoint3D f = MC::Along(ip, MC::Direction(c, d), radius);
    const double ae = MC::ScreenAngle(ip, e);
    const double af = MC::ScreenAngle(ip, f);
    const double delta = ae - af;
    // E lies counter-clockwise of F by at most half a turn.
    const bool eAhead = (delta >= 0.0 && delta <= 180.0) || (delta >= -360.0 && delta <= -180.0);
    value = inner ? included : 360.0 - included;
    // The arc runs clockwise, so the inner angle starts at the arm that lies ahead
    // counter-clockwise and the outer one at the other arm. With e at 20 and f at 350, delta is
    // -330 and e is ahead: inner runs from e to f over 30, outer from f to e over 330.
    const bool eFirst = inner == eAhead;
    AddPoint(eFirst ? e : f);
    AddPoint(ip);
    AddPoint(eFirst ? f : e);
    // The ticks are always added for e first and then f, whichever arm starts the arc. Each lies
    // along its arm, reaching kTickHalfLength outwards and inwards from the arc's end; 360 minus a
    // screen angle turns it into a target direction.
    for (const auto& [arm, screen] : {std::pair{&e, ae}, std::pair{&f, af}}) {
        CKyPoint3D out = MC::Along(*arm, MC::Wrap(360.0 - screen), kTickHalfLength);
        CKyPoint3D back = MC::Along(*arm, MC::Wrap(360.0 - MC::Wrap(screen + 180.0)), kTickHalfLength);
        AddPoint(out);
        AddPoint(back);
    }
    return true;
}

void CEngineMeasureCombineObjectAngle::SetAngle(double value)
{
    MC::StoreListed(*this, *this, R::kAngle, value, CEngineMeasureValueSet::kRadiusUnturned);
}

double CEngineMeasureCombineObjectAngle::Angle() const
{
    CEngineMeasureValueSet stored;
    // An object with no stored angle reads as 0, the same value as a parallel pair, which is why
    // Draw checks the variant as well before it settles for a segment.
    return GetResultValue(R::kAngle, stored) ? stored.GetDoubleValue(0, nullptr) : 0.0;
}

#include "Engine/Construct/CombineDistance.h"

#include "Engine/Construct/MeasureCombine.h"
#include "Engine/Draw/EngineDrawObjectLine.h"
#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Draw/ShapeGeometry.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"
#include "Engine/Measure/EngineMeasureTypes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace T = EngineMeasureType;
namespace R = EngineMeasureResult;
using MC = MeasureCombine;

namespace {

using Segment = CombineDistance::Segment;
using Source = CombineDistance::Source;

// Length of the probe segments along which feet and normals are found, in pixels.
constexpr double kProbeLength = 10.0;
// The tolerance with which an intersection lies on a segment.
constexpr double kOnSegmentTolerance = 0.001;
// Where the search for the smallest distance from an intersection starts.
constexpr double kLargestStart = std::numeric_limits<double>::max();
constexpr double kSmallestStart = 2.220446049250313e-16;

double Degrees(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

double Planar(const CKyPoint3D& a, const CKyPoint3D& b)
{
    return CEngineArithmeticGeometry().GetDistance(a, b, 0);
}

bool FitLine(const CKyPoint3DArray& points, CKyPoint3D& first, CKyPoint3D& second)
{
    return CEngineArithmeticGeometry().GetFitLine(points, first, second, CEngineArithmeticGeometry::FL_L2, 0.0) !=
           0;
}

bool Crossing(const CKyPoint3DArray& line1, const CKyPoint3DArray& line2, CKyPoint3D& point)
{
    return CEngineArithmeticGeometry().GetIntersectionPoint(line1, line2, point, 0) != 0;
}

// Where the normal through the point meets the line; false when the line
// fits none.
bool Foot(const CKyPoint3DArray& line, const CKyPoint3D& point, CKyPoint3D& foot)
{
    CKyPoint3D a;
    CKyPoint3D b;
    if (!FitLine(line, a, b))
        return false;
    const double normal = Degrees(CEngineArithmeticGeometry().GetLineAngle(line)) + 90.0;
    return Crossing(line, ShapeGeometry::Pair(point, MC::Along(point, normal, kProbeLength)), foot);
}

struct Circle
{
    CKyPoint3D centre;
    double radius = 0.0;
};

std::optional<Circle> FitCircle(const Source& source)
{
    Circle circle;
    if (!ShapeGeometry::FitCircle(*source.object->GetPoints(), circle.centre, circle.radius))
        return std::nullopt;
    return circle;
}

// The two crossings of the circle with the line through a and b.
std::optional<std::pair<CKyPoint3D, CKyPoint3D>> Crossings(const Circle& circle, const CKyPoint3D& a,
                                                           const CKyPoint3D& b)
{
    CKyPoint3DArray points;
    if (!CEngineArithmeticGeometry().GetIntersectionPoint_CicleLine(circle.centre, circle.radius,
                                                                   ShapeGeometry::Pair(a, b), points) ||
        points.GetCount() < 2)
        return std::nullopt;
    return std::pair(points[0], points[1]);
}

// Of two candidates the nearer to (or farther from) a point; the second on a tie.
const CKyPoint3D& Nearer(const CKyPoint3D& to, const CKyPoint3D& a, const CKyPoint3D& b)
{
    return Planar(to, a) < Planar(to, b) ? a : b;
}
const CKyPoint3D& Farther(const CKyPoint3D& from, const CKyPoint3D& a, const CKyPoint3D& b)
{
    return Planar(from, a) > Planar(from, b) ? a : b;
}

bool Within(const CKyPoint3D& a, const CKyPoint3D& b)
{
    return std::fabs(a.x - b.x) <= CKyPoint3D::kTolerance && std::fabs(a.y - b.y) <= CKyPoint3D::kTolerance;
}

// The centre of a point, ellipse or rectangle source.
std::optional<CKyPoint3D> Centre(const Source& source)
{
    const CKyPoint3DArray& points = *source.object->GetPoints();
    const CEngineArithmeticGeometry geometry;
    CKyPoint3D centre;
    switch (source.shape) {
    case MC::kPoint:
        // A point without vertices has no place: not the origin.
        if (!geometry.GetAveragePoint(points, centre))
            return std::nullopt;
        return centre;
    case MC::kEllipse: {
        double a = 0.0;
        double b = 0.0;
        double angle = 0.0;
        if (!geometry.GetFitEllipse(points, centre, a, b, angle))
            return std::nullopt;
        return centre;
    }
    case MC::kRectangle: {
        // Its centre results in pixels; live-video views keep Y negated.
        CEngineMeasureObjectBase* measure = MC::MeasureOf(*source.object);
        CEngineMeasureValueSet x;
        CEngineMeasureValueSet y;
        if (measure == nullptr || !measure->GetResultValue(R::kX, x) || !measure->GetResultValue(R::kY, y))
            return std::nullopt;
        auto* manager = static_cast<CEngineObjectManager*>(source.object->GetParentManager());
        const bool live = manager != nullptr && manager->IsLiveVideoView() != 0;
        const double shownY = y.GetDoubleValue(0, nullptr);
        return CKyPoint3D(x.GetDoubleValue(0, nullptr), live ? -shownY : shownY, 0.0);
    }
    default:
        return std::nullopt;
    }
}

// Of two sources the one whose centre a path measures from: points first,
// then ellipses, then rectangles, the first source before the second.
std::pair<const Source*, const Source*> CentredFirst(const Source& first, const Source& second)
{
    for (uint32_t shape : {MC::kPoint, MC::kEllipse, MC::kRectangle}) {
        if (first.shape == shape)
            return {&first, &second};
        if (second.shape == shape)
            return {&second, &first};
    }
    return {&first, &second};
}

Segment Between(const CKyPoint3D& a, const CKyPoint3D& b)
{
    return Segment{a, b, Planar(a, b), false};
}

// Two points, two ellipses or two rectangles: their centres.
std::optional<Segment> CentreToCentre(const Source& first, const Source& second, uint32_t variant)
{
    const std::optional<CKyPoint3D> c1 = Centre(first);
    const std::optional<CKyPoint3D> c2 = Centre(second);
    if (!c1 || !c2)
        return std::nullopt;
    if (variant == CombineDistance::kZDistance)
        return Segment{*c1, *c2, std::fabs(c1->z - c2->z), true};
    return Between(*c1, *c2);
}

// A rectangle and a point or an ellipse: from the rectangle's centre.
std::optional<Segment> RectangleToCentre(const Source& first, const Source& second)
{
    const Source& rectangle = first.shape == MC::kRectangle ? first : second;
    const Source& other = first.shape == MC::kRectangle ? second : first;
    const std::optional<CKyPoint3D> r = Centre(rectangle);
    const std::optional<CKyPoint3D> o = Centre(other);
    if (!r || !o)
        return std::nullopt;
    return Between(*r, *o);
}

// A point, ellipse or rectangle and a line: the perpendicular from the centre.
std::optional<Segment> CentreToLine(const Source& first, const Source& second)
{
    const auto [centred, line] = CentredFirst(first, second);
    const std::optional<CKyPoint3D> p = Centre(*centred);
    CKyPoint3D foot;
    if (!p || !Foot(*line->object->GetPoints(), *p, foot))
        return std::nullopt;
    return Segment{*p, foot, CEngineArithmeticGeometry().GetLineToPointPerpendicularDistance(
                                 *line->object->GetPoints(), *p),
                   false};
}

// The smaller or larger of the distances from a point to two crossings, the
// second crossing on a tie.
Segment ToCrossing(const CKyPoint3D& from, const std::pair<CKyPoint3D, CKyPoint3D>& crossings, uint32_t variant)
{
    const CKyPoint3D& chosen = variant == CombineDistance::kLargest
                                   ? Farther(from, crossings.first, crossings.second)
                                   : Nearer(from, crossings.first, crossings.second);
    return Between(from, chosen);
}

// A point, ellipse or rectangle and a circle or arc.
std::optional<Segment> CentreToCircle(const Source& first, const Source& second, uint32_t variant)
{
    const auto [centred, round] = CentredFirst(first, second);
    const std::optional<CKyPoint3D> p = Centre(*centred);
    const std::optional<Circle> circle = FitCircle(*round);
    if (!p || !circle)
        return std::nullopt;
    if (variant == CombineDistance::kMiddle)
        return Between(*p, circle->centre);
    // From the circle's centre every crossing is equally near: no nearest or farthest.
    if (Within(circle->centre, *p))
        return std::nullopt;
    const auto crossings = Crossings(*circle, circle->centre, *p);
    if (!crossings)
        return std::nullopt;
    return ToCrossing(*p, *crossings, variant);
}

// A line and a circle or arc: from the foot of the centre on the line.
std::optional<Segment> LineToCircle(const Source& first, const Source& second, uint32_t variant)
{
    const Source& line = first.shape == MC::kLine ? first : second;
    const Source& round = first.shape == MC::kLine ? second : first;
    const std::optional<Circle> circle = FitCircle(round);
    CKyPoint3D foot;
    if (!circle || !Foot(*line.object->GetPoints(), circle->centre, foot))
        return std::nullopt;
    if (variant == CombineDistance::kMiddle)
        return Segment{circle->centre, foot,
                       CEngineArithmeticGeometry().GetLineToPointPerpendicularDistance(*line.object->GetPoints(),
                                                                                      circle->centre),
                       false};
    // A line through the centre leaves no line from the centre to its foot.
    const auto crossings = Crossings(*circle, circle->centre, foot);
    if (!crossings)
        return std::nullopt;
    return ToCrossing(foot, *crossings, variant);
}

// Two circles or arcs.
std::optional<Segment> CircleToCircle(const Source& first, const Source& second, uint32_t variant)
{
    const std::optional<Circle> c1 = FitCircle(first);
    const std::optional<Circle> c2 = FitCircle(second);
    if (!c1 || !c2)
        return std::nullopt;
    if (variant == CombineDistance::kMiddle)
        return Between(c1->centre, c2->centre);
    // Concentric circles have no line through both centres.
    if (Within(c1->centre, c2->centre))
        return std::nullopt;
    const auto x01 = Crossings(*c1, c1->centre, c2->centre);
    const auto x23 = Crossings(*c2, c1->centre, c2->centre);
    if (!x01 || !x23)
        return std::nullopt;
    CKyPoint3DArray four;
    for (const CKyPoint3D& x : {x01->first, x01->second, x23->first, x23->second})
        four.Add(x);
    CKyPoint3D e0;
    CKyPoint3D e1;
    if (!FitLine(four, e0, e1))
        return std::nullopt;
    if (variant & CombineDistance::kLargest)
        return Between(e0, e1);
    const CKyPoint3D middle = CEngineArithmeticGeometry().GetMidPoint(e0, e1);
    return Between(Nearer(middle, x01->first, x01->second), Nearer(middle, x23->first, x23->second));
}

// One fitted line: its ends.
struct Line
{
    CKyPoint3DArray points;
    CKyPoint3D a0;
    CKyPoint3D a1;
};

// The short line across the reference point, square to the direction
// between the two references.
CKyPoint3DArray Across(const CKyPoint3D& reference, double direction)
{
    return ShapeGeometry::Pair(MC::Along(reference, direction - 90.0, kProbeLength),
                               MC::Along(reference, direction + 90.0, kProbeLength));
}

// Parallel lines: along the normal through the middle of their centres.
std::optional<Segment> AcrossParallels(const Line& l1, const Line& l2)
{
    const CEngineArithmeticGeometry geometry;
    const CKyPoint3D centre =
        geometry.GetMidPoint(geometry.GetMidPoint(l1.a0, l1.a1), geometry.GetMidPoint(l2.a0, l2.a1));
    const double normal = Degrees(geometry.GetLineAngle(l1.a0, l1.a1)) + 90.0;
    const CKyPoint3DArray probe = ShapeGeometry::Pair(centre, MC::Along(centre, normal, kProbeLength));
    CKyPoint3D f1;
    CKyPoint3D f2;
    if (!Crossing(ShapeGeometry::Pair(l1.a0, l1.a1), probe, f1) ||
        !Crossing(ShapeGeometry::Pair(l2.a0, l2.a1), probe, f2))
        return std::nullopt;
    return Between(f1, f2);
}

// The direction from a point of a line towards one of its ends: that of the
// line from its other end, which also holds where the point is that end.
double Towards(const CKyPoint3D& end, const CKyPoint3D& otherEnd)
{
    return MC::Direction(otherEnd, end);
}

// The crossing lies on both segments.
Segment CrossingOnBoth(const CKyPoint3D& ip, const Line& l1, const Line& l2, uint32_t variant)
{
    const bool b1Nearer = !(Planar(l2.a0, l1.a0) < Planar(l2.a1, l1.a0));
    const CKyPoint3D& bk = b1Nearer ? l2.a1 : l2.a0;
    const CKyPoint3D& bkOther = b1Nearer ? l2.a0 : l2.a1;
    const double r1 = std::max(Planar(ip, l1.a0), Planar(ip, bk));
    const double r2 = std::max(Planar(ip, l1.a1), Planar(ip, bkOther));
    const double u = Towards(l1.a0, l1.a1);
    const double v = Towards(bk, bkOther);
    const CKyPoint3D p1 = MC::Along(ip, u, r1);
    const CKyPoint3D q1 = MC::Along(ip, v, r1);
    const CKyPoint3D p2 = MC::Along(ip, u, -r2);
    const CKyPoint3D q2 = MC::Along(ip, v, -r2);
    const CEngineArithmeticGeometry geometry;
    if (variant == CombineDistance::kMiddle)
        return Between(geometry.GetMidPoint(p1, p2), geometry.GetMidPoint(q1, q2));
    const double d1 = Planar(p1, q1);
    const double d2 = Planar(p2, q2);
    const bool second = variant == CombineDistance::kSmallest ? d2 <= d1 : d2 > d1;
    return second ? Between(p2, q2) : Between(p1, q1);
}

// The crossing lies on neither segment: the rays from it through the lines'
// first ends, cut at the nearest, farthest or middle end distance.
Segment CrossingOnNeither(const CKyPoint3D& ip, const Line& l1, const Line& l2, uint32_t variant)
{
    double smallest = kLargestStart;
    double largest = kSmallestStart;
    for (const CKyPoint3D* end : {&l1.a0, &l1.a1, &l2.a0, &l2.a1}) {
        smallest = std::min(smallest, Planar(ip, *end));
        largest = std::max(largest, Planar(ip, *end));
    }
    const double d = variant == CombineDistance::kSmallest  ? smallest
                     : variant == CombineDistance::kLargest ? largest
                                                            : (smallest + largest) / 2.0;
    return Between(MC::Along(ip, MC::Direction(ip, l1.a0), d), MC::Along(ip, MC::Direction(ip, l2.a0), d));
}

// The crossing lies on one segment (inner) only.
Segment CrossingOnOne(const CKyPoint3D& ip, const Line& inner, const Line& outer, uint32_t variant)
{
    const CKyPoint3D& g = Farther(ip, outer.a0, outer.a1);
    const bool secondNearer = !(Planar(inner.a0, g) < Planar(inner.a1, g));
    const CKyPoint3D& e = secondNearer ? inner.a1 : inner.a0;
    const CKyPoint3D& eOther = secondNearer ? inner.a0 : inner.a1;
    if (variant == CombineDistance::kSmallest)
        return Segment{ip, ip, 0.0, false};
    const double r = std::max(Planar(ip, e), Planar(ip, g));
    const CKyPoint3D e1 = MC::Along(ip, Towards(e, eOther), r);
    const CKyPoint3D g1 = MC::Along(ip, MC::Direction(ip, g), r);
    if (variant == CombineDistance::kLargest)
        return Between(e1, g1);
    const CEngineArithmeticGeometry geometry;
    return Between(geometry.GetMidPoint(ip, e1), geometry.GetMidPoint(ip, g1));
}

// Two lines, from the sources' points or, once recorded, from the references.
std::optional<Segment> LineToLine(const Source& first, const Source& second, uint32_t variant,
                                  const CKyPoint3DArray& references)
{
    Line l1;
    Line l2;
    if (references.GetCount() == 0) {
        l1.points = *first.object->GetPoints();
        l2.points = *second.object->GetPoints();
    } else {
        // Two references that coincide give no direction.
        if (references.GetCount() < 2 || Within(references[0], references[1]))
            return std::nullopt;
        const double direction = MC::Direction(references[0], references[1]);
        l1.points = Across(references[0], direction);
        l2.points = Across(references[1], direction);
    }
    const CEngineArithmeticGeometry geometry;
    if (!FitLine(l1.points, l1.a0, l1.a1) || !FitLine(l2.points, l2.a0, l2.a1))
        return std::nullopt;
    const double included = geometry.GetIncludedAngle(l1.points, l2.points);
    CKyPoint3D ip;
    // Lines that do not cross (parallel, or on one line) have a middle
    // distance across them and no smallest or largest one.
    if ((variant == CombineDistance::kMiddle && included == 0.0) || !Crossing(l1.points, l2.points, ip))
        return variant == CombineDistance::kMiddle ? AcrossParallels(l1, l2) : std::nullopt;
    const bool on1 = geometry.PtInLine(l1.points, ip, kOnSegmentTolerance) != 0;
    const bool on2 = geometry.PtInLine(l2.points, ip, kOnSegmentTolerance) != 0;
    if (on1 && on2)
        return CrossingOnBoth(ip, l1, l2, variant);
    if (!on1 && !on2)
        return CrossingOnNeither(ip, l1, l2, variant);
    return on1 ? CrossingOnOne(ip, l1, l2, variant) : CrossingOnOne(ip, l2, l1, variant);
}

// The variants of a pair of shapes before the pair's own rules.
std::vector<uint32_t> PairVariants(uint32_t first, uint32_t second)
{
    const uint32_t mask = first | second;
    if (first == 0 || second == 0 || (mask & (MC::kPolyline | MC::kPolygon)) != 0)
        return {};
    const bool round = (mask & (MC::kCircle | MC::kArc)) != 0;
    const bool centred = (mask & (MC::kEllipse | MC::kRectangle)) != 0;
    if (round && !centred)
        return {CombineDistance::kMiddle, CombineDistance::kLargest, CombineDistance::kSmallest};
    return {CombineDistance::kMiddle};
}

bool BothMeasuredPoints(const Source& first, const Source& second)
{
    return first.object->GetType() == T::kPoint && second.object->GetType() == T::kPoint;
}

} // namespace

CombineDistance::Source CombineDistance::SourceOf(CEngineCastingMeasureObject* object)
{
    Source source;
    source.object = object;
    if (object != nullptr) {
        source.shape = MC::ShapeOf(*object);
        // The line-distance tool measures between plain drawn lines.
        if (source.shape == 0 && object->GetType() == CEngineDrawObjectLine::kType)
            source.shape = MC::kLine;
    }
    return source;
}

std::vector<uint32_t> CombineDistance::Offered(const Source& first, const Source& second)
{
    // Plain drawn lines are measured between, but not offered.
    const uint32_t s1 = first.object ? MC::ShapeOf(*first.object) : 0;
    const uint32_t s2 = second.object ? MC::ShapeOf(*second.object) : 0;
    std::vector<uint32_t> variants = PairVariants(s1, s2);
    if (variants.empty())
        return variants;
    if (s1 == MC::kPoint && s2 == MC::kPoint && BothMeasuredPoints(first, second))
        variants.push_back(kZDistance);
    if (s1 == MC::kLine && s2 == MC::kLine) {
        const CKyPoint3DArray& q1 = *first.object->GetPoints();
        const CKyPoint3DArray& q2 = *second.object->GetPoints();
        CKyPoint3D a;
        CKyPoint3D b;
        // Without both lines there is no angle to tell parallels by.
        if (!FitLine(q1, a, b) || !FitLine(q2, a, b))
            return {};
        if (CEngineArithmeticGeometry().GetIncludedAngle(q1, q2) != 0.0) {
            variants.push_back(kLargest);
            variants.push_back(kSmallest);
        }
    }
    return variants;
}

bool CombineDistance::Takes(const Source& first, const Source& second, uint32_t variant)
{
    if (first.shape == MC::kLine && second.shape == MC::kLine)
        return variant == kMiddle || variant == kSmallest || variant == kLargest;
    std::vector<uint32_t> variants = PairVariants(first.shape, second.shape);
    if (first.shape == MC::kPoint && second.shape == MC::kPoint && BothMeasuredPoints(first, second))
        variants.push_back(kZDistance);
    return std::find(variants.begin(), variants.end(), variant) != variants.end();
}

std::optional<CombineDistance::Segment> CombineDistance::Measure(const Source& first, const Source& second,
                                                                  uint32_t mask, uint32_t variant,
                                                                  const CKyPoint3DArray& references)
{
    if (first.object == nullptr || second.object == nullptr || mask != (first.shape | second.shape) ||
        !Takes(first, second, variant))
        return std::nullopt;
    const std::optional<Segment> segment = Path(first, second, mask, variant, references);
    // Points far out of range or damaged references must not come back as a distance.
    if (!segment || !MC::IsFinite(segment->first) || !MC::IsFinite(segment->second) ||
        !std::isfinite(segment->distance))
        return std::nullopt;
    return segment;
}

std::optional<CombineDistance::Segment> CombineDistance::Path(const Source& first, const Source& second,
                                                               uint32_t mask, uint32_t variant,
                                                               const CKyPoint3DArray& references)
{
    switch (mask) {
    case MC::kPoint:
    case MC::kEllipse:
    case MC::kRectangle:
    // A point and an ellipse are offered their middle distance: their centres.
    case MC::kPoint | MC::kEllipse:
        return CentreToCentre(first, second, variant);
    case MC::kRectangle | MC::kPoint:
    case MC::kRectangle | MC::kEllipse:
        return RectangleToCentre(first, second);
    case MC::kLine | MC::kPoint:
    case MC::kLine | MC::kEllipse:
    case MC::kLine | MC::kRectangle:
        return CentreToLine(first, second);
    case MC::kCircle | MC::kPoint:
    case MC::kArc | MC::kPoint:
    case MC::kCircle | MC::kEllipse:
    case MC::kArc | MC::kEllipse:
    case MC::kCircle | MC::kRectangle:
    case MC::kArc | MC::kRectangle:
        return CentreToCircle(first, second, variant);
    case MC::kLine | MC::kCircle:
    case MC::kLine | MC::kArc:
        return LineToCircle(first, second, variant);
    case MC::kCircle:
    case MC::kArc:
    case MC::kCircle | MC::kArc:
        return CircleToCircle(first, second, variant);
    case MC::kLine:
        return LineToLine(first, second, variant, references);
    default:
        return std::nullopt;
    }
}

/*
 * Places points on one fitted line, circle or arc, in two ways. Even division computes a whole set
 * of points and returns it through the caller's option, leaving the object itself without a point.
 * A percentage or an angle gives a single point, which is added to the object and then completed.
 * CalcCombineObject picks the way from the option's bits, and Divide picks the routine from the
 * source's shape.
 */
#include "Engine/Construct/EngineMeasureCombineObjectSegmentPoint.h"

#include "Engine/Construct/MeasureCombine.h"
#include "Engine/Draw/EngineDrawObjectArc.h"
#include "Engine/Draw/ShapeGeometry.h"
#include "Engine/Foundation/EngineArithmeticCommon.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Measure/MeasureShape.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

using MC = MeasureCombine;

namespace {

// Least-squares fit; the ends of the fitted line come back in first and second, and they mean
// something only when the result is true.
bool FitLine(const CKyPoint3DArray& points, CKyPoint3D& first, CKyPoint3D& second)
{
    return CEngineArithmeticGeometry().GetFitLine(points, first, second, CEngineArithmeticGeometry::FL_L2, 0.0) != 0;
}

// Line: both ends, then the inner points from the first end on.
bool DivideLine(const CKyPoint3DArray& source, double count, CKyPoint3DArray& points)
{
    CKyPoint3D first;
    CKyPoint3D second;
    if (!FitLine(source, first, second))
        return false;
    const CEngineArithmeticGeometry geometry;
    // Both ends count as division points, so n points leave n - 1 gaps: a line of length 100 with
    // a count of 5 has a step of 25 and inner points at 25, 50 and 75.
    const double step = geometry.GetDistance(first, second, 0) / (count - 1.0);
    // The half turn makes the direction run from first to second; without it the inner points
    // would leave the line on the far side of first.
    const double direction = geometry.GetLineAngle(first, second) + std::numbers::pi;
    points.Add(first);
    points.Add(second);
    for (int k = 1; k < count - 1.0; ++k)
        points.Add(CKyPoint3D(first.x + k * step * std::cos(direction), first.y + k * step * std::sin(direction),
                              first.z));
    return true;
}

// Circle: from the right of the centre on, clockwise on the screen.
bool DivideCircle(const CKyPoint3DArray& source, double count, CKyPoint3DArray& points)
{
    CKyPoint3D centre;
    double radius = 0.0;
    if (!ShapeGeometry::FitCircle(source, centre, radius))
        return false;
    const CEngineArithmeticGeometry geometry;
    // A circle is closed, so the divisor is the count itself and 360 is never reached: a count of
    // 4 gives 0, 90, 180 and 270 degrees, with no point doubled at the start.
    for (int k = 0; k < count; ++k)
        points.Add(geometry.GetPointFromCircle(centre, radius, k * 360.0 / count));
    return true;
}

// Arc: its start, its end, then the inner points from the start on.
bool DivideArc(CEngineCastingMeasureObject& source, double count, CKyPoint3DArray& points)
{
    // The fitted circle supplies only centre and radius; where the arc begins and ends is known to
    // the arc object alone, hence the cast.
    const auto* arc = dynamic_cast<const CEngineDrawObjectArc*>(&source);
    CKyPoint3D centre;
    double radius = 0.0;
    if (arc == nullptr || !ShapeGeometry::FitCircle(*source.GetPoints(), centre, radius))
        return false;
    const double s = arc->GetStartAngle();
    const double e = arc->GetEndAngle();
    // The angles grow counter-clockwise while the arc runs clockwise, so the sweep is start minus
    // end, plus a full turn when it passes 0: 90 to 0 gives 90, and 30 to 300 gives 30 + 360 - 300
    // = 90. Equal angles give 0, not a full circle.
    const double sweep = e <= s ? s - e : s + 360.0 - e;
    const double step = sweep / (count - 1.0);
    // Image directions: the arc runs from its start clockwise on the screen.
    const double start = CEngineArithmeticCommon::ConvertAngleDirection(s);
    const CEngineArithmeticGeometry geometry;
    points.Add(geometry.GetPointFromCircle(centre, radius, start));
    points.Add(geometry.GetPointFromCircle(centre, radius, CEngineArithmeticCommon::ConvertAngleDirection(e)));
    // Steps are added because the converted angles grow clockwise: a sweep of 90 with a count of 4
    // puts the inner points 30 and 60 degrees past the start.
    for (int k = 1; k < count - 1.0; ++k)
        points.Add(geometry.GetPointFromCircle(centre, radius, start + k * step));
    return true;
}

} // namespace

CEngineMeasureCombineObjectSegmentPoint::CEngineMeasureCombineObjectSegmentPoint()
{
    MeasureShape::Construct(*this, *this, kType, 0);
}

CEngineMeasureCombineObjectSegmentPoint::~CEngineMeasureCombineObjectSegmentPoint() = default;

int CEngineMeasureCombineObjectSegmentPoint::Completion()
{
    return MC::CompletePoint(*this);
}

CEngineDrawObjectBase* CEngineMeasureCombineObjectSegmentPoint::AllocateObject(int copy)
{
    return MC::Allocate(*this, copy);
}

int CEngineMeasureCombineObjectSegmentPoint::CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                              std::vector<CEngineMeasureCombineOption>& options)
{
    if (sources.size() != 1 || sources[0] == nullptr)
        return 0;
    switch (MC::ShapeOf(*sources[0])) {
    case MC::kLine:
        MC::Offer(*this, options, kEvenDivision);
        return MC::Offer(*this, options, kPercentage);
    case MC::kCircle:
    case MC::kArc:
        MC::Offer(*this, options, kEvenDivision);
        return MC::Offer(*this, options, kAngle);
    default:
        return 0;
    }
}

int CEngineMeasureCombineObjectSegmentPoint::CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                               CEngineMeasureCombineOption& option)
{
    // Comes before every check, so a call that throws, returns 0 or only divides leaves the object
    // without a point.
    MC::Restart(*this, *this);
    if (sources.empty() || sources[0] == nullptr)
        throw std::invalid_argument("a segment point without its source");
    CEngineCastingMeasureObject& source = *sources[0];
    const uint32_t variant = option.GetOption();
    // The number may come from a replayed macro step.
    const double value = option.GetDoubleValue();
    // NaN has to be stopped here, because every comparison with it is false and it would pass the
    // upper limit below.
    if (!std::isfinite(value))
        return 0;
    if ((variant & kEvenDivision) != 0) {
        // Bounds the loops and the size of the array; exactly 1000 is still accepted.
        if (value > kMostPoints)
            return 0;
        // Collected in a local array so that a failed fit leaves the option's points as they were.
        CKyPoint3DArray points;
        if (!Divide(source, value, points))
            return 0;
        // Replacing, not appending: a replayed step's option already holds
        // the points of its recording.
        *option.GetPointArray() = points;
        return 1;
    }
    const CEngineArithmeticGeometry geometry;
    CKyPoint3D point;
    if ((variant & kPercentage) != 0) {
        CKyPoint3D first;
        CKyPoint3D second;
        // The fit serves only as a test that the source gives a line; the point itself is computed
        // from the source's points.
        if (!FitLine(*source.GetPoints(), first, second))
            return 0;
        point = geometry.GetPointFromLine(*source.GetPoints(), value);
    } else if ((variant & kAngle) != 0) {
        CKyPoint3D centre;
        double radius = 0.0;
        if (!ShapeGeometry::FitCircle(*source.GetPoints(), centre, radius))
            return 0;
        // The option counts counter-clockwise but GetPointFromCircle goes clockwise on the screen,
        // hence the reversal: 90 becomes 270, which for centre (100, 100) and radius 50 is the
        // point (100, 50) above the centre.
        point = geometry.GetPointFromCircle(centre, radius, 360.0 - value);
    } else {
        return 0;
    }
    if (!MC::IsFinite(point))
        return 0;
    // The point must be in place first, since Completion throws without a vertex.
    AddPoint(point);
    Completion();
    return 1;
}

bool CEngineMeasureCombineObjectSegmentPoint::Divide(CEngineCastingMeasureObject& source, double count,
                                                     CKyPoint3DArray& points)
{
    switch (MC::ShapeOf(source)) {
    case MC::kLine:
        return DivideLine(*source.GetPoints(), count, points);
    case MC::kCircle:
        return DivideCircle(*source.GetPoints(), count, points);
    case MC::kArc:
        return DivideArc(source, count, points);
    default:
        // Another shape counts as success with no points, so the caller's option ends up with an
        // empty array.
        return true;
    }
}

/*
 * Reduces a selection to one point by finding a centre for each source and averaging those centres
 * with equal weight. CanCombineObject judges the selection by shape alone, while CalcCombineObject
 * does the fitting and can therefore still fail on an offered selection. CentreOf chooses the
 * method by shape and is static, so it works without an object of this kind.
 */
#include "Engine/Construct/EngineMeasureCombineObjectCenterPoint.h"

#include "Engine/Construct/MeasureCombine.h"
#include "Engine/Draw/EngineDrawObjectRectangle.h"
#include "Engine/Draw/ShapeGeometry.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Measure/MeasureOutline.h"
#include "Engine/Measure/MeasureShape.h"

#include <stdexcept>

namespace {

constexpr int kRectanglePoints = 5;
constexpr bool kOpen = false;
constexpr bool kClosed = true;

// The rectangle's corners from its five defining points: their centroid.
bool RectangleCentre(const CKyPoint3DArray& points, CKyPoint3D& centre)
{
    // Too few points break the caller's contract and throw, while five points that yield no
    // corners are an ordinary failure reported as false.
    if (points.GetCount() < kRectanglePoints)
        throw std::invalid_argument("a rectangle of fewer than five points");
    // Points beyond the fifth are left out and have no influence on the corners.
    CKyPoint3DArray defining;
    for (int i = 0; i < kRectanglePoints; ++i)
        defining.Add(points[i]);
    const CKyPoint3DArray corners = CEngineDrawObjectRectangle::Corners(defining);
    if (corners.GetCount() == 0)
        return false;
    centre = MeasureOutline::Centroid(corners, kClosed);
    return true;
}

} // namespace

CEngineMeasureCombineObjectCenterPoint::CEngineMeasureCombineObjectCenterPoint()
{
    MeasureShape::Construct(*this, *this, kType, 0);
}

CEngineMeasureCombineObjectCenterPoint::~CEngineMeasureCombineObjectCenterPoint() = default;

int CEngineMeasureCombineObjectCenterPoint::Completion()
{
    return MeasureCombine::CompletePoint(*this);
}

CEngineDrawObjectBase* CEngineMeasureCombineObjectCenterPoint::AllocateObject(int copy)
{
    return MeasureCombine::Allocate(*this, copy);
}

int CEngineMeasureCombineObjectCenterPoint::CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                             std::vector<CEngineMeasureCombineOption>& options)
{
    if (sources.empty())
        return 0;
    // One null source or one without a shape turns down the whole selection here, whereas
    // CalcCombineObject passes over a source that gives no centre.
    for (const CEngineCastingMeasureObject* source : sources)
        if (source == nullptr || MeasureCombine::ShapeOf(*source) == 0)
            return 0;
    // The centre of a single point is the point.
    if (sources.size() == 1 && MeasureCombine::ShapeOf(*sources.front()) == MeasureCombine::kPoint)
        return 0;
    return MeasureCombine::Offer(*this, options, kVariant);
}

int CEngineMeasureCombineObjectCenterPoint::CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                              CEngineMeasureCombineOption& /*option*/)
{
    // The restart comes before any source is examined, so a later return of 0 does not bring back
    // the object's former state.
    MeasureCombine::Restart(*this, *this);
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    int count = 0;
    for (CEngineCastingMeasureObject* source : sources) {
        CKyPoint3D centre;
        // A skipped source is left out of the divisor too: centres (0, 0) and (10, 4) with a third
        // source whose fit fails give (5, 2), the sums divided by 2 and not by 3.
        if (source == nullptr || !CentreOf(*source, centre) || !MeasureCombine::IsFinite(centre))
            continue;
        x += centre.x;
        y += centre.y;
        z += centre.z;
        ++count;
    }
    if (count == 0)
        return 0;
    CKyPoint3D mean(x / count, y / count, z / count);
    // Centres near the end of the number range can sum past it.
    if (!MeasureCombine::IsFinite(mean))
        return 0;
    // The point has to be added before Completion, which throws when there is no vertex.
    AddPoint(mean);
    Completion();
    return 1;
}

bool CEngineMeasureCombineObjectCenterPoint::CentreOf(CEngineCastingMeasureObject& source, CKyPoint3D& centre)
{
    const CKyPoint3DArray& points = *source.GetPoints();
    const CEngineArithmeticGeometry geometry;
    switch (MeasureCombine::ShapeOf(source)) {
    case MeasureCombine::kPoint:
        centre = MeasureCombine::FirstPoint(source);
        return true;
    case MeasureCombine::kLine: {
        // The centre is the middle of the fitted segment, so it depends on all the line's points
        // passed to the fit and not simply on the first and last.
        CKyPoint3D first;
        CKyPoint3D second;
        if (!geometry.GetFitLine(points, first, second, CEngineArithmeticGeometry::FL_L2, 0.0))
            return false;
        centre = geometry.GetMidPoint(first, second);
        return true;
    }
    case MeasureCombine::kCircle:
    // An arc gives the centre of its full circle, which usually lies off the curve itself. The
    // radius is needed only for the call.
    case MeasureCombine::kArc: {
        double radius = 0.0;
        return ShapeGeometry::FitCircle(points, centre, radius);
    }
    case MeasureCombine::kEllipse: {
        double a = 0.0;
        double b = 0.0;
        double angle = 0.0;
        return geometry.GetFitEllipse(points, centre, a, b, angle) != 0;
    }
    case MeasureCombine::kPolyline:
    case MeasureCombine::kPolygon:
        if (points.GetCount() == 0)
            return false;
        // As the outline's own X and Y: the mean or the edges' centroid where
        // the vertices enclose no area.
        centre = MeasureOutline::Centroid(points, MeasureCombine::ShapeOf(source) == MeasureCombine::kPolygon
                                                      ? kClosed
                                                      : kOpen);
        return true;
    case MeasureCombine::kRectangle:
        return RectangleCentre(points, centre);
    default:
        return false;
    }
}

/*
 * Measures how far a circle's points depart from roundness: a circle is fitted to them, and the
 * result is the difference between the farthest and the nearest point's distance from its centre.
 * The centre and that value go to Finish, inherited from the tolerance base, which also gets this
 * kind's result type in the constructor.
 */
#include "Engine/Construct/EngineMeasureCombineObjectCircularity.h"

#include "Engine/Construct/MeasureCombine.h"
#include "Engine/Draw/ShapeGeometry.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Measure/EngineMeasureTypes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace R = EngineMeasureResult;

namespace {

// Three points not on one line always lie exactly on a circle and would show no deviation, so a
// fourth is needed for a meaningful value.
constexpr int kLeastPoints = 4;

} // namespace

CEngineMeasureCombineObjectCircularity::CEngineMeasureCombineObjectCircularity()
    : CEngineMeasureCombineObjectTolerance(kType, R::kCircularity)
{
}

CEngineMeasureCombineObjectCircularity::~CEngineMeasureCombineObjectCircularity() = default;

CEngineDrawObjectBase* CEngineMeasureCombineObjectCircularity::AllocateObject(int copy)
{
    return MeasureCombine::Allocate(*this, copy);
}

int CEngineMeasureCombineObjectCircularity::CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                             std::vector<CEngineMeasureCombineOption>& options)
{
    if (sources.size() != 1 || sources[0] == nullptr ||
        MeasureCombine::ShapeOf(*sources[0]) != MeasureCombine::kCircle || sources[0]->GetPointCount() < kLeastPoints)
        return 0;
    return MeasureCombine::Offer(*this, options, 0);
}

int CEngineMeasureCombineObjectCircularity::CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                              CEngineMeasureCombineOption& option)
{
    if (!MeasureCombine::Begin(*this, *this, *this, option))
        return 0;
    const CKyPoint3DArray& points = FirstSourcePoints(sources);
    CKyPoint3D centre;
    double radius = 0.0;
    if (!ShapeGeometry::FitCircle(points, centre, radius))
        return 0;
    const CEngineArithmeticGeometry geometry;
    // These starting values let the first point set both extremes. Distances of 9.8, 10.1 and 10.0
    // then end as 10.1 and 9.8, a circularity of 0.3; the fitted radius does not enter into it.
    double largest = 0.0;
    double smallest = std::numeric_limits<double>::max();
    for (const CKyPoint3D& point : points) {
        const double distance = geometry.GetDistance(point, centre, 0);
        largest = std::max(largest, distance);
        smallest = std::min(smallest, distance);
    }
    return Finish(centre, std::fabs(largest - smallest));
}

QPainterPath CEngineMeasureCombineObjectCircularity::Symbol(const QPointF& centre) const
{
    QPainterPath path;
    // The same value serves as both radii, which makes the ellipse a circle.
    path.addEllipse(centre, kOuterRing, kOuterRing);
    return path;
}

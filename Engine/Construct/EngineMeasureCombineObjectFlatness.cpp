/*
 * Gathers the points of all sources into one array and measures how far they spread about a fitted
 * plane. The offer goes by the number of sources, the calculation by the points they hold
 * together. Finish receives the mean point as anchor and the spread as value.
 */
#include "Engine/Construct/EngineMeasureCombineObjectFlatness.h"

#include "Engine/Construct/MeasureCombine.h"
#include "Engine/Construct/ToleranceBand.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Measure/EngineMeasureTypes.h"

#include <optional>
#include <stdexcept>

namespace R = EngineMeasureResult;

namespace {

// Three points that are not in one line determine a plane and lie on it, so their flatness is 0
// apart from rounding; a fourth point can first show a deviation.
constexpr std::size_t kLeastSources = 3;

} // namespace

CEngineMeasureCombineObjectFlatness::CEngineMeasureCombineObjectFlatness()
    : CEngineMeasureCombineObjectTolerance(kType, R::kFlatness)
{
}

CEngineMeasureCombineObjectFlatness::~CEngineMeasureCombineObjectFlatness() = default;

CEngineDrawObjectBase* CEngineMeasureCombineObjectFlatness::AllocateObject(int copy)
{
    return MeasureCombine::Allocate(*this, copy);
}

int CEngineMeasureCombineObjectFlatness::CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                          std::vector<CEngineMeasureCombineOption>& options)
{
    return MeasureCombine::OfferThroughPoints(*this, sources, options, kLeastSources);
}

int CEngineMeasureCombineObjectFlatness::CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                           CEngineMeasureCombineOption& option)
{
    if (!MeasureCombine::Begin(*this, *this, *this, option))
        return 0;
    // The first pass checks every source before a point is copied, and sums the counts for
    // Reserve: sources of 1, 4 and 2 points reserve 7.
    int count = 0;
    for (CEngineCastingMeasureObject* source : sources) {
        if (source == nullptr || source->GetPointCount() == 0)
            throw std::invalid_argument("a flatness source without points");
        count += source->GetPointCount();
    }
    CKyPoint3DArray points;
    points.Reserve(count);
    for (CEngineCastingMeasureObject* source : sources)
        for (const CKyPoint3D& point : *source->GetPoints())
            points.Add(point);
    // Residual heights of 0.4, -0.3 and -0.1 about the plane would give a spread of 0.7.
    const std::optional<double> value = ToleranceBand::PlaneSpread(points);
    CKyPoint3D mean;
    if (!value || !CEngineArithmeticGeometry().GetAveragePoint(points, mean))
        return 0;
    return Finish(mean, *value);
}

QPainterPath CEngineMeasureCombineObjectFlatness::Symbol(const QPointF& centre) const
{
    // Four edges of a parallelogram with corners (-2, -5), (6, -5), (2, 5) and (-6, 5), which
    // average to (0, 0).
    return SymbolLines(centre,
                       {QLineF(-2, -5, -6, 5), QLineF(6, -5, 2, 5), QLineF(-2, -5, 6, -5), QLineF(-6, 5, 2, 5)});
}

/*
 * Computes one straightness value from the points of a single line. CalcCombineObject fits a line
 * through them, measures how far the points spread across it and passes the spread, with the
 * fitted line's mid point, to Finish, which stores the result and completes the object.
 */
#include "Engine/Construct/EngineMeasureCombineObjectStraightness.h"

#include "Engine/Construct/MeasureCombine.h"
#include "Engine/Construct/ToleranceBand.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Measure/EngineMeasureTypes.h"

#include <optional>

namespace R = EngineMeasureResult;

namespace {

// Two points always lie on their own fitted line, so a value from them would say nothing.
constexpr int kLeastPoints = 3;

} // namespace

CEngineMeasureCombineObjectStraightness::CEngineMeasureCombineObjectStraightness()
    : CEngineMeasureCombineObjectTolerance(kType, R::kStraightness)
{
}

CEngineMeasureCombineObjectStraightness::~CEngineMeasureCombineObjectStraightness() = default;

CEngineDrawObjectBase* CEngineMeasureCombineObjectStraightness::AllocateObject(int copy)
{
    return MeasureCombine::Allocate(*this, copy);
}

int CEngineMeasureCombineObjectStraightness::CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                              std::vector<CEngineMeasureCombineOption>& options)
{
    // The size and null tests must come first, as the later ones dereference the source.
    if (sources.size() != 1 || sources[0] == nullptr || MeasureCombine::ShapeOf(*sources[0]) != MeasureCombine::kLine ||
        sources[0]->GetPointCount() < kLeastPoints)
        return 0;
    return MeasureCombine::Offer(*this, options, 0);
}

int CEngineMeasureCombineObjectStraightness::CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                               CEngineMeasureCombineOption& option)
{
    if (!MeasureCombine::Begin(*this, *this, *this, option))
        return 0;
    const CKyPoint3DArray& points = FirstSourcePoints(sources);
    const CEngineArithmeticGeometry geometry;
    CKyPoint3D first;
    CKyPoint3D second;
    if (!geometry.GetFitLine(points, first, second, CEngineArithmeticGeometry::FL_L2, 0.0))
        return 0;
    // All source points take part here, not just the fitted ends: signed distances of -0.4, 0.1
    // and 0.7 give 0.7 - (-0.4) = 1.1.
    const std::optional<double> value = ToleranceBand::LineSpread(points, first, second);
    return value ? Finish(geometry.GetMidPoint(first, second), *value) : 0;
}

QPainterPath CEngineMeasureCombineObjectStraightness::Symbol(const QPointF& centre) const
{
    return SymbolLines(centre, {QLineF(-6, 0, 6, 0)});
}

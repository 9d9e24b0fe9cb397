/*
 * Computes one parallelism value from two line-shaped sources. CalcCombineObject lets the shared
 * BeginLinePair fit both lines and choose the reference, measures the spread of the other line's
 * two ends across that reference, and passes it with the mean of all four fitted ends to Finish,
 * which stores the result and completes the object. Only the fitted ends take part, so the scatter
 * of the measured points affects the value only through the fit.
 */
#include "Engine/Construct/EngineMeasureCombineObjectParallelism.h"

#include "Engine/Construct/MeasureCombine.h"
#include "Engine/Construct/ToleranceBand.h"
#include "Engine/Measure/EngineMeasureTypes.h"

#include <optional>

namespace R = EngineMeasureResult;

CEngineMeasureCombineObjectParallelism::CEngineMeasureCombineObjectParallelism()
    : CEngineMeasureCombineObjectTolerance(kType, R::kParallelism)
{
}

CEngineMeasureCombineObjectParallelism::~CEngineMeasureCombineObjectParallelism() = default;

CEngineDrawObjectBase* CEngineMeasureCombineObjectParallelism::AllocateObject(int copy)
{
    return MeasureCombine::Allocate(*this, copy);
}

int CEngineMeasureCombineObjectParallelism::CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                             std::vector<CEngineMeasureCombineOption>& options)
{
    return OfferTwoLines(sources, options);
}

int CEngineMeasureCombineObjectParallelism::CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                              CEngineMeasureCombineOption& option)
{
    const std::optional<LinePair> pair = BeginLinePair(sources, option);
    if (!pair)
        return 0;
    // Signed across the reference: the ends of a line that crosses it lie on
    // either side.
    CKyPoint3DArray ends;
    ends.Add(pair->measuredFirst);
    ends.Add(pair->measuredSecond);
    // Ends 3 pixels to one side and 2 pixels to the other give 3 - (-2) = 5; unsigned distances
    // would give only 1.
    const std::optional<double> value = ToleranceBand::LineSpread(ends, pair->referenceFirst, pair->referenceSecond);
    return value ? Finish(pair->mean, *value) : 0;
}

QPainterPath CEngineMeasureCombineObjectParallelism::Symbol(const QPointF& centre) const
{
    // Two strokes with the same lean, kept within 6 pixels of the centre so that they fit the
    // marker's half side of 8.
    return SymbolLines(centre, {QLineF(-1, -6, -5, 6), QLineF(5, -6, 1, 6)});
}

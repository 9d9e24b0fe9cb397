/*
 * Builds an arc out of selected points by handing both the offer and the calculation to the
 * MeasureCombine steps, with the object itself passed in to receive the result. What remains here
 * is the kind's number and least source count, and the extra copying an arc needs.
 */
#include "Engine/Construct/EngineMeasureCombineObjectArc.h"

#include "Engine/Construct/MeasureCombine.h"
#include "Engine/Measure/MeasureShape.h"

CEngineMeasureCombineObjectArc::CEngineMeasureCombineObjectArc()
{
    MeasureShape::Construct(*this, *this, kType, 0);
}

CEngineMeasureCombineObjectArc::~CEngineMeasureCombineObjectArc() = default;

CEngineDrawObjectBase* CEngineMeasureCombineObjectArc::AllocateObject(int copy)
{
    CEngineMeasureCombineObjectArc* arc = MeasureCombine::Allocate(*this, copy);
    // Only a copy takes over the span; with copy 0 the new arc stays as Allocate returned it.
    if (copy)
        arc->CopySpan(*this);
    return arc;
}

int CEngineMeasureCombineObjectArc::CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                     std::vector<CEngineMeasureCombineOption>& options)
{
    return MeasureCombine::OfferThroughPoints(*this, sources, options, kSourcePoints);
}

int CEngineMeasureCombineObjectArc::CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                      CEngineMeasureCombineOption& option)
{
    return MeasureCombine::CalcThroughPoints(*this, *this, *this, sources, option);
}

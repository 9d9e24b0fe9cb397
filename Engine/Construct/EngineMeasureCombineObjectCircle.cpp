/*
 * Makes a circle from selected points through the same MeasureCombine steps for offering and
 * calculating that other point-fitted kinds can use. The class adds its kind number and the least
 * number of sources, and leaves the fit and results to the shared code.
 */
#include "Engine/Construct/EngineMeasureCombineObjectCircle.h"

#include "Engine/Construct/MeasureCombine.h"
#include "Engine/Measure/MeasureShape.h"

CEngineMeasureCombineObjectCircle::CEngineMeasureCombineObjectCircle()
{
    MeasureShape::Construct(*this, *this, kType, 0);
}

CEngineMeasureCombineObjectCircle::~CEngineMeasureCombineObjectCircle() = default;

CEngineDrawObjectBase* CEngineMeasureCombineObjectCircle::AllocateObject(int copy)
{
    return MeasureCombine::Allocate(*this, copy);
}

int CEngineMeasureCombineObjectCircle::CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                        std::vector<CEngineMeasureCombineOption>& options)
{
    // Three is the least because fewer points do not determine a circle; the limit is passed for
    // the offer only.
    return MeasureCombine::OfferThroughPoints(*this, sources, options, kSourcePoints);
}

int CEngineMeasureCombineObjectCircle::CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                         CEngineMeasureCombineOption& option)
{
    return MeasureCombine::CalcThroughPoints(*this, *this, *this, sources, option);
}

/*
 * Builds an ellipse from selected points by leaving the offer and the calculation to the shared
 * through-points helpers, with the inherited measured ellipse supplying the shape's behaviour.
 */
#include "Engine/Construct/EngineMeasureCombineObjectEllipse.h"

#include "Engine/Construct/MeasureCombine.h"
#include "Engine/Measure/MeasureShape.h"

CEngineMeasureCombineObjectEllipse::CEngineMeasureCombineObjectEllipse()
{
    MeasureShape::Construct(*this, *this, kType, 0);
}

CEngineMeasureCombineObjectEllipse::~CEngineMeasureCombineObjectEllipse() = default;

CEngineDrawObjectBase* CEngineMeasureCombineObjectEllipse::AllocateObject(int copy)
{
    return MeasureCombine::Allocate(*this, copy);
}

int CEngineMeasureCombineObjectEllipse::CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                         std::vector<CEngineMeasureCombineOption>& options)
{
    // Five is the least that determines a general ellipse: two centre coordinates, two semi-axes
    // and one rotation. The minimum is passed only here, not to the calculation.
    return MeasureCombine::OfferThroughPoints(*this, sources, options, kSourcePoints);
}

int CEngineMeasureCombineObjectEllipse::CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                          CEngineMeasureCombineOption& option)
{
    return MeasureCombine::CalcThroughPoints(*this, *this, *this, sources, option);
}

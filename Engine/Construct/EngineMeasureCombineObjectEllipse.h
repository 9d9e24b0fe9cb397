#pragma once
// CEngineMeasureCombineObjectEllipse (kind 10009): the ellipse fitted through five
// or more selected points (measured, centre, intersection or segment
// points), one point from each source in selection order; from then on a
// measured ellipse in every respect.

#include "Engine/Construct/EngineMeasureCombineObjectBase.h"
#include "Engine/Measure/EngineMeasureObjectEllipse.h"

class ENGINE_API CEngineMeasureCombineObjectEllipse : public CEngineMeasureObjectEllipse,
                                                      public CEngineMeasureCombineObjectBase
{
public:
    static constexpr int kType = 10009;
    static constexpr int kSourcePoints = 5;

    CEngineMeasureCombineObjectEllipse();
    ~CEngineMeasureCombineObjectEllipse() override;

    CEngineDrawObjectBase* AllocateObject(int copy) override;

    // One offer {10009, 0, 0} for 5 or more point-shaped sources.
    int CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                         std::vector<CEngineMeasureCombineOption>& options) override;
    // 0 for an option of another type, with nothing changed; else the
    // sources' first points and what the measured ellipse's Completion
    // returns. std::invalid_argument for a source without points.
    int CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                          CEngineMeasureCombineOption& option) override;
};

#pragma once
// CEngineMeasureCombineObjectCircle (kind 10007): the circle fitted through three
// or more selected points (measured, centre, intersection or segment
// points), one point from each source in selection order; from then on a
// measured circle in every respect.

#include "Engine/Construct/EngineMeasureCombineObjectBase.h"
#include "Engine/Measure/EngineMeasureObjectCircle.h"

class ENGINE_API CEngineMeasureCombineObjectCircle : public CEngineMeasureObjectCircle,
                                                     public CEngineMeasureCombineObjectBase
{
public:
    static constexpr int kType = 10007;
    static constexpr int kSourcePoints = 3;

    CEngineMeasureCombineObjectCircle();
    ~CEngineMeasureCombineObjectCircle() override;

    CEngineDrawObjectBase* AllocateObject(int copy) override;

    // One offer {10007, 0, 0} for 3 or more point-shaped sources.
    int CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                         std::vector<CEngineMeasureCombineOption>& options) override;
    // 0 for an option of another type, with nothing changed; else the
    // sources' first points and what the measured circle's Completion
    // returns. std::invalid_argument for a source without points.
    int CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                          CEngineMeasureCombineOption& option) override;
};

#pragma once
// CEngineMeasureCombineObjectArc (kind 10008): the arc fitted through three
// or more selected points (measured, centre, intersection or segment
// points), one point from each source in selection order; from then on a
// measured arc in every respect.

#include "Engine/Construct/EngineMeasureCombineObjectBase.h"
#include "Engine/Measure/EngineMeasureObjectArc.h"

class ENGINE_API CEngineMeasureCombineObjectArc : public CEngineMeasureObjectArc,
                                                  public CEngineMeasureCombineObjectBase
{
public:
    static constexpr int kType = 10008;
    static constexpr int kSourcePoints = 3;

    CEngineMeasureCombineObjectArc();
    ~CEngineMeasureCombineObjectArc() override;

    // A copy also takes the arc's gap and angles.
    CEngineDrawObjectBase* AllocateObject(int copy) override;

    // One offer {10008, 0, 0} for 3 or more point-shaped sources.
    int CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                         std::vector<CEngineMeasureCombineOption>& options) override;
    // 0 for an option of another type, with nothing changed; else the
    // sources' first points and what the measured arc's Completion
    // returns. std::invalid_argument for a source without points.
    int CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                          CEngineMeasureCombineOption& option) override;
};

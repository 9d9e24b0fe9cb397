#pragma once
// CEngineMeasureCombineObjectIntersectionPoint (kind 10002): a measured point
// where two selected measurements meet (CombineIntersection). All the
// geometry happens when the selection is offered: the one offer carries every
// crossing, and the manager makes one object per crossing, each given an
// option that holds only its point. Apart from its position it is the
// measured point, with the results X and Y. It keeps no option of its own.

#include "Engine/Construct/EngineMeasureCombineObjectBase.h"
#include "Engine/Measure/EngineMeasureObjectPoint.h"

class ENGINE_API CEngineMeasureCombineObjectIntersectionPoint : public CEngineMeasureObjectPoint,
                                                               public CEngineMeasureCombineObjectBase
{
public:
    static constexpr int kType = 10002;
    static constexpr uint32_t kVariant = 1;

    CEngineMeasureCombineObjectIntersectionPoint();
    ~CEngineMeasureCombineObjectIntersectionPoint() override;

    // X and Y of the point, the label from it; std::invalid_argument without a vertex.
    int Completion() override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;

    // For exactly two sources that meet: one offer {10002, 1, mask of the
    // pair} holding every crossing in the order found.
    int CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                         std::vector<CEngineMeasureCombineOption>& options) override;
    // The option's points become the object's, whatever its type, and the
    // object completes: 1. 0, with nothing changed, for an option without
    // points or with points that are no numbers. The sources are not read.
    int CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                          CEngineMeasureCombineOption& option) override;
};

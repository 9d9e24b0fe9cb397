#pragma once
// CEngineMeasureCombineObjectFlatness (kind 10015): the flatness of three or more points: the largest minus the smallest
// height of the points above their least-squares plane z = a·x + b·y + c, in
// micrometres, the unit of the heights. Its anchor is the mean of the points.
// Marker, label and moves are those of every tolerance.

#include "Engine/Construct/EngineMeasureCombineObjectTolerance.h"

class ENGINE_API CEngineMeasureCombineObjectFlatness : public CEngineMeasureCombineObjectTolerance
{
public:
    static constexpr int kType = 10015;

    CEngineMeasureCombineObjectFlatness();
    ~CEngineMeasureCombineObjectFlatness() override;

    CEngineDrawObjectBase* AllocateObject(int copy) override;

    // One offer {10015, 0, 0} for three or more point-shaped sources.
    int CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                         std::vector<CEngineMeasureCombineOption>& options) override;
    // 0 with nothing changed for an option of another type; 0 for fewer than
    // three points in all. std::invalid_argument for a missing source or one
    // without points.
    int CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                          CEngineMeasureCombineOption& option) override;

protected:
    QPainterPath Symbol(const QPointF& centre) const override;
};

#pragma once
// CEngineMeasureCombineObjectStraightness (kind 10010): the straightness of one measured or constructed line of three or more
// points: the width of the narrowest strip along its fitted line that holds
// every point (the largest minus the smallest signed distance from the line),
// in image pixels. Its anchor is the mid point of the fitted line.
// Marker, label and moves are those of every tolerance.

#include "Engine/Construct/EngineMeasureCombineObjectTolerance.h"

class ENGINE_API CEngineMeasureCombineObjectStraightness : public CEngineMeasureCombineObjectTolerance
{
public:
    static constexpr int kType = 10010;

    CEngineMeasureCombineObjectStraightness();
    ~CEngineMeasureCombineObjectStraightness() override;

    CEngineDrawObjectBase* AllocateObject(int copy) override;

    // One offer {10010, 0, 0} for one line-shaped source of more than two points.
    int CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                         std::vector<CEngineMeasureCombineOption>& options) override;
    // 0 with nothing changed for an option of another type; 0 when the line
    // fits none. std::invalid_argument for a missing source or one without points.
    int CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                          CEngineMeasureCombineOption& option) override;

protected:
    QPainterPath Symbol(const QPointF& centre) const override;
};

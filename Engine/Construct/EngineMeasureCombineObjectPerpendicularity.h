#pragma once
// CEngineMeasureCombineObjectPerpendicularity (kind 10014): the perpendicularity of two lines: the shorter fitted line is
// the reference, and the value is the length of the other line's shadow on it
// (the distance between the feet of its ends), in image pixels. Its anchor is
// the mid point of the two feet.
// Marker, label and moves are those of every tolerance.

#include "Engine/Construct/EngineMeasureCombineObjectTolerance.h"

class ENGINE_API CEngineMeasureCombineObjectPerpendicularity : public CEngineMeasureCombineObjectTolerance
{
public:
    static constexpr int kType = 10014;

    CEngineMeasureCombineObjectPerpendicularity();
    ~CEngineMeasureCombineObjectPerpendicularity() override;

    CEngineDrawObjectBase* AllocateObject(int copy) override;

    // One offer {10014, 0, 0} for exactly two line-shaped sources.
    int CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                         std::vector<CEngineMeasureCombineOption>& options) override;
    // 0 with nothing changed for an option of another type; 0 when a line
    // fits none. std::invalid_argument for fewer than two sources or a missing one.
    int CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                          CEngineMeasureCombineOption& option) override;

protected:
    QPainterPath Symbol(const QPointF& centre) const override;
};

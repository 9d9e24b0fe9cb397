#pragma once
// CEngineMeasureCombineObjectConcentricity (kind 10012): the concentricity of two measured or constructed circles: twice the
// distance between their fitted centres, in image pixels. Its anchor is the
// mid point of the two centres.
// Marker, label and moves are those of every tolerance.

#include "Engine/Construct/EngineMeasureCombineObjectTolerance.h"

class ENGINE_API CEngineMeasureCombineObjectConcentricity : public CEngineMeasureCombineObjectTolerance
{
public:
    static constexpr int kType = 10012;

    CEngineMeasureCombineObjectConcentricity();
    ~CEngineMeasureCombineObjectConcentricity() override;

    CEngineDrawObjectBase* AllocateObject(int copy) override;

    // One offer {10012, 0, 0} for exactly two circle-shaped sources.
    int CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                         std::vector<CEngineMeasureCombineOption>& options) override;
    // 0 with nothing changed for an option of another type; 0 when a circle
    // fits none. std::invalid_argument for fewer than two sources or a missing one.
    int CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                          CEngineMeasureCombineOption& option) override;

protected:
    QPainterPath Symbol(const QPointF& centre) const override;
};

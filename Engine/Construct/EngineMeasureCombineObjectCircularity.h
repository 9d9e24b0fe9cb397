#pragma once
// CEngineMeasureCombineObjectCircularity (kind 10011): the circularity of one measured or constructed circle of four or more
// points: the width of the ring about the least-squares (algebraic) circle's
// centre between the farthest and the nearest point, in image pixels. Its
// anchor is that centre.
// Marker, label and moves are those of every tolerance.

#include "Engine/Construct/EngineMeasureCombineObjectTolerance.h"

class ENGINE_API CEngineMeasureCombineObjectCircularity : public CEngineMeasureCombineObjectTolerance
{
public:
    static constexpr int kType = 10011;

    CEngineMeasureCombineObjectCircularity();
    ~CEngineMeasureCombineObjectCircularity() override;

    CEngineDrawObjectBase* AllocateObject(int copy) override;

    // One offer {10011, 0, 0} for one circle-shaped source of more than three points.
    int CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                         std::vector<CEngineMeasureCombineOption>& options) override;
    // 0 with nothing changed for an option of another type; 0 when no circle
    // fits. std::invalid_argument for a missing source or one without points.
    int CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                          CEngineMeasureCombineOption& option) override;

protected:
    QPainterPath Symbol(const QPointF& centre) const override;
};

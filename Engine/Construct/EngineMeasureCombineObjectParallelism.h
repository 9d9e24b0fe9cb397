#pragma once
// CEngineMeasureCombineObjectParallelism (kind 10013): the parallelism of two lines: the shorter fitted line is the
// reference, and the value is how much farther one end of the other line lies
// from it than the other end, across it (signed distances, so a line that
// crosses the reference counts), in image pixels. Its anchor is the mean of
// the four fitted ends.
// Marker, label and moves are those of every tolerance.

#include "Engine/Construct/EngineMeasureCombineObjectTolerance.h"

class ENGINE_API CEngineMeasureCombineObjectParallelism : public CEngineMeasureCombineObjectTolerance
{
public:
    static constexpr int kType = 10013;

    CEngineMeasureCombineObjectParallelism();
    ~CEngineMeasureCombineObjectParallelism() override;

    CEngineDrawObjectBase* AllocateObject(int copy) override;

    // One offer {10013, 0, 0} for exactly two line-shaped sources.
    int CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                         std::vector<CEngineMeasureCombineOption>& options) override;
    // 0 with nothing changed for an option of another type; 0 when a line
    // fits none. std::invalid_argument for fewer than two sources or a missing one.
    int CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                          CEngineMeasureCombineOption& option) override;

protected:
    QPainterPath Symbol(const QPointF& centre) const override;
};

#pragma once
// CEngineMeasureObjectPoint (kind 1001): the measured position of a point, the
// mean of its vertices (one completes it): X, Y, Z and the position against
// the kind's reference. Its label hangs off that mean. It shows no live result
// while entered, and has no OffsetPoint of its own: the draw object's moves the
// vertices and completes again, which recomputes the results and re-anchors
// the label.

#include "Engine/Draw/EngineDrawObjectPoint.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"

class ENGINE_API CEngineMeasureObjectPoint : public CEngineDrawObjectPoint, public CEngineMeasureObjectBase
{
public:
    static constexpr int kType = 1001;

    CEngineMeasureObjectPoint();
    ~CEngineMeasureObjectPoint() override;

    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    CKyRect GetBoundRect() override;
    // 0 without a vertex; else the results of X, Y, Z and position, the label at the mean.
    int Completion() override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
    // A new CKyDxfPoint at the mean (y up, millimetres with an active calibration).
    void* DXFExport() override;

    // 0 without a vertex; 1 otherwise, storing nothing for a type the point lacks.
    int CalcResultValue(int resultType) override;

private:
    // The mean of the vertices; false without one.
    bool Position(CKyPoint3D& position) const;
};

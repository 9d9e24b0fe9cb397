#pragma once
// CEngineMeasureObjectCircle (kind 1003): the circle fitted through its
// vertices (three give the circle through them, more the least-squares
// circle): centre X and Y, radius, diameter, area and position against the
// kind's reference. Its label hangs off the centre; the radius shows beside
// the cursor while it is entered. Vertices on one line or on one spot fit no
// circle, so such a circle never completes.

#include "Engine/Draw/EngineDrawObjectCircle.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"

class ENGINE_API CEngineMeasureObjectCircle : public CEngineDrawObjectCircle, public CEngineMeasureObjectBase
{
public:
    static constexpr int kType = 1003;

    CEngineMeasureObjectCircle();
    ~CEngineMeasureObjectCircle() override;

    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    CKyRect GetBoundRect() override;
    // One vertex: results recomputed and the label re-anchored; all (index
    // below 0): the label also moves by the offset.
    void OffsetPoint(CKyPoint3D& delta, int index) override;
    // 0 while no circle fits; else the results of X, Y, radius, diameter,
    // area and position, the label at the centre.
    int Completion() override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
    // A new CKyDxfCircle (y up, millimetres with an active calibration); null
    // while no circle fits.
    void* DXFExport() override;

    // 0 below three vertices; 1 otherwise. When no circle fits the type's
    // result is removed.
    int CalcResultValue(int resultType) override;
};

#pragma once
// CEngineMeasureObjectLine (kind 1002): the straight line fitted through its
// vertices (two complete it; more are fitted by least squares): its mid point
// X and Y, length, X and Y differences, angle (degrees counter-clockwise with
// y up, 0 to 360) and position against the kind's reference. Its label hangs
// off the mid point; the distance shows beside the cursor while it is entered.
// Two coinciding vertices give no line, so such a line never completes.

#include "Engine/Draw/EngineDrawObjectLine.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"

class ENGINE_API CEngineMeasureObjectLine : public CEngineDrawObjectLine, public CEngineMeasureObjectBase
{
public:
    static constexpr int kType = 1002;

    CEngineMeasureObjectLine();
    ~CEngineMeasureObjectLine() override;

    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    CKyRect GetBoundRect() override;
    // One vertex: results recomputed and the label re-anchored; all (index
    // below 0): the label also moves by the offset.
    void OffsetPoint(CKyPoint3D& delta, int index) override;
    // 0 while the vertices give no line; else the results of X, Y, distance,
    // X and Y differences, angle and position, the label at the mid point.
    int Completion() override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
    // A new CKyDxfLine along the fitted segment (y up, millimetres with an
    // active calibration); null while the vertices give no line.
    void* DXFExport() override;

    // 0 below two vertices; 1 otherwise. When the vertices give no line the
    // type's result is removed (position is still computed).
    int CalcResultValue(int resultType) override;

private:
    // The fitted segment; false while the vertices give no line.
    bool Ends(CKyPoint3D& first, CKyPoint3D& second) const;
};

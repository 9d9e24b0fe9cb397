#pragma once
// CEngineMeasureObjectArc (kind 1008): the circle fitted through its vertices,
// of which the arc covers the points and leaves out the largest angular gap
// between them: centre X and Y, radius, diameter and position against the
// kind's reference (no area). Its label hangs off the centre; the radius shows
// beside the cursor while it is entered.

#include "Engine/Draw/EngineDrawObjectArc.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"

class ENGINE_API CEngineMeasureObjectArc : public CEngineDrawObjectArc, public CEngineMeasureObjectBase
{
public:
    static constexpr int kType = 1008;

    CEngineMeasureObjectArc();
    ~CEngineMeasureObjectArc() override;

    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    CKyRect GetBoundRect() override;
    // One vertex: results recomputed and the label re-anchored; all (index
    // below 0): the label also moves by the offset.
    void OffsetPoint(CKyPoint3D& delta, int index) override;
    // 0 while no circle fits; else the results of X, Y, radius, diameter and
    // position, the label at the centre.
    int Completion() override;
    // A copy also takes the arc's gap and angles.
    CEngineDrawObjectBase* AllocateObject(int copy) override;
    // A new CKyDxfArc counter-clockwise (y up) from the end of the largest gap
    // to its start, in radians, so that it covers the points; the gap and its
    // angles are stored in the arc again. Millimetres with an active
    // calibration. Null while no circle fits.
    void* DXFExport() override;

    // 0 below three vertices; 1 otherwise. When no circle fits the type's
    // result is removed; the arc has no area.
    int CalcResultValue(int resultType) override;

protected:
    // Takes the gap and the angles of another arc, which Completion derives.
    void CopySpan(const CEngineDrawObjectArc& source);
};

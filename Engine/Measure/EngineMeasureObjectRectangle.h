#pragma once
// CEngineMeasureObjectRectangle (kind 1007): a rectangle of any orientation
// given by five points (two on one side, one on the opposite side, one on
// each end side; see CEngineDrawObjectRectangle): the X and Y of its corners'
// centroid, perimeter, area, width (between the end sides), height (between
// the base and the opposite side) and position against the kind's reference.
// Points whose side lines do not give four corners (the first two on one
// spot, end sides that do not cross the base) make no rectangle, so it does
// not complete. Its label hangs off the centroid of the five points; it shows
// no live result while entered.

#include "Engine/Draw/EngineDrawObjectRectangle.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"

class ENGINE_API CEngineMeasureObjectRectangle : public CEngineDrawObjectRectangle,
                                                 public CEngineMeasureObjectBase
{
public:
    static constexpr int kType = 1007;

    CEngineMeasureObjectRectangle();
    ~CEngineMeasureObjectRectangle() override;

    // The rectangle, and its label once complete; no live result.
    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    CKyRect GetBoundRect() override;
    // One point: results recomputed and the label re-anchored; all (index
    // below 0): the label also moves by the offset.
    void OffsetPoint(CKyPoint3D& delta, int index) override;
    // 0, with nothing changed, unless five points give four corners; else the
    // results of X, Y, perimeter, area, width, height and position.
    int Completion() override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
    // A new closed CKyDxfLwPolyline through the four corners (y up,
    // millimetres with an active calibration); null without four corners.
    void* DXFExport() override;

    // 0 below five points; 1 otherwise. Without four corners the type's
    // result is removed.
    int CalcResultValue(int resultType) override;
};

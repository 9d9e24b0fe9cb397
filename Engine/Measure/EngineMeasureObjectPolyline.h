#pragma once
// CEngineMeasureObjectPolyline (kind 1005): an open chain of two or more
// vertices: the X and Y of its centroid, its length and position against the
// kind's reference. The centroid is that of the area the chain encloses when
// closed; a chain that encloses none (its vertices on one line) takes the
// centroid of its edges by length. Its label hangs off the centroid; the
// length shows beside the cursor while it is entered.

#include "Engine/Draw/EngineDrawObjectPolyline.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"

class ENGINE_API CEngineMeasureObjectPolyline : public CEngineDrawObjectPolyline, public CEngineMeasureObjectBase
{
public:
    static constexpr int kType = 1005;

    CEngineMeasureObjectPolyline();
    ~CEngineMeasureObjectPolyline() override;

    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    CKyRect GetBoundRect() override;
    // One vertex: results recomputed and the label re-anchored; all (index
    // below 0): the label also moves by the offset.
    void OffsetPoint(CKyPoint3D& delta, int index) override;
    // 0 below two vertices; else the results of X, Y, length and position,
    // the label at the centroid.
    int Completion() override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
    // A new open CKyDxfLwPolyline through the vertices (y up, millimetres with
    // an active calibration); null below two vertices.
    void* DXFExport() override;

    // 0 below two vertices; 1 otherwise, storing nothing for a type the polyline lacks.
    int CalcResultValue(int resultType) override;
};

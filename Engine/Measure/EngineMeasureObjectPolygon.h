#pragma once
// CEngineMeasureObjectPolygon (kind 1006): an outline of two or more vertices,
// closed from the last back to the first: the X and Y of its centroid (the
// mean of the vertices when they enclose no area), perimeter, area, position
// against the kind's reference, and the Feret diameters of its convex hull
// (minimum, maximum, mean, the maximum's angle and minimum over maximum in
// percent; see FeretSearch), which only Completion computes. Its label hangs
// off the centroid; the perimeter shows beside the cursor while it is entered.

#include "Engine/Draw/EngineDrawObjectPolygon.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"

class ENGINE_API CEngineMeasureObjectPolygon : public CEngineDrawObjectPolygon, public CEngineMeasureObjectBase
{
public:
    static constexpr int kType = 1006;

    CEngineMeasureObjectPolygon();
    ~CEngineMeasureObjectPolygon() override;

    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    CKyRect GetBoundRect() override;
    // One vertex: results recomputed and the label re-anchored; all (index
    // below 0): the label also moves by the offset.
    void OffsetPoint(CKyPoint3D& delta, int index) override;
    // 0 below two vertices; else the results of X, Y, perimeter, area and
    // position, then the five Feret results, the label at the centroid.
    int Completion() override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
    // A new closed CKyDxfLwPolyline through the vertices (y up, millimetres
    // with an active calibration); null below two vertices.
    void* DXFExport() override;

    // 0 below two vertices; 1 otherwise, storing nothing for a type the
    // polygon lacks or for a Feret type.
    int CalcResultValue(int resultType) override;
};

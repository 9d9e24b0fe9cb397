#pragma once
// CEngineMeasureObjectEllipse (kind 1004): the ellipse fitted through five or
// more vertices: centre X and Y, the major and minor semi-axes and axes, area,
// the angle of the major axis (degrees counter-clockwise with y up) and
// position against the kind's reference. Completion computes all of them in
// one pass; CalcResultValue computes nothing. Its label hangs off the centre;
// the major radius shows beside the cursor while it is entered.

#include "Engine/Draw/EngineDrawObjectEllipse.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"

class ENGINE_API CEngineMeasureObjectEllipse : public CEngineDrawObjectEllipse, public CEngineMeasureObjectBase
{
public:
    static constexpr int kType = 1004;

    CEngineMeasureObjectEllipse();
    ~CEngineMeasureObjectEllipse() override;

    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    CKyRect GetBoundRect() override;
    // One vertex: results recomputed and the label re-anchored; all (index
    // below 0): the label also moves by the offset.
    void OffsetPoint(CKyPoint3D& delta, int index) override;
    // 0 while no ellipse fits; else the results of X, Y, major and minor
    // radius, major and minor diameter, area, angle and position, the label at
    // the centre.
    int Completion() override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
    // A new whole CKyDxfEllipse (y up, millimetres with an active
    // calibration): the major axis's end (a cos angle, a sin angle) from the
    // centre, the minor axis over the major as its ratio. Null while no
    // ellipse fits.
    void* DXFExport() override;

    // Stores nothing (Completion computes the results); 0 below five
    // vertices, else 1.
    int CalcResultValue(int resultType) override;

private:
    struct Fit
    {
        CKyPoint3D centre;
        double a = 0.0;
        double b = 0.0;
        double angle = 0.0;
    };
    bool FitEllipse(Fit& fit) const;
};

#pragma once
// CEngineMeasureCombineObjectAngle (kind 10004): the angle between two
// selected lines, inner (at most 180 degrees) or outer (360 less the inner),
// drawn as an arc about their crossing from one line to the other, with
// arrowheads at its ends and short ticks along the lines where it meets them.
// Parallel lines give the angle 0, drawn as a segment between the lines' mid
// points. Its one result is the angle in degrees, always listed, never turned
// by the alignment or the angle direction.
//
// Points after a calculation: for parallel lines the two mid points; else P0
// (one end of the arc), P1 (the vertex), P2 (the other end), then the ticks
// P3-P4 at the first line's arm and P5-P6 at the second's. The arc runs
// clockwise on the screen from P0 to P2 about P1.

#include "Engine/Construct/EngineMeasureCombineObjectBase.h"
#include "Engine/Draw/EngineDrawObjectBase.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"

class ENGINE_API CEngineMeasureCombineObjectAngle : public CEngineDrawObjectBase,
                                                    public CEngineMeasureObjectBase,
                                                    public CEngineMeasureCombineObjectBase
{
public:
    static constexpr int kType = 10004;
    // Variants, the option's code; bit 1 decides before bit 2.
    static constexpr uint32_t kParallel = 0;
    static constexpr uint32_t kInner = 1;
    static constexpr uint32_t kOuter = 2;
    // The least radius of the straight angle's arc and the half length of a
    // tick, in image pixels.
    static constexpr double kLeastRadius = 10.0;
    static constexpr double kTickHalfLength = 5.0;

    CEngineMeasureCombineObjectAngle();
    ~CEngineMeasureCombineObjectAngle() override;

    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    // 1: the figure is small beside its label.
    int IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin, double angle) override;
    int IsValidMultiPoints() override;
    // All zero unless complete; the box of two points, or the square of the
    // arc's circle; joined with the label's when it is shown.
    CKyRect GetBoundRect() override;
    // Once complete: kHitWhole when every point lies in the region, or the
    // region's sides cross the segment or the arc; std::invalid_argument when
    // the arc is to be tested against a region of fewer than four points.
    int HitTest(CKyPoint3DArray& region, int pointMode) override;
    // All points (index below 0) move with the label; one point moves and the
    // label is placed again; the angle is not recomputed.
    void OffsetPoint(CKyPoint3D& delta, int index) override;
    // 0 below two points; else complete, the label at the middle of the arc
    // (of the segment for parallel lines).
    int Completion() override;
    int GetCompletionPoints() override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
    // Null: no entity in a drawing.
    void* DXFExport() override;

    // For two lines (measured or constructed) that fit: the offers of the
    // inner and outer angle, or of the parallel variant when they are parallel.
    int CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                         std::vector<CEngineMeasureCombineOption>& options) override;
    // 0 with nothing changed for an option of another type; 0 when the lines
    // do not fit, or do not cross for the inner or outer angle (unless they lie
    // on one line: 180), or the variant has neither bit. std::invalid_argument
    // below two sources, or for a parallel variant of a source with fewer than
    // two points. The first two sources are used.
    int CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                          CEngineMeasureCombineOption& option) override;

private:
    // The seven points of the straight angle of two lines on one line.
    bool StraightAngle(const CKyPoint3DArray& first, const CKyPoint3DArray& second, bool inner);
    // The seven points of the angle between crossing lines, and its value.
    bool CrossingAngle(const CKyPoint3DArray& first, const CKyPoint3DArray& second, bool inner, double included,
                       double& value);
    void SetAngle(double value);
    // The stored angle; 0 without one.
    double Angle() const;
};

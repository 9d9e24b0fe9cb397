#pragma once
// CEngineMeasureCombineObjectDistance (kind 10003): the distance between two
// selected objects of any pairing of point, line, circle, arc, ellipse and
// rectangle, as the centre, perpendicular, smallest, largest or middle
// distance (CombineDistance), or the Z distance of two measured points. It is
// drawn as a dimension line with an arrowhead at each end, and yields the
// distance (or Z distance) and its X and Y parts. Its two points are the ends
// of the measured segment. On its first calculation it records them in the
// caller's option; two lines are measured from those references afterwards.
// The line-distance tool hands it two plain drawn lines.

#include "Engine/Construct/EngineMeasureCombineObjectBase.h"
#include "Engine/Draw/EngineDrawObjectLine.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"

class ENGINE_API CEngineMeasureCombineObjectDistance : public CEngineDrawObjectLine,
                                                       public CEngineMeasureObjectBase,
                                                       public CEngineMeasureCombineObjectBase
{
public:
    static constexpr int kType = 10003;

    CEngineMeasureCombineObjectDistance();
    ~CEngineMeasureCombineObjectDistance() override;

    // The segment and its arrowheads; nothing while its ends coincide.
    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    int IsValidMultiPoints() override;
    // Once complete: kHitWhole when every point lies in the region (mode 0)
    // or the region's edge crosses the segment; else kHitNone.
    int HitTest(CKyPoint3DArray& region, int pointMode) override;
    // All points (index below 0) move with the label; one point moves and the
    // object completes again.
    void OffsetPoint(CKyPoint3D& delta, int index) override;
    // 0 below two points; else complete, the label from the mid point.
    int Completion() override;
    int GetCompletionPoints() override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
    // Null: no entity in a drawing.
    void* DXFExport() override;

    // For exactly two sources, one offer {10003, variant, mask of the pair}
    // per variant the pair allows.
    int CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                         std::vector<CEngineMeasureCombineOption>& options) override;
    // 0 with nothing changed for an option of another type or other than two
    // sources; 0 when the option's mask is not the sources' pair, its variant
    // not one of the pair's, or the segment cannot be formed. Else the
    // segment's ends, distance and X and Y parts, and 1; the ends are
    // recorded in the caller's option when it holds no points.
    int CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                          CEngineMeasureCombineOption& option) override;
};

#pragma once
// CEngineMeasureCombineObjectCenterPoint (kind 10001): a measured point at the
// centre of the selection: the centre of one line, circle, arc, ellipse,
// polyline, polygon or rectangle, or the mean of the centres of several such
// objects and points. Apart from its position it is the measured point, with
// the results X and Y. It neither checks nor keeps the option it is given.

#include "Engine/Construct/EngineMeasureCombineObjectBase.h"
#include "Engine/Measure/EngineMeasureObjectPoint.h"

class ENGINE_API CEngineMeasureCombineObjectCenterPoint : public CEngineMeasureObjectPoint,
                                                         public CEngineMeasureCombineObjectBase
{
public:
    static constexpr int kType = 10001;
    static constexpr uint32_t kVariant = 1;

    CEngineMeasureCombineObjectCenterPoint();
    ~CEngineMeasureCombineObjectCenterPoint() override;

    // X and Y of the point, the label from it; std::invalid_argument without a vertex.
    int Completion() override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;

    // One offer {10001, 1, 0} for one source with a centre but no point, or
    // for two or more sources that are all points or have a centre.
    int CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                         std::vector<CEngineMeasureCombineOption>& options) override;
    // The mean of the centres the sources give (a point its first point, a
    // line its mid point, a circle, arc or ellipse its fitted centre, a
    // polyline, polygon or rectangle its centroid), whatever the option; 0
    // when none gives one or the mean is no number. std::invalid_argument for a point source without
    // points or a rectangle of fewer than five.
    int CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                          CEngineMeasureCombineOption& option) override;

    // The centre of one source (also the alignments' reference point); false when it has none (a fit that fails, an
    // outline without vertices, a kind without a centre).
    static bool CentreOf(CEngineCastingMeasureObject& source, CKyPoint3D& centre);
};

#pragma once
// CEngineInputCalibrationObjectCircle (tool 301): a circle on the two points
// as the ends of a diameter, which the user drags onto a circular reference.
// A press grabs a point within 5 image pixels (at least 5 view pixels when
// zoomed out), in a box open to the right and below.

#include "Engine/Input/EngineInputCalibrationManualBase.h"

class ENGINE_API CEngineInputCalibrationObjectCircle : public CEngineInputCalibrationManualBase
{
public:
    static constexpr int kType = 301;

    CEngineInputCalibrationObjectCircle();
    CEngineInputCalibrationObjectCircle(const CEngineInputCalibrationObjectCircle&) = default;
    CEngineInputCalibrationObjectCircle& operator=(const CEngineInputCalibrationObjectCircle&) = default;
    ~CEngineInputCalibrationObjectCircle() override;

    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;

protected:
    int PartAt(const CKyPoint3D& point, double zoom) const override;
};

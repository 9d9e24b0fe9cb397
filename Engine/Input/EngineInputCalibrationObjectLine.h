#pragma once
// CEngineInputCalibrationObjectLine (tool 300): two parallel marks, 80 image
// pixels long, centred on the two points and at right angles to the line
// through them. The user drags each mark onto a line of a reference of known
// spacing; a press grabs the mark that crosses the 6 x 6 square about it.

#include "Engine/Input/EngineInputCalibrationManualBase.h"

class ENGINE_API CEngineInputCalibrationObjectLine : public CEngineInputCalibrationManualBase
{
public:
    static constexpr int kType = 300;

    CEngineInputCalibrationObjectLine();
    CEngineInputCalibrationObjectLine(const CEngineInputCalibrationObjectLine&) = default;
    CEngineInputCalibrationObjectLine& operator=(const CEngineInputCalibrationObjectLine&) = default;
    ~CEngineInputCalibrationObjectLine() override;

    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;

    // Mark 0 or 1 as its two ends, from the current points.
    CKyPoint3DArray GetMark(int index) const;

protected:
    int PartAt(const CKyPoint3D& point, double zoom) const override;
};

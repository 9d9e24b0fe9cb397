#pragma once
// CEngineInputCalibrationObjectCameraAngle (tool 304): the camera's turn
// against the stage axes, from one mark detected left and right with the
// stage moved in between (GetAngle, degrees). The owner starts each detection
// with RunTransfer and feeds the stage position; the tool takes no mouse or
// key input.

#include "Engine/Input/EngineInputCalibrationAngleBase.h"

class ENGINE_API CEngineInputCalibrationObjectCameraAngle : public CEngineInputCalibrationAngleBase
{
public:
    static constexpr int kType = 304;

    CEngineInputCalibrationObjectCameraAngle();
    ~CEngineInputCalibrationObjectCameraAngle() override;

    CEngineDrawObjectBase* AllocateObject(int copy) override;
};

/*
 * Only constructs the tool and supplies fresh instances of it; detection, drawing and the angle
 * are all inherited from the base.
 */
#include "Engine/Input/EngineInputCalibrationObjectCameraAngle.h"

CEngineInputCalibrationObjectCameraAngle::CEngineInputCalibrationObjectCameraAngle()
    : CEngineInputCalibrationAngleBase(kType)
{
}

CEngineInputCalibrationObjectCameraAngle::~CEngineInputCalibrationObjectCameraAngle() = default;

CEngineDrawObjectBase* CEngineInputCalibrationObjectCameraAngle::AllocateObject(int)
{
    return new CEngineInputCalibrationObjectCameraAngle();
}

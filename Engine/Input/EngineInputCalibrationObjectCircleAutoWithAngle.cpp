/*
 * Picks the side to detect from where a double click falls, and turns the two finished marks into
 * a scale. Compute measures the same travel twice, on the stage and in the picture, divides the
 * two, and then hands over to the base for the remaining results.
 */
#include "Engine/Input/EngineInputCalibrationObjectCircleAutoWithAngle.h"

#include "Engine/Calibration/EngineCalibrationManager.h"

#include <cmath>

namespace {
constexpr int kMicrometre = 1;
} // namespace

CEngineInputCalibrationObjectCircleAutoWithAngle::CEngineInputCalibrationObjectCircleAutoWithAngle()
    : CEngineInputCalibrationAngleBase(kType)
{
}

CEngineInputCalibrationObjectCircleAutoWithAngle::~CEngineInputCalibrationObjectCircleAutoWithAngle() = default;

CEngineDrawObjectBase* CEngineInputCalibrationObjectCircleAutoWithAngle::AllocateObject(int)
{
    return new CEngineInputCalibrationObjectCircleAutoWithAngle();
}

void CEngineInputCalibrationObjectCircleAutoWithAngle::OnLButtonDblClk(uint32_t, CKyPoint3D& point, double)
{
    if (IsRunning())
        return;
    double width = 0.0;
    {
        std::lock_guard<std::mutex> lock(ImageLock());
        // Held only for this read; the lock is not recursive, and the start below lets the owner
        // call CopyImage, which takes it again.
        width = GetWorkingImage().GetWidth();
    }
    // With a width of 640, x = 320 is left and x = 321 is right.
    RunTransfer(point.x > width / 2 ? kRight : kLeft);
}

void CEngineInputCalibrationObjectCircleAutoWithAngle::Compute()
{
    const double stage = std::hypot(m_right.stage.x - m_left.stage.x, m_right.stage.y - m_left.stage.y);
    // Converted before the division, so the scale is in micrometres per pixel whatever the stage
    // unit: 2 mm over 500 px gives 2000 / 500 = 4.
    m_stageLength = CEngineCalibrationManager::GetConvertUnit(stage, StageUnit(), kMicrometre);
    m_pixelLength = std::hypot(m_right.centre.x - m_left.centre.x, m_right.centre.y - m_left.centre.y);
    m_scale = m_stageLength / m_pixelLength;
    CEngineInputCalibrationAngleBase::Compute();
}

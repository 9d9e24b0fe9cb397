/*
 * Expresses the stage counter's position in image terms and turns points to allow for the camera
 * angle in live video. CorrectForLiveView rotates about CounterPixels, which divides by PixelSize,
 * so its point must be in image pixels too.
 */
#include "Engine/Input/InputViewGeometry.h"

#include "Engine/Calibration/EngineCalibrationManager.h"
#include "Engine/Draw/DrawCalibration.h"
#include "Engine/Draw/EngineObjectManager.h"

#include <stdexcept>

namespace InputViewGeometry {

double PixelSize(CEngineObjectManager* manager)
{
    const int width = manager ? manager->GetImgWidth() : 0;
    const int height = manager ? manager->GetImgHeight() : 0;
    return DrawCalibration::UnitsPerPixel(width, height);
}

CKyPoint3D CounterPixels(CEngineObjectManager* manager)
{
    if (manager == nullptr)
        return {};
    const double pixel = PixelSize(manager);
    // At 0.5 units per pixel, a counter X of 50 units gives 100 pixels.
    return CKyPoint3D(manager->GetCounterDRO_X(1) / pixel, manager->GetCounterDRO_Y(1) / pixel, 0.0);
}

double CounterMicrometresZ(CEngineObjectManager* manager)
{
    if (manager == nullptr)
        return 0.0;
    // The divisor is current units per micrometre: with millimetres it is 0.001, so a reading of 2
    // gives 2000.
    return manager->GetCounterDRO_Z(1) /
           DrawCalibration::ConvertUnit(1.0, CEngineCalibrationManager::kMicrometre, DrawCalibration::CurrentUnit());
}

CKyPoint3D CorrectForLiveView(CEngineObjectManager* manager, const CKyPoint3D& point)
{
    if (manager == nullptr || manager->IsLiveVideoView() == 0)
        return point;
    CEngineCalibrationManager* store = EngineCalibrationManager();
    // A missing store throws, so no caller mistakes an unturned point for a corrected one.
    if (store == nullptr)
        throw std::invalid_argument("the engine's calibration store is not available");
    CKyPoint3D turned = point;
    turned.RotatePoint(CounterPixels(manager), -store->GetActiveCalibrationSetCameraAngle());
    return turned;
}

} // namespace InputViewGeometry

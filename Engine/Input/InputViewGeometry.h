#pragma once
// InputViewGeometry: the stage terms that input tools share in a live-video
// view, where image pixels are counted from the stage counter position and the
// camera is turned by the active calibration set's camera angle.

#include "Engine/Foundation/KyPoint3D.h"

class CEngineObjectManager;

namespace InputViewGeometry {

// Current units per image pixel for the manager's frame size (0 x 0 without a
// manager); 1 without a usable calibration node.
double PixelSize(CEngineObjectManager* manager);

// The manager's counter X and Y in image pixels, z 0; (0, 0, 0) without a manager.
CKyPoint3D CounterPixels(CEngineObjectManager* manager);

// The counter's Z in micrometres; 0 without a manager.
double CounterMicrometresZ(CEngineObjectManager* manager);

// In a live-video view of the manager, the point turned about the counter
// position by minus the camera angle; otherwise the point as it is. This is
// what turning the point's view position about the counter's view position
// gives, whatever the zoom and scroll.
CKyPoint3D CorrectForLiveView(CEngineObjectManager* manager, const CKyPoint3D& point);

} // namespace InputViewGeometry

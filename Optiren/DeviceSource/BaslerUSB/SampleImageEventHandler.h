#pragma once
// CSampleImageEventHandler: the frame producer of the Basler family, called on
// the camera's grab thread once per image. It works on the current Basler
// device: under the device lock it (re)allocates the frame buffer, zeroed,
// when the image's size differs or there is none, and converts the image into
// it as 24-bit BGR rows padded to 4 bytes, top row first; then, with the lock
// released, it reports a new geometry to the manager and sets the frame event.
//
// Bayer 8 and 12, YUYV and RGB 8 are converted, Mono 8 becomes grey and BGR 8
// is copied. Failed grabs, other pixel types, images whose buffer is short of
// their size and sizes the frame buffer cannot hold are dropped without a
// frame event.

#include "Optiren/OptirenExport.h"
#include "Platform/CameraSdk/BaslerUSB/BaslerImageFormatConverter.h"
#include "Platform/CameraSdk/BaslerUSB/BaslerInstantCamera.h"

class OPTIREN_API CSampleImageEventHandler : public BaslerSdk::CImageEventHandler
{
public:
    void OnImageGrabbed(BaslerSdk::CBaslerUsbInstantCamera& camera, const BaslerSdk::GrabResult& result) override;

private:
    // Used on the grab thread only.
    BaslerSdk::CImageFormatConverter m_converter;
};

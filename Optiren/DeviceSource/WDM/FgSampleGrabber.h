#pragma once
// CFgSampleGrabber: the producer of the WDM family. The capture thread hands
// it every filled buffer; it converts the frame into the device's back buffer
// and, when the frame is whole, swaps it in as the frame buffer under the
// device lock and sets the frame event. A buffer flagged as an error, an
// uncompressed frame shorter than its format and an MJPEG frame that is
// corrupt, truncated or of another size are dropped without a frame event.

#include "Platform/CameraSdk/WDM/V4l2FrameConverter.h"

#include <cstddef>
#include <cstdint>

class CVideoDeviceWDM;

class CFgSampleGrabber
{
public:
    explicit CFgSampleGrabber(CVideoDeviceWDM& device) : m_device(device) {}
    CFgSampleGrabber(const CFgSampleGrabber&) = delete;
    CFgSampleGrabber& operator=(const CFgSampleGrabber&) = delete;

    // One buffer of the capture thread; false when it was dropped.
    bool BufferCB(const uint8_t* buffer, size_t length, uint32_t flags);

private:
    CVideoDeviceWDM& m_device;
    WdmSdk::CV4l2FrameConverter m_converter;
};

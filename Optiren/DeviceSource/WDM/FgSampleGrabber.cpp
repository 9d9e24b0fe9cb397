#include "Optiren/DeviceSource/WDM/FgSampleGrabber.h"

#include "Optiren/DeviceSource/WDM/VideoDeviceWDM.h"

#include <linux/videodev2.h>

#include <mutex>
#include <utility>

bool CFgSampleGrabber::BufferCB(const uint8_t* buffer, size_t length, uint32_t flags)
{
    // No reset of the frame event here: the frame buffer is swapped whole, so
    // a reader woken by the last frame always copies a whole one.
    if (!buffer)
        return false;
    // The driver marked the frame as damaged.
    if (flags & V4L2_BUF_FLAG_ERROR)
        return false;
    // The format, the stride and the back buffer are fixed while the capture
    // thread runs; the back buffer is this thread's own.
    uint8_t* target = m_device.m_pBackBuffer.get();
    if (!target || !m_converter.Convert(m_device.m_format, buffer, length, target,
                                        static_cast<size_t>(m_device.GetEffWidth())))
        return false;
    {
        std::unique_lock lock(m_device.m_mutex);
        std::swap(m_device.m_pFrameBuffer, m_device.m_pBackBuffer);
    }
    m_device.m_frameEvent.Set();
    return true;
}

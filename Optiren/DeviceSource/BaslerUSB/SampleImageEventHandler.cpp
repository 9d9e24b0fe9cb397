/*
 * Turns each grabbed image into a frame in the current device's buffer. An image is first checked
 * for type and size, then converted under the device lock, and what happened there is kept in two
 * flags. The manager and the frame event are served from those flags once the lock is released.
 */
#include "Optiren/DeviceSource/BaslerUSB/SampleImageEventHandler.h"

#include "Optiren/DeviceSource/BaslerUSB/VideoDeviceBaslerUSB.h"
#include "Optiren/OptirenManagerDummy.h"

#include <cstdint>
#include <exception>
#include <mutex>

namespace {

constexpr int kBitsPerPixel = 24;

// Whether the result holds a whole image of its size and type, and the frame
// buffer form of that size fits the device base.
bool IsWhole(const BaslerSdk::GrabResult& result)
{
    if (!result.Buffer || result.Width <= 0 || result.Height <= 0)
        return false;
    const auto width = static_cast<uint64_t>(result.Width);
    const auto height = static_cast<uint64_t>(result.Height);
    // Rows are rounded up to a multiple of 4 bytes: a width of 5 gives 15 bytes, and (15 + 3) & ~3
    // is 16. The 64-bit operands keep the products below from overflowing an int.
    const uint64_t stride = (width * (kBitsPerPixel / 8) + 3) & ~uint64_t{3};
    if (stride * height > CVideoDeviceBase::kLargestFrame)
        return false;
    const uint64_t row = width * static_cast<uint64_t>(BaslerSdk::BitsPerPixel(result.PixelType)) / 8;
    // The last row needs no padding behind it: 4 bytes per row, a padding of 2 and 3 rows need (4
    // + 2) * 2 + 4 = 16 bytes.
    return (row + result.PaddingX) * (height - 1) + row <= result.BufferSize;
}

} // namespace

void CSampleImageEventHandler::OnImageGrabbed(BaslerSdk::CBaslerUsbInstantCamera&,
                                              const BaslerSdk::GrabResult& result)
{
    CVideoDeviceBaslerUSB* device = CVideoDeviceBaslerUSB::GetCurrentDevice();
    if (!device || !result.Succeeded)
        return;
    if (!BaslerSdk::CImageFormatConverter::IsSupportedInputFormat(result.PixelType) || !IsWhole(result))
        return;

    // The flags are independent: if the conversion throws after a new size was set, the manager
    // still hears of the size but no frame is signalled.
    bool geometryChanged = false;
    bool converted = false;
    {
        std::unique_lock lock(device->m_mutex);
        if (!device->m_pFrameBuffer || device->GetWidth() != result.Width || device->GetHeight() != result.Height) {
            device->SetBPP(kBitsPerPixel);
            device->SetWidth(result.Width);
            device->SetHeight(result.Height);
            geometryChanged = true;
            device->AllocateZeroedFrameBuffer();
        }
        // The allocation above may have left no buffer; the image is then dropped.
        if (device->m_pFrameBuffer) {
            try {
                m_converter.Initialize(result.PixelType);
                m_converter.Convert(device->m_pFrameBuffer.get(), device->m_frameBufferSize,
                                    static_cast<size_t>(device->GetEffWidth()), result.Buffer, result.BufferSize,
                                    result.PixelType, result.Width, result.Height, result.PaddingX,
                                    BaslerSdk::Orientation::TopDown);
                converted = true;
            } catch (const std::exception&) {
                // Not converted: no frame event.
            }
        }
    }
    // The manager's lock comes before a device lock, never after it.
    if (geometryChanged) {
        if (COptirenManagerDummy* manager = device->GetManager())
            manager->NotifyFormatChange();
    }
    if (converted)
        device->m_frameEvent.Set();
}

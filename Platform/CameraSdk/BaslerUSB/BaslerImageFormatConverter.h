#pragma once
// CImageFormatConverter: one image of the camera into BGR 8 packed, written
// straight into the caller's rows (the frame buffer), each row starting a
// stride after the one before; the bytes between the end of a row's pixels and
// the next row are not written. Bayer 8 and 12 (12 bits unpacked in 16) and
// YUYV go through OpenCV's colour conversion, RGB 8 is reordered, Mono 8
// becomes grey BGR and BGR 8 is copied. Rows keep the source's order unless
// the source says it is bottom-up.

#include "Platform/CameraSdk/BaslerUSB/BaslerSdkTypes.h"

#include <cstddef>
#include <cstdint>

namespace BaslerSdk {

enum class Orientation
{
    TopDown,
    BottomUp,
};

class BASLER_SDK_API CImageFormatConverter
{
public:
    // The only output is BGR 8 packed.
    uint32_t OutputPixelFormat = PixelType::BGR8;

    static bool IsSupportedInputFormat(uint32_t pixelType);
    // Raises InvalidArgument for a source type it cannot convert or an output
    // other than BGR 8 packed.
    void Initialize(uint32_t sourcePixelType);

    // Raises InvalidArgument for an unsupported type, a non-positive or odd
    // (YUYV) size, a source shorter than its rows or a destination shorter
    // than height rows of the stride.
    void Convert(uint8_t* destination, size_t destinationSize, size_t destinationStride, const uint8_t* source,
                 size_t sourceSize, uint32_t pixelType, int width, int height, size_t paddingX,
                 Orientation orientation) const;
};

} // namespace BaslerSdk

#pragma once
// CV4l2FrameConverter: one captured frame into 24-bit BGR rows, bottom row
// first, at the destination's stride (the camera library's frame buffer
// form; the bytes after each row's pixels are never written). V4L2 rows come
// top row first, bytesperline apart. BGR24, RGB24, YUYV, UYVY, NV12, YU12 and
// GREY go through OpenCV's colour conversion, in strips small enough to stay
// in the cache on their way into the reversed rows; MJPEG is decoded by
// libjpeg straight into the reversed rows.
//
// A frame is refused (false) when it is shorter than its format needs, or,
// for MJPEG, when it is corrupt, truncated or of another size; the
// destination may then hold part of a frame, so the caller converts into a
// buffer no reader sees. Bytes beyond what the format needs are ignored.

#include "Platform/CameraSdk/WDM/WdmSdkTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace WdmSdk {

// One capture format: the V4L2 pixel format (fourcc), size and layout.
struct V4l2Format
{
    uint32_t pixelFormat = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bytesPerLine = 0;
    uint32_t sizeImage = 0;
    bool operator==(const V4l2Format&) const = default;
};

// Whether frames of this pixel format can be converted.
WDM_SDK_API bool IsConvertibleFormat(uint32_t pixelFormat);
WDM_SDK_API bool IsCompressedFormat(uint32_t pixelFormat);
// Whether the format's size suits its pixel format (even widths for the
// chroma-subsampled formats, even heights for the 4:2:0 ones).
WDM_SDK_API bool IsConvertibleSize(uint32_t pixelFormat, uint32_t width, uint32_t height);
// The fewest bytes of one pixel row of that format and width (the luma row of
// the planar formats); 0 for MJPEG.
WDM_SDK_API uint64_t MinimumBytesPerLine(uint32_t pixelFormat, uint32_t width);
// The bytes an uncompressed frame of the format occupies; 0 for MJPEG.
WDM_SDK_API uint64_t FrameBytes(const V4l2Format& format);

class WDM_SDK_API CV4l2FrameConverter
{
public:
    CV4l2FrameConverter();
    ~CV4l2FrameConverter();
    CV4l2FrameConverter(const CV4l2FrameConverter&) = delete;
    CV4l2FrameConverter& operator=(const CV4l2FrameConverter&) = delete;

    // Converts one frame of the format into height rows at the stride; the
    // destination holds at least height x stride bytes and the stride at
    // least 3 x width.
    bool Convert(const V4l2Format& format, const uint8_t* data, size_t size, uint8_t* destination,
                 size_t destinationStride);

private:
    bool ConvertPacked(const V4l2Format& format, const uint8_t* data, uint8_t* destination, size_t stride);
    bool ConvertNv12(const V4l2Format& format, const uint8_t* data, uint8_t* destination, size_t stride);
    bool ConvertYu12(const V4l2Format& format, const uint8_t* data, uint8_t* destination, size_t stride);
    bool DecodeMjpeg(const V4l2Format& format, const uint8_t* data, size_t size, uint8_t* destination,
                     size_t stride);
    // Copies rows of a top-down strip starting at picture row y0 into their
    // bottom-up places.
    void PlaceRows(const uint8_t* strip, size_t stripStride, uint32_t y0, uint32_t rows, const V4l2Format& format,
                   uint8_t* destination, size_t stride);

    std::vector<uint8_t> m_scratch;
    std::vector<uint8_t*> m_rows;
    struct JpegState;
    std::unique_ptr<JpegState> m_jpeg;
};

} // namespace WdmSdk

/*
 * Turns one captured V4L2 frame into bottom-up 24-bit BGR rows. Convert is the entry: it checks
 * pixel format, size, strides and byte count with the free helper functions, then hands the frame
 * to a packed, NV12, YU12 or MJPEG path. The raw paths read the capture rows through cv::Mat
 * headers, write BGR to a scratch buffer and let PlaceRows copy it out in reverse order; BGR24
 * skips the scratch step. MJPEG is decoded directly into the destination through a table of
 * reversed row pointers. Scratch, row table and decoder are members reused from frame to frame, so
 * one converter must not run two conversions at once.
 */
#include "Platform/CameraSdk/WDM/V4l2FrameConverter.h"

#include <linux/videodev2.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <csetjmp>
#include <cstdio>
#include <cstring>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace WdmSdk {

namespace {

// Rows converted at a time into the scratch strip: small enough for the strip
// to stay in the cache until it is copied into its reversed rows.
constexpr uint32_t kStripRows = 32;

// BGR24 yields -1 because it needs no conversion; ConvertPacked copies it before the code is used.
int PackedConversion(uint32_t pixelFormat)
{
    switch (pixelFormat) {
    case V4L2_PIX_FMT_RGB24:
        return cv::COLOR_RGB2BGR;
    case V4L2_PIX_FMT_YUYV:
        return cv::COLOR_YUV2BGR_YUYV;
    case V4L2_PIX_FMT_UYVY:
        return cv::COLOR_YUV2BGR_UYVY;
    case V4L2_PIX_FMT_GREY:
        return cv::COLOR_GRAY2BGR;
    default:
        return -1;
    }
}

// The channel count equals the bytes per pixel. YUYV and UYVY take two, since two pixels share
// four bytes, and GREY falls to the default of one.
int PackedSourceType(uint32_t pixelFormat)
{
    switch (pixelFormat) {
    case V4L2_PIX_FMT_RGB24:
    case V4L2_PIX_FMT_BGR24:
        return CV_8UC3;
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_UYVY:
        return CV_8UC2;
    default:
        return CV_8UC1;
    }
}

} // namespace

// Convert relies on this list to keep unknown formats out of its default branch, which treats what
// is left as packed. A format added here also needs its row size, frame size and conversion path.
bool IsConvertibleFormat(uint32_t pixelFormat)
{
    switch (pixelFormat) {
    case V4L2_PIX_FMT_BGR24:
    case V4L2_PIX_FMT_RGB24:
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_UYVY:
    case V4L2_PIX_FMT_NV12:
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_GREY:
    case V4L2_PIX_FMT_MJPEG:
        return true;
    default:
        return false;
    }
}

bool IsCompressedFormat(uint32_t pixelFormat)
{
    return pixelFormat == V4L2_PIX_FMT_MJPEG;
}

bool IsConvertibleSize(uint32_t pixelFormat, uint32_t width, uint32_t height)
{
    if (width == 0 || height == 0)
        return false;
    switch (pixelFormat) {
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_UYVY:
        return width % 2 == 0;
    case V4L2_PIX_FMT_NV12:
    case V4L2_PIX_FMT_YUV420:
        return width % 2 == 0 && height % 2 == 0;
    default:
        return true;
    }
}

// Computed in 64 bits so that a huge width cannot wrap and pass Convert's comparison. For example,
// YUYV at width 640 needs 1280 bytes.
uint64_t MinimumBytesPerLine(uint32_t pixelFormat, uint32_t width)
{
    switch (pixelFormat) {
    case V4L2_PIX_FMT_BGR24:
    case V4L2_PIX_FMT_RGB24:
        return 3ull * width;
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_UYVY:
        return 2ull * width;
    case V4L2_PIX_FMT_NV12:
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_GREY:
        return width;
    default:
        return 0;
    }
}

// Counts whole rows including their padding, the last row too. NV12 at 640x480 with 640 bytes per
// line has a luma plane of 307200 bytes and half as much chroma, 460800 in all.
uint64_t FrameBytes(const V4l2Format& format)
{
    const uint64_t plane = uint64_t{format.bytesPerLine} * format.height;
    switch (format.pixelFormat) {
    case V4L2_PIX_FMT_NV12:
    case V4L2_PIX_FMT_YUV420:
        return plane + plane / 2;
    case V4L2_PIX_FMT_MJPEG:
        return 0;
    default:
        return plane;
    }
}

// The decoder's state, kept across frames. Errors and corrupt-data warnings
// jump back out of the decode.
struct CV4l2FrameConverter::JpegState
{
    struct ErrorManager
    {
        // Must stay the first member: libjpeg hands back a pointer to base, and the handlers cast
        // it to the enclosing ErrorManager to reach jump.
        jpeg_error_mgr base;
        std::jmp_buf jump;
    };

    JpegState()
    {
        // The error manager has to be attached before jpeg_create_decompress, which may already
        // report through it. info keeps a pointer into this same object, so the state must not be
        // copied or moved.
        info.err = jpeg_std_error(&error.base);
        // libjpeg requires error_exit not to return, and its default ends the process. The jump
        // lands in DecodeMjpeg, which arms it anew for each frame.
        error.base.error_exit = [](j_common_ptr common) {
            std::longjmp(reinterpret_cast<ErrorManager*>(common->err)->jump, 1);
        };
        error.base.emit_message = [](j_common_ptr common, int level) {
            // A warning means corrupt or truncated data: the frame is refused.
            if (level < 0)
                std::longjmp(reinterpret_cast<ErrorManager*>(common->err)->jump, 1);
        };
        error.base.output_message = [](j_common_ptr) {};
        jpeg_create_decompress(&info);
    }
    ~JpegState() { jpeg_destroy_decompress(&info); }

    jpeg_decompress_struct info{};
    ErrorManager error{};
};

CV4l2FrameConverter::CV4l2FrameConverter() : m_jpeg(std::make_unique<JpegState>()) {}

// Defined here, where JpegState is complete, because unique_ptr needs the full type to delete it.
CV4l2FrameConverter::~CV4l2FrameConverter() = default;

bool CV4l2FrameConverter::Convert(const V4l2Format& format, const uint8_t* data, size_t size, uint8_t* destination,
                                  size_t destinationStride)
{
    if (!data || !destination || !IsConvertibleFormat(format.pixelFormat) ||
        !IsConvertibleSize(format.pixelFormat, format.width, format.height) ||
        destinationStride < 3ull * format.width)
        return false;
    // Branches off before the layout checks, since a compressed frame has no fixed row length or
    // byte count to compare with.
    if (format.pixelFormat == V4L2_PIX_FMT_MJPEG)
        return DecodeMjpeg(format, data, size, destination, destinationStride);
    if (format.bytesPerLine < MinimumBytesPerLine(format.pixelFormat, format.width) || size < FrameBytes(format))
        return false;
    // OpenCV reports failures by exception; they become a refused frame here, so callers see just
    // the bool.
    try {
        switch (format.pixelFormat) {
        case V4L2_PIX_FMT_NV12:
            return ConvertNv12(format, data, destination, destinationStride);
        case V4L2_PIX_FMT_YUV420:
            return ConvertYu12(format, data, destination, destinationStride);
        default:
            return ConvertPacked(format, data, destination, destinationStride);
        }
    } catch (const cv::Exception&) {
        return false;
    }
}

void CV4l2FrameConverter::PlaceRows(const uint8_t* strip, size_t stripStride, uint32_t y0, uint32_t rows,
                                    const V4l2Format& format, uint8_t* destination, size_t stride)
{
    const size_t rowBytes = 3ull * format.width;
    // Picture row y goes to row height - 1 - y. With height 480, row 0 of the strip at y0 = 32
    // lands in destination row 447. Copying rowBytes, not the stride, leaves the padding
    // untouched.
    for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(destination + (format.height - 1 - (y0 + r)) * stride, strip + r * stripStride, rowBytes);
}

bool CV4l2FrameConverter::ConvertPacked(const V4l2Format& format, const uint8_t* data, uint8_t* destination,
                                        size_t stride)
{
    const int width = static_cast<int>(format.width);
    if (format.pixelFormat == V4L2_PIX_FMT_BGR24) {
        PlaceRows(data, format.bytesPerLine, 0, format.height, format, destination, stride);
        return true;
    }
    const size_t stripStride = 3ull * format.width;
    m_scratch.resize(stripStride * kStripRows);
    const int code = PackedConversion(format.pixelFormat);
    const int type = PackedSourceType(format.pixelFormat);
    // The last strip may be shorter: a height of 100 gives strips of 32, 32, 32 and 4 rows.
    for (uint32_t y0 = 0; y0 < format.height; y0 += kStripRows) {
        const uint32_t rows = std::min(kStripRows, format.height - y0);
        const cv::Mat source(static_cast<int>(rows), width, type,
                             const_cast<uint8_t*>(data) + size_t{y0} * format.bytesPerLine, format.bytesPerLine);
        // This header has exactly the size and type cvtColor produces, so the result is written
        // into m_scratch. With a mismatch OpenCV would allocate its own buffer, and PlaceRows
        // would copy stale scratch bytes.
        cv::Mat strip(static_cast<int>(rows), width, CV_8UC3, m_scratch.data(), stripStride);
        cv::cvtColor(source, strip, code);
        PlaceRows(m_scratch.data(), stripStride, y0, rows, format, destination, stride);
    }
    return true;
}

bool CV4l2FrameConverter::ConvertNv12(const V4l2Format& format, const uint8_t* data, uint8_t* destination,
                                      size_t stride)
{
    const int width = static_cast<int>(format.width);
    const size_t stripStride = 3ull * format.width;
    m_scratch.resize(stripStride * kStripRows);
    const uint8_t* chroma = data + size_t{format.bytesPerLine} * format.height;
    for (uint32_t y0 = 0; y0 < format.height; y0 += kStripRows) {
        // Strips of an even number of rows share no chroma row.
        const uint32_t rows = std::min(kStripRows, format.height - y0);
        const cv::Mat luma(static_cast<int>(rows), width, CV_8UC1,
                           const_cast<uint8_t*>(data) + size_t{y0} * format.bytesPerLine, format.bytesPerLine);
        // One chroma row serves two luma rows, so the strip at y0 = 32 starts at chroma row 16.
        // Each two-channel element is a U and V pair covering two pixels, hence width / 2.
        // IsConvertibleSize guarantees even dimensions, so the last strip is even as well.
        const cv::Mat uv(static_cast<int>(rows / 2), width / 2, CV_8UC2,
                         const_cast<uint8_t*>(chroma) + size_t{y0 / 2} * format.bytesPerLine, format.bytesPerLine);
        cv::Mat strip(static_cast<int>(rows), width, CV_8UC3, m_scratch.data(), stripStride);
        cv::cvtColorTwoPlane(luma, uv, strip, cv::COLOR_YUV2BGR_NV12);
        PlaceRows(m_scratch.data(), stripStride, y0, rows, format, destination, stride);
    }
    return true;
}

bool CV4l2FrameConverter::ConvertYu12(const V4l2Format& format, const uint8_t* data, uint8_t* destination,
                                      size_t stride)
{
    // OpenCV takes the three planes packed one after the other, each row as
    // wide as its pixels.
    const size_t width = format.width;
    const size_t height = format.height;
    const size_t lumaStride = format.bytesPerLine;
    const size_t chromaStride = lumaStride / 2;
    const size_t packedBytes = width * height * 3 / 2;
    const size_t rgbBytes = 3 * width * height;
    // One buffer holds the packed planes followed by the BGR picture: 460800 + 921600 bytes at
    // 640x480. Pointers into it are taken after the resize, which may move the storage.
    m_scratch.resize(packedBytes + rgbBytes);
    uint8_t* packed = m_scratch.data();
    for (size_t y = 0; y < height; ++y)
        std::memcpy(packed + y * width, data + y * lumaStride, width);
    const uint8_t* chroma = data + lumaStride * height;
    uint8_t* packedChroma = packed + width * height;
    // The V plane directly follows U at the same stride, so one loop covers both. At height 480,
    // rows 0 to 239 are U and 240 to 479 are V.
    for (size_t y = 0; y < height; ++y) // height/2 rows of U, then of V
        std::memcpy(packedChroma + y * (width / 2), chroma + y * chromaStride, width / 2);
    const cv::Mat source(static_cast<int>(height * 3 / 2), static_cast<int>(width), CV_8UC1, packed);
    cv::Mat bgr(static_cast<int>(height), static_cast<int>(width), CV_8UC3, packed + packedBytes);
    cv::cvtColor(source, bgr, cv::COLOR_YUV2BGR_I420);
    PlaceRows(bgr.data, 3 * width, 0, format.height, format, destination, stride);
    return true;
}

bool CV4l2FrameConverter::DecodeMjpeg(const V4l2Format& format, const uint8_t* data, size_t size,
                                      uint8_t* destination, size_t stride)
{
    // Only plain values live in this frame: the error path jumps over it.
    jpeg_decompress_struct* info = &m_jpeg->info;
    m_rows.resize(format.height);
    // Entry y points at the destination row for picture row y, counted from the bottom, so the
    // decoder's top-down output arrives already reversed.
    for (uint32_t y = 0; y < format.height; ++y)
        m_rows[y] = destination + size_t{format.height - 1 - y} * stride;
    uint8_t** rows = m_rows.data();
    // Armed on each call because a jump target is valid only while the function that set it is
    // running. The abort resets the decoder but keeps it allocated for the next frame.
    if (setjmp(m_jpeg->error.jump)) {
        jpeg_abort_decompress(info);
        return false;
    }
    if (size == 0 || size > 0xffffffffu)
        return false;
    jpeg_mem_src(info, data, static_cast<unsigned long>(size));
    // The picture must match the negotiated size before decoding starts, because the row table and
    // the destination were laid out for that size.
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK || info->image_width != format.width ||
        info->image_height != format.height) {
        jpeg_abort_decompress(info);
        return false;
    }
    // Set after jpeg_read_header, which fills in the default output parameters, and before
    // jpeg_start_decompress, which acts on them.
    info->out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(info);
    // Three components per pixel keep each decoded row within 3 x width bytes of the destination.
    if (info->output_width != format.width || info->output_height != format.height ||
        info->output_components != 3) {
        jpeg_abort_decompress(info);
        return false;
    }
    // jpeg_read_scanlines may return fewer rows than asked for, so the loop resumes at
    // output_scanline until the picture is complete.
    while (info->output_scanline < info->output_height)
        jpeg_read_scanlines(info, rows + info->output_scanline, info->output_height - info->output_scanline);
    jpeg_finish_decompress(info);
    return true;
}

} // namespace WdmSdk

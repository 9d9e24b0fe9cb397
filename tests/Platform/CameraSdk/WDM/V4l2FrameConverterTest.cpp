/*
 * Converts small V4L2 frames to bottom-up 24-bit BGR and checks the result in two ways. Random
 * YUYV and NV12 frames are compared with what swscale makes of the same bytes, and a table of
 * faulty frames must be refused. One converter serves all frames of a test, so anything left over
 * from an earlier frame would show in a later one.
 */
#include "Platform/CameraSdk/WDM/V4l2FrameConverter.h"

#include "tests/Optiren/DeviceSource/WDM/WdmTestSupport.h"

#include <linux/videodev2.h>

#include <gtest/gtest.h>

#include <vector>

using namespace WdmTest;
using WdmSdk::CV4l2FrameConverter;
using WdmSdk::V4l2Format;

namespace {

// Describes a frame whose rows have no padding. The image size is computed from the other fields,
// so it starts as 0 and is filled in last.
V4l2Format Tight(uint32_t fourcc, uint32_t width, uint32_t height)
{
    V4l2Format format{fourcc, width, height, static_cast<uint32_t>(WdmSdk::MinimumBytesPerLine(fourcc, width)), 0};
    format.sizeImage = static_cast<uint32_t>(WdmSdk::FrameBytes(format));
    return format;
}

Frame Converted(const std::vector<uint8_t>& target, const V4l2Format& format)
{
    Frame frame;
    frame.bytes = target;
    frame.width = static_cast<int>(format.width);
    frame.height = static_cast<int>(format.height);
    frame.bpp = 24;
    return frame;
}

} // namespace

TEST(V4l2FrameConverterTest, StripsOfEveryHeightLandInTheirReversedRows)
{
    CV4l2FrameConverter converter;
    for (const uint32_t fourcc : {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_NV12}) {
        // The heights lie below, at and just above 32, and past 64. All are even because two NV12
        // rows share one row of chroma.
        for (const uint32_t height : {2u, 30u, 32u, 34u, 66u}) {
            const V4l2Format format = Tight(fourcc, 18, height);
            const std::vector<uint8_t> bytes = RandomBytes(format.sizeImage, height);
            // Rounds 54 bytes of pixels up to a multiple of four, which gives 56.
            const size_t stride = (3 * 18 + 3) & ~size_t{3};
            std::vector<uint8_t> target(stride * height, 0);
            ASSERT_TRUE(converter.Convert(format, bytes.data(), bytes.size(), target.data(), stride)) << height;
            const auto expected = SwscaleBgr(fourcc, 18, static_cast<int>(height), static_cast<int>(format.bytesPerLine), bytes);
            // The two conversions may round differently, so a small difference is allowed.
            EXPECT_LE(LargestDifference(Converted(target, format), expected), 3) << fourcc << " " << height;
        }
    }
}

TEST(V4l2FrameConverterTest, FramesThatCannotBeWholeAreRefused)
{
    struct Case
    {
        const char* name;
        V4l2Format format;
        size_t bytes;
    };
    // The short frames lack one byte: YUYV needs 16 * 4 = 64, NV12 32 + 16 = 48. The others get
    // 200 bytes, more than they need, so a lack of data cannot be the reason for the refusal.
    const Case cases[] = {
        {"YUYV one byte short", Tight(V4L2_PIX_FMT_YUYV, 8, 4), 63},
        {"UYVY one byte short", Tight(V4L2_PIX_FMT_UYVY, 8, 4), 63},
        {"NV12 without its last chroma byte", Tight(V4L2_PIX_FMT_NV12, 8, 4), 47},
        {"YU12 without its last chroma byte", Tight(V4L2_PIX_FMT_YUV420, 8, 4), 47},
        {"RGB24 one byte short", Tight(V4L2_PIX_FMT_RGB24, 8, 4), 95},
        {"BGR24 one byte short", Tight(V4L2_PIX_FMT_BGR24, 8, 4), 95},
        {"GREY one byte short", Tight(V4L2_PIX_FMT_GREY, 8, 4), 31},
        {"rows shorter than their pixels", {V4L2_PIX_FMT_YUYV, 8, 4, 15, 60}, 200},
        {"odd YUYV width", Tight(V4L2_PIX_FMT_YUYV, 7, 4), 200},
        {"odd NV12 height", Tight(V4L2_PIX_FMT_NV12, 8, 3), 200},
        {"no size", Tight(V4L2_PIX_FMT_GREY, 0, 4), 200},
        {"a format it does not know", Tight(V4L2_PIX_FMT_SBGGR8, 8, 4), 200},
        {"MJPEG that is no JPEG", Tight(V4L2_PIX_FMT_MJPEG, 8, 4), 200},
    };
    CV4l2FrameConverter converter;
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes(c.bytes, 0x55);
        std::vector<uint8_t> target(32 * 4, 0);
        EXPECT_FALSE(converter.Convert(c.format, bytes.data(), bytes.size(), target.data(), 32)) << c.name;
    }
    // A whole frame still converts after refusals, and a longer one too.
    const V4l2Format grey = Tight(V4L2_PIX_FMT_GREY, 8, 4);
    // Eight bytes more than the 32 the frame needs; the surplus is ignored.
    const std::vector<uint8_t> bytes(40, 0x21);
    std::vector<uint8_t> target(32 * 4, 0);
    ASSERT_TRUE(converter.Convert(grey, bytes.data(), bytes.size(), target.data(), 32));
    // Each grey byte is copied unscaled into B, G and R, which makes 24 bytes per row. The
    // remaining 8 bytes of the stride keep their zeros.
    for (size_t row = 0; row < 4; ++row) {
        EXPECT_EQ(std::count(target.begin() + row * 32, target.begin() + row * 32 + 24, 0x21), 24);
        EXPECT_EQ(std::count(target.begin() + row * 32 + 24, target.begin() + row * 32 + 32, 0), 8);
    }
    // A stride that cannot hold the row is refused.
    EXPECT_FALSE(converter.Convert(grey, bytes.data(), bytes.size(), target.data(), 23));
}

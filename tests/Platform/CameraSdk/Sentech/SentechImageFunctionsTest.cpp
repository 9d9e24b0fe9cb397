/*
 * Checks the library's image functions on frames small enough to work out by hand: bit depth
 * reduction, mirroring and rotation, colour conversion and brightness. These functions return 1
 * when they have done their work and 0 when they refuse. Many output buffers start out as 0xEE, so
 * bytes that must stay untouched can be told from written ones. The last test makes a call fail on
 * purpose and reads the log of calls. That log and the planned failures belong to one shared
 * simulation, which the fixture resets before and after each test.
 */
#include "Platform/CameraSdk/Sentech/SentechTransferLibrary.h"
#include "Platform/CameraSdk/Sentech/SimulatedSentechCameras.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace SentechSdk;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

class SentechImageFunctions : public testing::Test
{
protected:
    void SetUp() override { SimulatedSentechCameras().Reset(); }
    void TearDown() override { SimulatedSentechCameras().Reset(); }
};

// Lays 16-bit samples out low byte first, as the functions under test read them: 0x1234 becomes
// 0x34, 0x12.
std::vector<uint8_t> Little16(const std::vector<uint16_t>& values)
{
    std::vector<uint8_t> bytes;
    for (const uint16_t v : values) {
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    return bytes;
}

} // namespace

TEST_F(SentechImageFunctions, BitDepthReductionKeepsTheHighEightBits)
{
    struct Case
    {
        uint32_t bits;
        std::vector<uint16_t> values;
        std::vector<uint8_t> reduced;
    };
    // Each value is shifted down by its depth minus 8: in 10 bits 0x200 >> 2 is 0x80 and 0x003 is
    // lost, in 14 bits 0x40 >> 6 is 1. Bits above the depth do not count, so 0xFC00 | 0x2FF gives
    // 0xBF, just like 0x2FF.
    const Case cases[] = {
        {kRaw10, {0x3FF, 0x200, 0x003, 0xFC00 | 0x2FF}, {0xFF, 0x80, 0x00, 0xBF}},
        {kMono10, {0x3FF, 0x200, 0x003, 0x004}, {0xFF, 0x80, 0x00, 0x01}},
        {kRaw12, {0xFFF, 0x800, 0x00F, 0x7F0}, {0xFF, 0x80, 0x00, 0x7F}},
        {kMono14, {0x3FFF, 0x2000, 0x3F, 0x40}, {0xFF, 0x80, 0x00, 0x01}},
        {kRaw16, {0xFFFF, 0x8000, 0x00FF, 0x1234}, {0xFF, 0x80, 0x00, 0x12}},
        {kMono16, {0xFFFF, 0x8000, 0x00FF, 0xAB00}, {0xFF, 0x80, 0x00, 0xAB}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        const std::vector<uint8_t> raw = Little16(c.values);
        std::vector<uint8_t> reduced(4, 0xEE);
        ASSERT_EQ(ReduceBitDepth(2, 2, c.bits, raw.data(), reduced.data()), 1);
        EXPECT_EQ(reduced, c.reduced);
    }
    // Nothing to reduce in 8-bit or colour transfers.
    std::vector<uint8_t> reduced(4, 0xEE);
    // Input and output are the same buffer here, and a refusal has to leave it as it was.
    for (const uint32_t bits : {uint32_t{kRaw8}, uint32_t{kMono8}, uint32_t{kRgb24}, 0u})
        EXPECT_EQ(ReduceBitDepth(2, 2, bits, reduced.data(), reduced.data()), 0) << bits;
    EXPECT_THAT(reduced, ElementsAre(0xEE, 0xEE, 0xEE, 0xEE));
}

TEST_F(SentechImageFunctions, MirrorAndRotationMoveThePixelsAndTheMosaic)
{
    // 3 x 2:  1 2 3
    //         4 5 6
    struct Case
    {
        uint8_t mirror;
        uint8_t rotation;
        uint32_t width;
        uint32_t height;
        std::vector<uint8_t> pixels;
    };
    // Mirror 1 swaps left and right, 2 top and bottom, 3 both. Rotation 1 is a quarter turn
    // clockwise, 2 a half turn, 3 a quarter turn counterclockwise. The mirror comes first: {1, 1}
    // makes 3 2 1 / 6 5 4 and turns that into 6 3 / 5 2 / 4 1. 0x13 acts as 3, but 15 is not cut
    // down to 3 and counts as no mirror.
    const Case cases[] = {
        {0, 0, 3, 2, {1, 2, 3, 4, 5, 6}},
        {1, 0, 3, 2, {3, 2, 1, 6, 5, 4}},
        {2, 0, 3, 2, {4, 5, 6, 1, 2, 3}},
        {3, 0, 3, 2, {6, 5, 4, 3, 2, 1}},
        {0, 1, 2, 3, {4, 1, 5, 2, 6, 3}},
        {0, 2, 3, 2, {6, 5, 4, 3, 2, 1}},
        {0, 3, 2, 3, {3, 6, 2, 5, 1, 4}},
        {1, 1, 2, 3, {6, 3, 5, 2, 4, 1}},
        {0x13, 0, 3, 2, {6, 5, 4, 3, 2, 1}}, // the camera's bits are not the library's
        {4, 0, 3, 2, {1, 2, 3, 4, 5, 6}},    // modes it does not know: none
        {15, 9, 3, 2, {1, 2, 3, 4, 5, 6}},
        {0, 200, 3, 2, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.mirror} << " " << int{c.rotation});
        std::vector<uint8_t> raw = {1, 2, 3, 4, 5, 6};
        uint32_t width = 3;
        uint32_t height = 2;
        uint16_t colours = kMonochrome;
        // Works in place: the pixels, the size and the mosaic are all overwritten, so each case
        // starts from fresh copies. A quarter turn swaps width and height.
        ASSERT_EQ(MirrorRotate(c.mirror, c.rotation, &width, &height, &colours, raw.data()), 1);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(raw, c.pixels);
        EXPECT_EQ(colours, kMonochrome);
    }

    struct Mosaic
    {
        uint8_t mirror;
        uint8_t rotation;
        uint16_t before;
        uint16_t after;
    };
    // The mosaic follows its top left 2 x 2 cell. RG / GB mirrored left to right reads GR / BG,
    // hence GRBG. For {2, 3} BG / GR is first flipped to GR / BG and then turned counterclockwise
    // to RG / GB.
    const Mosaic mosaics[] = {
        {1, 0, kBayerRGGB, kBayerGRBG}, {2, 0, kBayerRGGB, kBayerGBRG}, {3, 0, kBayerRGGB, kBayerBGGR},
        {0, 1, kBayerRGGB, kBayerGRBG}, {0, 2, kBayerRGGB, kBayerBGGR}, {0, 3, kBayerRGGB, kBayerGBRG},
        {0, 1, kBayerGBRG, kBayerRGGB}, {2, 3, kBayerBGGR, kBayerRGGB},
    };
    for (const Mosaic& m : mosaics) {
        SCOPED_TRACE(testing::Message() << int{m.mirror} << " " << int{m.rotation} << " " << m.before);
        // The pixel values do not matter here. Both sides are even, so a flip really moves the
        // mosaic by one pixel.
        std::vector<uint8_t> raw(16);
        uint32_t width = 4;
        uint32_t height = 4;
        uint16_t colours = m.before;
        ASSERT_EQ(MirrorRotate(m.mirror, m.rotation, &width, &height, &colours, raw.data()), 1);
        EXPECT_EQ(colours, m.after);
    }
}

TEST_F(SentechImageFunctions, ConversionsWriteBottomUpRowsAndLeaveThePadding)
{
    // A grey 3 x 2 frame: rows of 9 bytes padded to 12, the bottom row first.
    const std::vector<uint8_t> grey = {10, 20, 30, 40, 50, 60};
    std::vector<uint8_t> frame(24, 0xEE);
    // Even the monochrome output has three equal bytes per pixel.
    ASSERT_EQ(InterpolateColour(3, 2, kMonochrome, grey.data(), frame.data(), 3, kOutputMonochrome), 1);
    EXPECT_THAT(frame, ElementsAreArray({40, 40, 40, 50, 50, 50, 60, 60, 60, 0xEE, 0xEE, 0xEE,
                                         10, 10, 10, 20, 20, 20, 30, 30, 30, 0xEE, 0xEE, 0xEE}));

    // A 2 x 2 RGGB cell: one colour for all four pixels, in BGRA for format 8.
    const std::vector<uint8_t> cell = {200, 100, 60, 30};
    std::vector<uint8_t> bgra(16, 0xEE);
    // Red is 200, green the mean of 100 and 60, which is 80, and blue 30. The fourth byte is set
    // to 0xFF, and rows of 8 bytes need no padding.
    ASSERT_EQ(InterpolateColour(2, 2, kBayerRGGB, cell.data(), bgra.data(), 0, kOutputBgra32), 1);
    for (int pixel = 0; pixel < 4; ++pixel)
        EXPECT_THAT(std::vector<uint8_t>(bgra.begin() + 4 * pixel, bgra.begin() + 4 * pixel + 4),
                    ElementsAre(30, 80, 200, 0xFF));

    // 48-bit colour keeps the high byte of each channel.
    const std::vector<uint8_t> rgb48 = Little16({0x1234, 0xABCD, 0xFF00, 0x0001, 0x0203, 0x8080});
    std::vector<uint8_t> bgr(8, 0xEE);
    // The second row, 0x0001 0x0203 0x8080, is written first and in BGR order: 80 02 00. One pixel
    // takes 3 bytes, so each row ends with one byte of padding.
    ASSERT_EQ(ConvertColourFrame(1, 2, kRgb48, rgb48.data(), kOutputBgr24, bgr.data()), 1);
    EXPECT_THAT(bgr, ElementsAre(0x80, 0x02, 0x00, 0xEE, 0xFF, 0xAB, 0x12, 0xEE));

    // Refused: an output format or mosaic the library does not know.
    EXPECT_EQ(InterpolateColour(3, 2, kMonochrome, grey.data(), frame.data(), 3, 2), 0);
    EXPECT_EQ(InterpolateColour(3, 2, 9, grey.data(), frame.data(), 3, kOutputBgr24), 0);
    // Raw mosaic data is not a colour transfer, so this function refuses it.
    EXPECT_EQ(ConvertColourFrame(3, 2, kRaw8, grey.data(), kOutputBgr24, frame.data()), 0);
}

TEST_F(SentechImageFunctions, BrightnessIsMeasuredPerMosaicColour)
{
    // RGGB 4 x 2: R 100, Gr 50, Gb 70, B 10.
    const std::vector<uint8_t> raw = {100, 50, 100, 50, 70, 10, 70, 10};
    double averages[4] = {};
    // The averages come in the order R, Gr, Gb, B.
    ASSERT_EQ(MeasureBrightness(4, 2, kBayerRGGB, 1, raw.data(), 0, 0, 4, 2, averages), 1);
    EXPECT_THAT(averages, ElementsAre(100.0, 50.0, 70.0, 10.0));
    // Without a mosaic only the first average is checked, the mean of all pixels: 460 / 8 = 57.5.
    ASSERT_EQ(MeasureBrightness(4, 2, kMonochrome, 1, raw.data(), 0, 0, 4, 2, averages), 1);
    EXPECT_DOUBLE_EQ(averages[0], 57.5);
    // A region reaching past the frame is cut to it.
    ASSERT_EQ(MeasureBrightness(4, 2, kMonochrome, 1, raw.data(), 2, 1, 100, 100, averages), 1);
    EXPECT_DOUBLE_EQ(averages[0], 40.0);
    EXPECT_EQ(MeasureBrightness(4, 2, kMonochrome, 1, raw.data(), 4, 0, 1, 1, averages), 0);
}

TEST_F(SentechImageFunctions, EveryCallIsLoggedAndAFailureTouchesNothing)
{
    std::vector<uint8_t> raw = {1, 2, 3, 4};
    uint32_t width = 2;
    uint32_t height = 2;
    uint16_t colours = kMonochrome;
    // 52 is the number under which MirrorRotate appears in the log. Only its first call fails; the
    // second goes through.
    SimulatedSentechCameras().FailCalls(-1, 52, 1);
    EXPECT_EQ(MirrorRotate(3, 1, &width, &height, &colours, raw.data()), 0);
    EXPECT_THAT(raw, ElementsAre(1, 2, 3, 4));
    EXPECT_EQ(MirrorRotate(1, 0, &width, &height, &colours, raw.data()), 1);
    EXPECT_THAT(raw, ElementsAre(2, 1, 4, 3));
    std::vector<uint8_t> frame(16);
    EXPECT_EQ(InterpolateColour(2, 2, kMonochrome, raw.data(), frame.data(), 0, kOutputBgr24), 1);
    // The reset simulation has no camera to open, so this call is logged as failed.
    EXPECT_EQ(OpenNextCamera(), kNoMoreCameras);
    EXPECT_THAT(SimulatedSentechCameras().Ordinals(), ElementsAre(52, 52, 18, 1));
    const auto calls = SimulatedSentechCameras().Calls();
    EXPECT_FALSE(calls[0].succeeded);
    EXPECT_TRUE(calls[1].succeeded);
    EXPECT_FALSE(calls[3].succeeded);
}

#include "Engine/Draw/FrameConverter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Format = FrameConverter::SourceFormat;

// A frame of two rows: the top row's first pixel is given, every other byte 0.
struct PixelCase
{
    const char* name;
    int bitsPerPixel;
    std::vector<unsigned char> firstPixel;
    QRgb expected;
};

} // namespace

TEST(FrameConverterTest, EachFormatGivesThePremultipliedColour)
{
    const PixelCase cases[] = {
        {"grey", 8, {0x80}, qRgb(0x80, 0x80, 0x80)},
        {"twelve bits read as grey", 12, {0x33}, qRgb(0x33, 0x33, 0x33)},
        {"5-5-5 red", 16, {0x00, 0x7C}, qRgb(255, 0, 0)},
        {"5-5-5 green", 16, {0xE0, 0x03}, qRgb(0, 255, 0)},
        {"5-5-5 blue", 16, {0x1F, 0x00}, qRgb(0, 0, 255)},
        {"5-5-5 mixed, top bit ignored", 16, {0x21, 0x84}, qRgb(8, 8, 8)},
        {"24-bit BGR", 24, {0x10, 0x20, 0x30}, qRgb(0x30, 0x20, 0x10)},
        {"32-bit opaque", 32, {0x10, 0x20, 0x30, 0xFF}, qRgb(0x30, 0x20, 0x10)},
        {"32-bit half alpha", 32, {0xFF, 0x00, 0x80, 0x80}, qRgba(0x40, 0x00, 0x80, 0x80)},
    };
    for (const auto& c : cases) {
        const int width = 5;
        const int64_t stride = FrameConverter::RowStride(width, c.bitsPerPixel);
        std::vector<unsigned char> bits(static_cast<size_t>(stride) * 2, 0);
        std::copy(c.firstPixel.begin(), c.firstPixel.end(), bits.begin());
        QImage image;
        ASSERT_TRUE(FrameConverter::Convert(width, 2, FrameConverter::FormatOf(c.bitsPerPixel), bits.data(), stride,
                                            false, image))
            << c.name;
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied) << c.name;
        EXPECT_EQ(image.pixel(0, 0), c.expected) << c.name;
        const QRgb black = c.bitsPerPixel == 32 ? qRgba(0, 0, 0, 0) : qRgb(0, 0, 0);
        EXPECT_EQ(image.pixel(1, 0), black) << c.name;
        EXPECT_EQ(image.pixel(0, 1), black) << c.name;
    }
}

TEST(FrameConverterTest, RowStrideRoundsWholeBytesUpToFour)
{
    struct Case
    {
        int width;
        int bitsPerPixel;
        int64_t stride;
    };
    const Case cases[] = {
        {3, 24, 12}, {4, 24, 12}, {5, 24, 16}, {3, 8, 4}, {4, 8, 4}, {3, 16, 8}, {3, 32, 12}, {3, 12, 4}, {3, 4, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameConverter::RowStride(c.width, c.bitsPerPixel), c.stride) << c.width << " x " << c.bitsPerPixel;
}

TEST(FrameConverterTest, BottomUpRowsComeOutUpright)
{
    // Three rows of one 24-bit pixel each, stride 4: bottom row first in memory.
    const unsigned char bits[] = {1, 1, 1, 0, 2, 2, 2, 0, 3, 3, 3, 0};
    QImage upright;
    ASSERT_TRUE(FrameConverter::Convert(1, 3, Format::Bgr24, bits, 4, true, upright));
    EXPECT_EQ(qRed(upright.pixel(0, 0)), 3);
    EXPECT_EQ(qRed(upright.pixel(0, 2)), 1);
    QImage asStored;
    ASSERT_TRUE(FrameConverter::Convert(1, 3, Format::Bgr24, bits, 4, false, asStored));
    EXPECT_EQ(qRed(asStored.pixel(0, 0)), 1);
    EXPECT_EQ(qRed(asStored.pixel(0, 2)), 3);
}

TEST(FrameConverterTest, TwentyFourBitRowsOfEveryLengthKeepTheirPixels)
{
    // The converter reads four pixels at a time; rows of 1 to 9 pixels cover the tails.
    for (int width = 1; width <= 9; ++width) {
        const int64_t stride = FrameConverter::RowStride(width, 24);
        std::vector<unsigned char> bits(static_cast<size_t>(stride) * 2, 0xEE);
        for (int row = 0; row < 2; ++row)
            for (int x = 0; x < width; ++x) {
                unsigned char* pixel = bits.data() + row * stride + 3 * x;
                pixel[0] = static_cast<unsigned char>(x);
                pixel[1] = static_cast<unsigned char>(10 * row + 1);
                pixel[2] = static_cast<unsigned char>(100 + x);
            }
        QImage image;
        ASSERT_TRUE(FrameConverter::Convert(width, 2, Format::Bgr24, bits.data(), stride, false, image));
        for (int row = 0; row < 2; ++row)
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(image.pixel(x, row), qRgb(100 + x, 10 * row + 1, x)) << width << " " << x << " " << row;
    }
}

TEST(FrameConverterTest, UnusableFramesFailAndLeaveTheTarget)
{
    const unsigned char bits[64] = {};
    QImage target(2, 2, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::red);
    struct Case
    {
        const char* name;
        int width;
        int height;
        Format format;
        const unsigned char* bits;
        int64_t stride;
    };
    const Case cases[] = {
        {"zero width", 0, 2, Format::Bgr24, bits, 4},
        {"negative height", 2, -1, Format::Bgr24, bits, 8},
        {"null buffer", 2, 2, Format::Bgr24, nullptr, 8},
        {"stride shorter than a row", 3, 2, Format::Bgr24, bits, 8},
        {"stride of a sub-byte format", 3, 2, Format::Grey8, bits, 0},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(FrameConverter::Convert(c.width, c.height, c.format, c.bits, c.stride, false, target)) << c.name;
        EXPECT_EQ(target.size(), QSize(2, 2)) << c.name;
        EXPECT_EQ(target.pixel(0, 0), qRgb(255, 0, 0)) << c.name;
    }
}

TEST(FrameConverterTest, ATargetOfTheSameSizeIsReused)
{
    const unsigned char bits[8] = {9, 9, 9, 9, 9, 9, 0, 0};
    QImage target(2, 1, QImage::Format_ARGB32_Premultiplied);
    const uchar* storage = target.constBits();
    ASSERT_TRUE(FrameConverter::Convert(2, 1, Format::Bgr24, bits, 8, false, target));
    EXPECT_EQ(target.constBits(), storage);
    EXPECT_EQ(target.pixel(1, 0), qRgb(9, 9, 9));
}

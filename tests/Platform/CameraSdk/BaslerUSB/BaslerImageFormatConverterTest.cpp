/*
 * Converts small hand-made images of each supported source type to 24-bit BGR and compares the
 * pixels with values computed in the test. The helpers share one destination layout, 8 x 6 pixels
 * with spare bytes after each row, which is filled with a marker so that stray writes can be seen.
 * Convert runs the usual sequence of Initialize for a pixel type, then the conversion. The last
 * test calls the converter directly, because it needs sizes and strides that do not fit.
 */
#include "Platform/CameraSdk/BaslerUSB/BaslerImageFormatConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace BaslerSdk;

namespace {

// Both dimensions are even, so the 2 x 2 Bayer tiles and the two-pixel YUYV groups fill the image
// exactly.
constexpr int kWidth = 8;
constexpr int kHeight = 6;
// Each destination row has this many spare bytes after its pixels.
constexpr size_t kSpare = 4;
// 3 x 8 pixel bytes and 4 spare ones make 28 bytes per row.
constexpr size_t kStride = 3 * kWidth + kSpare;
constexpr uint8_t kUntouched = 0xAB;

// Channels in the order they have in memory. They are ints so that expected values can be computed
// and subtracted without wrapping.
struct Bgr
{
    int b, g, r;
    bool operator==(const Bgr&) const = default;
};

// A destination of 28 x 6 = 168 bytes in which every byte is the marker, so an untouched image
// equals a fresh one.
std::vector<uint8_t> Destination()
{
    return std::vector<uint8_t>(kStride * kHeight, kUntouched);
}

// Steps by the padded stride, not the pixel width: pixel (3, 2) starts at 2 x 28 + 3 x 3 = 65.
Bgr At(const std::vector<uint8_t>& image, int x, int y)
{
    const size_t at = y * kStride + 3 * x;
    return {image[at], image[at + 1], image[at + 2]};
}

// Looks at bytes 24 to 27 of each row, including the last, where a converter that writes whole
// strides would overwrite the marker.
bool SparesUntouched(const std::vector<uint8_t>& image)
{
    for (int y = 0; y < kHeight; ++y) {
        for (size_t i = 3 * kWidth; i < kStride; ++i) {
            if (image[y * kStride + i] != kUntouched)
                return false;
        }
    }
    return true;
}

// The stride describes the destination, while paddingX counts the extra bytes at the end of a
// source row. The defaults suit a tightly packed image of the full size.
void Convert(std::vector<uint8_t>& to, const std::vector<uint8_t>& from, uint32_t type, size_t paddingX = 0,
             Orientation orientation = Orientation::TopDown, int width = kWidth, int height = kHeight)
{
    CImageFormatConverter converter;
    converter.Initialize(type);
    converter.Convert(to.data(), to.size(), kStride, from.data(), from.size(), type, width, height, paddingX,
                      orientation);
}

} // namespace

// In a uniform scene, interpolating equal neighbours gives the same value, so the result can be
// compared exactly, edges included. Red and blue differ, so reading the pattern at the wrong phase
// changes the colour.
TEST(BaslerImageFormatConverterTest, EveryBayerPhaseOfAUniformColourGivesThatColour)
{
    struct Case
    {
        uint32_t type;
        const char* firstRows; // the colours of the pattern's first two rows
        int shift;             // 12 bits in 16, or 8 bits
    };
    const Case cases[] = {
        {PixelType::BayerRG8, "RGGB", 0},  {PixelType::BayerBG8, "BGGR", 0},  {PixelType::BayerGR8, "GRBG", 0},
        {PixelType::BayerGB8, "GBRG", 0},  {PixelType::BayerRG12, "RGGB", 4}, {PixelType::BayerBG12, "BGGR", 4},
        {PixelType::BayerGR12, "GRBG", 4}, {PixelType::BayerGB12, "GBRG", 4},
    };
    const Bgr colour{30, 100, 200};
    for (const Case& c : cases) {
        const int bytes = c.shift ? 2 : 1;
        std::vector<uint8_t> raw(kWidth * kHeight * bytes);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // The four letters are the 2 x 2 tile, row by row: for GRBG, x = 1 and y = 0 pick
                // index 1, a red site.
                const char site = c.firstRows[(y % 2) * 2 + x % 2];
                // Shifting by 4 scales an 8-bit level to 12 bits: 200 becomes 3200, or 0x0C80,
                // stored low byte first as 80 0C. The output must be 200 again.
                const int value = (site == 'R' ? colour.r : site == 'G' ? colour.g : colour.b) << c.shift;
                const size_t at = (static_cast<size_t>(y) * kWidth + x) * bytes;
                raw[at] = static_cast<uint8_t>(value & 0xFF);
                if (bytes == 2)
                    raw[at + 1] = static_cast<uint8_t>(value >> 8);
            }
        }
        auto image = Destination();
        Convert(image, raw, c.type);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(At(image, x, y), colour) << c.firstRows << c.shift << " at " << x << "," << y;
        }
        EXPECT_TRUE(SparesUntouched(image)) << c.firstRows << c.shift;
    }
}

TEST(BaslerImageFormatConverterTest, PackedColourAndGreyTypesKeepEveryPixel)
{
    // Gives neighbouring pixels, rows and channels different values, so swapped channels or
    // shifted rows are noticed. Channel 0 is blue, 1 green and 2 red.
    auto value = [](int x, int y, int channel) { return (x * 29 + y * 7 + channel * 50) & 0xFF; };
    struct Case
    {
        const char* name;
        uint32_t type;
        size_t paddingX;
        Orientation orientation;
    };
    const Case cases[] = {
        {"RGB8", PixelType::RGB8, 0, Orientation::TopDown},
        {"BGR8", PixelType::BGR8, 0, Orientation::TopDown},
        {"BGR8 padded", PixelType::BGR8, 5, Orientation::TopDown},
        {"Mono8", PixelType::Mono8, 0, Orientation::TopDown},
        {"Mono8 padded", PixelType::Mono8, 3, Orientation::TopDown},
        {"Mono8 bottom-up", PixelType::Mono8, 0, Orientation::BottomUp},
    };
    for (const Case& c : cases) {
        const bool grey = c.type == PixelType::Mono8;
        const size_t pixel = grey ? 1 : 3;
        // Padding lengthens the source row: BGR8 with 5 extra bytes has rows of 24 + 5 = 29.
        const size_t rowBytes = kWidth * pixel + c.paddingX;
        // The padding keeps the filler 0xEE, so a converter that ignored paddingX would mix it
        // into the pixels and drift further with each row.
        std::vector<uint8_t> raw(rowBytes * kHeight, 0xEE);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* at = &raw[y * rowBytes + x * pixel];
                if (grey)
                    at[0] = static_cast<uint8_t>(value(x, y, 0));
                else if (c.type == PixelType::RGB8)
                    at[0] = value(x, y, 2), at[1] = value(x, y, 1), at[2] = value(x, y, 0);
                else
                    at[0] = value(x, y, 0), at[1] = value(x, y, 1), at[2] = value(x, y, 2);
            }
        }
        auto image = Destination();
        Convert(image, raw, c.type, c.paddingX, c.orientation);
        for (int y = 0; y < kHeight; ++y) {
            // For a bottom-up source the first destination row comes from the last source row, 5,
            // so the output is top-down either way.
            const int sourceRow = c.orientation == Orientation::BottomUp ? kHeight - 1 - y : y;
            for (int x = 0; x < kWidth; ++x) {
                // Grey repeats its one value in all three channels. The colour branch can use y
                // directly because only a Mono8 case is bottom-up.
                const Bgr expected = grey ? Bgr{value(x, sourceRow, 0), value(x, sourceRow, 0), value(x, sourceRow, 0)}
                                          : Bgr{value(x, y, 0), value(x, y, 1), value(x, y, 2)};
                ASSERT_EQ(At(image, x, y), expected) << c.name << " at " << x << "," << y;
            }
        }
        EXPECT_TRUE(SparesUntouched(image)) << c.name;
    }
}

TEST(BaslerImageFormatConverterTest, YuyvFollowsBt601)
{
    struct Yuv
    {
        int y, u, v;
    };
    // Mid grey, a strong red, green and blue, and white at luma 235. For 81, 90, 240 the luma term
    // is 1.164 x 65 = 75.66, red comes to 254.4, and blue and green fall just below 0 and are
    // clamped, which gives about (0, 0, 254).
    for (const Yuv& c : {Yuv{128, 128, 128}, Yuv{81, 90, 240}, Yuv{145, 54, 34}, Yuv{41, 240, 110}, Yuv{235, 128, 128}}) {
        std::vector<uint8_t> raw;
        // Two pixels share four bytes, Y U Y V, so the 48 pixels need 24 groups.
        for (int i = 0; i < kWidth * kHeight / 2; ++i)
            raw.insert(raw.end(), {static_cast<uint8_t>(c.y), static_cast<uint8_t>(c.u), static_cast<uint8_t>(c.y),
                                   static_cast<uint8_t>(c.v)});
        auto image = Destination();
        Convert(image, raw, PixelType::YUV422_YUYV);
        auto clamp = [](double v) { return static_cast<int>(std::lround(std::min(255.0, std::max(0.0, v)))); };
        const double luma = 1.164 * (c.y - 16);
        const Bgr expected{clamp(luma + 2.018 * (c.u - 128)), clamp(luma - 0.813 * (c.v - 128) - 0.391 * (c.u - 128)),
                           clamp(luma + 1.596 * (c.v - 128))};
        // The image is uniform, so one pixel stands for it. With x = 3 it is the second of its
        // pair and has to use the chroma it shares with the first.
        const Bgr actual = At(image, 3, 2);
        // Two levels of tolerance leave room for a converter that rounds its coefficients or
        // intermediate results.
        EXPECT_LE(std::abs(actual.b - expected.b), 2) << c.y << "," << c.u << "," << c.v;
        EXPECT_LE(std::abs(actual.g - expected.g), 2) << c.y << "," << c.u << "," << c.v;
        EXPECT_LE(std::abs(actual.r - expected.r), 2) << c.y << "," << c.u << "," << c.v;
        EXPECT_TRUE(SparesUntouched(image));
    }
}

// Refusal must come before the first write. Initialize rejects source types it cannot handle and
// an output format of RGB8, and Convert repeats the checks on type, sizes and stride itself.
TEST(BaslerImageFormatConverterTest, WhatCannotBeConvertedIsRefusedUntouched)
{
    CImageFormatConverter converter;
    EXPECT_THROW(converter.Initialize(PixelType::Mono10), SdkError);
    EXPECT_THROW(converter.Initialize(PixelType::BayerRG10p), SdkError);
    converter.OutputPixelFormat = PixelType::RGB8;
    EXPECT_THROW(converter.Initialize(PixelType::BayerRG8), SdkError);

    const std::vector<uint8_t> raw(kWidth * kHeight * 3, 0x11);
    struct Case
    {
        const char* name;
        uint32_t type;
        size_t sourceSize;
        size_t destinationSize;
        size_t stride;
        int width;
        int height;
    };
    // All 168 bytes. The short destination below has 168 - 4 - 1 = 163, one byte less than the end
    // of the last pixel at 5 x 28 + 24 = 164.
    const size_t whole = kStride * kHeight;
    // Each row breaks one condition. The stride of 23 cannot hold a 24-byte row, and a width of 7
    // would split a YUYV pair.
    const Case cases[] = {
        {"unsupported", PixelType::Mono12, raw.size(), whole, kStride, kWidth, kHeight},
        {"short source", PixelType::RGB8, raw.size() - 1, whole, kStride, kWidth, kHeight},
        {"short destination", PixelType::RGB8, raw.size(), whole - kSpare - 1, kStride, kWidth, kHeight},
        {"stride short of a row", PixelType::RGB8, raw.size(), whole, 3 * kWidth - 1, kWidth, kHeight},
        {"odd YUYV width", PixelType::YUV422_YUYV, raw.size(), whole, kStride, kWidth - 1, kHeight},
        {"no width", PixelType::Mono8, raw.size(), whole, kStride, 0, kHeight},
        {"no height", PixelType::Mono8, raw.size(), whole, kStride, kWidth, 0},
    };
    // Used without Initialize and with its default output format, so Convert has to refuse by its
    // own checks.
    const CImageFormatConverter bgr;
    for (const Case& c : cases) {
        auto image = Destination();
        // The real buffers keep their full size and only the stated sizes vary, so a missing check
        // fails an expectation instead of overrunning memory.
        EXPECT_THROW(bgr.Convert(image.data(), c.destinationSize, c.stride, raw.data(), c.sourceSize, c.type, c.width,
                                 c.height, 0, Orientation::TopDown),
                     SdkError)
            << c.name;
        EXPECT_EQ(image, Destination()) << c.name;
    }
}

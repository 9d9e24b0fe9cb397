/*
 * Hands small hand-built frames and seeded random ones to the converter and compares the resulting
 * image with colours worked out by hand or by a simple per-pixel reference. The early tests pin
 * down the row stride, the colour of each format, the row order, the refusal of unusable frames
 * and the reuse of the target's storage. The later ones run the same source bytes through
 * combinations of instruction set, worker threads and streaming, and demand identical pixels from
 * all of them. A new format or a new path through the converter therefore has to agree with
 * ReferencePixel bit for bit, with no tolerance.
 */
#include "Engine/Draw/FrameConverter.h"

#include "Engine/Draw/FrameWorkers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

using Format = FrameConverter::SourceFormat;

// A frame of two rows: the top row's first pixel is given, every other byte 0.
struct PixelCase
{
    const char* name;
    int bitsPerPixel;
    std::vector<unsigned char> firstPixel;
    // Compared with the stored, premultiplied value. For the half-alpha case blue 0xFF becomes 255
    // * 128 / 255 = 0x80 and red 0x80 becomes 128 * 128 / 255, about 64, which is 0x40.
    QRgb expected;
};

} // namespace

TEST(FrameConverterTest, EachFormatGivesThePremultipliedColour)
{
    // The 5-5-5 bytes are low byte first: 0x21, 0x84 form the word 0x8421, which has bit 15 set
    // and the value 1 in each channel. Five bits widen to eight by repeating their top bits, so 1
    // gives 8 and 31 gives 255.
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
        // Five pixels leave padding in some formats, such as 15 bytes in a stride of 16 at 24
        // bits, so the second row is found only if the stride is honoured.
        const int64_t stride = FrameConverter::RowStride(width, c.bitsPerPixel);
        std::vector<unsigned char> bits(static_cast<size_t>(stride) * 2, 0);
        std::copy(c.firstPixel.begin(), c.firstPixel.end(), bits.begin());
        QImage image;
        ASSERT_TRUE(FrameConverter::Convert(width, 2, FrameConverter::FormatOf(c.bitsPerPixel), bits.data(), stride,
                                            false, image))
            << c.name;
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied) << c.name;
        EXPECT_EQ(image.pixel(0, 0), c.expected) << c.name;
        // Zero bytes mean transparent only where the format carries alpha; the other formats must
        // come out as opaque black.
        const QRgb black = c.bitsPerPixel == 32 ? qRgba(0, 0, 0, 0) : qRgb(0, 0, 0);
        // The right-hand neighbour shows a wrong pixel step, and the pixel below shows a wrong row
        // step.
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
    // Bits are cut down to whole bytes per pixel before the row is rounded up to a multiple of
    // four. Five 24-bit pixels take 15 bytes and give 16; three 12-bit pixels count one byte each
    // and give 4; 4-bit pixels count as zero bytes and give 0.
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
    // With the bottom-up flag set, image row 0 is taken from the last row in memory, whose bytes
    // are 3.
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
        // The filler 0xEE lies outside the values written below, which stay at or under 108, so a
        // padding byte taken for a pixel shows up as a wrong colour.
        std::vector<unsigned char> bits(static_cast<size_t>(stride) * 2, 0xEE);
        for (int row = 0; row < 2; ++row)
            for (int x = 0; x < width; ++x) {
                unsigned char* pixel = bits.data() + row * stride + 3 * x;
                // Each channel encodes its position: pixel 4 of row 1 is stored as 4, 11, 104 and
                // must read back as red 104, green 11, blue 4. A shifted, swapped or repeated
                // pixel cannot pass.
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
    // A known colour makes a partial write visible. The one target serves all the cases, so it has
    // to survive each refused call.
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
    // Three 24-bit pixels need 9 bytes, so a stride of 8 is refused. The stride of 0 is what
    // RowStride returns for pixels of less than a byte, and it too is shorter than a row.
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
    // constBits() returns the address without detaching the image, so comparing it before and
    // after the call tells whether the storage was kept.
    const uchar* storage = target.constBits();
    ASSERT_TRUE(FrameConverter::Convert(2, 1, Format::Bgr24, bits, 8, false, target));
    EXPECT_EQ(target.constBits(), storage);
    EXPECT_EQ(target.pixel(1, 0), qRgb(9, 9, 9));
}

namespace {

// One pixel of a source row as the plain definition of each format gives it.
QRgb ReferencePixel(Format format, const unsigned char* pixel)
{
    // Repeats the top three bits below the five, so the range ends exactly at 0 and 255: 31
    // becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132.
    const auto expand5 = [](int value) { return (value << 3) | (value >> 2); };
    switch (format) {
    case Format::Grey8:
        return qRgb(pixel[0], pixel[0], pixel[0]);
    case Format::Bgr555: {
        const int word = pixel[0] | (pixel[1] << 8);
        return qRgb(expand5((word >> 10) & 31), expand5((word >> 5) & 31), expand5(word & 31));
    }
    case Format::Bgr24:
        return qRgb(pixel[2], pixel[1], pixel[0]);
    case Format::Bgra32:
        // Qt's own rounding is the yardstick here; a converter that rounds differently by one step
        // fails the exact comparison.
        return qPremultiply(qRgba(pixel[2], pixel[1], pixel[0], pixel[3]));
    }
    // Reached only by a value outside the four formats; each case above returns.
    return 0;
}

// The roads a frame may take through the converter.
struct Road
{
    const char* name;
    // Decides whether the options get the worker pool or a null pointer.
    bool shared;
    // Decides whether the streaming threshold is zero or beyond the size of any frame.
    bool streamed;
};

const char* InstructionsName(FrameConverter::Instructions instructions)
{
    switch (instructions) {
    case FrameConverter::Instructions::Plain:
        return "plain";
    case FrameConverter::Instructions::Ssse3:
        return "SSSE3";
    case FrameConverter::Instructions::Avx2:
        return "AVX2";
    }
    return "?";
}

} // namespace

TEST(FrameConverterTest, EveryRoadGivesThePlainPixelsOfEveryFormat)
{
    // Odd widths put the rows at every alignment and leave every kind of tail
    // after the vector steps (4, 8 and 16 pixels); the bytes are random, alpha
    // and the unused top bit of 5-5-5 included. The source ends right after the
    // last pixel of its last row, so a read past the row would be caught.
    const Format formats[] = {Format::Grey8, Format::Bgr555, Format::Bgr24, Format::Bgra32};
    const Road roads[] = {
        {"calling thread", false, false},
        {"streamed", false, true},
        {"shared", true, false},
        {"shared and streamed", true, true},
    };
    // The plain rows are tested on every machine; the vector forms join only where the processor
    // offers them. The comparisons rely on the enumerators being ordered from the plainest to the
    // widest set.
    std::vector<FrameConverter::Instructions> levels = {FrameConverter::Instructions::Plain};
    if (FrameConverter::BestInstructions() >= FrameConverter::Instructions::Ssse3)
        levels.push_back(FrameConverter::Instructions::Ssse3);
    if (FrameConverter::BestInstructions() >= FrameConverter::Instructions::Avx2)
        levels.push_back(FrameConverter::Instructions::Avx2);
    FrameWorkers workers(3);
    // A fixed seed yields the same bytes on every run, so a reported pixel can be found again.
    std::mt19937 random(48);
    constexpr int kHeight = 7;

    for (const Format format : formats) {
        const int bytesPerPixel = FrameConverter::BytesPerPixel(format);
        for (int width = 1; width <= 75; width += 2) {
            const int64_t stride = FrameConverter::RowStride(width, 8 * bytesPerPixel);
            // The last row is left without its padding. For three 24-bit pixels the stride is 12
            // and the buffer holds 6 * 12 + 9 = 81 bytes instead of 84.
            std::vector<unsigned char> bits(static_cast<size_t>(stride * (kHeight - 1) + width * bytesPerPixel));
            for (unsigned char& byte : bits)
                byte = static_cast<unsigned char>(random());
            for (const bool bottomUp : {false, true}) {
                for (const FrameConverter::Instructions level : levels) {
                    for (const Road& road : roads) {
                        FrameConverter::Options options;
                        options.instructions = level;
                        options.workers = road.shared ? &workers : nullptr;
                        // The sharing limits are set to their lowest so that even a frame one
                        // pixel wide can be split. With limits meant for large frames the shared
                        // roads would repeat the work of the calling thread.
                        options.sharedFromPixels = 0;
                        options.partPixels = 1;
                        options.streamedFromBytes = road.streamed ? 0 : std::numeric_limits<int64_t>::max();
                        // A new image for each road keeps correct pixels of an earlier road from
                        // hiding ones that were not written.
                        QImage image;
                        ASSERT_TRUE(FrameConverter::Convert(width, kHeight, format, bits.data(), stride, bottomUp,
                                                            image, options));
                        for (int y = 0; y < kHeight; ++y) {
                            // Finds the source row of image row y. Bottom-up with seven rows,
                            // image row 0 reads memory row 6 and image row 6 reads memory row 0.
                            const unsigned char* row = bits.data() + (bottomUp ? kHeight - 1 - y : y) * stride;
                            const auto* converted = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                            for (int x = 0; x < width; ++x) {
                                // Stops at the first wrong pixel, since one fault would otherwise
                                // be reported for thousands of combinations. Alpha takes part in
                                // the comparison.
                                ASSERT_EQ(converted[x], ReferencePixel(format, row + x * bytesPerPixel))
                                    << "format " << static_cast<int>(format) << ", width " << width << ", "
                                    << (bottomUp ? "bottom-up" : "top-down") << ", " << InstructionsName(level)
                                    << ", " << road.name << ", pixel " << x << ", " << y;
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(FrameConverterTest, ALargeFrameSharedOverWorkersMatchesTheCallingThreadsOwn)
{
    // The draw manager's own thresholds: a 5-megapixel frame is shared out and
    // streamed; the result is that of the plain rows on one thread.
    constexpr int kWidth = 2449;
    constexpr int kHeight = 2048;
    // A row has 2449 * 3 = 7347 bytes, so the stride is 7348 with one byte of padding, and the
    // frame takes about 15 MB.
    const int64_t stride = FrameConverter::RowStride(kWidth, 24);
    std::vector<unsigned char> bits(static_cast<size_t>(stride * kHeight));
    std::mt19937 random(5);
    for (unsigned char& byte : bits)
        byte = static_cast<unsigned char>(random());
    FrameConverter::Options plain;
    plain.instructions = FrameConverter::Instructions::Plain;
    QImage expected;
    ASSERT_TRUE(FrameConverter::Convert(kWidth, kHeight, Format::Bgr24, bits.data(), stride, true, expected, plain));
    FrameWorkers workers(3);
    // Only the pool is set; instruction set and thresholds keep their defaults, unlike in the test
    // above, which forces them.
    FrameConverter::Options shared;
    shared.workers = &workers;
    QImage image;
    ASSERT_TRUE(FrameConverter::Convert(kWidth, kHeight, Format::Bgr24, bits.data(), stride, true, image, shared));
    // QImage compares the pixels rather than the storage address, so two separately allocated
    // images can be equal.
    EXPECT_TRUE(image == expected);
    // Again into the same storage, as every upload after the first does.
    const uchar* storage = image.constBits();
    // The second pass writes over finished pixels. The address must stay the same and the contents
    // must still match in full.
    ASSERT_TRUE(FrameConverter::Convert(kWidth, kHeight, Format::Bgr24, bits.data(), stride, true, image, shared));
    EXPECT_EQ(image.constBits(), storage);
    EXPECT_TRUE(image == expected);
}

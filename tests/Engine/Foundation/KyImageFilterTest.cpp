// Convolution with integer kernels: every row path (16 bytes a step where the
// processor allows, byte by byte elsewhere, pixel by pixel inside a
// selection) against the rule itself: sum / factor truncated towards zero,
// plus the offset, clamped; kernel row j weighs stored row y + j - half; the
// edge pixels repeat.

#include "Engine/Foundation/KyImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

struct Kernel
{
    const char* name;
    std::vector<int32_t> weights;
    int32_t factor;
    int32_t offset;
};

// Recovers the side of a square kernel from its weight count: 9 weights give 3, 25 give 5. The
// count must be a perfect square, because Expected indexes the weights as size rows of size
// entries.
int32_t Size(const Kernel& kernel)
{
    return int32_t(std::lround(std::sqrt(double(kernel.weights.size()))));
}

// Fills each row with repeatable noise, since the same seed gives the same bytes. The assertion
// leaves this helper only, so a failed Create does not stop the calling test by itself. bpp must
// be a multiple of 8 for the byte count to hold.
void FillNoise(CKyImage& image, uint32_t width, uint32_t height, uint32_t bpp, uint32_t seed)
{
    ASSERT_NE(image.Create(width, height, bpp, 0), nullptr);
    if (bpp == 8)
        image.SetGrayPalette();
    std::mt19937 generator(seed);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = image.GetBits(y);
        // The bound covers the pixel bytes alone and leaves any row padding as it was.
        for (uint32_t i = 0; i < width * (bpp / 8); ++i)
            row[i] = uint8_t(generator());
    }
}

// The stored bytes the rule gives.
std::vector<uint8_t> Expected(CKyImage& source, const Kernel& kernel)
{
    // Signed sizes let the sample position fall below zero before it is clamped.
    const int32_t width = int32_t(source.GetWidth()), height = int32_t(source.GetHeight());
    const int channels = source.GetBpp() / 8;
    // A side of 3 reaches one pixel each way, a side of 1 reaches none.
    const int32_t size = Size(kernel), half = size / 2;
    std::vector<uint8_t> bytes;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                int64_t sum = 0;
                for (int32_t j = 0; j < size; ++j)
                    for (int32_t i = 0; i < size; ++i) {
                        // At y = 0 with j = 0 and half = 1 the position is -1, which clamps to row
                        // 0, so the border row is weighed again.
                        const int32_t sy = std::clamp(y + j - half, 0, height - 1);
                        const int32_t sx = std::clamp(x + i - half, 0, width - 1);
                        sum += int64_t(kernel.weights[std::size_t(j * size + i)]) *
                               source.GetBits(uint32_t(sy))[sx * channels + c];
                    }
                // Integer division drops the fraction towards zero. With factor -3 and offset 100,
                // a sum of 10 gives -3 + 100 = 97, where rounding down would give 96. The clamp
                // comes after the offset.
                bytes.push_back(uint8_t(std::clamp<int64_t>(sum / kernel.factor + kernel.offset, 0, 255)));
            }
    return bytes;
}

// Joins the rows without padding, in the order Expected pushes its bytes, so the two vectors
// compare directly.
std::vector<uint8_t> Stored(CKyImage& image)
{
    std::vector<uint8_t> bytes;
    const uint32_t rowBytes = image.GetWidth() * (image.GetBpp() / 8);
    for (uint32_t y = 0; y < image.GetHeight(); ++y)
        bytes.insert(bytes.end(), image.GetBits(y), image.GetBits(y) + rowBytes);
    return bytes;
}

// The list is built once, so the reference stays valid for the whole run. The selection test takes
// the first entry and passes size 3, so a 3 x 3 kernel must stay in front.
const std::vector<Kernel>& Kernels()
{
    // The 16-bit case has positive weights adding up to 210, so its partial sums can reach 210 *
    // 255 = 53550, above 32767.
    static const std::vector<Kernel> kernels = {
        {"sharpen", {-1, -1, -1, -1, 15, -1, -1, -1, -1}, 7, 0},
        {"laplacian", {-1, -1, -1, -1, 8, -1, -1, -1, -1}, 1, 0},
        {"box", {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 0},
        {"slanted with offset", {0, 2, -3, 1, 5, -1, 4, -2, 0}, -3, 100},
        {"large offset", {1, 2, 1, 0, 0, 0, -1, -2, -1}, 1, -70000},
        {"sums beyond 16 bits", {40, -40, 40, -40, 50, -40, 40, -40, 40}, 13, 7},
        {"five by five", std::vector<int32_t>(25, 1), 25, 3},
        {"one by one", {3}, 2, -10},
    };
    return kernels;
}

TEST(KyImageFilter, EveryRowPathGivesTheBytesOfTheRule)
{
    uint32_t seed = 1;
    for (uint32_t bpp : {8u, 24u})
        for (uint32_t width : {1u, 2u, 3u, 5u, 17u, 18u, 40u, 101u})
            for (const Kernel& kernel : Kernels()) {
                SCOPED_TRACE(testing::Message() << kernel.name << ", " << bpp << " bits, width " << width);
                CKyImage image;
                FillNoise(image, width, 7, bpp, seed++);
                // Filter changes the picture in place, so the expected bytes must be worked out
                // first.
                const std::vector<uint8_t> expected = Expected(image, kernel);
                ASSERT_EQ(image.Filter(kernel.weights.data(), Size(kernel), kernel.factor, kernel.offset), 1);
                EXPECT_EQ(Stored(image), expected);
            }
}

TEST(KyImageFilter, InsideASelectionOnlySelectedPixelsChange)
{
    CKyImage image;
    FillNoise(image, 30, 12, 24, 77);
    const Kernel& sharpen = Kernels().front();
    // Both reference pictures are taken before filtering: one as if every pixel were selected, one
    // untouched.
    const std::vector<uint8_t> filtered = Expected(image, sharpen);
    const std::vector<uint8_t> before = Stored(image);
    ASSERT_EQ(image.SelectionCreate(), 1);
    RECT box{5, 3, 20, 9};
    ASSERT_EQ(image.SelectionAddRect(box), 1);
    ASSERT_EQ(image.Filter(sharpen.weights.data(), 3, sharpen.factor, sharpen.offset), 1);
    const std::vector<uint8_t> after = Stored(image);
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 30; ++x) {
            const std::size_t at = std::size_t(y * 30 + x) * 3;
            // The selection itself decides which reference applies, so the test does not depend on
            // whether the box includes its right and bottom edges.
            const std::vector<uint8_t>& wanted = image.SelectionIsInside(x, y) ? filtered : before;
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(after[at + c], wanted[at + c]) << x << ", " << y;
        }
}

} // namespace

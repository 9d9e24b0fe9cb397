// The pixel operations the engine relies on: depth and grey conversion,
// negatives, blur and convolution, thresholds, mixing, colour channels, the
// geometric transforms and the selection and alpha planes.

#include "Engine/Foundation/KyImage.h"
#include "tests/Engine/Foundation/KyImageTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace KyImageTest;

namespace {

// The weights add up to 1024, so the shift by 10 divides by their sum: white stays 255, and pure
// green gives 153255 / 1024, cut down to 149. The fraction is dropped, and GrayScale must match
// this exactly.
uint8_t Gray(RGBQUAD c) { return uint8_t((c.rgbRed * 306 + c.rgbGreen * 601 + c.rgbBlue * 117) >> 10); }

// Makes a flat 8-bit picture whose palette entry i is grey i, so a pixel's index is also its
// brightness. Create comes first because the palette and the pixels belong to the picture it
// makes.
void FillGray(CKyImage& image, uint32_t width, uint32_t height, uint8_t value)
{
    image.Create(width, height, 8, 0);
    image.SetGrayPalette();
    image.Clear(value);
}

TEST(KyImageOperations, GrayScaleUsesTheIntegerWeights)
{
    for (uint32_t bpp : {4u, 8u, 24u}) {
        SCOPED_TRACE(testing::Message() << "bpp " << bpp);
        CKyImage image;
        FillPattern(image, 17, 9, bpp);
        // GrayScale works in place, so the colours have to be saved for the comparison.
        CKyImage original(image);
        ASSERT_EQ(image.GrayScale(), 1);
        EXPECT_EQ(image.GetBpp(), 8);
        EXPECT_EQ(image.IsGrayScale(), 1);
        for (int32_t y = 0; y < 9; ++y)
            for (int32_t x = 0; x < 17; ++x)
                ASSERT_EQ(image.GetPixelIndex(x, y), Gray(original.GetPixelColor(x, y)));
    }
}

TEST(KyImageOperations, NegativeInvertsBytesOrPalette)
{
    CKyImage gray;
    FillPattern(gray, 9, 5, 8, true);
    CKyImage grayBefore(gray);
    ASSERT_EQ(gray.Negative(), 1);
    // With a grey palette the stored bytes themselves are inverted and the palette stays, so each
    // index changes.
    for (uint32_t i = 0; i < 9; ++i)
        EXPECT_EQ(gray.GetBits(2)[i], 255 - grayBefore.GetBits(2)[i]);

    CKyImage colour;
    FillPattern(colour, 9, 5, 24);
    CKyImage colourBefore(colour);
    ASSERT_EQ(colour.Negative(), 1);
    // Nine pixels of three bytes make 27 bytes in a row.
    for (uint32_t i = 0; i < 27; ++i)
        EXPECT_EQ(colour.GetBits(4)[i], 255 - colourBefore.GetBits(4)[i]);

    CKyImage palette;
    FillPattern(palette, 9, 5, 4);
    CKyImage paletteBefore(palette);
    ASSERT_EQ(palette.Negative(), 1);
    // With a colour palette it is the other way round: the index stays and the entry it points to
    // is inverted.
    EXPECT_EQ(palette.GetPixelIndex(3, 3), paletteBefore.GetPixelIndex(3, 3));
    EXPECT_EQ(palette.GetPixelColor(3, 3).rgbRed, 255 - paletteBefore.GetPixelColor(3, 3).rgbRed);

    // With a selection only the selected pixels change.
    CKyImage part;
    FillGray(part, 4, 4, 10);
    // Here the smaller row comes first, unlike in the other selections; both orders select the
    // same rows. Columns 0 and 1 are chosen, and 255 - 10 gives 245.
    part.SelectionAddRect(RECT{0, 0, 2, 4});
    part.Negative();
    EXPECT_EQ(part.GetPixelIndex(1, 1), 245);
    EXPECT_EQ(part.GetPixelIndex(2, 1), 10);
}

TEST(KyImageOperations, GaussianBlurHasTheGivenDeviation)
{
    CKyImage impulse;
    FillGray(impulse, 41, 41, 0);
    // A single bright pixel turns into the kernel itself, so the weights can be read straight from
    // the result.
    impulse.SetPixelIndex(20, 20, 255);
    CKyImage blurred;
    ASSERT_EQ(impulse.GaussianBlur(2.0f, &blurred), 1);
    EXPECT_EQ(impulse.GetPixelIndex(20, 20), 255) << "the source stays when a destination is given";
    // The peak of a normalised 2-D Gaussian is 1 / (2 pi sigma^2).
    const double sigma = 2.0;
    // With sigma 2 the peak is 255 / 25.13, about 10.1; two pixels away it falls by exp(-0.5) to
    // about 6.2. The tolerance of 1 allows for whole grey levels.
    EXPECT_NEAR(blurred.GetPixelIndex(20, 20), 255.0 / (2 * M_PI * sigma * sigma), 1.0);
    const double at2 = 255.0 / (2 * M_PI * sigma * sigma) * std::exp(-4.0 / (2 * sigma * sigma));
    EXPECT_NEAR(blurred.GetPixelIndex(22, 20), at2, 1.0);
    EXPECT_EQ(blurred.GetPixelIndex(22, 20), blurred.GetPixelIndex(20, 18)) << "separable and symmetric";
    EXPECT_EQ(blurred.GetPixelIndex(18, 20), blurred.GetPixelIndex(20, 22));

    CKyImage flat;
    // The pattern only supplies a 24-bit picture of the right size; every pixel is overwritten
    // below.
    FillPattern(flat, 20, 20, 24);
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x)
            flat.SetPixelColor(x, y, RGBQUAD{90, 120, 150, 0});
    ASSERT_EQ(flat.GaussianBlur(3.0f), 1);
    // At the corner most of the kernel lies outside. Only if the edge pixels stand in for the
    // missing ones does a flat picture keep its colour there.
    EXPECT_TRUE(SameColor(flat.GetPixelColor(0, 0), RGBQUAD{90, 120, 150, 0})) << "edges repeat";
    EXPECT_TRUE(SameColor(flat.GetPixelColor(10, 10), RGBQUAD{90, 120, 150, 0}));
}

TEST(KyImageOperations, FilterConvolvesClampsAndOffsets)
{
    CKyImage image;
    FillPattern(image, 12, 10, 24);
    CKyImage original(image);
    const int32_t box[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    // The arguments after the kernel are its side, the divisor and the offset. Nine ones divided
    // by 9 give the mean of the 3 x 3 block.
    ASSERT_EQ(image.Filter(box, 3, 9, 0), 1);
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            sum += original.GetPixelColor(5 + dx, 4 + dy).rgbGreen;
    // The division is on integers, so the filter must drop the fraction as well.
    EXPECT_EQ(image.GetPixelColor(5, 4).rgbGreen, sum / 9);

    CKyImage gray;
    FillGray(gray, 5, 5, 100);
    gray.SetPixelIndex(2, 2, 200);
    const int32_t laplace[9] = {0, -1, 0, -1, 4, -1, 0, -1, 0};
    // The weights add up to 0, so flat areas give 0 and the offset moves them to 128, leaving room
    // for negative results.
    ASSERT_EQ(gray.Filter(laplace, 3, 1, 128), 1);
    EXPECT_EQ(gray.GetPixelIndex(2, 2), 255) << "4 x 100 + 128 clamps";
    // The centre gives 4 x 100 minus the neighbours 200 + 3 x 100, which is -100.
    EXPECT_EQ(gray.GetPixelIndex(2, 1), 28); // -100 + 128
    // A corner has neighbours outside the picture, yet it must still count as flat.
    EXPECT_EQ(gray.GetPixelIndex(0, 0), 128);
    EXPECT_EQ(gray.Filter(nullptr, 3, 1, 0), 0);
}

TEST(KyImageOperations, ThresholdMakesOneBitPictures)
{
    CKyImage image;
    FillPattern(image, 16, 8, 8, true);
    CKyImage original(image);
    ASSERT_EQ(image.Threshold(100), 1);
    EXPECT_EQ(image.GetBpp(), 1);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x)
            ASSERT_EQ(image.GetPixelIndex(x, y), original.GetPixelIndex(x, y) > 100 ? 1 : 0);
    // The new palette has black at index 0 and white at index 1.
    EXPECT_EQ(image.GetPixelColor(0, 0).rgbRed, image.GetPixelIndex(0, 0) ? 255 : 0);
    CKyImage again(image);
    ASSERT_EQ(again.Threshold(7), 1);
    EXPECT_TRUE(SamePixels(again, image)) << "a 1-bit picture stays as it is";
}

TEST(KyImageOperations, OptimalThresholdSeparatesTwoLevels)
{
    // Left half 50, right half 200, a little spread on each.
    CKyImage image;
    FillGray(image, 40, 20, 0);
    // The spread adds 0 to 4, so the levels are 50 to 54 on the left and 200 to 204 on the right.
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 40; ++x)
            image.SetPixelIndex(x, y, uint8_t((x < 20 ? 50 : 200) + (x + y) % 5));
    for (int32_t method = 0; method <= 4; ++method) {
        SCOPED_TRACE(testing::Message() << "method " << method);
        const int32_t level = image.OptimalThreshold(method);
        // Since Threshold tests for greater than the level, 54 still keeps the whole dark half
        // dark, and anything below 200 keeps the whole light half light.
        EXPECT_GE(level, 54);
        EXPECT_LT(level, 200);
    }
    // Only the left half in the box (rows from the top): one level, its middle.
    RECT left{0, 0, 20, 20};
    const int32_t inside = image.OptimalThreshold(0, &left);
    EXPECT_GE(inside, 50);
    EXPECT_LE(inside, 54);
    // The mask counts only where it is not 0.
    CKyImage mask;
    FillGray(mask, 40, 20, 0);
    // Columns 30 to 39 lie entirely in the light half, so a level outside 200 to 204 means that
    // masked-out pixels were counted.
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 30; x < 40; ++x)
            mask.SetPixelIndex(x, y, 1);
    const int32_t masked = image.OptimalThreshold(1, nullptr, &mask);
    EXPECT_GE(masked, 200);
    EXPECT_LE(masked, 204);

    CKyImage colour(4, 4, 24, 0);
    // The level is sought in 8-bit pictures; a 24-bit one is answered with -1, as is a mask of a
    // different size.
    EXPECT_EQ(colour.OptimalThreshold(0), -1);
    CKyImage wrongMask(3, 3, 8, 0);
    EXPECT_EQ(image.OptimalThreshold(0, nullptr, &wrongMask), -1);
}

// Grey and 24-bit pictures without a selection average a row's bytes at once,
// and 24-bit ones copy them; a selection of the whole picture takes the
// pixel-by-pixel path, which must agree. The widths give rows longer and
// shorter than one vector of bytes.
TEST(KyImageOperations, AveragesCopiesAndNegativesAgreeWithAndWithoutASelection)
{
    // Fills the rows byte by byte. The seed makes the two pictures of a mix differ, and the x * y
    // term keeps rows from being shifted copies of one another.
    const auto fill = [](CKyImage& image, uint32_t w, uint32_t h, uint32_t bpp, int seed) {
        FillGray(image, w, h, 0);
        if (bpp == 24)
            ASSERT_NE(image.Create(w, h, 24, 0), nullptr);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w * bpp / 8; ++x)
                image.GetBits(y)[x] = uint8_t((x * 37 + y * 11 + uint32_t(seed) * 101 + x * y) & 255);
    };
    // Selecting everything leaves the expected result unchanged and only switches the path taken.
    const auto selectAll = [](CKyImage& image) {
        image.SelectionAddRect(RECT{0, 0, int32_t(image.GetWidth()), int32_t(image.GetHeight())});
    };
    struct Size
    {
        uint32_t bpp, width, height, otherWidth, otherHeight;
    };
    // The second picture is narrower in every case but the last one apart taller, so the overlap
    // is clipped on the right by one picture and at the top by the other. In 24 bits the rows are
    // 39, 87 and 12 bytes long.
    const Size sizes[] = {{8, 13, 7, 11, 9}, {8, 45, 7, 40, 9}, {24, 13, 7, 11, 9}, {24, 29, 7, 23, 9}, {24, 4, 3, 5, 2}};
    // Negative offsets leave the first columns or rows without a counterpart, and (20, 20) leaves
    // no overlap at all, so nothing may change.
    const std::pair<int32_t, int32_t> offsets[] = {{0, 0}, {3, 1}, {-2, 2}, {1, -3}, {-9, 0}, {20, 20}};
    // Operation 10 averages and 6 copies.
    for (const int op : {10, 6}) {
        for (const Size& size : sizes)
            for (auto [dx, dy] : offsets) {
                SCOPED_TRACE(testing::Message() << "operation " << op << ", " << size.bpp << " bits, " << size.width
                                                << " wide, offset " << dx << ", " << dy);
                CKyImage fast;
                fill(fast, size.width, size.height, size.bpp, 1);
                // Copied before anything is mixed, so both paths start from the same bytes.
                CKyImage slow(fast);
                selectAll(slow);
                CKyImage other;
                fill(other, size.otherWidth, size.otherHeight, size.bpp, 2);
                ASSERT_EQ(fast.Mix(other, op, dx, dy, 0), 1);
                ASSERT_EQ(slow.Mix(other, op, dx, dy, 0), 1);
                for (uint32_t y = 0; y < size.height; ++y)
                    for (uint32_t x = 0; x < size.width * size.bpp / 8; ++x)
                        ASSERT_EQ(fast.GetBits(y)[x], slow.GetBits(y)[x]) << "byte " << x << " of row " << y;
            }
    }
    for (uint32_t bpp : {8u, 24u}) {
        SCOPED_TRACE(testing::Message() << bpp << " bits");
        CKyImage fast;
        FillPattern(fast, 13, 7, bpp, true);
        CKyImage slow(fast);
        selectAll(slow);
        ASSERT_EQ(fast.Negative(), 1);
        ASSERT_EQ(slow.Negative(), 1);
        EXPECT_TRUE(SamePixels(fast, slow));
    }
}

TEST(KyImageOperations, MixAveragesAndCopies)
{
    CKyImage a;
    FillGray(a, 6, 4, 101);
    CKyImage b;
    FillGray(b, 6, 4, 50);
    ASSERT_EQ(a.Mix(b, 10, 0, 0, 0), 1);
    EXPECT_EQ(a.GetPixelIndex(3, 2), 75) << "(101 + 50) / 2 rounded down";

    // With an offset only the pixels whose counterpart exists change.
    CKyImage c;
    FillGray(c, 6, 4, 200);
    CKyImage d;
    FillGray(d, 6, 4, 0);
    // Pixel (x, y) is paired with (x + 2, y + 1) of the second picture. (3, 2) meets its last
    // pixel (5, 3), while (4, 0) would need column 6 and (0, 3) would need row 4, so those two
    // stay at 200.
    ASSERT_EQ(c.Mix(d, 10, 2, 1, 0), 1);
    EXPECT_EQ(c.GetPixelIndex(0, 0), 100);
    EXPECT_EQ(c.GetPixelIndex(3, 2), 100);
    EXPECT_EQ(c.GetPixelIndex(4, 0), 200);
    EXPECT_EQ(c.GetPixelIndex(0, 3), 200);

    // Copy leaves the pixels where the second picture is transparent.
    CKyImage colour;
    FillPattern(colour, 5, 5, 24);
    CKyImage before(colour);
    CKyImage top(5, 5, 24, 0);
    top.Clear(40);
    // One pixel gets the colour that is then declared transparent, so the copy must pass over it
    // and take the others.
    top.SetPixelColor(1, 1, RGBQUAD{1, 2, 3, 0});
    top.SetTransColor(RGBQUAD{1, 2, 3, 0});
    top.SetTransIndex(0);
    ASSERT_EQ(colour.Mix(top, 6, 0, 0, 0), 1);
    EXPECT_TRUE(SameColor(colour.GetPixelColor(0, 0), RGBQUAD{40, 40, 40, 0}));
    EXPECT_TRUE(SameColor(colour.GetPixelColor(1, 1), before.GetPixelColor(1, 1)));
}

TEST(KyImageOperations, SplitHslAndCombineRoundTrip)
{
    CKyImage image;
    FillPattern(image, 24, 16, 24);
    // A grey pixel has no hue, so it pins down the fixed value that stands in for one.
    image.SetPixelColor(0, 0, RGBQUAD{128, 128, 128, 0});
    CKyImage h, s, l;
    ASSERT_EQ(image.SplitHSL(&h, &s, &l), 1);
    for (CKyImage* channel : {&h, &s, &l}) {
        EXPECT_EQ(channel->GetBpp(), 8);
        EXPECT_EQ(channel->IsGrayScale(), 1);
        EXPECT_EQ(channel->GetWidth(), 24u);
    }
    EXPECT_EQ(h.GetPixelIndex(0, 0), 170) << "the undefined hue of a grey";
    EXPECT_EQ(s.GetPixelIndex(0, 0), 0);
    EXPECT_EQ(l.GetPixelIndex(0, 0), 128);
    // Deliberately of another size and depth: Combine has to replace it with a 24-bit picture as
    // large as the channels.
    CKyImage rebuilt(8, 8, 8, 0);
    ASSERT_EQ(rebuilt.Combine(&h, &s, &l, nullptr, 1), 1);
    EXPECT_EQ(rebuilt.GetBpp(), 24);
    const Difference d = Compare(rebuilt, image);
    // Each channel is rounded to 8 bits on the way, so the colours come back only approximately.
    EXPECT_LE(d.largest, 4);
    EXPECT_LT(d.mean, 1.5);
    CKyImage only;
    // Channels that are not wanted may be null when splitting. When combining, the second channel
    // is required and its absence makes the call fail.
    EXPECT_EQ(image.SplitHSL(nullptr, nullptr, &only), 1);
    EXPECT_TRUE(SamePixels(only, l));
    EXPECT_EQ(rebuilt.Combine(&h, nullptr, &l, nullptr, 1), 0);
}

TEST(KyImageOperations, CropCountsRowsFromTheTop)
{
    CKyImage image;
    FillPattern(image, 10, 8, 24);
    CKyImage part;
    // Right and bottom are excluded, so the crop is 6 - 2 = 4 wide and 4 - 1 = 3 high.
    ASSERT_EQ(image.Crop(2, 1, 6, 4, &part), 1);
    EXPECT_EQ(part.GetWidth(), 4u);
    EXPECT_EQ(part.GetHeight(), 3u);
    // Picture row 1 from the top is stored row 8 - 1 - 1 = 6; in the crop, stored row 2.
    EXPECT_TRUE(SameColor(part.GetPixelColor(0, 2), image.GetPixelColor(2, 6)));
    // The lowest row of the crop is row 3 from the top, stored as 8 - 1 - 3 = 4.
    EXPECT_TRUE(SameColor(part.GetPixelColor(3, 0), image.GetPixelColor(5, 4)));
    EXPECT_EQ(image.GetWidth(), 10u) << "the source stays";

    CKyImage clipped;
    FillPattern(clipped, 10, 8, 4);
    // The rectangle is first cut to the picture, leaving columns 0 to 2 and rows 6 and 7. One that
    // lies wholly outside, as below, fails instead.
    ASSERT_EQ(clipped.Crop(RECT{-5, 6, 3, 20}), 1);
    EXPECT_EQ(clipped.GetWidth(), 3u);
    EXPECT_EQ(clipped.GetHeight(), 2u);
    EXPECT_EQ(clipped.GetBpp(), 4);
    EXPECT_EQ(clipped.Crop(RECT{20, 20, 30, 30}), 0);
}

TEST(KyImageOperations, FlipAndMirrorWithPlanes)
{
    CKyImage image;
    FillPattern(image, 7, 5, 24);
    image.AlphaCreate();
    // A single marked alpha value shows whether the plane moves with the pixels.
    image.AlphaSet(0, 0, 9);
    CKyImage original(image);
    // The second flag makes the alpha plane follow, so the mark goes from row 0 to row 4.
    ASSERT_EQ(image.Flip(0, 1), 1);
    for (int32_t y = 0; y < 5; ++y)
        EXPECT_TRUE(SameColor(image.GetPixelColor(3, y), original.GetPixelColor(3, 4 - y)));
    EXPECT_EQ(image.AlphaGet(0, 4), 9);
    ASSERT_EQ(image.Mirror(0, 0), 1);
    // Both changes add up: the mirror takes column 6 and the earlier flip takes row 4.
    EXPECT_TRUE(SameColor(image.GetPixelColor(0, 0), original.GetPixelColor(6, 4)));
    EXPECT_EQ(image.AlphaGet(0, 4), 9) << "alpha stays when its flag is 0";

    // Eleven pixels don't fill the last byte of a row at 1 or 4 bits, so mirroring whole bytes
    // would leave the pixels shifted.
    for (uint32_t bpp : {1u, 4u, 8u}) {
        CKyImage indexed;
        FillPattern(indexed, 11, 3, bpp);
        CKyImage before(indexed);
        indexed.Mirror();
        for (int32_t x = 0; x < 11; ++x)
            ASSERT_EQ(indexed.GetPixelIndex(x, 1), before.GetPixelIndex(10 - x, 1));
    }
    CKyImage empty;
    EXPECT_EQ(empty.Flip(), 0);
}

TEST(KyImageOperations, ResampleByMode)
{
    CKyImage image;
    FillPattern(image, 6, 4, 24);
    CKyImage doubled;
    ASSERT_EQ(image.Resample(12, 8, 1, &doubled), 1);
    // Mode 1 picks the nearest pixel: at double size (5, 3) comes from (2, 1), halves rounded
    // down.
    EXPECT_TRUE(SameColor(doubled.GetPixelColor(5, 3), image.GetPixelColor(2, 1)));

    CKyImage gray;
    FillGray(gray, 4, 4, 0);
    gray.SetPixelIndex(0, 0, 40);
    gray.SetPixelIndex(1, 0, 80);
    gray.SetPixelIndex(0, 1, 120);
    gray.SetPixelIndex(1, 1, 160);
    CKyImage halved(gray);
    ASSERT_EQ(halved.Resample(2, 2, 0), 1);
    EXPECT_EQ(halved.GetBpp(), 8);
    // (40 + 80 + 120 + 160) / 4 = 100.
    EXPECT_EQ(halved.GetPixelIndex(0, 0), 100) << "the mean of the 2 x 2 block";

    CKyImage flat(5, 5, 24, 0);
    flat.Clear(77);
    for (int mode : {0, 2}) {
        CKyImage big;
        ASSERT_EQ(flat.Resample(13, 9, mode, &big), 1);
        EXPECT_TRUE(SameColor(big.GetPixelColor(6, 4), RGBQUAD{77, 77, 77, 0}));
    }
    CKyImage mono;
    FillPattern(mono, 8, 8, 1);
    // Picking pixels makes no new colours, so a 1-bit picture can stay 1-bit.
    ASSERT_EQ(mono.Resample(4, 4, 1), 1);
    EXPECT_EQ(mono.GetBpp(), 1);
    // A width of 0 is refused.
    EXPECT_EQ(image.Resample(0, 5), 0);
}

TEST(KyImageOperations, DepthChangesKeepColours)
{
    CKyImage image;
    FillPattern(image, 13, 7, 4);
    CKyImage original(image);
    ASSERT_EQ(image.IncreaseBpp(8), 1);
    EXPECT_EQ(image.GetBpp(), 8);
    EXPECT_TRUE(SamePixels(image, original));
    ASSERT_EQ(image.IncreaseBpp(24), 1);
    EXPECT_EQ(image.GetBpp(), 24);
    EXPECT_TRUE(SamePixels(image, original));
    ASSERT_EQ(image.IncreaseBpp(8), 1) << "no change when it already has more";
    EXPECT_EQ(image.GetBpp(), 24);

    // Back down with the original palette: every colour is found again.
    ASSERT_EQ(image.DecreaseBpp(4, 0, original.GetPalette()), 1);
    EXPECT_EQ(image.GetBpp(), 4);
    EXPECT_TRUE(SamePixels(image, original));
    // Asking for more bits than the picture has counts as success but changes nothing, the
    // counterpart of IncreaseBpp above.
    ASSERT_EQ(image.DecreaseBpp(24, 0), 1);
    EXPECT_EQ(image.GetBpp(), 4);

    CKyImage colour;
    FillSmooth(colour, 30, 20);
    CKyImage dithered(colour);
    ASSERT_EQ(dithered.DecreaseBpp(8, 1), 1);
    EXPECT_EQ(dithered.GetBpp(), 8);
    // Dithering spreads the error over neighbours, so single pixels may be far off and only the
    // mean difference is limited.
    EXPECT_LT(Compare(dithered, colour).mean, 20);
}

TEST(KyImageOperations, SelectionAndAlphaPlanes)
{
    CKyImage image(10, 10, 24, 0);
    EXPECT_EQ(image.SelectionIsInside(3, 3), 1) << "no selection selects everything";
    // Left 2, top 8, right 5, bottom 3 in stored rows: columns 2 to 4 and rows 3 to 7 are
    // selected, with right and top excluded.
    ASSERT_EQ(image.SelectionAddRect(RECT{2, 8, 5, 3}), 1);
    EXPECT_EQ(image.SelectionIsValid(), 1);
    EXPECT_EQ(image.SelectionIsInside(2, 3), 1);
    EXPECT_EQ(image.SelectionIsInside(4, 7), 1);
    EXPECT_EQ(image.SelectionIsInside(5, 3), 0);
    EXPECT_EQ(image.SelectionIsInside(2, 8), 0);
    RECT box{};
    image.SelectionGetBox(box);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.right, 5);
    EXPECT_EQ(box.bottom, 3);
    EXPECT_EQ(box.top, 8);
    image.SelectionInvert();
    EXPECT_EQ(image.SelectionIsInside(3, 5), 0);
    CKyImage split;
    ASSERT_EQ(image.SelectionSplit(&split), 1);
    // After the inversion the corner is selected, and the split picture shows selected pixels as
    // 255.
    EXPECT_EQ(split.GetPixelIndex(0, 0), 255);
    image.SelectionDelete();
    EXPECT_EQ(image.SelectionIsValid(), 0);

    ASSERT_EQ(image.AlphaCreate(), 1);
    EXPECT_EQ(image.AlphaGet(4, 4), 255);
    image.AlphaSet(4, 4, 30);
    // The third argument decides whether the alpha plane is read; with 0 the reserved byte stays 0
    // whatever the plane holds. In SetPixelColor it decides likewise whether alpha is written.
    EXPECT_EQ(image.GetPixelColor(4, 4, 1).rgbReserved, 30);
    EXPECT_EQ(image.GetPixelColor(4, 4, 0).rgbReserved, 0);
    image.SetPixelColor(1, 1, RGBQUAD{1, 2, 3, 77}, 1);
    EXPECT_EQ(image.AlphaGet(1, 1), 77);
    image.AlphaInvert();
    // 255 - 30 = 225.
    EXPECT_EQ(image.AlphaGet(4, 4), 225);
    image.AlphaStrip();
    EXPECT_EQ(image.AlphaIsValid(), 0);
}

TEST(KyImageOperations, QuarterTurns)
{
    CKyImage image;
    FillPattern(image, 5, 3, 24);
    CKyImage left, right, half;
    ASSERT_EQ(image.RotateLeft(&left), 1);
    ASSERT_EQ(image.RotateRight(&right), 1);
    ASSERT_EQ(image.Rotate180(&half), 1);
    EXPECT_EQ(left.GetWidth(), 3u);
    EXPECT_EQ(left.GetHeight(), 5u);
    // The top-left pixel of the picture (stored row 2) goes to the bottom-left
    // after a left turn and to the top-right after a right turn.
    EXPECT_TRUE(SameColor(left.GetPixelColor(0, 0), image.GetPixelColor(0, 2)));
    EXPECT_TRUE(SameColor(right.GetPixelColor(2, 4), image.GetPixelColor(0, 2)));
    EXPECT_TRUE(SameColor(half.GetPixelColor(4, 0), image.GetPixelColor(0, 2)));
    CKyImage back;
    // A left turn followed by a right turn must give back every pixel, which also checks those not
    // compared one by one above.
    ASSERT_EQ(left.RotateRight(&back), 1);
    EXPECT_TRUE(SamePixels(back, image));
}

} // namespace

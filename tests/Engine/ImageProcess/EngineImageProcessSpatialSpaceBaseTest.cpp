// The profile arithmetic of the edge search (smoothing, signed squares, the
// edge-level curve) and the edge test of a pixel.

#include "Engine/Foundation/KyImage.h"
#include "Engine/ImageProcess/EngineImageProcessSpatialSpaceBase.h"
#include "tests/Engine/ImageProcess/SpatialTestPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using SpatialTestPictures::Step;

namespace {

// A sample becomes the integer mean of itself and its direct neighbours, and a neighbour outside
// the range drops out of both the sum and the divisor. In 0, 3, 6 the first entry becomes 3 / 2 =
// 1 and the last 9 / 2 = 4. No passes count as an even number, so the result is then a plain copy
// of the source.
TEST(ArrayDataSmoothing, MeansOfNeighboursInsideTheRange)
{
    struct Case
    {
        std::vector<int> source;
        int passes;
        int start;
        // One past the last smoothed index. For 9, 0, 9, 0, 9 over 1 .. 4, index 1 averages only 0
        // and 9 to 4, since the 9 at index 0 lies outside.
        int end;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{0, 3, 6}, 0, 0, 3, {0, 3, 6}},
        {{0, 3, 6}, 1, 0, 3, {1, 3, 4}},
        {{0, 3, 6}, 2, 0, 3, {2, 2, 3}},       // [1, 3, 4] again: 4/2, 8/3, 7/2
        {{-5, 0, 4}, 1, 0, 3, {-2, 0, 2}},     // truncation toward zero
        {{9, 0, 9, 0, 9}, 1, 1, 4, {-1, 4, 3, 4, -1}},   // outside the range: the destination's own values
        {{9, 0, 9, 0, 9}, 2, 1, 4, {9, 3, 3, 3, 9}},     // an even count ends in the copy of the source
        {{7, 8}, 3, 2, 2, {-1, -1}},           // an empty range keeps the last buffer
        {{4}, 5, 0, 1, {4}},
    };
    CEngineImageProcessSpatialSpaceBase space;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.passes << " passes over " << c.start << " .. " << c.end);
        std::vector<int> source = c.source;
        // The -1 makes visible which entries kept the destination's own value.
        std::vector<int> dst(source.size(), -1);
        space.ArrayDataSmoothing(dst.data(), source.data(), int(source.size()), c.passes, c.start, c.end);
        EXPECT_EQ(dst, c.expected);
        EXPECT_EQ(source, c.source) << "the source stays";
    }
    // In place.
    std::vector<int> values = {0, 3, 6};
    // Source and destination may be the same buffer; the result equals that of one pass between
    // separate buffers.
    space.ArrayDataSmoothing(values.data(), values.data(), 3, 1, 0, 3);
    EXPECT_EQ(values, (std::vector<int>{1, 3, 4}));
}

TEST(ArrayDataSquare, SquaresKeepTheSign)
{
    // 46341 squared is 2147488281, just above the largest 32-bit int. The range 0 .. 3 stops
    // before that entry, so it and the 5 must come back unsquared.
    std::vector<int> values = {-3, 3, 0, -46341, 5};
    CEngineImageProcessSpatialSpaceBase space;
    space.ArrayDataSquare(values.data(), 5, 0, 3);
    EXPECT_EQ(values, (std::vector<int>{-9, 9, 0, -46341, 5}));
}

TEST(GetArrayEdgeLevel, ProfilesWithoutContrastHaveNoCurve)
{
    struct Case
    {
        std::vector<int> profile;
        int contrast;
    };
    const Case cases[] = {
        {{0, 255, 0, 255}, 5},                 // four samples
        {{10, 12, 14, 11, 10, 13}, 5},         // spans 4
        {{100, 100, 100, 100, 100}, 1},
        {Step(40, 20, 50, 200), 151},
    };
    CEngineImageProcessSpatialSpaceBase space;
    for (const Case& c : cases) {
        std::vector<int> profile = c.profile;
        std::vector<int> dst(profile.size(), 77);
        EXPECT_EQ(space.GetArrayEdgeLevel(dst.data(), profile.data(), int(profile.size()), c.contrast), 0);
        EXPECT_EQ(dst, std::vector<int>(profile.size(), 77)) << "untouched";
    }
    // Five samples are the shortest profile that gets a curve. A flat one passes a required
    // contrast of 0, and its curve is 0 throughout, overwriting every 77.
    std::vector<int> five = {100, 100, 100, 100, 100};
    std::vector<int> dst(5, 77);
    EXPECT_EQ(space.GetArrayEdgeLevel(dst.data(), five.data(), 5, 0), 1) << "a span of 0 is not below 0";
    EXPECT_EQ(dst, std::vector<int>(5, 0));
}

// The curve is positive on the darker side of a step and negative on the brighter side, whichever
// way the profile runs. The edge is therefore the sign change between samples 19 and 20.
TEST(GetArrayEdgeLevel, ARisingStepIsPositiveBeforeAndNegativeAfter)
{
    CEngineImageProcessSpatialSpaceBase space;
    for (bool rising : {true, false}) {
        SCOPED_TRACE(rising ? "50 to 200" : "200 to 50");
        std::vector<int> profile = rising ? Step(40, 20, 50, 200) : Step(40, 20, 200, 50);
        // Prefilled with 77, so the zeros expected at both ends must have been written by the
        // call.
        std::vector<int> level(40, 77);
        ASSERT_EQ(space.GetArrayEdgeLevel(level.data(), profile.data(), 40, 5), 1);
        EXPECT_EQ(level.front(), 0);
        EXPECT_EQ(level.back(), 0);
        if (rising) {
            EXPECT_GT(level[19], 0);
            EXPECT_LT(level[20], 0);
        } else {
            EXPECT_LT(level[19], 0);
            EXPECT_GT(level[20], 0);
        }
        // Far from the step the curve is flat.
        EXPECT_EQ(level[2], 0);
        EXPECT_EQ(level[37], 0);
    }
}

TEST(GetArrayEdgeLevel, NoisyProfilesAreSmoothedMoreButKeepTheirEdge)
{
    // Noise of about 20 grey values: 8 and 4 smoothing passes.
    std::vector<int> profile(80);
    // The noise is a fixed sequence from -20 to 20, so each run sees the same profile: 40 to 80
    // before index 40 and 160 to 200 from there on.
    for (int i = 0; i < 80; ++i)
        profile[std::size_t(i)] = (i < 40 ? 60 : 180) + ((i * 7919) % 41) - 20;
    CEngineImageProcessSpatialSpaceBase space;
    std::vector<int> level(80);
    ASSERT_EQ(space.GetArrayEdgeLevel(level.data(), profile.data(), 80, 5), 1);
    // Counts sign changes and skips zeros, so +, 0, - is one change. The first nonzero value has
    // no predecessor and counts as none.
    int changes = 0;
    int last = 0;
    for (int v : level)
        if (v != 0) {
            changes += last != 0 && (v > 0) != (last > 0);
            last = v;
        }
    EXPECT_GE(changes, 1);
    // Samples 39 and 40, right at the step, are not checked; only the signs one sample further out
    // have to hold.
    EXPECT_GT(level[38], 0);
    EXPECT_LT(level[41], 0);
}

TEST(IsEdgePoint, MarksTheFirstPixelsPastEachEdgeOfItsRowAndColumn)
{
    // A square of 200 over x and y 10 .. 29 of a 40 x 40 picture of 50.
    CKyImage image;
    SpatialTestPictures::Draw(image, 40, 40,
                              [](int x, int y) { return x >= 10 && x <= 29 && y >= 10 && y <= 29 ? 200 : 50; });
    struct Case
    {
        CKyPoint3D point;
        int expected;
    };
    // Truncating (10.9, 20.7) gives the edge pixel (10, 20), while rounding would give (11, 21),
    // which is none. NaN and infinity must yield 0 as well; converting them to int is undefined in
    // C++, so they have to be turned away before the conversion.
    const Case cases[] = {
        {{10, 20, 0}, 1}, {{30, 20, 0}, 1}, {{20, 10, 0}, 1}, {{20, 30, 0}, 1},
        {{10.9, 20.7, 0}, 1},                   // truncated
        {{29, 20, 0}, 0}, {{20, 20, 0}, 0}, {{9, 20, 0}, 0}, {{20, 29, 0}, 0},
        {{10, 5, 0}, 0},                        // row 5 is flat; column 10 steps at 10 and 30 only
        {{10, 10, 0}, 1},
        {{-1, 20, 0}, 0}, {{40, 20, 0}, 0}, {{20, -0.5, 0}, 0}, {{20, 40, 0}, 0},
        {{std::nan(""), 20, 0}, 0}, {{std::numeric_limits<double>::infinity(), 20, 0}, 0},
    };
    CEngineImageProcessSpatialSpaceBase space;
    for (const Case& c : cases)
        EXPECT_EQ(space.IsEdgePoint(&image, c.point, 25), c.expected) << "(" << c.point.x << ", " << c.point.y << ")";

    // Every marked pixel of the picture, against the square's outline.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // A row has edges only where it crosses the square, and likewise a column. Pixel (30,
            // 30) thus stays unmarked, as both its row and its column are flat, while (30, 10) is
            // marked through row 10.
            const bool rowEdge = y >= 10 && y <= 29 && (x == 10 || x == 30);
            const bool columnEdge = x >= 10 && x <= 29 && (y == 10 || y == 30);
            ASSERT_EQ(space.IsEdgePoint(&image, CKyPoint3D(x, y, 0), 25), rowEdge || columnEdge ? 1 : 0)
                << "(" << x << ", " << y << ")";
        }
}

TEST(IsEdgePoint, LowContrastAndEmptyPicturesHaveNoEdges)
{
    CKyImage image;
    SpatialTestPictures::Draw(image, 40, 40, [](int x, int) { return x < 20 ? 100 : 120; });
    CEngineImageProcessSpatialSpaceBase space;
    EXPECT_EQ(space.IsEdgePoint(&image, CKyPoint3D(20, 5, 0), 25), 0) << "a span of 20 is below 25";
    // The contrast limit is inclusive: a span of exactly 20 satisfies a limit of 20.
    EXPECT_EQ(space.IsEdgePoint(&image, CKyPoint3D(20, 5, 0), 20), 1);
    CKyImage empty;
    EXPECT_EQ(space.IsEdgePoint(&empty, CKyPoint3D(0, 0, 0), 25), 0);
    EXPECT_EQ(space.IsEdgePoint(nullptr, CKyPoint3D(0, 0, 0), 25), 0);
    // Four pixels a line are too few.
    CKyImage tiny;
    // The step of 255 is far above the limit, so it is the line length of four, below the minimum
    // of five samples, that rules the edge out.
    SpatialTestPictures::Draw(tiny, 4, 4, [](int x, int) { return x < 2 ? 0 : 255; });
    EXPECT_EQ(space.IsEdgePoint(&tiny, CKyPoint3D(2, 1, 0), 25), 0);
}

// Columns have a single colour here, so the edge at x = 15 can come only from the row. The limits
// 25 and 48 lie on either side of the grey span 76 - 29 = 47, which shows that contrast is
// measured on grey values, not on the colour channels with their span of 255.
TEST(IsEdgePoint, ColourPicturesUseTheirGreyValues)
{
    CKyImage image;
    ASSERT_NE(image.Create(30, 8, 24, 0), nullptr);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 30; ++x)
            // Pure red then pure blue: grey 76 and 29.
            image.SetPixelColor(x, y, x < 15 ? 0x0000FFu : 0xFF0000u);
    CEngineImageProcessSpatialSpaceBase space;
    EXPECT_EQ(space.IsEdgePoint(&image, CKyPoint3D(15, 3, 0), 25), 1);
    EXPECT_EQ(space.IsEdgePoint(&image, CKyPoint3D(15, 3, 0), 48), 0) << "the grey values span 47";
}

} // namespace

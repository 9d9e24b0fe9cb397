// The rolling ball and the background subtraction: ball patches, the block
// minimum, the interpolation and extrapolation of the background, flat,
// spotted and graded pictures, and pictures too small for a background.

#include "Engine/Foundation/KyImage.h"
#include "Engine/ImageProcess/EngineImageProcessRollingBall.h"
#include "Engine/ImageProcess/EngineImageProcessRollingBallBackground.h"
#include "tests/Engine/ImageProcess/RollingBallSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

namespace {

// An 8-bit grey picture; value(x, y) gives stored pixel (x, y).
void MakeGray(CKyImage& image, int width, int height, const std::function<int(int, int)>& value)
{
    ASSERT_NE(image.Create(uint32_t(width), uint32_t(height), 8, 0), nullptr);
    image.SetGrayPalette();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.GetBits(uint32_t(y))[x] = uint8_t(value(x, y));
}

uint8_t CentreHeight(const CEngineImageProcessRollingBall& ball)
{
    const int side = ball.width + 1;
    return ball.data[std::size_t(ball.width / 2) * side + ball.width / 2];
}

TEST(RollingBall, PatchSizeFollowsTheRadius)
{
    struct Case
    {
        int radius;
        int shrinkFactor;
        int width;
        int centre;
    };
    // r = radius / shrink; trim 12, 12, 16, 20 % of 2r off the half width.
    const Case cases[] = {
        {5, 1, 8, 5},      // xtrim 1.2 -> 1: a 9 x 9 patch
        {10, 1, 16, 10},   // xtrim 2.4 -> 2
        {11, 2, 8, 5},     // r 5
        {30, 2, 22, 15},   // r 15, xtrim 3.6 -> 4
        {31, 4, 10, 7},    // r 7, xtrim 2.24 -> 2
        {50, 4, 16, 12},   // r 12, xtrim 3.84 -> 4: a 17 x 17 patch
        {100, 4, 34, 25},  // r 25, xtrim 8
        {101, 8, 14, 12},  // r 12, xtrim 4.8 -> 5
        {2047, 8, 306, 255}, // r 255, xtrim 102
        {0, 1, 2, 1},      // r at least 1
        {-7, 1, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius);
        const CEngineImageProcessRollingBall ball(c.radius);
        EXPECT_EQ(ball.shrinkFactor, c.shrinkFactor);
        EXPECT_EQ(ball.width, c.width);
        ASSERT_EQ(ball.data.size(), std::size_t(c.width + 1) * (c.width + 1));
        EXPECT_EQ(CentreHeight(ball), c.centre);
        // The heights are those of a sphere, rounded, and 0 off the ball.
        const int r = std::max(1, c.radius / c.shrinkFactor);
        const int half = c.width / 2;
        for (int i = 0; i < int(ball.data.size()); ++i) {
            const int y = i / (c.width + 1) - half;
            const int x = i % (c.width + 1) - half;
            const int q = r * r - x * x - y * y;
            ASSERT_EQ(ball.data[std::size_t(i)], q < 0 ? 0 : std::lround(std::sqrt(double(q)))) << "index " << i;
        }
    }
}

TEST(RollingBall, RadiiAboveTheLargestAreTheLargest)
{
    const CEngineImageProcessRollingBall largest(CEngineImageProcessRollingBall::kMaximumRadius);
    for (int radius : {2048, 3000, 1 << 30}) {
        SCOPED_TRACE(testing::Message() << "radius " << radius);
        const CEngineImageProcessRollingBall ball(radius);
        EXPECT_EQ(ball.width, largest.width);
        EXPECT_EQ(ball.data, largest.data);
        EXPECT_EQ(CentreHeight(ball), 255) << "a centre of 256 would wrap to 0 in a byte";
    }
}

TEST(RollingBall, TrimsOutsideAPercentageStayInsideTheBall)
{
    CEngineImageProcessRollingBall ball(5);
    ball.buildRollingBall(5, 100);
    EXPECT_EQ(ball.width, 0);
    ASSERT_EQ(ball.data.size(), 1u);
    EXPECT_EQ(ball.data[0], 5);
    ball.buildRollingBall(5, -40);
    EXPECT_EQ(ball.width, 10) << "no trim";
}

TEST(RollingBallBackground, ShrinkTakesTheDarkestPixelOfEachBlock)
{
    CKyImage image;
    MakeGray(image, 11, 7, [](int x, int y) { return (x * 37 + y * 91 + x * y * 13) % 256; });
    CEngineImageProcessRollingBallBackground background;
    for (int s : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "shrink " << s);
        CKyImage small;
        background.shrinkImage(image, s, small);
        const int sw = 11 / s;
        const int sh = 7 / s;
        ASSERT_EQ(int(small.GetWidth()), sw);
        ASSERT_EQ(int(small.GetHeight()), sh);
        EXPECT_EQ(small.GetBpp(), 8);
        const uint8_t* packed = small.GetBits(0);
        for (int i = 0; i < sh; ++i)
            for (int j = 0; j < sw; ++j) {
                int least = 255;
                for (int y = i * s; y < i * s + s; ++y)
                    for (int x = j * s; x < j * s + s; ++x)
                        least = std::min(least, int(image.GetPixelGray(x, y)));
                ASSERT_EQ(packed[i * sw + j], least) << "block (" << j << ", " << i << ")";
            }
    }

    // Colour pictures shrink their grey values.
    CKyImage colour;
    ASSERT_NE(colour.Create(8, 4, 24, 0), nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            colour.SetPixelColor(x, y, uint32_t(x * 30) | (uint32_t(y * 50) << 8) | (uint32_t(200) << 16));
    CKyImage small;
    background.shrinkImage(colour, 2, small);
    ASSERT_TRUE(small.IsValid());
    EXPECT_EQ(small.GetBits(0)[5], std::min({colour.GetPixelGray(2, 2), colour.GetPixelGray(3, 2),
                                             colour.GetPixelGray(2, 3), colour.GetPixelGray(3, 3)}));

    background.shrinkImage(image, 8, small);
    EXPECT_FALSE(small.IsValid()) << "no whole block";
}

// The ball rolled corner by corner as the steps read, one patch pixel at a
// time: the reference for the row-at-a-time roll.
std::vector<uint8_t> RollBallStepByStep(const CEngineImageProcessRollingBall& ball, int width, int height,
                                        const uint8_t* small)
{
    const int s = ball.shrinkFactor;
    const int sw = width / s;
    const int sh = height / s;
    const int right = sw - 2;
    const int bottom = sh - 2;
    const int bw = ball.width;
    const int hw = bw / 2;
    std::vector<uint8_t> background(std::size_t(width) * height, 0);
    // Patch pixel (x, y) of corner (xpt, ypt) has the ball entry
    // (y - ypt + bw) * (bw + 1) + x - xpt + bw; only pixels in reach count.
    const auto entry = [&](int x, int y, int xpt, int ypt) {
        return int(ball.data[std::size_t((y - ypt + bw) * (bw + 1) + x - xpt + bw)]);
    };
    int z = 0;
    for (int ypt = 1; ypt <= bw + bottom; ++ypt)
        for (int xpt = 1; xpt <= bw + right; ++xpt) {
            const int yFirst = std::max(1, ypt - bw);
            const int yLast = std::min(bottom, ypt);
            const int xFirst = std::max(1, xpt - bw);
            const int xLast = std::min(right, xpt);
            int zmin = 255;
            for (int y = yFirst; y <= yLast; ++y)
                for (int x = xFirst; x <= xLast; ++x) {
                    const int d = small[y * sw + x] - entry(x, y, xpt, ypt) - z;
                    if (d < zmin)
                        zmin = d;
                }
            z += zmin;
            const int skip = zmin < 0 ? hw : 0;
            for (int y = yFirst; y <= yLast; ++y)
                for (int x = std::max(xFirst, xpt - bw + skip); x <= xLast; ++x) {
                    const int h = z + entry(x, y, xpt, ypt);
                    uint8_t& b = background[std::size_t(y * s) * width + std::size_t(x * s)];
                    if (h > b)
                        b = uint8_t(h);
                }
        }
    return background;
}

TEST(RollingBallBackground, RollingMatchesTheBallRolledStepByStep)
{
    struct Case
    {
        int radius;
        int width;
        int height;
    };
    // Shrink factors 1 to 8, patches wider than the small picture, and small
    // pictures with no pixel in reach.
    const Case cases[] = {{5, 37, 29}, {20, 64, 50}, {50, 203, 157}, {50, 40, 300}, {120, 260, 90},
                          {30, 9, 9},  {50, 12, 100}, {3, 5, 5},     {150, 120, 60},  {2047, 40, 40}};
    std::mt19937 random(3);
    for (const Case& c : cases)
        for (int pattern = 0; pattern < 3; ++pattern) {
            SCOPED_TRACE(testing::Message() << "radius " << c.radius << ", " << c.width << " x " << c.height
                                            << ", pattern " << pattern);
            CKyImage image;
            // Noise, steep spikes (the ball drops often) and a ramp.
            MakeGray(image, c.width, c.height, [&](int x, int y) {
                switch (pattern) {
                case 0: return int(random() % 256);
                case 1: return (x * 7 + y * 3) % 23 == 0 ? 255 : 20 + int(random() % 10);
                default: return (x + 2 * y) % 256;
                }
            });
            CEngineImageProcessRollingBall ball(c.radius);
            CEngineImageProcessRollingBallBackground subtract;
            CKyImage small;
            CKyImage background;
            subtract.shrinkImage(image, ball.shrinkFactor, small);
            subtract.rollBall(ball, image, small, background);
            ASSERT_TRUE(background.IsValid());
            ASSERT_EQ(int(background.GetWidth()), c.width);
            ASSERT_EQ(int(background.GetHeight()), c.height);
            const std::vector<uint8_t> expected =
                small.IsValid() ? RollBallStepByStep(ball, c.width, c.height, small.GetBits(0))
                                : std::vector<uint8_t>(std::size_t(c.width) * c.height, 0);
            const uint8_t* packed = background.GetBits(0);
            for (std::size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(packed[i], expected[i]) << "at (" << i % c.width << ", " << i / c.width << ")";
        }
}

// The rolled pixels of a plane: interpolation and extrapolation, both linear,
// restore the plane everywhere. The plane rises by one per pixel, so the
// integer steps are exact.
TEST(RollingBallBackground, InterpolationAndExtrapolationRestoreAPlane)
{
    for (int s : {1, 2, 4, 8}) {
        for (auto [width, height] : {std::pair{4 * s, 4 * s}, std::pair{4 * s + 3, 5 * s + 1}, std::pair{97, 61}}) {
            if (width + height > 250)
                continue;
            SCOPED_TRACE(testing::Message() << "shrink " << s << ", " << width << " x " << height);
            CEngineImageProcessRollingBall ball(5);
            ball.shrinkFactor = s;
            CKyImage background;
            ASSERT_NE(background.Create(uint32_t(width), uint32_t(height), 8, 0), nullptr);
            background.Clear(0);
            uint8_t* packed = background.GetBits(0);
            const int sw = width / s;
            const int sh = height / s;
            for (int y = 1; y <= sh - 2; ++y)
                for (int x = 1; x <= sw - 2; ++x)
                    packed[y * s * width + x * s] = uint8_t(x * s + y * s);
            CEngineImageProcessRollingBallBackground subtract;
            subtract.interpolateBackground(background, ball);
            subtract.extrapolateBackground(background, ball);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(packed[y * width + x], x + y) << "at (" << x << ", " << y << ")";
        }
    }
}

TEST(RollingBallBackground, ExtrapolationClampsToBytes)
{
    CEngineImageProcessRollingBall ball(50);
    CKyImage background;
    ASSERT_NE(background.Create(32, 32, 8, 0), nullptr);
    background.Clear(0);
    uint8_t* packed = background.GetBits(0);
    // Steep rolled rows: 250 next to 10 falls below 0 and rises above 255 outward.
    for (int y = 1; y <= 6; ++y)
        for (int x = 1; x <= 6; ++x)
            packed[y * 4 * 32 + x * 4] = uint8_t(x % 2 ? 250 : 10);
    CEngineImageProcessRollingBallBackground subtract;
    subtract.interpolateBackground(background, ball);
    subtract.extrapolateBackground(background, ball);
    // Column 4 is 250 and column 5 interpolates toward 10: leftward it climbs past 255.
    EXPECT_EQ(packed[16 * 32 + 0], 255);
    EXPECT_EQ(packed[16 * 32 + 4], 250);
    // Columns 22 and 23 interpolate to 130 and 70: rightward it falls below 0.
    EXPECT_EQ(packed[16 * 32 + 24], 10);
    EXPECT_EQ(packed[16 * 32 + 25], 0);
}

struct RunCase
{
    int light;
    int flat;
    int expected;
};

TEST(RollingBallBackground, FlatPictureBecomesMidGrey)
{
    // (v + 255 - v) / 2 = 127; on the negative, 255 - 127.
    const RunCase cases[] = {{0, 90, 127}, {0, 0, 127}, {0, 255, 127}, {1, 90, 128}, {1, 200, 128}};
    for (const RunCase& c : cases)
        for (int radius : {5, 20, 50, 150, 5000}) {
            SCOPED_TRACE(testing::Message() << "light " << c.light << ", value " << c.flat << ", radius " << radius);
            CKyImage image;
            MakeGray(image, 64, 72, [&](int, int) { return c.flat; });
            CEngineImageProcessRollingBallBackground subtract;
            subtract.run(image, radius, c.light);
            ASSERT_EQ(image.GetBpp(), 24);
            EXPECT_EQ(image.GetProgress(), 99);
            for (int y = 0; y < 72; ++y)
                for (int x = 0; x < 64; ++x) {
                    const RGBQUAD p = image.GetPixelColor(x, y, 0);
                    ASSERT_TRUE(p.rgbRed == c.expected && p.rgbGreen == c.expected && p.rgbBlue == c.expected)
                        << "at (" << x << ", " << y << "): " << int(p.rgbRed) << "," << int(p.rgbGreen) << ","
                        << int(p.rgbBlue);
                }
        }
}

// A spot smaller than the ball keeps half its contrast; a gradient much wider
// than the ball goes. With a light background the same holds for a dark spot.
TEST(RollingBallBackground, SpotsStayAndGradientsGo)
{
    for (int light : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "light " << light);
        const auto pictureValue = [light](int x, int y) {
            const int ramp = 30 + x / 4;      // 30 to 79 across the picture
            const bool spot = std::abs(x - 100) <= 3 && std::abs(y - 60) <= 3;
            const int v = ramp + (spot ? 100 : 0);
            return light ? 255 - v : v;
        };
        CKyImage image;
        MakeGray(image, 200, 120, pictureValue);
        CEngineImageProcessRollingBallBackground subtract;
        subtract.run(image, 20, light);
        const int flat = light ? 128 : 127;
        // Half of the spot's 100 over the flattened level.
        const int spot = light ? flat - 50 : flat + 50;
        EXPECT_NEAR(image.GetPixelGray(100, 60), spot, 2);
        int worst = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 200; ++x)
                if (std::abs(x - 100) > 20 || std::abs(y - 60) > 20)
                    worst = std::max(worst, std::abs(image.GetPixelGray(x, y) - flat));
        EXPECT_LE(worst, 2) << "the ramp is left in";
    }
}

// The extrapolation reads two blocks in from each edge: pictures narrower or
// lower than four blocks have no background and are left as they are.
TEST(RollingBallBackground, PicturesUnderFourBlocksStayAsTheyAre)
{
    struct Case
    {
        int radius;
        int width;
        int height;
    };
    const Case cases[] = {{50, 15, 64}, {50, 64, 15}, {50, 3, 3}, {5, 3, 40}, {5, 1, 1}, {150, 31, 200},
                          {20, 7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << ", " << c.width << " x " << c.height);
        CKyImage image;
        MakeGray(image, c.width, c.height, [](int x, int y) { return (x * 17 + y * 29) % 256; });
        CKyImage before(image);
        CEngineImageProcessRollingBallBackground subtract;
        subtract.subtractBackround(image, c.radius);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(image.GetBits(uint32_t(y))[x], before.GetBits(uint32_t(y))[x]);

        // The members on their own do not read outside either.
        CKyImage background;
        RollingBallSteps::EstimateBackground(image, c.radius, background);
    }
    // Four blocks each way is enough.
    CKyImage image;
    MakeGray(image, 16, 16, [](int, int) { return 70; });
    CEngineImageProcessRollingBallBackground subtract;
    subtract.run(image, 50, 0);
    EXPECT_EQ(image.GetPixelGray(0, 0), 127);
}

TEST(RollingBallBackground, EmptyPicturesAreRefused)
{
    CKyImage empty;
    CEngineImageProcessRollingBallBackground subtract;
    subtract.subtractBackround(empty, 50);
    subtract.run(empty, 50, 0);
    EXPECT_FALSE(empty.IsValid());
    CKyImage background;
    RollingBallSteps::EstimateBackground(empty, 50, background);
    EXPECT_FALSE(background.IsValid());
}

} // namespace

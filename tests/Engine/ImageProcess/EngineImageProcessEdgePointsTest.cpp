// Edge points along line segments and circles: which sample each member
// reports, the signs of the levels, samples outside the picture, circles
// without samples, the lobe selector and ties between edges.

#include "Engine/Foundation/KyImage.h"
#include "Engine/ImageProcess/EngineImageProcessSpatialSpaceBase.h"
#include "tests/Engine/ImageProcess/SpatialTestPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// 60 x 20: 50 left of x = 30, 200 from it on.
void DrawStep(CKyImage& image)
{
    SpatialTestPictures::Draw(image, 60, 20, [](int x, int) { return x < 30 ? 50 : 200; });
}

void ExpectPoint(const CKyPoint3D& point, double x, double y)
{
    EXPECT_EQ(point.x, x);
    EXPECT_EQ(point.y, y);
}

TEST(EdgePoints, AStepIsFoundAtItsFirstSampleOnTheFarSide)
{
    CKyImage image;
    DrawStep(image);
    CEngineImageProcessSpatialSpaceBase space;
    struct Case
    {
        CKyPoint3D from;
        CKyPoint3D to;
        double edgeX;
        int levelSign;
    };
    // 40 samples; from the dark side the first bright one, from the bright side the first dark one.
    const Case cases[] = {
        {{10, 5, 0}, {50, 5, 0}, 30, -1},
        {{50, 5, 0}, {10, 5, 0}, 29, 1},
        {{10.8, 5.5, 0}, {50.2, 5.9, 0}, 30, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from x " << c.from.x);
        CKyPoint3D first(-1, -1, -1);
        ASSERT_EQ(space.GetFirstEdgePointFromLine(&image, c.from, c.to, 5, first, 0), 1);
        ExpectPoint(first, c.edgeX, 5);
        CKyPoint3D strongest(-1, -1, -1);
        ASSERT_EQ(space.GetMaximumEdgePointFromLine(&image, c.from, c.to, 5, strongest, 0), 1);
        ExpectPoint(strongest, c.edgeX, 5);
        CKyPoint3DArray points;
        std::vector<int> levels;
        ASSERT_EQ(space.GetAllEdgePointFromLine(&image, c.from, c.to, 1.0, points, levels), 1);
        ASSERT_EQ(points.GetCount(), 1);
        ASSERT_EQ(levels.size(), 1u);
        ExpectPoint(points.GetAt(0), c.edgeX, 5);
        EXPECT_EQ(levels[0] > 0 ? 1 : -1, c.levelSign);
    }
}

TEST(EdgePoints, OutputsAreAppendedToOrLeftAlone)
{
    CKyImage image;
    DrawStep(image);
    CEngineImageProcessSpatialSpaceBase space;
    CKyPoint3DArray points;
    points.Add(CKyPoint3D(1, 2, 3));
    std::vector<int> levels = {42};
    ASSERT_EQ(space.GetAllEdgePointFromLine(&image, CKyPoint3D(10, 5, 0), CKyPoint3D(50, 5, 0), 1.0, points, levels),
              1);
    EXPECT_EQ(points.GetCount(), 2);
    EXPECT_EQ(levels.size(), 2u);
    ExpectPoint(points.GetAt(0), 1, 2);
    EXPECT_EQ(levels[0], 42);

    // Along the step there is no contrast; outputs stay as they were.
    CKyPoint3D edge(7, 8, 9);
    EXPECT_EQ(space.GetFirstEdgePointFromLine(&image, CKyPoint3D(35, 0, 0), CKyPoint3D(35, 19, 0), 5, edge, 0), 0);
    EXPECT_EQ(space.GetMaximumEdgePointFromLine(&image, CKyPoint3D(35, 0, 0), CKyPoint3D(35, 19, 0), 5, edge, 3), 0);
    EXPECT_EQ(space.GetAllEdgePointFromLine(&image, CKyPoint3D(35, 0, 0), CKyPoint3D(35, 19, 0), 1.0, points, levels),
              0);
    ExpectPoint(edge, 7, 8);
    EXPECT_EQ(points.GetCount(), 2);
    EXPECT_EQ(levels.size(), 2u);
    // A contrast above the step's 150 refuses it.
    EXPECT_EQ(space.GetFirstEdgePointFromLine(&image, CKyPoint3D(10, 5, 0), CKyPoint3D(50, 5, 0), 151, edge, 0), 0);
    // A high factor raises the threshold over every jump.
    EXPECT_EQ(space.GetAllEdgePointFromLine(&image, CKyPoint3D(10, 5, 0), CKyPoint3D(50, 5, 0), 1e9, points, levels),
              0);
    EXPECT_EQ(space.GetFirstEdgePointFromLine(nullptr, CKyPoint3D(10, 5, 0), CKyPoint3D(50, 5, 0), 5, edge, 0), 0);
    CKyImage empty;
    EXPECT_EQ(space.GetAllEdgePointFromCircle(&empty, CKyPoint3D(5, 5, 0), 3, 1.0, points, levels), 0);
}

TEST(EdgePoints, SamplesOutsideThePictureAreDropped)
{
    CKyImage image;
    DrawStep(image);
    CEngineImageProcessSpatialSpaceBase space;
    // From far left of the picture: the same as from its left edge.
    CKyPoint3DArray clipped;
    std::vector<int> clippedLevels;
    ASSERT_EQ(space.GetAllEdgePointFromLine(&image, CKyPoint3D(-25, 5, 0), CKyPoint3D(80, 5, 0), 1.0, clipped,
                                            clippedLevels),
              1);
    CKyPoint3DArray inside;
    std::vector<int> insideLevels;
    ASSERT_EQ(space.GetAllEdgePointFromLine(&image, CKyPoint3D(0, 5, 0), CKyPoint3D(60, 5, 0), 1.0, inside,
                                            insideLevels),
              1);
    EXPECT_TRUE(clipped == inside);
    EXPECT_EQ(clippedLevels, insideLevels);
    ExpectPoint(inside.GetAt(0), 30, 5);
    // A segment wholly outside has no samples.
    CKyPoint3D edge(7, 8, 9);
    EXPECT_EQ(space.GetMaximumEdgePointFromLine(&image, CKyPoint3D(-50, -5, 0), CKyPoint3D(90, -5, 0), 5, edge, 0), 0);
    EXPECT_EQ(space.GetFirstEdgePointFromLine(&image, CKyPoint3D(kInfinity, 5, 0), CKyPoint3D(10, 5, 0), 5, edge, 0),
              0);
    ExpectPoint(edge, 7, 8);
}

// A segment that reaches a billion pixels beyond the picture reads only the
// samples inside it, the same ones as its part inside; its length alone would
// need tens of gigabytes of samples.
TEST(EdgePoints, SegmentsReachingFarBeyondThePictureReadOnlyTheSamplesInside)
{
    CKyImage image;
    DrawStep(image);
    CEngineImageProcessSpatialSpaceBase space;
    struct Case
    {
        CKyPoint3D from;
        CKyPoint3D to;
        CKyPoint3D insideFrom;
        CKyPoint3D insideTo;
    };
    const Case cases[] = {
        {{-1e9, 5, 0}, {1e9, 5, 0}, {0, 5, 0}, {60, 5, 0}},
        {{1e9, 7, 0}, {-1e9, 7, 0}, {59, 7, 0}, {-1, 7, 0}},
        {{10, 5, 0}, {2e9, 5, 0}, {10, 5, 0}, {60, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from x " << c.from.x << " to x " << c.to.x);
        CKyPoint3DArray far;
        std::vector<int> farLevels;
        ASSERT_EQ(space.GetAllEdgePointFromLine(&image, c.from, c.to, 1.0, far, farLevels), 1);
        CKyPoint3DArray near;
        std::vector<int> nearLevels;
        ASSERT_EQ(space.GetAllEdgePointFromLine(&image, c.insideFrom, c.insideTo, 1.0, near, nearLevels), 1);
        EXPECT_TRUE(far == near);
        EXPECT_EQ(farLevels, nearLevels);
        CKyPoint3D farFirst;
        CKyPoint3D nearFirst;
        ASSERT_EQ(space.GetFirstEdgePointFromLine(&image, c.from, c.to, 5, farFirst, 0), 1);
        ASSERT_EQ(space.GetFirstEdgePointFromLine(&image, c.insideFrom, c.insideTo, 5, nearFirst, 0), 1);
        EXPECT_EQ(farFirst, nearFirst);
    }
}

TEST(EdgePoints, ACircleMeetsAStepTwice)
{
    // Bright left of x = 40, dark from it on; the circle starts on the dark side
    // at angle 0 and turns clockwise on the screen: down first.
    CKyImage image;
    SpatialTestPictures::Draw(image, 80, 60, [](int x, int) { return x < 40 ? 200 : 50; });
    CEngineImageProcessSpatialSpaceBase space;
    CKyPoint3DArray points;
    std::vector<int> levels;
    ASSERT_EQ(space.GetAllEdgePointFromCircle(&image, CKyPoint3D(40.5, 30.5, 2), 15, 1.0, points, levels), 1);
    ASSERT_EQ(points.GetCount(), 2);
    // Near the bottom the grey value rises (a negative level), near the top it falls.
    EXPECT_LT(levels[0], 0);
    EXPECT_GT(levels[1], 0);
    EXPECT_NEAR(points.GetAt(0).y, 45.5, 1.0);
    EXPECT_NEAR(points.GetAt(1).y, 15.5, 1.0);
    for (int i = 0; i < 2; ++i) {
        const CKyPoint3D p = points.GetAt(i);
        EXPECT_NEAR(std::hypot(p.x - 40.5, p.y - 30.5), 15, 1e-9) << "a point of the circle itself";
        EXPECT_EQ(p.z, 2);
    }
    EXPECT_LT(points.GetAt(0).x, 40) << "the first bright sample";
    EXPECT_GE(points.GetAt(1).x, 40) << "the first dark sample";
}

TEST(EdgePoints, CirclesWithoutSamplesFindNothing)
{
    CKyImage image;
    SpatialTestPictures::Draw(image, 80, 60, [](int x, int) { return x < 40 ? 200 : 50; });
    CEngineImageProcessSpatialSpaceBase space;
    struct Case
    {
        CKyPoint3D centre;
        double radius;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {{40, 30, 0}, 0},         {{40, 30, 0}, -15},         {{40, 30, 0}, nan},
        {{40, 30, 0}, kInfinity}, {{nan, 30, 0}, 15},         {{40, -kInfinity, 0}, 15},
        {{400, 300, 0}, 15},      // wholly outside
        {{40, 30, 0}, 0.5},       // three samples, too few
    };
    for (const Case& c : cases) {
        CKyPoint3DArray points;
        std::vector<int> levels;
        EXPECT_EQ(space.GetAllEdgePointFromCircle(&image, c.centre, c.radius, 1.0, points, levels), 0)
            << "radius " << c.radius;
        EXPECT_EQ(points.GetCount(), 0);
    }
}

// The lobe selector, on the curve of the 40-sample step read back through
// GetArrayEdgeLevel: after the edge at sample 20 the curve is negative, before
// it positive, so the positive list runs 20, 19, 18, ... and the negative one
// 20, 21, 22, ...; each list ends where its sign does.
TEST(EdgePoints, TheSelectorMovesAlongALobe)
{
    CKyImage image;
    DrawStep(image);
    CEngineImageProcessSpatialSpaceBase space;
    std::vector<int> profile = SpatialTestPictures::Step(40, 20, 50, 200);
    std::vector<int> curve(40);
    ASSERT_EQ(space.GetArrayEdgeLevel(curve.data(), profile.data(), 40, 5), 1);
    std::vector<int> positive = {20};
    for (int i = 19; i >= 0 && curve[std::size_t(i)] > 0; --i)
        positive.push_back(i);
    std::vector<int> negative = {20};
    for (int i = 21; i < 40 && curve[std::size_t(i)] < 0; ++i)
        negative.push_back(i);
    ASSERT_GE(positive.size(), 3u);
    ASSERT_GE(negative.size(), 3u);
    const auto steepest = [&](const std::vector<int>& list) {
        std::size_t at = 0;
        int largest = 0;
        for (std::size_t j = 1; j < list.size(); ++j) {
            const int step = std::abs(curve[std::size_t(list[j])] - curve[std::size_t(list[j - 1])]);
            if (step > largest) {
                largest = step;
                at = j;
            }
        }
        return int(at);
    };
    const int jp = steepest(positive);
    const int jn = steepest(negative);
    ASSERT_GT(jp, 0);
    const auto entry = [](const std::vector<int>& list, long m) {
        return list[m >= 0 && std::size_t(m) < list.size() ? std::size_t(m) : list.size() - 1];
    };
    struct Case
    {
        int selector;
        int sample;
    };
    const Case cases[] = {
        {0, 20},
        {5, entry(positive, jp)},
        {2, entry(positive, std::lround(jp * 2 / 5.0))},
        {3, entry(positive, std::lround(jp * 3 / 5.0))},
        {50, entry(positive, long(jp) * 10)},
        {-5, jn == 0 ? 20 : negative.back()},
        {-1, jn == 0 ? 20 : entry(negative, -std::lround(jn / 5.0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "selector " << c.selector);
        for (bool strongest : {false, true}) {
            CKyPoint3D edge;
            const int found =
                strongest
                    ? space.GetMaximumEdgePointFromLine(&image, CKyPoint3D(10, 5, 0), CKyPoint3D(50, 5, 0), 5, edge,
                                                        c.selector)
                    : space.GetFirstEdgePointFromLine(&image, CKyPoint3D(10, 5, 0), CKyPoint3D(50, 5, 0), 5, edge,
                                                      c.selector);
            ASSERT_EQ(found, 1);
            ExpectPoint(edge, 10 + c.sample, 5);
        }
    }
}

// A bar: up at x = 20, down at x = 40. The first edge is the nearer one; the
// strongest is the one with the larger jump, or the nearer of equal jumps.
TEST(EdgePoints, FirstAndStrongestEdgesOfTwo)
{
    CKyImage image;
    SpatialTestPictures::Draw(image, 60, 10, [](int x, int) { return x >= 20 && x < 40 ? 200 : 50; });
    CEngineImageProcessSpatialSpaceBase space;
    CKyPoint3D first;
    ASSERT_EQ(space.GetFirstEdgePointFromLine(&image, CKyPoint3D(0, 3, 0), CKyPoint3D(60, 3, 0), 5, first, 0), 1);
    ExpectPoint(first, 20, 3);
    ASSERT_EQ(space.GetFirstEdgePointFromLine(&image, CKyPoint3D(59, 3, 0), CKyPoint3D(0, 3, 0), 5, first, 0), 1);
    ExpectPoint(first, 39, 3);

    // A taller second step is the strongest from either end; of two equal
    // steps up, far enough apart that their curves are alike, the nearer wins.
    const auto uneven = [](int x, int) { return x < 20 ? 100 : x < 40 ? 140 : 250; };
    const auto stairs = [](int x, int) { return x < 30 ? 40 : x < 60 ? 120 : 200; };
    struct Case
    {
        int width;
        std::function<int(int, int)> value;
        double fromX;
        double toX;
        double strongestX;
    };
    const Case cases[] = {
        {60, uneven, 0, 60, 40},
        {60, uneven, 59, 0, 39},
        {90, stairs, 0, 90, 30},
        {90, stairs, 89, 0, 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << ", from x " << c.fromX);
        CKyImage picture;
        SpatialTestPictures::Draw(picture, c.width, 10, c.value);
        CKyPoint3D strongest;
        ASSERT_EQ(space.GetMaximumEdgePointFromLine(&picture, CKyPoint3D(c.fromX, 3, 0), CKyPoint3D(c.toX, 3, 0), 5,
                                                    strongest, 0),
                  1);
        ExpectPoint(strongest, c.strongestX, 3);
    }
    CKyImage equal;
    SpatialTestPictures::Draw(equal, 90, 10, stairs);
    CKyPoint3DArray points;
    std::vector<int> levels;
    ASSERT_EQ(space.GetAllEdgePointFromLine(&equal, CKyPoint3D(0, 3, 0), CKyPoint3D(90, 3, 0), 1.0, points, levels), 1);
    ASSERT_EQ(points.GetCount(), 2);
    EXPECT_EQ(levels[0], levels[1]) << "the two edges must look alike for a tie";
}

} // namespace

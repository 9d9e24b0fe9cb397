// The rotating-calliper walks of the Feret search against the direct search
// (every pair, every orientation over every hull point): the same values, to
// the last bit, ties included.

#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Measure/FeretSearch.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <random>

namespace {

constexpr double kPi = std::numbers::pi;

struct Outline
{
    const char* name;
    // Gives vertex i of n. The regular outlines use only i and n, the others draw from the
    // generator.
    std::function<CKyPoint3D(int i, int n, std::mt19937& random)> point;
};

const Outline kOutlines[] = {
    {"Scattered",
     [](int, int, std::mt19937& random) {
         std::uniform_real_distribution<double> u(-400.0, 400.0);
         return CKyPoint3D(u(random), u(random), 0.0);
     }},
    // Equal distances and widths to the bit: squares, rectangles, repeats.
    {"PixelGrid",
     [](int, int, std::mt19937& random) {
         std::uniform_int_distribution<int> u(0, 8);
         return CKyPoint3D(u(random), u(random), 0.0);
     }},
    {"RegularPolygon",
     [](int i, int n, std::mt19937&) {
         const double t = 2.0 * kPi * i / n;
         return CKyPoint3D(500.0 + 120.0 * std::cos(t), 300.0 + 120.0 * std::sin(t), 0.0);
     }},
    {"TurnedEllipse",
     [](int i, int n, std::mt19937&) {
         const double t = 2.0 * kPi * i / n;
         const double u = 300.0 * std::cos(t);
         const double v = 140.0 * std::sin(t);
         // 0.92 and 0.39 are nearly the cosine and sine of 23 degrees, which turns the ellipse off
         // the axes.
         return CKyPoint3D(640.0 + 0.92 * u - 0.39 * v, 480.0 + 0.39 * u + 0.92 * v, 0.0);
     }},
    {"RaggedOutline",
     [](int i, int n, std::mt19937& random) {
         std::uniform_real_distribution<double> rag(-12.0, 12.0);
         const double t = 2.0 * kPi * i / n;
         const double r = 200.0 + rag(random);
         return CKyPoint3D(640.0 + r * std::cos(t), 480.0 + r * std::sin(t), 0.0);
     }},
    // A thin sliver far from the origin.
    {"FarSliver",
     [](int, int, std::mt19937& random) {
         std::uniform_real_distribution<double> along(0.0, 50.0);
         std::uniform_real_distribution<double> across(0.0, 0.01);
         const double a = along(random);
         // The points fill a strip up to 50 long in x and at most 0.01 high, along a slope of one
         // half. At coordinates of 1e5 the small differences lose digits, which strains the
         // comparisons.
         return CKyPoint3D(1e5 + a, -2e5 + 0.5 * a + across(random), 0.0);
     }},
    {"PixelCircle",
     [](int i, int n, std::mt19937&) {
         const double t = 2.0 * kPi * i / n;
         // Rounding lets neighbouring points coincide for large n and puts others on one straight
         // run.
         return CKyPoint3D(std::round(60.0 * std::cos(t)), std::round(60.0 * std::sin(t)), 0.0);
     }},
};

// No tolerance is allowed, since ties have to be settled the same way in both searches. Hexfloat
// prints the exact values, so a difference in the last bit can be seen.
testing::AssertionResult Same(const FeretDiameters& walked, const FeretDiameters& direct)
{
    if (walked.minimum == direct.minimum && walked.maximum == direct.maximum && walked.mean == direct.mean &&
        walked.angle == direct.angle)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << std::hexfloat << "minimum " << walked.minimum << " / " << direct.minimum
                                       << ", maximum " << walked.maximum << " / " << direct.maximum << ", mean "
                                       << walked.mean << " / " << direct.mean << ", angle " << walked.angle
                                       << " / " << direct.angle;
}

TEST(FeretSearchTest, TheWalksGiveTheDirectValuesOnRandomPolygons)
{
    // The fixed seed gives the same generator sequence on each run, so a failing polygon can be
    // reproduced.
    std::mt19937 random(29);
    const CEngineArithmeticGeometry geometry;
    for (const Outline& outline : kOutlines)
        for (int trial = 0; trial < 200; ++trial) {
            // Every twentieth trial draws 1 to 1500 points, the others 1 to 80, which limits the
            // time spent in the direct search over all pairs.
            const int n = 1 + static_cast<int>(random() % (trial % 20 == 0 ? 1500 : 80));
            CKyPoint3DArray points;
            for (int i = 0; i < n; ++i)
                points.Add(outline.point(i, n, random));
            CKyPoint3DArray hull;
            // Both searches get the same hull, so a difference can't stem from the hull itself.
            geometry.GetConvexHull(points, hull);
            ASSERT_TRUE(Same(FeretSearch::Measure(hull), FeretSearch::Plain(hull)))
                << outline.name << ", " << n << " points";
        }
}

TEST(FeretSearchTest, HullsWithoutTwoPoints)
{
    // The second entry holds four equal points, so its count is above one and there is still no
    // distance to measure.
    for (const CKyPoint3DArray& hull : {CKyPoint3DArray(), [] {
                                            CKyPoint3DArray one;
                                            for (int i = 0; i < 4; ++i)
                                                one.Add(CKyPoint3D(7.0, -3.0, 0.0));
                                            return one;
                                        }()}) {
        for (const FeretDiameters& feret : {FeretSearch::Measure(hull), FeretSearch::Plain(hull)}) {
            // The maximum carries a marker value here, while the other three stay 0.
            EXPECT_EQ(feret.maximum, FeretSearch::kNoDiameter);
            EXPECT_EQ(feret.minimum, 0.0);
            EXPECT_EQ(feret.mean, 0.0);
            EXPECT_EQ(feret.angle, 0.0);
        }
    }
}

// Two points: the diameter is the segment; the narrowest width is across it,
// at the sampled direction nearest its normal.
TEST(FeretSearchTest, ASegmentHasItsLengthAndDirection)
{
    CKyPoint3DArray points;
    points.Add(CKyPoint3D(10.0, 10.0, 0.0));
    points.Add(CKyPoint3D(40.0, 50.0, 0.0));
    CKyPoint3DArray hull;
    CEngineArithmeticGeometry().GetConvexHull(points, hull);
    // The offsets 30 and 40 give a length of 50. With y growing downwards the angle is 180 - 53.13
    // = 126.87 degrees.
    const FeretDiameters feret = FeretSearch::Measure(hull);
    EXPECT_DOUBLE_EQ(feret.maximum, 50.0);
    // Down to the right on the screen.
    EXPECT_NEAR(feret.angle, 180.0 - std::atan2(40.0, 30.0) * 180.0 / kPi, 1e-9);
    EXPECT_GT(feret.minimum, 0.0);
    // The sampled direction may miss the normal by up to 0.25 degrees, so the width can reach 50 *
    // sin(0.25 degrees), about 0.218, where the exact normal would give 0.
    EXPECT_LT(feret.minimum, 50.0 * std::sin(0.25 * kPi / 180.0) + 1e-9);
}

} // namespace

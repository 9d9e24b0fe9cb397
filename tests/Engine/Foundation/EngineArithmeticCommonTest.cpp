/*
 * Checks angle and coordinate conversions, including input that is out of range or not finite.
 * Mirroring, splitting into minutes and seconds, and the arc test work in degrees, while polar
 * coordinates use radians. A polar point travels in a CKyPoint3D with the radius in x, the angle
 * within the xy plane in y and the elevation above that plane in z. Where a conversion has an
 * inverse, the tests also go there and back.
 */
#include "Engine/Foundation/EngineArithmeticCommon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.141592653589793;

} // namespace

TEST(EngineArithmeticCommonTest, DegreesAndRadians)
{
    const CEngineArithmeticCommon common;
    EXPECT_DOUBLE_EQ(common.ConvertDegreeToRadian(180.0), kPi);
    EXPECT_DOUBLE_EQ(common.ConvertDegreeToRadian(-90.0), -kPi / 2);
    EXPECT_DOUBLE_EQ(common.ConvertRadianToDegree(kPi / 4), 45.0);
    EXPECT_DOUBLE_EQ(common.ConvertRadianToDegree(common.ConvertDegreeToRadian(33.3)), 33.3);
}

TEST(EngineArithmeticCommonTest, AngleDirectionIsCorrectedOnce)
{
    // The angle is subtracted from 360 and then moved by at most one turn. −30 gives 390 and then
    // 30, but 800 gives −440 and then −80, so far-off input stays outside 0 to 360.
    const std::pair<double, double> cases[] = {{30, 330}, {0, 360}, {360, 0}, {-30, 30}, {800, -80}, {-400, 400}};
    for (const auto& [angle, expected] : cases)
        EXPECT_DOUBLE_EQ(CEngineArithmeticCommon::ConvertAngleDirection(angle), expected) << angle;
}

TEST(EngineArithmeticCommonTest, DegreesToDegreesMinutesSeconds)
{
    struct Case
    {
        double angle;
        int deg, min;
        double sec;
    };
    // Degrees are rounded down, so minutes and seconds are never negative: −10.5 is −11 degrees
    // plus 30 minutes. For 12.3456 the rest 0.3456 · 60 = 20.736 gives 20 minutes, and 0.736 · 60
    // gives 44.16 seconds.
    const Case cases[] = {
        {10.5, 10, 30, 0.0}, {-10.5, -11, 30, 0.0}, {0.25, 0, 15, 0.0}, {12.3456, 12, 20, 44.16},
        {359.9999, 359, 59, 59.64}, {0.0, 0, 0, 0.0},
    };
    for (const auto& c : cases) {
        int deg = -99, min = -99;
        double sec = -99;
        CEngineArithmeticCommon::ConvertDegreeToDMS(c.angle, deg, min, sec);
        EXPECT_EQ(deg, c.deg) << c.angle;
        EXPECT_EQ(min, c.min) << c.angle;
        EXPECT_NEAR(sec, c.sec, 1e-7) << c.angle;
        EXPECT_NEAR(deg + min / 60.0 + sec / 3600.0, c.angle, 1e-12);
    }
}

TEST(EngineArithmeticCommonTest, DegreesToDMSOfValuesWithoutWholeDegreesInRange)
{
    // None of these has whole degrees that fit an int, 1e12 included. Degrees and minutes then
    // become 0 and the full amount is handed over in seconds.
    const double cases[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), 1e12};
    for (double angle : cases) {
        int deg = -99, min = -99;
        double sec = 0;
        CEngineArithmeticCommon::ConvertDegreeToDMS(angle, deg, min, sec);
        EXPECT_EQ(deg, 0);
        EXPECT_EQ(min, 0);
        // NaN is unequal even to itself, so it needs its own check.
        if (std::isnan(angle))
            EXPECT_TRUE(std::isnan(sec));
        else
            EXPECT_EQ(sec, angle * 3600.0);
    }
}

TEST(EngineArithmeticCommonTest, IncludedAngle)
{
    struct Case
    {
        double start, sweep, angle;
        int included;
    };
    // The arc 350 + 20 ends at 370, so 5 lies inside as 365. A negative sweep runs backwards: 10 −
    // 20 covers −10 to 10 and holds 355 as −5. Both ends count, with a small tolerance that
    // accepts 30.000000001 but not 30.1.
    const Case cases[] = {
        {350, 20, 355, 1},  {350, 20, 5, 1},    {350, 20, 180, 0},   {10, -20, 355, 1},
        {10, -20, 5, 1},    {10, -20, 20, 0},   {30, 0, 30, 1},      {30, 0, 30.000000001, 1},
        {30, 0, 30.1, 0},   {0, 90, 0, 1},      {0, 90, 90, 1},      {0, 90, 90.0001, 0},
        {-30, 20, 340, 1},  {-30, 20, 320, 0},  {300, 120, 60, 1},   {300, 120, 61, 0},
        {-720, 10, 5, 1},
        // Only lo is raised and only hi lowered, so far-off arcs wrap as computed.
        {1e9, 10, 5, 1},    {1e9, 10, 291, 0},
    };
    const CEngineArithmeticCommon common;
    for (const auto& c : cases)
        EXPECT_EQ(common.IsIncludedAngle(c.start, c.sweep, c.angle), c.included)
            << c.start << " " << c.sweep << " " << c.angle;
}

TEST(EngineArithmeticCommonTest, IncludedAngleOfNonFiniteArcsEndsWithZero)
{
    // Adding or taking away 360 leaves an infinity as it is, so wrapping in steps would never
    // finish. Such arcs must return 0 instead.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const CEngineArithmeticCommon common;
    EXPECT_EQ(common.IsIncludedAngle(0, inf, 10), 0);
    EXPECT_EQ(common.IsIncludedAngle(-inf, 10, 10), 0);
    EXPECT_EQ(common.IsIncludedAngle(nan, 10, 10), 0);
    EXPECT_EQ(common.IsIncludedAngle(0, nan, 10), 0);
}

TEST(EngineArithmeticCommonTest, PolarCoordinatesKeepTheQuadrant)
{
    struct Case
    {
        CKyPoint3D cartesian;
        double r, theta, phi;
    };
    // The signs of x and y both matter: (−1, −1) lies at −3π/4, while the bare quotient y/x would
    // give π/4. At the origin and on the z axis the angle in the plane is 0.
    const Case cases[] = {
        {{3, 4, 0}, 5, 0.9272952180016122, 0},
        {{-1, 0, 0}, 1, kPi, 0},
        {{0, 1, 0}, 1, kPi / 2, 0},
        {{0, -2, 0}, 2, -kPi / 2, 0},
        {{-1, -1, 0}, std::sqrt(2.0), -3 * kPi / 4, 0},
        {{0, 0, 0}, 0, 0, 0},
        {{0, 0, 2}, 2, 0, kPi / 2},
        {{0, 0, -2}, 2, 0, -kPi / 2},
        {{1, 0, 1}, std::sqrt(2.0), 0, kPi / 4},
    };
    const CEngineArithmeticCommon common;
    for (const auto& c : cases) {
        const CKyPoint3D polar = common.ConvertToPolarCoordinate(c.cartesian);
        EXPECT_NEAR(polar.x, c.r, 1e-15);
        EXPECT_NEAR(polar.y, c.theta, 1e-15);
        EXPECT_NEAR(polar.z, c.phi, 1e-15);
        const CKyPoint3D back = common.ConvertPolarToCartesianCoordinate(polar);
        EXPECT_NEAR(back.x, c.cartesian.x, 1e-15) << c.cartesian.x << "," << c.cartesian.y;
        EXPECT_NEAR(back.y, c.cartesian.y, 1e-15);
        EXPECT_NEAR(back.z, c.cartesian.z, 1e-15);
    }
}

TEST(EngineArithmeticCommonTest, PolarToCartesian)
{
    const CEngineArithmeticCommon common;
    const CKyPoint3D point = common.ConvertPolarToCartesianCoordinate(CKyPoint3D(2.0, kPi / 2, 0.0));
    // kPi / 2 is not exactly π/2, so its cosine is tiny but not zero and x needs a tolerance.
    EXPECT_NEAR(point.x, 0, 1e-15);
    EXPECT_DOUBLE_EQ(point.y, 2);
    EXPECT_EQ(point.z, 0);
}

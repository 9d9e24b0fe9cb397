/*
 * Checks the distance, angle, line, circle and ellipse functions of CEngineArithmeticGeometry,
 * mostly through tables of hand-worked cases. Each test makes its own const object, so their order
 * does not matter. Much of what is fixed here is convention: which end of a line counts as the
 * first, whether z is kept, ignored or set to 0, and whether an angle is in degrees or radians.
 * Input without a usable answer yields 0, an empty array or an unchanged output, depending on the
 * function.
 */
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "tests/Engine/Foundation/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

using GeometryTest::Near;
using GeometryTest::Points;

namespace {

constexpr double kPi = 3.141592653589793;

} // namespace

TEST(EngineArithmeticGeometryTest, DistancesAndMidPoint)
{
    const CEngineArithmeticGeometry geometry;
    const CKyPoint3D a(0, 0, 0);
    const CKyPoint3D b(3, 4, 12);
    // A third argument other than 0 includes z: sqrt(9 + 16 + 144) = 13. With 0 the distance is
    // taken in the plane: sqrt(9 + 16) = 5. The 7 further down shows that the value need not be 1.
    EXPECT_DOUBLE_EQ(geometry.GetDistance(a, b, 1), 13);
    EXPECT_DOUBLE_EQ(geometry.GetDistance(a, b, 0), 5);
    EXPECT_DOUBLE_EQ(geometry.GetDistance(b, a, 7), 13);
    // The points are passed in both orders across these three calls, so a signed difference would
    // come out negative in at least one of them.
    EXPECT_EQ(geometry.GetDistanceX(b, a), 3);
    EXPECT_EQ(geometry.GetDistanceY(a, b), 4);
    EXPECT_EQ(geometry.GetDistanceZ(b, a), 12);
    EXPECT_TRUE(Near(geometry.GetMidPoint(a, b), {1.5, 2, 6}));
}

TEST(EngineArithmeticGeometryTest, AveragePoint)
{
    const CEngineArithmeticGeometry geometry;
    CKyPoint3D average(9, 9, 9);
    // An empty array has no average: the call returns 0 and the output keeps its old value.
    EXPECT_EQ(geometry.GetAveragePoint(CKyPoint3DArray(), average), 0);
    EXPECT_TRUE(Near(average, {9, 9, 9}));
    EXPECT_EQ(geometry.GetAveragePoint(Points({{1, 2, 3}}), average), 1);
    EXPECT_TRUE(Near(average, {1, 2, 3}));
    // The output still holds (1, 2, 3) from the previous call, so a sum that started from its old
    // content would show. Expected are (0 + 2 + 4) / 3 = 2, (0 + 4 - 1) / 3 = 1 and (0 + 6 + 3) /
    // 3 = 3.
    EXPECT_EQ(geometry.GetAveragePoint(Points({{0, 0, 0}, {2, 4, 6}, {4, -1, 3}}), average), 1);
    EXPECT_TRUE(Near(average, {2, 1, 3}));
}

TEST(EngineArithmeticGeometryTest, RadialMovementAndCirclePointKeepZ)
{
    const CEngineArithmeticGeometry geometry;
    struct Case
    {
        double angle;
        CKyPoint3D expected;
    };
    // Angles turn clockwise on the screen: 90 points down (y grows).
    const Case cases[] = {{0, {12, 20, 5}}, {90, {10, 22, 5}}, {180, {8, 20, 5}}, {-90, {10, 18, 5}}};
    const CKyPoint3D centre(10, 20, 5);
    for (const auto& c : cases) {
        // Both functions must give the same point, but they take the angle and the radius in
        // opposite order, which is easy to mix up when one replaces the other.
        EXPECT_TRUE(Near(geometry.GetRadialMovementPoint(centre, c.angle, 2), c.expected, 1e-12)) << c.angle;
        EXPECT_TRUE(Near(geometry.GetPointFromCircle(centre, 2, c.angle), c.expected, 1e-12)) << c.angle;
    }
}

TEST(EngineArithmeticGeometryTest, LineAnglePointsFromTheSecondPointToTheFirst)
{
    const CEngineArithmeticGeometry geometry;
    struct Case
    {
        CKyPoint3D a, b;
        double radians;
    };
    // The result is atan2(a.y - b.y, a.x - b.x) in radians, unlike the circle functions, which
    // take degrees. From (0, 0) to (0, 10) that is atan2(-10, 0) = -pi/2. Points that coincide in
    // the plane give 0, even if their z differs.
    const Case cases[] = {
        {{10, 5, 0}, {0, 5, 0}, 0},      {{0, 5, 0}, {10, 5, 0}, kPi},        {{0, 0, 0}, {0, 10, 0}, -kPi / 2},
        {{1, 1, 0}, {0, 0, 0}, kPi / 4}, {{0, 0, 0}, {1, 1, 0}, -3 * kPi / 4}, {{3, 3, 0}, {3, 3, 0}, 0},
        {{3, 3, 0}, {3, 3, 1}, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(geometry.GetLineAngle(c.a, c.b), c.radians, 1e-12) << c.a.x << "," << c.a.y;
    // Three or more points: the first fitted end is the one with the smaller x.
    EXPECT_NEAR(geometry.GetLineAngle(Points({{0, 0, 0}, {2, 1, 0}, {4, 2, 0}})), std::atan2(-2, -4), 1e-12);
    // A single point has no direction and gives 0, which is also the angle of a real horizontal
    // line, so the result alone does not tell the two apart.
    EXPECT_EQ(geometry.GetLineAngle(Points({{1, 1, 0}})), 0);
}

TEST(EngineArithmeticGeometryTest, PerpendicularDistance)
{
    const CEngineArithmeticGeometry geometry;
    const CKyPoint3DArray horizontal = Points({{0, 0, 0}, {10, 0, 0}});
    EXPECT_DOUBLE_EQ(geometry.GetLineToPointPerpendicularDistance(horizontal, {5, 3, 0}), 3);
    // The line is taken as endless: x = 50 lies 40 beyond the segment, yet the distance is 4. The
    // side on which the point lies is not reported.
    EXPECT_DOUBLE_EQ(geometry.GetLineToPointPerpendicularDistance(horizontal, {50, -4, 0}), 4);
    const CKyPoint3DArray diagonal = Points({{0, 0, 0}, {1, 1, 0}});
    // For the line y = x the distance is |0 - 2| / sqrt(2) = sqrt(2).
    EXPECT_NEAR(geometry.GetLineToPointPerpendicularDistance(diagonal, {0, 2, 0}), std::sqrt(2.0), 1e-12);
    // Without a line the result is 0, the same as for a point on the line, so callers must check
    // their input first.
    EXPECT_EQ(geometry.GetLineToPointPerpendicularDistance(Points({{1, 1, 0}}), {0, 2, 0}), 0);
    // Ends that differ only in z span no line in the plane.
    EXPECT_EQ(geometry.GetLineToPointPerpendicularDistance(Points({{1, 1, 0}, {1, 1, 5}}), {0, 2, 0}), 0);
}

TEST(EngineArithmeticGeometryTest, PtInLineTestsTheWidenedBoundingBox)
{
    const CEngineArithmeticGeometry geometry;
    const CKyPoint3DArray segment = Points({{100, 100, 0}, {200, 100, 0}});
    struct Case
    {
        CKyPoint3D point;
        int inside;
    };
    // The last argument of PtInLine is not itself the margin: with 0.001, points 0.1 beyond the
    // right end or beside the line still count as inside, while 0.2 beyond the left end does not.
    const Case cases[] = {
        {{150, 100, 0}, 1}, {{200.1, 100, 0}, 1}, {{150, 101, 0}, 0}, {{150, 100.1, 0}, 1},
        {{99.95, 100, 0}, 1}, {{99.8, 100, 0}, 0}, {{200.3, 100, 0}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(geometry.PtInLine(segment, c.point, 0.001), c.inside) << c.point.x << "," << c.point.y;
    // One point makes no segment, so even that same point is not found on it.
    EXPECT_EQ(geometry.PtInLine(Points({{1, 1, 0}}), {1, 1, 0}, 0.001), 0);
}

TEST(EngineArithmeticGeometryTest, PtInCircleIncludesTheEdge)
{
    const CEngineArithmeticGeometry geometry;
    const CKyPoint3D centre(1, 1, 0);
    // The offset (3, 4) has length exactly 5, so this point lies on the edge. With y = 5.01 the
    // length is about 5.008 and the point is outside. The last check is 100 above the centre and
    // still inside, because z is ignored.
    EXPECT_EQ(geometry.PtInCircle(centre, 5, {4, 5, 0}), 1);
    EXPECT_EQ(geometry.PtInCircle(centre, 5, {4, 5.01, 0}), 0);
    EXPECT_EQ(geometry.PtInCircle(centre, 5, {1, 1, 100}), 1);
}

TEST(EngineArithmeticGeometryTest, PointFromLineCountsFromTheSmallerX)
{
    const CEngineArithmeticGeometry geometry;
    struct Case
    {
        CKyPoint3DArray line;
        double percent;
        CKyPoint3D expected;
    };
    // The percentage runs from the end with the smaller x, so swapping the two points changes
    // nothing: 25 gives x = 2.5 both times. Values below 0 or above 100 carry on past the ends, z
    // of the result is 0, and fewer than two points give the origin.
    const Case cases[] = {
        {Points({{10, 0, 0}, {0, 0, 0}}), 25, {2.5, 0, 0}},
        {Points({{0, 0, 0}, {10, 0, 0}}), 25, {2.5, 0, 0}},
        {Points({{0, 0, 3}, {10, 20, 3}}), 50, {5, 10, 0}},
        {Points({{0, 0, 0}, {10, 0, 0}}), 150, {15, 0, 0}},
        {Points({{0, 0, 0}, {10, 0, 0}}), -10, {-1, 0, 0}},
        // Equal x: counted from the second end.
        {Points({{5, 0, 0}, {5, 10, 0}}), 20, {5, 8, 0}},
        {Points({{5, 0, 0}}), 20, {0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(Near(geometry.GetPointFromLine(c.line, c.percent), c.expected, 1e-12));
}

TEST(EngineArithmeticGeometryTest, LinePointsAroundAPoint)
{
    const CEngineArithmeticGeometry geometry;
    // The two z values differ so that the checks can show each output keeping its own; the
    // function writes x and y only.
    CKyPoint3D first(0, 0, 7);
    CKyPoint3D second(0, 0, 8);
    EXPECT_EQ(geometry.GetLinePoints(0.0, CKyPoint3D(1, 2, 0), 3.0, first, second), 1);
    EXPECT_TRUE(Near(first, {4, 2, 7}));
    EXPECT_TRUE(Near(second, {-2, 2, 8}));
    // Slope 1 and distance sqrt(2) give a step in x of sqrt(2) / sqrt(1 + 1) = 1 to each side. The
    // point with the larger x comes first.
    EXPECT_EQ(geometry.GetLinePoints(1.0, CKyPoint3D(0, 0, 0), std::sqrt(2.0), first, second), 1);
    EXPECT_TRUE(Near(first, {1, 1, 7}, 1e-12));
    EXPECT_TRUE(Near(second, {-1, -1, 8}, 1e-12));
}

TEST(EngineArithmeticGeometryTest, RasterLinesLeaveOutTheEndPixel)
{
    const CEngineArithmeticGeometry geometry;
    struct Case
    {
        CKyPoint3D a, b;
        CKyPoint3DArray pixels;
    };
    // Ends are first cut towards zero, then walked in as many steps as the longer axis has pixels.
    // From (0, 0) to (3, 1) that is three steps, with y at 0, 1/3 and 2/3, rounded to 0, 0 and 1.
    // The ends 2.9 and 2.1 both become 2, so no pixel is left, and -1.7 becomes -1, not -2.
    const Case cases[] = {
        {{0, 0, 0}, {3, 1, 0}, Points({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}})},
        {{2.9, 0, 0}, {2.1, 0, 0}, CKyPoint3DArray()},
        {{0, 0, 0}, {1, 3, 0}, Points({{0, 0, 0}, {0, 1, 0}, {1, 2, 0}})},
        {{3, 3, 0}, {0, 0, 0}, Points({{3, 3, 0}, {2, 2, 0}, {1, 1, 0}})},
        {{-1.7, 0, 0}, {1.2, 0, 0}, Points({{-1, 0, 0}, {0, 0, 0}})},
        {{0, 0, 0}, {0, -2, 0}, Points({{0, 0, 0}, {0, -1, 0}})},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(geometry.GetLinePoints(c.a, c.b) == c.pixels) << c.a.x << "," << c.a.y;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Neither a coordinate that is not a number nor a line of 1e12 pixels can be walked. Both give
    // an empty array, just like a line that starts and ends in the same pixel.
    EXPECT_EQ(geometry.GetLinePoints(CKyPoint3D(nan, 0.0, 0.0), CKyPoint3D(3, 3, 0)).GetCount(), 0);
    EXPECT_EQ(geometry.GetLinePoints(CKyPoint3D(0, 0, 0), CKyPoint3D(1e12, 0.0, 0.0)).GetCount(), 0);
}

TEST(EngineArithmeticGeometryTest, PointsOfACircleAtX)
{
    const CEngineArithmeticGeometry geometry;
    const CKyPoint3D centre(1, 2, 9);
    // At x = 4 the offset from the centre is 3, so y is 2 + 4 and 2 - 4, the larger one first,
    // with z set to 0. Where the circle is only touched, at x = -4 and x = 6, the same point comes
    // back twice.
    EXPECT_TRUE(Near(geometry.GetPointsFromCircle(centre, 5, 4), {{4, 6, 0}, {4, -2, 0}}));
    EXPECT_TRUE(Near(geometry.GetPointsFromCircle(centre, 5, -4), {{-4, 2, 0}, {-4, 2, 0}}));
    EXPECT_TRUE(Near(geometry.GetPointsFromCircle(centre, 5, 6), {{6, 2, 0}, {6, 2, 0}}));
    EXPECT_EQ(geometry.GetPointsFromCircle(centre, 5, 6.01).GetCount(), 0);
}

TEST(EngineArithmeticGeometryTest, RasterCircles)
{
    const CEngineArithmeticGeometry geometry;
    const CKyPoint3DArray one = geometry.GetCirclePoints(CKyPoint3D(0, 0, 0), 1);
    // Radius 1 covers only four different pixels, yet 16 points come back: each step adds all
    // eight mirror images, and duplicates stay in. Code that counts or blends pixels has to allow
    // for that.
    ASSERT_EQ(one.GetCount(), 16);
    for (const CKyPoint3D& point : one) {
        EXPECT_TRUE(point.x == 0 || point.y == 0);
        EXPECT_EQ(std::fabs(point.x) + std::fabs(point.y), 1);
    }
    const CKyPoint3DArray two = geometry.GetCirclePoints(CKyPoint3D(10.5, 20, 0), 2);
    // Three steps of eight mirror images, from the offsets (0, 2), (1, 2) and (2, 1). Whole
    // offsets are added to the centre, so its fraction of 0.5 stays in each x.
    const CKyPoint3DArray expected = Points({
        {10.5, 22, 0}, {10.5, 22, 0}, {10.5, 18, 0}, {10.5, 18, 0}, {12.5, 20, 0}, {8.5, 20, 0}, {12.5, 20, 0},
        {8.5, 20, 0},  {11.5, 22, 0}, {9.5, 22, 0},  {11.5, 18, 0}, {9.5, 18, 0},  {12.5, 21, 0}, {8.5, 21, 0},
        {12.5, 19, 0}, {8.5, 19, 0},  {12.5, 21, 0}, {8.5, 21, 0},  {12.5, 19, 0}, {8.5, 19, 0},  {11.5, 22, 0},
        {9.5, 22, 0},  {11.5, 18, 0}, {9.5, 18, 0},
    });
    EXPECT_TRUE(two == expected);
    // Every pixel of a larger circle lies within half a pixel of it.
    const CKyPoint3DArray large = geometry.GetCirclePoints(CKyPoint3D(0, 0, 0), 40);
    for (const CKyPoint3D& point : large)
        EXPECT_NEAR(std::hypot(point.x, point.y), 40, 0.75);
    // Such a radius gives no number of steps to walk, so the result is empty.
    EXPECT_EQ(geometry.GetCirclePoints(CKyPoint3D(), std::numeric_limits<double>::quiet_NaN()).GetCount(), 0);
    EXPECT_EQ(geometry.GetCirclePoints(CKyPoint3D(), 1e300).GetCount(), 0);
}

TEST(EngineArithmeticGeometryTest, PointsOfAnEllipseAtX)
{
    const CEngineArithmeticGeometry geometry;
    // Centred and unturned: x²/16 + y²/4 = 1.
    EXPECT_TRUE(Near(geometry.GetPointsFromEllipse(CKyPoint3D(), 4, 2, 0, 0), {{0, 2, 0}, {0, -2, 0}}));
    // At the tip the two solutions meet and come back as one point, whereas GetPointsFromCircle
    // returns a touching point twice.
    EXPECT_TRUE(Near(geometry.GetPointsFromEllipse(CKyPoint3D(), 4, 2, 0, 4), {{4, 0, 0}}));
    EXPECT_EQ(geometry.GetPointsFromEllipse(CKyPoint3D(), 4, 2, 0, 5).GetCount(), 0);

    // Turned by 90 degrees about (10, 20): the a axis runs along y.
    const CKyPoint3DArray turned = geometry.GetPointsFromEllipse(CKyPoint3D(10, 20, 0), 4, 2, 90, 10);
    // The count has to be right before the two elements are read below.
    ASSERT_EQ(turned.GetCount(), 2);
    // The set sorts the two values, so the check does not depend on their order: 20 - 4 and 20 +
    // 4.
    std::set<double> ys{turned[0].y, turned[1].y};
    EXPECT_NEAR(*ys.begin(), 16, 1e-9);
    EXPECT_NEAR(*ys.rbegin(), 24, 1e-9);
    EXPECT_EQ(geometry.GetPointsFromEllipse(CKyPoint3D(10, 20, 0), 4, 2, 90, 13).GetCount(), 0);

    // Turned by 30 degrees: every point found satisfies the ellipse equation.
    const double theta = 30 * kPi / 180;
    // Turned by 30 degrees, the ellipse reaches sqrt(16 * 0.75 + 4 * 0.25), about 3.6, to each
    // side of x = 10. All four values lie within that range and must give two points.
    for (double x : {7.0, 9.0, 10.0, 12.5}) {
        const CKyPoint3DArray points = geometry.GetPointsFromEllipse(CKyPoint3D(10, 20, 0), 4, 2, 30, x);
        ASSERT_EQ(points.GetCount(), 2) << x;
        for (const CKyPoint3D& p : points) {
            // Turns the point back into the axes of the ellipse, u along a and v along b. The a
            // axis runs along (cos, -sin), so a positive angle turns the other way here than in
            // GetPointFromCircle.
            const double u = std::cos(theta) * (p.x - 10) - std::sin(theta) * (p.y - 20);
            const double v = std::sin(theta) * (p.x - 10) + std::cos(theta) * (p.y - 20);
            EXPECT_NEAR(u * u / 16 + v * v / 4, 1, 1e-9);
        }
    }
}

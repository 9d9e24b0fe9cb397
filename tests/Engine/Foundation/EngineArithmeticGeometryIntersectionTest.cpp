/*
 * Checks where lines, circles, arcs, ellipses, polylines and polygons meet, the angle between two
 * lines, and the tangents of circles. Most cases use figures that can be worked out by hand, such
 * as the 3-4-5 triangle, and others put the returned points back into the equations of both
 * curves. The intersection calls append to the array they are given, so a test that needs a clean
 * count starts with a new one. Return values differ between the calls: circle or ellipse with a
 * line gives 1 for valid input even without a meeting point, while several others give 0 when
 * nothing meets. Arc and ellipse angles turn counter-clockwise on a screen whose y grows
 * downwards.
 */
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "tests/Engine/Foundation/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using GeometryTest::Near;
using GeometryTest::Points;

namespace {

constexpr double kPi = 3.141592653589793;

CKyPoint3DArray Line(CKyPoint3D a, CKyPoint3D b)
{
    return Points({a, b});
}

// x'²/a² + y'²/b² of a point for the ellipse (a axis along (cos θ, −sin θ)).
double EllipseValue(const CKyPoint3D& p, const CKyPoint3D& centre, double a, double b, double angle)
{
    const double c = std::cos(angle * kPi / 180);
    const double s = std::sin(angle * kPi / 180);
    // The offset is turned back into the ellipse's own axes before scaling. For centre (0, 0), a =
    // 4, b = 2 and angle 90, the point (0, −4) gives u = 4 and v = 0, hence 1.
    const double u = c * (p.x - centre.x) - s * (p.y - centre.y);
    const double v = s * (p.x - centre.x) + c * (p.y - centre.y);
    return u * u / (a * a) + v * v / (b * b);
}

// Used where a test does not want to fix the order in which the points are returned.
bool Contains(const CKyPoint3DArray& points, const CKyPoint3D& expected, double tolerance)
{
    return std::any_of(points.begin(), points.end(),
                       [&](const CKyPoint3D& p) { return static_cast<bool>(Near(p, expected, tolerance)); });
}

} // namespace

TEST(EngineArithmeticGeometryIntersectionTest, LineCrossings)
{
    const CEngineArithmeticGeometry geometry;
    struct Case
    {
        CKyPoint3DArray line1, line2;
        int segments;
        int result;
        CKyPoint3D point;
    };
    // With the flag at 0 the lines run on without end, and at 1 the crossing must lie within both
    // segments. The upright from (5, 1) to (5, 5) meets the x axis at (5, 0) when extended, but
    // misses it as a segment. Parallel lines, lines lying on each other and a line of zero length
    // give 0 in these cases.
    const Case cases[] = {
        {Line({0, 0, 0}, {10, 0, 0}), Line({5, -5, 0}, {5, 5, 0}), 0, 1, {5, 0, 0}},
        {Line({0, 0, 0}, {10, 0, 0}), Line({5, -5, 0}, {5, 5, 0}), 1, 1, {5, 0, 0}},
        {Line({0, 0, 0}, {10, 0, 0}), Line({5, 1, 0}, {5, 5, 0}), 0, 1, {5, 0, 0}},
        {Line({0, 0, 0}, {10, 0, 0}), Line({5, 1, 0}, {5, 5, 0}), 1, 0, {}},
        {Line({0, 0, 0}, {10, 0, 0}), Line({20, -5, 0}, {20, 5, 0}), 1, 0, {}},
        {Line({0, 0, 0}, {10, 0, 0}), Line({20, -5, 0}, {20, 5, 0}), 0, 1, {20, 0, 0}},
        {Line({0, 0, 0}, {10, 10, 0}), Line({0, 10, 0}, {10, 0, 0}), 1, 1, {5, 5, 0}},
        {Line({0, 0, 0}, {10, 0, 0}), Line({0, 3, 0}, {10, 3, 0}), 0, 0, {}},
        {Line({0, 0, 0}, {10, 0, 0}), Line({2, 0, 0}, {8, 0, 0}), 0, 0, {}},
        {Line({0, 0, 0}, {0, 0, 0}), Line({5, -5, 0}, {5, 5, 0}), 0, 0, {}},
    };
    for (const auto& c : cases) {
        CKyPoint3D point(9, 9, 9);
        EXPECT_EQ(geometry.GetIntersectionPoint(c.line1, c.line2, point, c.segments), c.result);
        // The point is compared on success alone, so the tests promise nothing about its value
        // after a 0.
        if (c.result) {
            EXPECT_TRUE(Near(point, c.point, 1e-9));
        }
    }
}

TEST(EngineArithmeticGeometryIntersectionTest, IncludedAngle)
{
    const CEngineArithmeticGeometry geometry;
    struct Case
    {
        CKyPoint3DArray line1, line2;
        double degrees;
    };
    // The angle is taken where the two lines meet, and it can be obtuse. Lines without a single
    // crossing get fixed values: 180 when one follows the other along the same line, 0 when they
    // run side by side, and 0 when one has no length.
    const Case cases[] = {
        {Line({0, 0, 0}, {10, 0, 0}), Line({5, -5, 0}, {5, 5, 0}), 90},
        {Line({0, 0, 0}, {10, 0, 0}), Line({12, 0, 0}, {20, 0, 0}), 180},
        {Line({3, 0, 0}, {3, 10, 0}), Line({3, 12, 0}, {3, 20, 0}), 180},
        {Line({0, 0, 0}, {10, 0, 0}), Line({0, 3, 0}, {10, 3, 0}), 0},
        {Line({0, 0, 0}, {10, 0, 0}), Line({0, 0, 0}, {10, 10, 0}), 45},
        {Line({0, 0, 0}, {10, 0, 0}), Line({20, 0, 0}, {10, 10, 0}), 45},
        // A diagonal line that ends on a horizontal one is not a right angle.
        {Line({0, 0, 0}, {10, 0, 0}), Line({0, 10, 0}, {5, 0, 0}), 180 - std::atan2(10, 5) * 180 / kPi},
        {Line({1, 1, 0}, {1, 1, 0}), Line({0, 0, 0}, {10, 0, 0}), 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(geometry.GetIncludedAngle(c.line1, c.line2), c.degrees, 1e-9);
    // A right angle has to come out as exactly 90, with no tolerance, so that a caller can compare
    // with ==.
    EXPECT_EQ(geometry.GetIncludedAngle(Line({0, 0, 0}, {10, 0, 0}), Line({5, -5, 0}, {5, 5, 0})), 90.0);
}

TEST(EngineArithmeticGeometryIntersectionTest, CircleAndLine)
{
    const CEngineArithmeticGeometry geometry;
    CKyPoint3DArray points;
    // At y = 3 a circle of radius 5 has x = ±√(25 − 9) = ±4.
    ASSERT_EQ(geometry.GetIntersectionPoint_CicleLine({0, 0, 0}, 5, Line({-10, 3, 0}, {10, 3, 0}), points), 1);
    EXPECT_TRUE(Near(points, {{4, 3, 0}, {-4, 3, 0}}));
    ASSERT_EQ(geometry.GetIntersectionPoint_CicleLine({0, 0, 0}, 5, Line({0, -10, 0}, {0, 10, 0}), points), 1);
    // The array was not emptied between the two calls, so the first pair has to be still in front
    // and the new pair behind it.
    EXPECT_TRUE(Near(points, {{4, 3, 0}, {-4, 3, 0}, {0, 5, 0}, {0, -5, 0}}));

    CKyPoint3DArray tangent;
    ASSERT_EQ(geometry.GetIntersectionPoint_CicleLine({0, 0, 0}, 5, Line({-10, 5, 0}, {10, 5, 0}), tangent), 1);
    // A touching line has a double root, which must be reported as one point and not as two equal
    // ones.
    EXPECT_TRUE(Near(tangent, {{0, 5, 0}}));

    CKyPoint3DArray none;
    // A miss is a valid answer: the call returns 1 and adds nothing, so the count tells whether
    // the line meets the circle. A return of 0 is kept for input that describes no figure, here a
    // radius of 0 or a line with one point.
    EXPECT_EQ(geometry.GetIntersectionPoint_CicleLine({0, 0, 0}, 5, Line({-10, 6, 0}, {10, 6, 0}), none), 1);
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_EQ(geometry.GetIntersectionPoint_CicleLine({0, 0, 0}, 0, Line({-10, 0, 0}, {10, 0, 0}), none), 0);
    EXPECT_EQ(geometry.GetIntersectionPoint_CicleLine({0, 0, 0}, 5, Points({{1, 1, 0}}), none), 0);
    EXPECT_EQ(none.GetCount(), 0);

    // A slanted line: both points on the circle and on the line.
    CKyPoint3DArray slanted;
    ASSERT_EQ(geometry.GetIntersectionPoint_CicleLine({2, 3, 0}, 4, Line({-5, -4, 0}, {9, 3, 0}), slanted), 1);
    ASSERT_EQ(slanted.GetCount(), 2);
    for (const CKyPoint3D& p : slanted) {
        EXPECT_NEAR(std::hypot(p.x - 2, p.y - 3), 4, 1e-9);
        // The line climbs 7 over a run of 14, hence the slope of 0.5 from its start at (−5, −4).
        EXPECT_NEAR(p.y, -4 + (p.x + 5) * 0.5, 1e-9);
    }
}

TEST(EngineArithmeticGeometryIntersectionTest, EllipseAndLine)
{
    const CEngineArithmeticGeometry geometry;
    CKyPoint3DArray points;
    ASSERT_EQ(geometry.GetIntersectionPoint_EllipseLine({0, 0, 0}, 4, 2, 0, Line({-10, 0, 0}, {10, 0, 0}), points), 1);
    EXPECT_TRUE(Near(points, {{4, 0, 0}, {-4, 0, 0}}));

    CKyPoint3DArray vertical;
    ASSERT_EQ(geometry.GetIntersectionPoint_EllipseLine({10, 20, 0}, 4, 2, 90, Line({10, 0, 0}, {10, 50, 0}), vertical),
              1);
    ASSERT_EQ(vertical.GetCount(), 2);
    // At 90 degrees the a axis stands upright, so the line through the centre leaves the ellipse 4
    // above and 4 below y = 20. With the axes exchanged the points would be at 18 and 22.
    EXPECT_TRUE(Contains(vertical, {10, 16, 0}, 1e-9));
    EXPECT_TRUE(Contains(vertical, {10, 24, 0}, 1e-9));

    CKyPoint3DArray turned;
    ASSERT_EQ(geometry.GetIntersectionPoint_EllipseLine({5, 5, 0}, 6, 3, 35, Line({-5, 0, 0}, {15, 9, 0}), turned), 1);
    ASSERT_EQ(turned.GetCount(), 2);
    // A turned ellipse and a slanted line have no round coordinates to list, so the points are
    // tested by the ellipse equation instead.
    for (const CKyPoint3D& p : turned)
        EXPECT_NEAR(EllipseValue(p, {5, 5, 0}, 6, 3, 35), 1, 1e-9);

    CKyPoint3DArray none;
    // The ellipse reaches y = 2 at most, so the line at y = 5 misses it. As with the circle, that
    // is a 1 with no points, and axes of zero length are a 0.
    EXPECT_EQ(geometry.GetIntersectionPoint_EllipseLine({0, 0, 0}, 4, 2, 0, Line({-10, 5, 0}, {10, 5, 0}), none), 1);
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_EQ(geometry.GetIntersectionPoint_EllipseLine({0, 0, 0}, 0, 0, 0, Line({-10, 0, 0}, {10, 0, 0}), none), 0);
}

TEST(EngineArithmeticGeometryIntersectionTest, ArcAndLine)
{
    // The arc from 0 to 90 degrees, counter-clockwise on the screen: the
    // upper right quarter (y smaller than the centre's).
    const CEngineArithmeticGeometry geometry;
    CKyPoint3DArray points;
    // The full circle meets this line at (4, −3) and (−4, −3), which lie at 36.87 and 143.13
    // degrees, and the arc holds just the first.
    EXPECT_EQ(geometry.GetIntersectionPoint_ArcLine({0, 0, 0}, 5, 0, 90, Line({-10, -3, 0}, {10, -3, 0}), points), 1);
    EXPECT_TRUE(Near(points, {{4, -3, 0}}));
    CKyPoint3DArray lower;
    // Unlike the full circle, an arc that the line misses returns 0, even though the circle it
    // belongs to is crossed.
    EXPECT_EQ(geometry.GetIntersectionPoint_ArcLine({0, 0, 0}, 5, 0, 90, Line({-10, 3, 0}, {10, 3, 0}), lower), 0);
    EXPECT_EQ(lower.GetCount(), 0);
    CKyPoint3DArray wrapped;
    // The two angles are a start and a sweep: 300 plus 120 passes zero and ends at 60. The points
    // lie at 323.13 and 36.87 degrees, one on each side of zero, so a plain comparison between
    // start and end would lose one.
    EXPECT_EQ(geometry.GetIntersectionPoint_ArcLine({0, 0, 0}, 5, 300, 120, Line({4, -10, 0}, {4, 10, 0}), wrapped), 1);
    EXPECT_TRUE(Near(wrapped, {{4, 3, 0}, {4, -3, 0}}));
}

TEST(EngineArithmeticGeometryIntersectionTest, PolylineAndPolygonWithALine)
{
    const CEngineArithmeticGeometry geometry;
    const CKyPoint3DArray square = Points({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    CKyPoint3DArray polyline;
    // A polyline stays open: the left side from (0, 10) back to (0, 0) is not an edge, so the line
    // meets the right side alone.
    EXPECT_EQ(geometry.GetIntersectionPoint_PolylineLine(square, Line({-5, 5, 0}, {15, 5, 0}), polyline, 1), 1);
    EXPECT_TRUE(Near(polyline, {{10, 5, 0}}));
    CKyPoint3DArray polygon;
    // A polygon adds the closing edge from the last point to the first, and that edge supplies the
    // second point (0, 5).
    EXPECT_EQ(geometry.GetIntersectionPoint_PolygonLine(square, Line({-5, 5, 0}, {15, 5, 0}), polygon, 1), 1);
    EXPECT_TRUE(Near(polygon, {{10, 5, 0}, {0, 5, 0}}));

    // A line through a corner may meet it once for each edge.
    CKyPoint3DArray corner;
    EXPECT_EQ(geometry.GetIntersectionPoint_PolygonLine(square, Line({-5, -5, 0}, {15, 15, 0}), corner, 0), 1);
    // Two edges share a corner, so the diagonal may find the same corner twice. The test therefore
    // asks for at least two points and checks their places, not an exact number.
    EXPECT_GE(corner.GetCount(), 2);
    for (const CKyPoint3D& p : corner)
        EXPECT_TRUE(Near(p, {0, 0, 0}) || Near(p, {10, 10, 0}));

    CKyPoint3DArray none;
    EXPECT_EQ(geometry.GetIntersectionPoint_PolygonLine(square, Line({-5, 20, 0}, {15, 20, 0}), none, 1), 0);
    // A single point makes no edge, so there is nothing to cross and the result is 0.
    EXPECT_EQ(geometry.GetIntersectionPoint_PolylineLine(Points({{0, 0, 0}}), Line({-5, 0, 0}, {5, 0, 0}), none, 0), 0);
    EXPECT_EQ(none.GetCount(), 0);
}

TEST(EngineArithmeticGeometryIntersectionTest, CircleAndCircle)
{
    const CEngineArithmeticGeometry geometry;
    struct Case
    {
        CKyPoint3D c1;
        double r1;
        CKyPoint3D c2;
        double r2;
        int result;
        CKyPoint3DArray points;
    };
    // Equal circles 8 apart meet halfway at x = 4, where y = ±√(25 − 16) = ±3. Circles that touch,
    // from outside or inside and in either argument order, give one point. Circles that are apart,
    // one within the other, or share a centre give 0, and a different z does not make equal
    // circles distinct.
    const Case cases[] = {
        {{0, 0, 0}, 5, {8, 0, 0}, 5, 1, Points({{4, -3, 0}, {4, 3, 0}})},
        {{0, 0, 0}, 5, {10, 0, 0}, 5, 1, Points({{5, 0, 0}})},
        {{0, 0, 0}, 10, {0, 5, 0}, 5, 1, Points({{0, 10, 0}})},
        {{0, 5, 0}, 5, {0, 0, 0}, 10, 1, Points({{0, 10, 0}})},
        {{0, 0, 0}, 5, {20, 0, 0}, 5, 0, CKyPoint3DArray()},
        {{0, 0, 0}, 10, {1, 0, 0}, 2, 0, CKyPoint3DArray()},
        {{0, 0, 0}, 5, {0, 0, 0}, 5, 0, CKyPoint3DArray()},
        {{0, 0, 0}, 5, {0, 0, 3}, 5, 0, CKyPoint3DArray()},
    };
    for (const auto& c : cases) {
        CKyPoint3DArray points;
        EXPECT_EQ(geometry.GetIntersectionPoint_CircleCircle(c.c1, c.r1, c.c2, c.r2, points), c.result);
        EXPECT_TRUE(points == c.points) << c.c2.x << "," << c.c2.y;
    }
}

TEST(EngineArithmeticGeometryIntersectionTest, CircleAndArc)
{
    const CEngineArithmeticGeometry geometry;
    // Circles (0, 0) r 5 and (8, 0) r 5 meet at (4, ±3); seen from (8, 0) the
    // point (4, −3) lies at 143.13 degrees counter-clockwise, (4, 3) at 216.87.
    CKyPoint3DArray upper;
    // The last two numbers are the start and the sweep, so this arc covers 90 to 180 and keeps
    // 143.13 but not 216.87.
    EXPECT_EQ(geometry.GetIntersectionPoint_CircleArc({0, 0, 0}, 5, {8, 0, 0}, 5, 90, 90, upper), 1);
    EXPECT_TRUE(Near(upper, {{4, -3, 0}}));
    CKyPoint3DArray both;
    // From 100 the sweep of 150 reaches 250, which takes in both points.
    EXPECT_EQ(geometry.GetIntersectionPoint_CircleArc({0, 0, 0}, 5, {8, 0, 0}, 5, 100, 150, both), 1);
    EXPECT_EQ(both.GetCount(), 2);
    CKyPoint3DArray none;
    // A negative start is allowed: the arc runs from −60 to 60, on the side facing away from the
    // first circle, so neither point is on it.
    EXPECT_EQ(geometry.GetIntersectionPoint_CircleArc({0, 0, 0}, 5, {8, 0, 0}, 5, -60, 120, none), 0);
    EXPECT_EQ(none.GetCount(), 0);
}

TEST(EngineArithmeticGeometryIntersectionTest, CircleAndEllipse)
{
    const CEngineArithmeticGeometry geometry;
    struct Case
    {
        CKyPoint3D circle;
        double r;
        CKyPoint3D ellipse;
        double a, b, angle;
        int count;
    };
    // A radius of 3 lies between the half axes 2 and 4, which gives four crossings. The circle at
    // (6, 0) with radius 2 touches the ellipse at (4, 0), and this contact must count once. With
    // radius 10 the ellipse lies wholly inside and nothing meets.
    const Case cases[] = {
        {{0, 0, 0}, 3, {0, 0, 0}, 4, 2, 0, 4},
        {{6, 0, 0}, 2, {0, 0, 0}, 4, 2, 0, 1},
        {{10, 10, 0}, 3, {12, 9, 0}, 5, 2, 30, 2},
        {{0, 0, 0}, 10, {0, 0, 0}, 4, 2, 0, 0},
        {{50, 20, 0}, 1, {0, 0, 0}, 4, 2, 0, 0},
    };
    for (const auto& c : cases) {
        CKyPoint3DArray points;
        EXPECT_EQ(geometry.GetIntersectionPoint_CircleEllipse(c.circle, c.r, c.ellipse, c.a, c.b, c.angle, points),
                  c.count > 0 ? 1 : 0);
        EXPECT_EQ(points.GetCount(), c.count) << c.circle.x;
        for (const CKyPoint3D& p : points) {
            // The count alone would accept wrong places, so the points are checked against both
            // curves.
            EXPECT_NEAR(std::hypot(p.x - c.circle.x, p.y - c.circle.y), c.r, 1e-3);
            EXPECT_NEAR(EllipseValue(p, c.ellipse, c.a, c.b, c.angle), 1, 1e-3);
        }
    }
    // (0, 0) r 3 meets x²/16 + y²/4 = 1 where x² = 20/3.
    CKyPoint3DArray points;
    // Putting y² = 9 − x² into the ellipse gives x² + 36 − 4x² = 16, hence x² = 20/3 and the point
    // (2.582, 1.528). This pins down one position more tightly than the loop above.
    geometry.GetIntersectionPoint_CircleEllipse({0, 0, 0}, 3, {0, 0, 0}, 4, 2, 0, points);
    const double x = std::sqrt(20.0 / 3.0);
    EXPECT_TRUE(Contains(points, {x, std::sqrt(9 - x * x), 0}, 1e-6));
}

TEST(EngineArithmeticGeometryIntersectionTest, EllipseAndEllipse)
{
    const CEngineArithmeticGeometry geometry;
    struct Case
    {
        CKyPoint3D c1;
        double a1, b1, angle1;
        CKyPoint3D c2;
        double a2, b2, angle2;
        int count;
    };
    // Two equal ellipses crossed at right angles meet four times, and side by side with centres 8
    // = 4 + 4 apart they touch once at (4, 0). The third and fourth rows use the same two shapes,
    // and moving the second centre closer raises the count from two to four.
    const Case cases[] = {
        {{0, 0, 0}, 4, 2, 0, {0, 0, 0}, 4, 2, 90, 4},
        {{0, 0, 0}, 4, 2, 0, {8, 0, 0}, 4, 2, 0, 1},
        {{10, 10, 0}, 6, 3, 20, {14, 12, 0}, 5, 2, 110, 2},
        {{10, 10, 0}, 6, 3, 20, {10.5, 10.3, 0}, 5, 2, 110, 4},
        {{0, 0, 0}, 4, 2, 0, {30, 0, 0}, 4, 2, 0, 0},
    };
    for (const auto& c : cases) {
        CKyPoint3DArray points;
        EXPECT_EQ(geometry.GetIntersectionPoint_EllipseEllipse(c.c1, c.a1, c.b1, c.angle1, c.c2, c.a2, c.b2,
                                                               c.angle2, points),
                  c.count > 0 ? 1 : 0);
        EXPECT_EQ(points.GetCount(), c.count) << c.c2.x;
        for (const CKyPoint3D& p : points) {
            EXPECT_NEAR(EllipseValue(p, c.c1, c.a1, c.b1, c.angle1), 1, 1e-3);
            EXPECT_NEAR(EllipseValue(p, c.c2, c.a2, c.b2, c.angle2), 1, 1e-3);
        }
    }
}

// Because the result also reflects points that were there before, a caller who wants to know
// whether the curves meet has to pass an empty array or compare the counts.
TEST(EngineArithmeticGeometryIntersectionTest, CurveIntersectionsKeepWhatTheOutputHeld)
{
    const CEngineArithmeticGeometry geometry;
    // This point lies far from the curves used below and has its own z, so finding it unchanged at
    // index 0 shows that the new points went behind it.
    CKyPoint3DArray points = Points({{100, 200, 7}});
    EXPECT_EQ(geometry.GetIntersectionPoint_CircleEllipse({0, 0, 0}, 3, {5, 5, 0}, 4, 2, 30, points), 1);
    EXPECT_EQ(geometry.GetIntersectionPoint_EllipseEllipse({0, 0, 0}, 4, 2, 10, {0, 0, 0}, 4, 2, 100, points), 1);
    EXPECT_TRUE(Near(points[0], {100, 200, 7}));
    // And an output that already held points reports success even for curves
    // that miss.
    EXPECT_EQ(geometry.GetIntersectionPoint_CircleEllipse({50, 0, 0}, 1, {0, 0, 0}, 4, 2, 0, points), 1);
}

TEST(EngineArithmeticGeometryIntersectionTest, TangentsFromAPoint)
{
    const CEngineArithmeticGeometry geometry;
    // The chord between the touching points crosses the axis at r²/d = 25/10 = 2.5 from the
    // centre, and its half length is √(25 − 2.5²), about 4.33.
    const double h = std::sqrt(25 - 6.25);
    EXPECT_TRUE(Near(geometry.GetExternalTangentCircleToPoint({0, 0, 0}, 5, {10, 0, 0}), {{2.5, h, 0}, {2.5, -h, 0}}));
    EXPECT_TRUE(
        Near(geometry.GetExternalTangentCircleToPoint({0, 0, 0}, 5, {-10, 0, 0}), {{-2.5, h, 0}, {-2.5, -h, 0}}));
    const CKyPoint3DArray below = geometry.GetExternalTangentCircleToPoint({0, 0, 0}, 5, {0, 10, 0});
    ASSERT_EQ(below.GetCount(), 2);
    EXPECT_TRUE(Contains(below, {h, 2.5, 0}, 1e-9));
    EXPECT_TRUE(Contains(below, {-h, 2.5, 0}, 1e-9));
    // Each touching point is on the circle and its radius is square to the tangent.
    const CKyPoint3D from(13, -7, 0);
    const CKyPoint3DArray touching = geometry.GetExternalTangentCircleToPoint({3, 2, 0}, 4, from);
    ASSERT_EQ(touching.GetCount(), 2);
    for (const CKyPoint3D& t : touching) {
        EXPECT_NEAR(std::hypot(t.x - 3, t.y - 2), 4, 1e-9);
        // The dot product of the radius and the tangent is zero when they are square. It is a
        // product of lengths, hence the slightly wider tolerance.
        EXPECT_NEAR((t.x - 3) * (from.x - t.x) + (t.y - 2) * (from.y - t.y), 0, 1e-8);
    }
    // A point inside the circle has no tangent, and neither has a circle of radius 0 with the
    // point on its centre. The answer is an empty array, so callers must check the count before
    // indexing.
    EXPECT_EQ(geometry.GetExternalTangentCircleToPoint({0, 0, 0}, 5, {1, 1, 0}).GetCount(), 0);
    EXPECT_EQ(geometry.GetExternalTangentCircleToPoint({0, 0, 0}, 5, {2, 0, 0}).GetCount(), 0);
    EXPECT_EQ(geometry.GetExternalTangentCircleToPoint({0, 0, 0}, 0, {0, 0, 0}).GetCount(), 0);
}

TEST(EngineArithmeticGeometryIntersectionTest, OuterTangentsOfTwoCircles)
{
    const CEngineArithmeticGeometry geometry;
    CKyPoint3DArray first, second;
    geometry.GetTangentCircleToCircle({0, 0, 0}, 2, {10, 0, 0}, 1, first, second, 0);
    ASSERT_EQ(first.GetCount(), 2);
    ASSERT_EQ(second.GetCount(), 2);
    // The radius to a touching point leans by a cosine of (2 − 1)/10 = 0.1. That puts x at 2 · 0.1
    // = 0.2 and at 10 + 1 · 0.1 = 10.1, and y follows from the circle equations.
    const double y1 = std::sqrt(4 - 0.04);
    const double y2 = std::sqrt(1 - 0.01);
    EXPECT_TRUE(Near(first, {{0.2, -y1, 0}, {10.1, -y2, 0}}, 1e-9));
    EXPECT_TRUE(Near(second, {{0.2, y1, 0}, {10.1, y2, 0}}, 1e-9));

    CKyPoint3DArray swappedFirst, swappedSecond;
    geometry.GetTangentCircleToCircle({10, 0, 0}, 1, {0, 0, 0}, 2, swappedFirst, swappedSecond, 0);
    // The sides follow the direction from the first circle to the second. Exchanging the circles
    // reverses it, so the tangent with positive y now comes first, and its points start at the
    // small circle.
    EXPECT_TRUE(Near(swappedFirst, {{10.1, y2, 0}, {0.2, y1, 0}}, 1e-9));
    EXPECT_TRUE(Near(swappedSecond, {{10.1, -y2, 0}, {0.2, -y1, 0}}, 1e-9));

    CKyPoint3DArray equalFirst, equalSecond;
    // Equal radii make the cosine 0, so the tangents run parallel to the line of centres and touch
    // straight above and below each centre.
    geometry.GetTangentCircleToCircle({0, 0, 0}, 3, {10, 0, 0}, 3, equalFirst, equalSecond, 0);
    EXPECT_TRUE(Near(equalFirst, {{0, -3, 0}, {10, -3, 0}}, 1e-9));
    EXPECT_TRUE(Near(equalSecond, {{0, 3, 0}, {10, 3, 0}}, 1e-9));

    // A circle inside another has no outer tangent, whether off centre or sharing the centre, and
    // the mode value 7 draws nothing. The three calls share their arrays, which must be empty at
    // the end.
    CKyPoint3DArray inside, insideSecond;
    geometry.GetTangentCircleToCircle({0, 0, 0}, 10, {1, 0, 0}, 2, inside, insideSecond, 0);
    geometry.GetTangentCircleToCircle({0, 0, 0}, 10, {0, 0, 0}, 2, inside, insideSecond, 0);
    geometry.GetTangentCircleToCircle({0, 0, 0}, 10, {1, 0, 0}, 2, inside, insideSecond, 7);
    EXPECT_EQ(inside.GetCount() + insideSecond.GetCount(), 0);
}

TEST(EngineArithmeticGeometryIntersectionTest, InnerTangentsOfTwoCircles)
{
    const CEngineArithmeticGeometry geometry;
    // Apart: each tangent touches both circles and crosses between them.
    CKyPoint3DArray first, second;
    geometry.GetTangentCircleToCircle({0, 0, 0}, 2, {10, 0, 0}, 3, first, second, 1);
    ASSERT_EQ(first.GetCount(), 2);
    ASSERT_EQ(second.GetCount(), 2);
    for (const CKyPoint3DArray* tangent : {&first, &second}) {
        const CKyPoint3D& a = (*tangent)[0];
        const CKyPoint3D& b = (*tangent)[1];
        EXPECT_NEAR(std::hypot(a.x, a.y), 2, 1e-9);
        EXPECT_NEAR(std::hypot(b.x - 10, b.y), 3, 1e-9);
        // Opposite signs of y mean that the tangent passes between the circles. An outer tangent
        // would touch both on the same side.
        EXPECT_LT(a.y * b.y, 0);
        // The radius at each end is square to the tangent.
        EXPECT_NEAR(a.x * (b.x - a.x) + a.y * (b.y - a.y), 0, 1e-8);
        EXPECT_NEAR((b.x - 10) * (b.x - a.x) + b.y * (b.y - a.y), 0, 1e-8);
    }

    // Touching from outside: one short segment across the touching point.
    CKyPoint3DArray touching, none;
    geometry.GetTangentCircleToCircle({0, 0, 0}, 5, {10, 0, 0}, 5, touching, none, 1);
    // When the circles touch, the two inner tangents become one, so the second array stays empty.
    // The segment is centred on (5, 0) and is 10 long, which is the sum of the radii.
    EXPECT_TRUE(Near(touching, {{5, -5, 0}, {5, 5, 0}}, 1e-9));
    EXPECT_EQ(none.GetCount(), 0);

    // Touching from inside.
    CKyPoint3DArray inner;
    geometry.GetTangentCircleToCircle({0, 0, 0}, 10, {0, 5, 0}, 5, inner, none, 1);
    ASSERT_EQ(inner.GetCount(), 2);
    EXPECT_NEAR(inner[0].y, 10, 1e-9);
    EXPECT_NEAR(inner[1].y, 10, 1e-9);
    // The circles touch at (0, 10), where the common tangent is level, and the length is again the
    // sum of the radii, 10 + 5. The absolute value leaves open which end comes first.
    EXPECT_NEAR(std::fabs(inner[0].x - inner[1].x), 15, 1e-9);

    // Crossing circles have no inner tangent.
    CKyPoint3DArray crossing;
    geometry.GetTangentCircleToCircle({0, 0, 0}, 5, {8, 0, 0}, 5, crossing, none, 1);
    // The array none has been the second output since the touching cases, so its zero count here
    // covers those calls as well.
    EXPECT_EQ(crossing.GetCount() + none.GetCount(), 0);
}

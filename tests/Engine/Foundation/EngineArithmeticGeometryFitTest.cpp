/*
 * Checks the line, circle and ellipse fits of CEngineArithmeticGeometry, and its line and ellipse
 * equations, against shapes whose true parameters are known. Helpers build points from chosen
 * parameters, the fit under test gets them back as a plain array, and the result is compared with
 * those parameters or put back into the ellipse equation. Return values carry a contract of their
 * own: 0 means no shape was found, and nonzero means the output arguments hold one. Random input
 * comes from fixed seeds, so a failure repeats on the next run. Angles need care, because the
 * ellipse helpers turn counter-clockwise on a screen whose y grows downwards, while the conic
 * conversion reports a clockwise direction.
 */
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "tests/Engine/Foundation/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using GeometryTest::Near;
using GeometryTest::Points;

namespace {

constexpr double kPi = 3.141592653589793;
using Geometry = CEngineArithmeticGeometry;

// The modes that the robust tests loop over. FL_L2 is left out because it serves there as the
// plain fit that outliers are allowed to spoil.
const Geometry::FL_PARAM kRobustModes[] = {Geometry::FL_L1, Geometry::FL_L12, Geometry::FL_FAIR,
                                           Geometry::FL_WELSCH, Geometry::FL_HUBER};

// Points of y = slope·x + intercept for x = 0 .. count − 1, with Gaussian noise
// across the line, and every tenth point thrown far off when outliers is set.
CKyPoint3DArray NoisyLine(int count, double slope, double intercept, double noise, bool outliers, unsigned seed)
{
    // A generator seeded by the caller gives the same points for the same arguments, so the
    // tolerances in the tests meet the same data on each run.
    std::mt19937 generator(seed);
    std::normal_distribution<double> jitter(0.0, noise);
    CKyPoint3DArray points;
    for (int i = 0; i < count; ++i) {
        double y = slope * i + intercept + jitter(generator);
        // The outliers sit at i = 5, 15, 25 and so on, all on the same side. They shift a least
        // squares line instead of cancelling out, and the point at i = 0 stays on the true line.
        if (outliers && i % 10 == 5)
            y += 80.0;
        points.Add(CKyPoint3D(static_cast<double>(i), y, 0.0));
    }
    return points;
}

// Distance of a point from the line through two others.
double DistanceFromLine(const CKyPoint3D& p, const CKyPoint3D& a, const CKyPoint3D& b)
{
    // The cross product of the two difference vectors is twice the triangle's area, and dividing
    // by the base length leaves the height. The points a and b must differ in x or y, or the
    // divisor is zero.
    return std::fabs((b.x - a.x) * (a.y - p.y) - (a.x - p.x) * (b.y - a.y)) / std::hypot(b.x - a.x, b.y - a.y);
}

// Points of the ellipse with the a axis along (cos θ, −sin θ) (θ in degrees,
// counter-clockwise on the screen).
CKyPoint3DArray EllipsePoints(CKyPoint3D centre, double a, double b, double angle, int count, double noise = 0.0)
{
    // Because y grows downwards, turning counter-clockwise on the screen puts a minus sign on the
    // sine in y. With angle 90 and t = 0, u is a and v is 0, so the point is (centre.x, centre.y −
    // a), straight above the centre.
    const double c = std::cos(angle * kPi / 180);
    const double s = std::sin(angle * kPi / 180);
    std::mt19937 generator(7);
    // The distribution needs a positive deviation, so 1.0 fills in when there is no noise. No
    // value is drawn from it in that case.
    std::normal_distribution<double> jitter(0.0, noise > 0 ? noise : 1.0);
    CKyPoint3DArray points;
    for (int i = 0; i < count; ++i) {
        // Dividing by count and not by count − 1 stops one step before the full turn, so the first
        // point is not repeated at the end.
        const double t = 2 * kPi * i / count;
        // The noise moves a point along the a axis direction and leaves v exact.
        const double u = a * std::cos(t) + (noise > 0 ? jitter(generator) : 0.0);
        const double v = b * std::sin(t);
        points.Add(CKyPoint3D(centre.x + c * u + s * v, centre.y - s * u + c * v, 0.0));
    }
    return points;
}

// The ellipse equation x'²/a² + y'²/b² of the point, 1 on the ellipse.
double EllipseValue(const CKyPoint3D& p, const CKyPoint3D& centre, double a, double b, double angle)
{
    const double c = std::cos(angle * kPi / 180);
    const double s = std::sin(angle * kPi / 180);
    // This is the inverse of the rotation in EllipsePoints: it turns the offset from the centre
    // back into u along the a axis and v along the b axis. The sign convention must stay the same
    // in both helpers, or exact points would no longer give 1.
    const double u = c * (p.x - centre.x) - s * (p.y - centre.y);
    const double v = s * (p.x - centre.x) + c * (p.y - centre.y);
    return u * u / (a * a) + v * v / (b * b);
}

// Axis directions are lines: compare angles modulo 180 degrees.
double AxisDifference(double first, double second)
{
    // Directions 359 and 1 differ by 358, which leaves 178 after the modulo, and the smaller of
    // 178 and 2 is the real gap of 2 degrees.
    double d = std::fmod(std::fabs(first - second), 180.0);
    return std::min(d, 180.0 - d);
}

} // namespace

TEST(EngineArithmeticGeometryFitTest, FitLineEndPoints)
{
    struct Case
    {
        CKyPoint3DArray points;
        CKyPoint3D first, second;
    };
    // With three or more points the ends come out in rising x, or in rising y for steep and
    // vertical lines, whatever the input order: (4, 2) given first still ends up second. Two
    // points are returned as given, in their own order and with their z values.
    const Case cases[] = {
        {Points({{0, 0, 0}, {2, 1, 0}, {4, 2, 0}}), {0, 0, 0}, {4, 2, 0}},
        {Points({{4, 2, 0}, {0, 0, 0}, {2, 1, 0}}), {0, 0, 0}, {4, 2, 0}},
        {Points({{5, 0, 0}, {5, 3, 0}, {5, 9, 0}}), {5, 0, 0}, {5, 9, 0}},
        {Points({{0, 2, 0}, {4, 2, 0}, {9, 2, 0}}), {0, 2, 0}, {9, 2, 0}},
        {Points({{9, 9, 0}, {1, 1, 0}}), {9, 9, 0}, {1, 1, 0}},
        {Points({{9, 9, 4}, {1, 1, 2}}), {9, 9, 4}, {1, 1, 2}},
        // Steeper than 45 degrees: cut by y.
        {Points({{0, 0, 0}, {1, 3, 0}, {2, 6, 0}, {3, 9, 0}}), {0, 0, 0}, {3, 9, 0}},
        {Points({{3, 0, 0}, {2, 3, 0}, {1, 6, 0}, {0, 9, 0}}), {3, 0, 0}, {0, 9, 0}},
        // Far from the origin the fit stays exact.
        {Points({{1e6, 1e6, 0}, {1e6 + 2, 1e6 + 1, 0}, {1e6 + 4, 1e6 + 2, 0}}), {1e6, 1e6, 0}, {1e6 + 4, 1e6 + 2, 0}},
    };
    const Geometry geometry;
    for (const auto& c : cases) {
        CKyPoint3D first, second;
        ASSERT_EQ(geometry.GetFitLine(c.points, first, second, Geometry::FL_L2, 0), 1);
        EXPECT_TRUE(Near(first, c.first, 1e-9));
        EXPECT_TRUE(Near(second, c.second, 1e-9));
    }
}

// A line needs two distinct points. Both the plain and a robust mode must refuse an empty array, a
// single point and repeated points, and a gap of 1e-9 counts as repeated.
TEST(EngineArithmeticGeometryFitTest, FitLineFailures)
{
    const Geometry geometry;
    const CKyPoint3DArray failing[] = {
        CKyPoint3DArray(),
        Points({{1, 1, 0}}),
        Points({{1, 1, 0}, {1, 1, 0}}),
        Points({{1, 1, 0}, {1 + 1e-9, 1, 0}}),
        Points({{2, 3, 0}, {2, 3, 0}, {2, 3, 0}}),
    };
    for (const auto& points : failing) {
        for (auto mode : {Geometry::FL_L2, Geometry::FL_HUBER}) {
            CKyPoint3D first, second;
            EXPECT_EQ(geometry.GetFitLine(points, first, second, mode, 0, 1u), 0) << points.GetCount();
        }
    }
}

TEST(EngineArithmeticGeometryFitTest, WeightedLeastSquaresLine)
{
    // The four results are a unit direction followed by a point on the line, which is the weighted
    // mean of the input. A null weight pointer lets the points count equally, so here the
    // direction is (1, 2)/√5 and the point is (1, 3).
    const Geometry geometry;
    double line[4] = {};
    ASSERT_EQ(geometry.FitLine_wods(Points({{0, 1, 0}, {1, 3, 0}, {2, 5, 0}}), nullptr, line), 1);
    EXPECT_NEAR(line[0], 1 / std::sqrt(5.0), 1e-12);
    EXPECT_NEAR(line[1], 2 / std::sqrt(5.0), 1e-12);
    EXPECT_NEAR(line[2], 1, 1e-12);
    EXPECT_NEAR(line[3], 3, 1e-12);

    // Zero weights drop points: only the first two count.
    const CKyPoint3DArray points = Points({{0, 0, 0}, {2, 0, 0}, {1, 50, 0}});
    const double weights[] = {1, 3, 0};
    ASSERT_EQ(geometry.FitLine_wods(points, weights, line), 1);
    EXPECT_NEAR(line[0], 1, 1e-12);
    // The mean follows the weights: x = (1·0 + 3·2 + 0·1) / 4 = 1.5. The third point at y = 50 has
    // weight 0 and pulls neither the direction nor the mean.
    EXPECT_NEAR(line[1], 0, 1e-12);
    EXPECT_NEAR(line[2], 1.5, 1e-12);
    EXPECT_NEAR(line[3], 0, 1e-12);

    // Weights that add up to zero leave no mean to divide by, and an empty array has none either.
    // Both calls return 0, and the sevens show that the output is not overwritten on failure.
    double untouched[4] = {7, 7, 7, 7};
    const double none[] = {0, 0, 0};
    EXPECT_EQ(geometry.FitLine_wods(points, none, untouched), 0);
    EXPECT_EQ(geometry.FitLine_wods(CKyPoint3DArray(), nullptr, untouched), 0);
    EXPECT_EQ(untouched[0], 7);
}

TEST(EngineArithmeticGeometryFitTest, LineEquations)
{
    const Geometry geometry;
    struct Case
    {
        CKyPoint3DArray points;
        int result;
        double m, k;
        double a, b, c;
    };
    // Result 1 means y = m·x + k, and result 2 means a vertical line whose x is passed in m with k
    // = 0. The general form a·x + b·y + c = 0 then uses (m, −1, k), or (1, 0, −x) when vertical:
    // the points (0, 1) and (2, 5) give m = 2, k = 1 and so 2x − y + 1 = 0.
    const Case cases[] = {
        {Points({{3, 0, 0}, {3, 7, 0}}), 2, 3, 0, 1, 0, -3},
        {Points({{0, 1, 0}, {2, 5, 0}}), 1, 2, 1, 2, -1, 1},
        {Points({{0, 2, 0}, {4, 2, 0}, {9, 2, 0}}), 1, 0, 2, 0, -1, 2},
        {Points({{1, 0, 0}, {0, 1, 0}, {2, -1, 0}}), 1, -1, 1, -1, -1, 1},
    };
    for (const auto& c : cases) {
        double m = 0, k = 0;
        EXPECT_EQ(geometry.GetLineEquationByGradient(c.points, m, k), c.result);
        EXPECT_NEAR(m, c.m, 1e-12);
        EXPECT_NEAR(k, c.k, 1e-12);
        double a = 0, b = 0, cc = 0;
        EXPECT_EQ(geometry.GetLineEquation(c.points, a, b, cc), 1);
        EXPECT_NEAR(a, c.a, 1e-12);
        EXPECT_NEAR(b, c.b, 1e-12);
        EXPECT_NEAR(cc, c.c, 1e-12);
    }

    double slope = 0;
    EXPECT_EQ(geometry.GetLineGradient(Points({{0, 1, 0}, {2, 5, 0}}), slope), 1);
    EXPECT_EQ(slope, 2);
    // A vertical line counts as success for the gradient, with infinity as the value, so a caller
    // that goes on computing with the slope has to test for it. The check accepts either sign.
    EXPECT_EQ(geometry.GetLineGradient(Points({{3, 0, 0}, {3, 7, 0}}), slope), 1);
    EXPECT_TRUE(std::isinf(slope));

    // No line: too few points, or ends that differ only in z.
    double m = 5, k = 5, a = 5, b = 5, c = 5;
    for (const auto& points : {Points({{1, 1, 0}}), Points({{1, 1, 0}, {1, 1, 3}})}) {
        EXPECT_EQ(geometry.GetLineGradient(points, slope), 0);
        EXPECT_EQ(geometry.GetLineEquationByGradient(points, m, k), 0);
        EXPECT_EQ(geometry.GetLineEquation(points, a, b, c), 0);
    }
    EXPECT_EQ(m, 5);
    EXPECT_EQ(a, 5);
}

TEST(EngineArithmeticGeometryFitTest, RobustFitsOfExactPointsGiveTheLine)
{
    const Geometry geometry;
    // Without noise or outliers the points lie on y = 0.5x + 3, so the ends must be (0, 3) and
    // (39, 22.5) whichever weighting a mode applies.
    const CKyPoint3DArray points = NoisyLine(40, 0.5, 3, 0, false, 1);
    for (auto mode : kRobustModes) {
        CKyPoint3D first, second;
        ASSERT_EQ(geometry.GetFitLine(points, first, second, mode, 0, 12345u), 1) << mode;
        EXPECT_TRUE(Near(first, {0, 3, 0}, 1e-6)) << mode;
        EXPECT_TRUE(Near(second, {39, 22.5, 0}, 1e-6)) << mode;
    }
}

TEST(EngineArithmeticGeometryFitTest, RobustFitsResistOutliers)
{
    const Geometry geometry;
    // Of the 200 points, 20 are raised by 80, which lifts the mean height by 8. Measured across a
    // line of slope −0.75 that is about 8 · 0.8 = 6.4.
    const CKyPoint3DArray points = NoisyLine(200, -0.75, 40, 0.3, true, 3);
    const CKyPoint3D trueStart(0, 40, 0);
    const CKyPoint3D trueEnd(199, 40 - 0.75 * 199, 0);
    CKyPoint3D first, second;
    ASSERT_EQ(geometry.GetFitLine(points, first, second, Geometry::FL_L2, 0), 1);
    const double plainError = DistanceFromLine(trueStart, first, second);
    // This proves that the data really harms a plain fit. Without it, the robust checks below
    // could pass on input that any mode handles.
    EXPECT_GT(plainError, 5.0);
    for (auto mode : kRobustModes) {
        ASSERT_EQ(geometry.GetFitLine(points, first, second, mode, 0, 99u), 1) << mode;
        // Checking both true ends bounds the offset and the tilt together, since a line could pass
        // close to one end and still have the wrong slope.
        EXPECT_LT(DistanceFromLine(trueStart, first, second), 1.0) << mode;
        EXPECT_LT(DistanceFromLine(trueEnd, first, second), 1.0) << mode;
    }
    // A tighter Huber constant and explicit Fair and Welsch constants also hold.
    for (auto [mode, constant] : {std::pair{Geometry::FL_HUBER, 0.5}, std::pair{Geometry::FL_FAIR, 2.0},
                                  std::pair{Geometry::FL_WELSCH, 1.0}}) {
        ASSERT_EQ(geometry.GetFitLine(points, first, second, mode, constant, 5u), 1);
        EXPECT_LT(DistanceFromLine(trueStart, first, second), 1.0) << mode;
    }
}

TEST(EngineArithmeticGeometryFitTest, RobustFitRepeatsWithTheSameSeed)
{
    const Geometry geometry;
    const CKyPoint3DArray points = NoisyLine(300, 1.5, -2, 2.0, true, 11);
    // The value cast from 9 goes through the same check, so repeatability is required for it as
    // well as for the two named modes.
    for (auto mode : {Geometry::FL_L1, Geometry::FL_HUBER, static_cast<Geometry::FL_PARAM>(9)}) {
        CKyPoint3D a1, a2, b1, b2;
        ASSERT_EQ(geometry.GetFitLine(points, a1, a2, mode, 0, 2024u), 1);
        ASSERT_EQ(geometry.GetFitLine(points, b1, b2, mode, 0, 2024u), 1);
        // The comparison is exact, without a tolerance: equal seeds have to lead to the same
        // subsets and the same arithmetic, not merely to similar lines.
        EXPECT_EQ(a1.x, b1.x);
        EXPECT_EQ(a1.y, b1.y);
        EXPECT_EQ(a2.x, b2.x);
        EXPECT_EQ(a2.y, b2.y);
    }
}

TEST(EngineArithmeticGeometryFitTest, UnknownModeKeepsARandomSubsetLine)
{
    // Points exactly on a line: any subset of them fits the same line.
    const Geometry geometry;
    const CKyPoint3DArray points = NoisyLine(50, 2, 1, 0, false, 1);
    CKyPoint3D first, second;
    ASSERT_EQ(geometry.GetFitLine(points, first, second, static_cast<Geometry::FL_PARAM>(6), 0, 3u), 1);
    EXPECT_TRUE(Near(first, {0, 1, 0}, 1e-6));
    EXPECT_TRUE(Near(second, {49, 99, 0}, 1e-6));
}

TEST(EngineArithmeticGeometryFitTest, CircleThroughTwoAndThreePoints)
{
    const Geometry geometry;
    struct Case
    {
        CKyPoint3DArray points;
        CKyPoint3D centre;
        double radius;
    };
    // Two points are taken as a diameter, with z averaged but left out of the radius: (0, 0, 2)
    // and (0, 6, 4) give centre (0, 3, 3) and radius 3. Three points give the circle through them,
    // so the right angle at (0, 10) puts the centre in the middle of the opposite side, at (5, 5).
    const Case cases[] = {
        {Points({{0, 0, 0}, {10, 0, 0}}), {5, 0, 0}, 5},
        {Points({{0, 0, 2}, {0, 6, 4}}), {0, 3, 3}, 3},
        {Points({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}}), {5, 5, 0}, 5 * std::sqrt(2.0)},
        {Points({{0, 0, 0}, {10, 0, 0}, {5, 5, 0}}), {5, 0, 0}, 5},
        {Points({{4, 3, 0}, {-3, 4, 0}, {0, -5, 0}}), {0, 0, 0}, 5},
        {Points({{13, 7, 0}, {8, 12, 0}, {4, 4, 0}}), {8, 7, 0}, 5},
    };
    for (const auto& c : cases) {
        CKyPoint3D centre;
        double radius = 0;
        ASSERT_EQ(geometry.GetFitCircle(c.points, centre, radius, Geometry::FC_LEASTSQUARES), 1);
        EXPECT_TRUE(Near(centre, c.centre, 1e-9));
        EXPECT_NEAR(radius, c.radius, 1e-9);
    }
}

TEST(EngineArithmeticGeometryFitTest, CircleFailures)
{
    const Geometry geometry;
    // Points on one line have no finite circle, and repeated points leave too few distinct ones.
    // The rule must hold for three points and for larger sets, including a sloping line far from
    // the origin, where rounding could make a zero determinant look nonzero.
    const CKyPoint3DArray failing[] = {
        CKyPoint3DArray(),
        Points({{1, 1, 0}}),
        Points({{1, 1, 0}, {1, 1, 0}}),
        Points({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}),
        Points({{5, 0, 0}, {5, 3, 0}, {5, 9, 0}}),
        Points({{0, 0, 0}, {0, 0, 0}, {4, 4, 0}}),
        Points({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {7, 7, 0}}),
        Points({{1000, 1000, 0}, {1001, 1002, 0}, {1002, 1004, 0}, {1010, 1020, 0}, {1003, 1006, 0}}),
        Points({{2, 2, 0}, {2, 2, 0}, {2, 2, 0}, {2, 2, 0}}),
    };
    for (const auto& points : failing) {
        CKyPoint3D centre;
        double radius = 0;
        EXPECT_EQ(geometry.GetFitCircle(points, centre, radius, Geometry::FC_LEASTSQUARES), 0) << points.GetCount();
    }
    CKyPoint3D centre;
    double radius = 0;
    // These four points lie on a proper circle, which LeastSquaresCircle fits with success, so the
    // 0 here is due to the mode value alone.
    const CKyPoint3DArray four = Points({{5, 4, 0}, {3, 6, 0}, {1, 4, 0}, {3, 2, 0}});
    EXPECT_EQ(geometry.GetFitCircle(four, centre, radius, static_cast<Geometry::FC_PARAM>(1)), 0);
}

TEST(EngineArithmeticGeometryFitTest, LeastSquaresCircle)
{
    const Geometry geometry;
    CKyPoint3D centre;
    double radius = 0;
    ASSERT_EQ(geometry.GetFitCircle(Points({{5, 4, 0}, {3, 6, 0}, {1, 4, 0}, {3, 2, 0}}), centre, radius,
                                    Geometry::FC_LEASTSQUARES),
              1);
    EXPECT_TRUE(Near(centre, {3, 4, 0}, 1e-12));
    EXPECT_NEAR(radius, 2, 1e-12);

    // A quarter arc far from the origin, with noise.
    std::mt19937 generator(5);
    std::normal_distribution<double> jitter(0.0, 0.01);
    CKyPoint3DArray arc;
    for (int i = 0; i < 500; ++i) {
        // Dividing by 499 makes the last of the 500 points land on exactly a quarter turn, so both
        // ends of the arc are included.
        const double t = kPi / 2 * i / 499;
        // At these coordinates the squares reach 4e10 while the squared radius is 1600, so a fit
        // that sums raw powers would lose digits it needs. A short arc makes this harder, as the
        // centre lies outside the data.
        arc.Add(CKyPoint3D(1e5 + 40 * std::cos(t) + jitter(generator), 2e5 + 40 * std::sin(t) + jitter(generator),
                           0.0));
    }
    ASSERT_EQ(geometry.GetFitCircle(arc, centre, radius, Geometry::FC_LEASTSQUARES), 1);
    EXPECT_TRUE(Near(centre, {1e5, 2e5, 0}, 0.01));
    EXPECT_NEAR(radius, 40, 0.01);
}

TEST(EngineArithmeticGeometryFitTest, EllipseFitKeepsAxesAndAngleConventions)
{
    struct Case
    {
        CKyPoint3D centre;
        double a, b, angle;
    };
    const Case cases[] = {
        {{100, 80, 0}, 40, 20, 0},    {{100, 80, 0}, 40, 20, 30},  {{100, 80, 0}, 40, 20, 90},
        {{-50, 10, 0}, 30, 12, 120},  {{320, 240, 0}, 25, 24.5, 45}, {{0, 0, 0}, 60, 5, 170},
        {{10, 10, 0}, 8, 3, 300},
    };
    const Geometry geometry;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "a " << c.a << " b " << c.b << " angle " << c.angle);
        const CKyPoint3DArray points = EllipsePoints(c.centre, c.a, c.b, c.angle, 72);
        // The start value matches none of the expected centres, so a fit that returned 1 without
        // setting the centre would be noticed.
        CKyPoint3D centre(1, 1, 1);
        double a = 0, b = 0, angle = 0;
        ASSERT_EQ(geometry.GetFitEllipse(points, centre, a, b, angle), 1);
        EXPECT_TRUE(Near(centre, c.centre, 1e-3));
        EXPECT_NEAR(a, c.a, 1e-3);
        EXPECT_NEAR(b, c.b, 1e-3);
        // An axis has two opposite directions, and the fit must report the one in the right half
        // or straight up. An ellipse built with 120 degrees therefore comes back at about 300.
        EXPECT_TRUE((angle > 0 && angle <= 90) || (angle > 270 && angle <= 360)) << angle;
        // For 25 by 24.5 the axes are nearly equal, and a tiny error can swing the direction
        // widely. The angle is skipped there, and the point check below still ties axes and angle
        // together.
        if (c.a - c.b > 1) {
            EXPECT_LT(AxisDifference(angle, c.angle), 0.01) << angle;
        }
        for (const CKyPoint3D& p : points)
            EXPECT_NEAR(EllipseValue(p, centre, a, b, angle), 1, 1e-3);
    }
}

TEST(EngineArithmeticGeometryFitTest, EllipseFitOfANearCircleAndOfNoisyPoints)
{
    const Geometry geometry;
    CKyPoint3D centre;
    double a = 0, b = 0, angle = 0;
    ASSERT_EQ(geometry.GetFitEllipse(EllipsePoints({50, 60, 0}, 20, 20, 0, 36), centre, a, b, angle), 1);
    EXPECT_TRUE(Near(centre, {50, 60, 0}, 1e-3));
    EXPECT_NEAR(a, 20, 1e-3);
    EXPECT_NEAR(b, 20, 1e-3);
    // For a circle the angle means nothing, so it is not compared, but the order of the axes must
    // hold even when they differ by rounding alone.
    EXPECT_GE(a, b);

    ASSERT_EQ(geometry.GetFitEllipse(EllipsePoints({500, 400, 0}, 100, 50, 75, 2000, 0.5), centre, a, b, angle), 1);
    EXPECT_TRUE(Near(centre, {500, 400, 0}, 0.2));
    EXPECT_NEAR(a, 100, 0.5);
    EXPECT_NEAR(b, 50, 0.5);
    EXPECT_LT(AxisDifference(angle, 75), 0.5);
}

TEST(EngineArithmeticGeometryFitTest, EllipseFitFailures)
{
    const Geometry geometry;
    // Four points are fewer than the five that a conic needs. The larger sets have enough points
    // but all lie in one place or on one line, so the count alone cannot be what rejects them.
    const CKyPoint3DArray failing[] = {
        CKyPoint3DArray(),
        Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}}),
        Points({{3, 3, 0}, {3, 3, 0}, {3, 3, 0}, {3, 3, 0}, {3, 3, 0}, {3, 3, 0}}),
        Points({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 4, 0}, {5, 5, 0}}),
        Points({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}}),
    };
    for (const auto& points : failing) {
        CKyPoint3D centre;
        double a = 0, b = 0, angle = 0;
        EXPECT_EQ(geometry.GetFitEllipse(points, centre, a, b, angle), 0) << points.GetCount();
    }
}

TEST(EngineArithmeticGeometryFitTest, EllipseEquations)
{
    const Geometry geometry;
    double A, C, B, D, E, F;
    // Mind the order of the outputs: the y² coefficient C comes before the xy coefficient B. Here
    // x²/4 + y² = 1 becomes x² + 4y² − 4 = 0.
    ASSERT_EQ(geometry.GetEllipseEquation({0, 0, 0}, 2, 1, 0, A, C, B, D, E, F), 1);
    const double expected[] = {1, 4, 0, 0, 0, -4};
    const double actual[] = {A, C, B, D, E, F};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << i;

    double cx, cy, a, b, angle;
    // The inputs go in the order A, B, C, unlike the outputs of GetEllipseEquation. The a it
    // returns need not be the longer axis: for this ellipse a = 1 points along 90 degrees and b =
    // 2 lies along x.
    ASSERT_EQ(geometry.GetEllipseEquationStd(1, 0, 4, 0, 0, -4, cx, cy, a, b, angle), 1);
    EXPECT_NEAR(cx, 0, 1e-12);
    EXPECT_NEAR(cy, 0, 1e-12);
    EXPECT_NEAR(angle, 90, 1e-12);
    EXPECT_NEAR(a, 1, 1e-12);
    EXPECT_NEAR(b, 2, 1e-12);

    a = b = 77;
    // These three are no real ellipses: x² − y² = 1 is a hyperbola, the second has B² − 4AC = 4 −
    // 4 = 0, and x² + y² + 1 = 0 has no points. The 77 markers show that a and b stay as they
    // were.
    EXPECT_EQ(geometry.GetEllipseEquationStd(1, 0, -1, 0, 0, -1, cx, cy, a, b, angle), 0);
    EXPECT_EQ(geometry.GetEllipseEquationStd(1, 2, 1, 1, 1, 0, cx, cy, a, b, angle), 0);
    EXPECT_EQ(geometry.GetEllipseEquationStd(1, 0, 1, 0, 0, 1, cx, cy, a, b, angle), 0);
    EXPECT_EQ(a, 77);
    EXPECT_EQ(b, 77);

    // A degenerate axis has no equation.
    EXPECT_EQ(geometry.GetEllipseEquation({0, 0, 0}, 0, 0, 0, A, C, B, D, E, F), 0);
}

TEST(EngineArithmeticGeometryFitTest, EllipseEquationRoundTrip)
{
    // From centre, axes and angle to the conic and back: the recovered a axis
    // (a direction angle, clockwise) and b axis end on the original ellipse.
    struct Case
    {
        CKyPoint3D centre;
        double a, b, angle;
    };
    const Case cases[] = {{{3, -2, 0}, 5, 2, 25}, {{100, 50, 0}, 10, 30, 140}, {{-7, 9, 0}, 4, 1, 90}};
    const Geometry geometry;
    for (const auto& c : cases) {
        double A, C, B, D, E, F;
        ASSERT_EQ(geometry.GetEllipseEquation(c.centre, c.a, c.b, c.angle, A, C, B, D, E, F), 1);
        double cx, cy, a, b, angle;
        ASSERT_EQ(geometry.GetEllipseEquationStd(A, B, C, D, E, F, cx, cy, a, b, angle), 1);
        EXPECT_NEAR(cx, c.centre.x, 1e-9);
        EXPECT_NEAR(cy, c.centre.y, 1e-9);
        const double t = angle * kPi / 180;
        // The sine is added here because this angle runs clockwise, opposite to the angle of the
        // helpers. Testing the axis ends as points avoids converting one convention into the
        // other.
        const CKyPoint3D alongA(cx + a * std::cos(t), cy + a * std::sin(t), 0.0);
        const CKyPoint3D alongB(cx - b * std::sin(t), cy + b * std::cos(t), 0.0);
        EXPECT_NEAR(EllipseValue(alongA, c.centre, c.a, c.b, c.angle), 1, 1e-9);
        EXPECT_NEAR(EllipseValue(alongB, c.centre, c.a, c.b, c.angle), 1, 1e-9);
        // The way back may exchange the two axes and turn the angle by 90 degrees, which describes
        // the same ellipse, so the lengths are compared as larger and smaller.
        EXPECT_NEAR(std::max(a, b), std::max(c.a, c.b), 1e-9);
        EXPECT_NEAR(std::min(a, b), std::min(c.a, c.b), 1e-9);
    }
}

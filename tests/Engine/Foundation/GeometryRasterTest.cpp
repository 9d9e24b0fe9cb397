// The line and circle rasters walked by index: the same pixels as the plain
// step-by-step algorithms, the runs of pixels inside a picture, and the steps
// of a ring whose scans can reach a rectangle, for rasters far longer than
// anything they are asked about.

#include "Engine/Foundation/GeometryRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using KyGeometry::Bounds;
using KyGeometry::CircleRaster;
using KyGeometry::IndexRun;
using KyGeometry::LineRaster;

// Holds a line's pixel or a circle step's offset from the centre. The defaulted comparison lets
// whole vectors be checked at once, covering order and length as well as positions.
struct Pixel
{
    int64_t x;
    int64_t y;
    bool operator==(const Pixel&) const = default;
};

// Bresenham as written step by step: from trunc(a) towards trunc(b), b's pixel excluded.
std::vector<Pixel> PlainLine(const CKyPoint3D& a, const CKyPoint3D& b)
{
    // The cast cuts towards zero, so 0.7 and -0.7 both give 0, and it is defined only for values
    // that fit an int. Holding the result in 64 bits keeps the differences below from overflowing.
    int64_t x = static_cast<int>(a.x);
    int64_t y = static_cast<int>(a.y);
    const int64_t x1 = static_cast<int>(b.x);
    const int64_t y1 = static_cast<int>(b.y);
    const int64_t dx = std::llabs(x1 - x);
    const int64_t dy = std::llabs(y1 - y);
    const int64_t sx = x1 < x ? -1 : 1;
    const int64_t sy = y1 < y ? -1 : 1;
    std::vector<Pixel> pixels;
    // Equal distances are handled here, with both coordinates moving at each step. So are ends
    // that share a pixel: dx is then 0 and the line is empty.
    if (dx >= dy) {
        // Starting at half of dx puts the sideways steps near the middle of their runs. From (0,
        // 0) to (3, 1) the error goes 1, 2, then 3, which wraps to 0 and raises y, giving (0, 0),
        // (1, 0) and (2, 1).
        int64_t error = dx / 2;
        for (int64_t i = 0; i < dx; ++i) {
            pixels.push_back({x, y});
            x += sx;
            error += dy;
            if (error >= dx) {
                error -= dx;
                y += sy;
            }
        }
    } else {
        // The same walk with the axes exchanged; dy is at least 1 here, being greater than dx.
        int64_t error = dy / 2;
        for (int64_t i = 0; i < dy; ++i) {
            pixels.push_back({x, y});
            y += sy;
            error += dx;
            if (error >= dy) {
                error -= dy;
                x += sx;
            }
        }
    }
    return pixels;
}

// The mid-point circle as written step by step: the offsets (X, Y) of each step.
std::vector<Pixel> PlainCircleSteps(double radius)
{
    const int64_t r = static_cast<int>(radius);
    int64_t decision = static_cast<int>(1.0 - radius);
    int64_t x = 0;
    int64_t y = r;
    std::vector<Pixel> steps;
    // The starting offset (0, r) is not recorded, only the offset after each step. Radius 3 starts
    // with decision -2 and gives (1, 3), then decision 1 gives (2, 2), where x meets y. A radius
    // that truncates to 0 or less gives no steps.
    while (x < y) {
        const int64_t nextY = decision >= 0 ? y - 1 : y;
        const int64_t nextX = x + 1;
        steps.push_back({nextX, nextY});
        // Both updates use x and y from before the step, so they must come ahead of the
        // assignments below.
        if (decision < 0)
            decision += 2 * x + 3;
        else
            decision += 2 * x + 5 - 2 * y;
        x = nextX;
        y = nextY;
    }
    return steps;
}

std::vector<Pixel> Walked(const LineRaster& raster, IndexRun run)
{
    std::vector<Pixel> pixels;
    raster.Walk(run, [&](int64_t, int64_t x, int64_t y) { pixels.push_back({x, y}); });
    return pixels;
}

TEST(GeometryRasterTest, LinePixelsMatchThePlainAlgorithmFromAnyIndex)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> coordinate(-300.0, 300.0);
    for (int round = 0; round < 400; ++round) {
        const CKyPoint3D a(coordinate(random), coordinate(random), 0.0);
        const CKyPoint3D b(coordinate(random), coordinate(random), 0.0);
        const std::vector<Pixel> plain = PlainLine(a, b);
        const LineRaster raster(a, b);
        // Later lines use raster indices as offsets into plain, so a different count has to end
        // the test here.
        ASSERT_EQ(raster.Count(), static_cast<int64_t>(plain.size()));
        EXPECT_EQ(Walked(raster, {0, raster.Count()}), plain);
        // An empty line has no index to draw: the distribution below would get an upper bound of
        // -1, under its lower bound.
        if (plain.empty())
            continue;
        // A walk started anywhere gives the same pixels from there on.
        const int64_t from = std::uniform_int_distribution<int64_t>(0, raster.Count() - 1)(random);
        EXPECT_EQ(Walked(raster, {from, raster.Count()}),
                  std::vector<Pixel>(plain.begin() + from, plain.end()));
        const CKyPoint3D at = raster.At(from);
        EXPECT_EQ((Pixel{static_cast<int64_t>(at.x), static_cast<int64_t>(at.y)}), plain[from]);
    }
    // Ends beyond the int range give no pixels; runs past the end are cut.
    EXPECT_EQ(LineRaster(CKyPoint3D(0, 0, 0), CKyPoint3D(1e12, 0, 0)).Count(), 0);
    EXPECT_EQ(LineRaster(CKyPoint3D(std::nan(""), 0, 0), CKyPoint3D(5, 0, 0)).Count(), 0);
    const LineRaster short3(CKyPoint3D(0, 0, 0), CKyPoint3D(3, 1, 0));
    // The run is cut to the line's three indices, 0 to 2, rather than refused.
    EXPECT_EQ(Walked(short3, {-5, 99}), PlainLine(CKyPoint3D(0, 0, 0), CKyPoint3D(3, 1, 0)));
}

TEST(GeometryRasterTest, TheRunInsideAPictureIsThePixelsInsideIt)
{
    std::mt19937 random(9);
    // The range reaches well past the 64 x 48 picture on all sides, so lines may miss it, cross
    // it, or start or end inside.
    std::uniform_real_distribution<double> coordinate(-200.0, 260.0);
    const double width = 64;
    const double height = 48;
    for (int round = 0; round < 600; ++round) {
        const CKyPoint3D a(coordinate(random), coordinate(random), 0.0);
        const CKyPoint3D b(coordinate(random), coordinate(random), 0.0);
        std::vector<Pixel> inside;
        // The expected pixels are filtered one at a time from the full line. Cutting the segment
        // at the border first would restart the error term and could choose different pixels.
        for (const Pixel& p : PlainLine(a, b))
            if (p.x >= 0 && p.y >= 0 && p.x < width && p.y < height)
                inside.push_back(p);
        const LineRaster raster(a, b);
        EXPECT_EQ(Walked(raster, raster.RunInside(width, height)), inside)
            << a.x << "," << a.y << " " << b.x << "," << b.y;
    }
}

TEST(GeometryRasterTest, ALineFarLongerThanThePictureYieldsOnlyItsPixelsInside)
{
    // Two billion pixels long; the walk meets only the 100 inside.
    const LineRaster horizontal(CKyPoint3D(-1e9, 20.5, 0), CKyPoint3D(1e9, 20.5, 0));
    // Index i lies at x = i - 1000000000, so the run should be 1000000000 up to, but not
    // including, 1000000100. The y of 20.5 truncates to row 20.
    const IndexRun run = horizontal.RunInside(100, 50);
    EXPECT_EQ(run.second - run.first, 100);
    std::vector<Pixel> expected;
    for (int64_t x = 0; x < 100; ++x)
        expected.push_back({x, 20});
    EXPECT_EQ(Walked(horizontal, run), expected);
    // A steep line through the picture, and one that passes it by.
    const LineRaster steep(CKyPoint3D(-3e8, -1e9, 0), CKyPoint3D(3e8 + 30, 1e9, 0));
    for (const Pixel& p : Walked(steep, steep.RunInside(100, 50))) {
        EXPECT_GE(p.x, 0);
        EXPECT_LT(p.x, 100);
        EXPECT_GE(p.y, 0);
        EXPECT_LT(p.y, 50);
    }
    // y advances by one at each index, so the 50 rows hold one pixel each. The line enters row 0
    // at x = 15 and drifts about 15 columns by row 49, staying within the width.
    EXPECT_EQ(Walked(steep, steep.RunInside(100, 50)).size(), 50u);
    const LineRaster past(CKyPoint3D(-1e9, 60, 0), CKyPoint3D(1e9, 60, 0));
    const IndexRun none = past.RunInside(100, 50);
    // An empty run is recognised by equal ends; where it lies along the line is left open.
    EXPECT_EQ(none.first, none.second);
}

TEST(GeometryRasterTest, RunWhereFindsTheIndicesOfAMonotoneKey)
{
    const LineRaster raster(CKyPoint3D(0, 0, 0), CKyPoint3D(1000, 300, 0));
    const auto key = [&](int64_t i) { return raster.At(i).x; };
    const IndexRun run = raster.RunWhere(key, 100.0, 250.0);
    // Here x equals the index, which shows that the lower key bound is included and the upper one
    // is not.
    EXPECT_EQ(run, IndexRun(100, 250));
    const LineRaster back(CKyPoint3D(1000, 0, 0), CKyPoint3D(0, 300, 0));
    // The key falls as the index rises: x is 1000 - i. Index 750 has x = 250 and is left out, 751
    // has 249, and 900 has 100 and still counts, so the run ends at 901.
    EXPECT_EQ(back.RunWhere([&](int64_t i) { return back.At(i).x; }, 100.0, 250.0), IndexRun(751, 901));
}

TEST(GeometryRasterTest, CircleStepsMatchThePlainAlgorithm)
{
    std::vector<double> radii;
    for (int r = 0; r <= 1500; ++r)
        radii.push_back(r);
    // Fractions test the truncation of the radius. The values below 1, including the negative
    // ones, must give no steps at all.
    for (double r : {0.4, 0.9, 1.5, 2.999, 50.4, 99.99, 777.5, -3.0, -0.5})
        radii.push_back(r);
    for (double radius : radii) {
        const std::vector<Pixel> plain = PlainCircleSteps(radius);
        // The fractional centre must not show in the results, because the steps are offsets from
        // it.
        const CircleRaster raster(CKyPoint3D(10.5, -3.25, 0), radius);
        ASSERT_EQ(raster.Steps(), static_cast<int64_t>(plain.size())) << radius;
        std::vector<Pixel> walked;
        raster.WalkSteps({0, raster.Steps()}, [&](int64_t, int64_t x, int64_t y) {
            walked.push_back({x, y});
        });
        EXPECT_EQ(walked, plain) << radius;
        // Random access is sampled at every seventh step; the walk above has already compared each
        // one.
        for (int64_t s = 0; s < raster.Steps(); s += 7) {
            const auto [x, y] = raster.StepPoint(s);
            EXPECT_EQ((Pixel{x, y}), plain[s]) << radius << " step " << s;
        }
    }
}

TEST(GeometryRasterTest, LargeCirclesAreReachedAtAnyStep)
{
    for (double radius : {12345.0, 1e6 + 0.5}) {
        const std::vector<Pixel> plain = PlainCircleSteps(radius);
        const CircleRaster raster(CKyPoint3D(), radius);
        ASSERT_EQ(raster.Steps(), static_cast<int64_t>(plain.size()));
        std::mt19937 random(3);
        for (int round = 0; round < 200; ++round) {
            const int64_t s = std::uniform_int_distribution<int64_t>(0, raster.Steps() - 1)(random);
            const auto [x, y] = raster.StepPoint(s);
            EXPECT_EQ((Pixel{x, y}), plain[s]) << radius << " step " << s;
            std::vector<Pixel> walked;
            raster.WalkSteps({s, std::min(s + 5, raster.Steps())}, [&](int64_t, int64_t wx, int64_t wy) {
                walked.push_back({wx, wy});
            });
            // A walk begun within five steps of the end is shorter, so the expected slice takes
            // its length from the walk.
            EXPECT_EQ(walked, std::vector<Pixel>(plain.begin() + s, plain.begin() + s + walked.size()));
        }
    }
    // The last radius the int range allows still has its steps.
    const CircleRaster largest(CKyPoint3D(), 2147483000.0);
    // The steps end where x meets y, at about radius / sqrt(2), here some 1.518 billion. Only the
    // count is checked, without walking them.
    EXPECT_GT(largest.Steps(), 1500000000);
    EXPECT_FALSE(CircleRaster(CKyPoint3D(), 1e300).IsValid());
    EXPECT_EQ(CircleRaster(CKyPoint3D(), std::nan("")).Count(), 0);
}

// Whether the segment from p to q meets the closed rectangle (Liang-Barsky).
bool SegmentMeets(double px, double py, double qx, double qy, const Bounds& b)
{
    // The part of the segment still inside is kept as a range of t, where 0 is the first end and 1
    // the second. Each edge can only narrow it.
    double t0 = 0.0;
    double t1 = 1.0;
    const double dx = qx - px;
    const double dy = qy - py;
    const double p[4] = {-dx, dx, -dy, dy};
    // Edge i allows the t for which p[i] * t <= q[i]. From (-10, 5) to (10, 5) with left = -3,
    // p[0] is -20 and q[0] is -7, so the segment enters at t = 0.35, where x is -3.
    const double q[4] = {px - b.left, b.right - px, py - b.top, b.bottom - py};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge, so it is either wholly outside or not limited by
        // it; dividing would be by zero.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        // Equal values mean a single shared point, which counts as meeting because the rectangle
        // is closed.
        if (t0 > t1)
            return false;
    }
    return true;
}

// Every step whose member's radial segment meets the bounds lies in the run
// the raster gives, for rings of every size about centres in and far from them.
TEST(GeometryRasterTest, TheStepsReachingABoxHoldEveryStepWhoseSegmentMeetsIt)
{
    const Bounds box{-3.0, -3.0, 103.0, 83.0};
    struct Case
    {
        CKyPoint3D centre;
        double radius;
        double nearDistance;
        double farDistance;
    };
    // In the first case no segment goes beyond 40 from (50, 40), so all lie in the box and the run
    // must cover every step. In the second they begin 290 away while the farthest corner is about
    // 68 away, so none meets it.
    const Case cases[] = {
        {{50, 40, 0}, 30, 20, 40},          {{50, 40, 0}, 300, 290, 310},
        {{-200, 40, 0}, 250, 240, 260},     {{500, 900, 0}, 950, 900, 1000},
        {{50, -5000, 0}, 5030, 5020, 5040}, {{50, 40, 0}, 60, 0, 70},
        {{-3000, -3000, 0}, 4000, 0, 4300},
    };
    for (const Case& c : cases) {
        const CircleRaster raster(c.centre, c.radius);
        for (int member = 0; member < CircleRaster::kMembers; ++member)
            for (int sign : {1, -1}) {
                const IndexRun run =
                    raster.MemberStepsReaching(member, c.nearDistance, c.farDistance, sign, box);
                for (int64_t s = 0; s < raster.Steps(); ++s) {
                    const auto [x, y] = raster.StepPoint(s);
                    const auto [dx, dy] = CircleRaster::MemberOffset(member, x, y);
                    const double length = std::hypot(double(dx), double(dy));
                    // A sign of -1 turns the direction round, putting the segment across the
                    // centre from the member's pixel.
                    const double ux = sign * dx / length;
                    const double uy = sign * dy / length;
                    const bool meets =
                        SegmentMeets(c.centre.x + c.nearDistance * ux, c.centre.y + c.nearDistance * uy,
                                     c.centre.x + c.farDistance * ux, c.centre.y + c.farDistance * uy, box);
                    // The check goes one way: the run may hold steps that miss the box, but must
                    // not lose one that meets it. AFarRingReachesABoxAtFewSteps limits the
                    // surplus.
                    if (meets) {
                        EXPECT_TRUE(s >= run.first && s < run.second)
                            << "radius " << c.radius << " member " << member << " sign " << sign << " step "
                            << s;
                    }
                }
            }
    }
}

TEST(GeometryRasterTest, AFarRingReachesABoxAtFewSteps)
{
    // A ring of radius ten million whose edge passes through a 100 x 80 box:
    // each member's run is a few hundred steps at most, of 7 million.
    const Bounds box{-3.0, -3.0, 103.0, 83.0};
    // The box's middle (50, 40) lies 7.0e6 from the centre along both axes, so the ring crosses it
    // at 45 degrees, where x meets y and the steps end.
    const CKyPoint3D centre(50.0 - 7.0e6, 40.0 - 7.0e6, 0.0);
    const double radius = std::hypot(7.0e6, 7.0e6);
    const CircleRaster raster(centre, radius);
    ASSERT_GT(raster.Steps(), 6900000);
    int64_t total = 0;
    for (int member = 0; member < CircleRaster::kMembers; ++member) {
        const IndexRun run = raster.MemberStepsReaching(member, radius - 10, radius + 10, 1, box);
        total += run.second - run.first;
    }
    // Empty runs alone would satisfy the upper limit, so the ring's crossing has to show up in at
    // least one member.
    EXPECT_GT(total, 0);
    EXPECT_LT(total, 1000);
}

} // namespace

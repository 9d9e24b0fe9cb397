/*
 * Compares convex hulls computed in different ways over the same families of generated points. One
 * test sets CEngineArithmeticGeometry's hull against boost.geometry's, which BoostHull brings to
 * the same layout; the other sets ConvexHullRing against MonotoneChainRing. Both draw their points
 * through kSpreads and demand the same corners in the same order, with no tolerance. A spread
 * added to that table is picked up by both tests.
 */
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Foundation/GeometryConvexHull.h"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

// boost.geometry's hull as GetConvexHull lays it out: the closed clockwise
// ring, padded with its start to four points.
CKyPoint3DArray BoostHull(const CKyPoint3DArray& points)
{
    namespace bg = boost::geometry;
    using Point = bg::model::d2::point_xy<double>;
    // This ring only carries the points. A convex hull depends on the set of points and not on
    // their order, so the ring is neither closed nor put in order first.
    bg::model::polygon<Point> cloud;
    bg::model::polygon<Point> outline;
    for (const CKyPoint3D& p : points)
        bg::append(cloud.outer(), Point(p.x, p.y));
    bg::convex_hull(cloud, outline);
    CKyPoint3DArray hull;
    for (const Point& p : outline.outer())
        hull.Add(CKyPoint3D(p.x(), p.y(), 0.0));
    // A two-corner ring a, b, a has three points and gets one more a. Reading front() needs a
    // non-empty outline, so callers must pass at least one point.
    for (size_t i = outline.outer().size(); i < 4; ++i)
        hull.Add(CKyPoint3D(outline.outer().front().x(), outline.outer().front().y(), 0.0));
    return hull;
}

testing::AssertionResult SameRing(const CKyPoint3DArray& actual, const CKyPoint3DArray& expected)
{
    if (actual.GetCount() != expected.GetCount())
        return testing::AssertionFailure() << actual.GetCount() << " points, not " << expected.GetCount();
    // Exact comparison works because hull corners are input points, not computed ones. Zeros of
    // either sign compare equal, which matters for PixelCircle, where rounding can give -0.0.
    for (int i = 0; i < actual.GetCount(); ++i)
        if (actual[i].x != expected[i].x || actual[i].y != expected[i].y)
            return testing::AssertionFailure() << "point " << i << " is (" << actual[i].x << ", " << actual[i].y
                                               << "), not (" << expected[i].x << ", " << expected[i].y << ")";
    return testing::AssertionSuccess();
}

struct Spread
{
    const char* name;
    // The i-th of n points.
    std::function<CKyPoint3D(int i, int n, std::mt19937& random)> point;
};

// Spreads whose hull has no point within rounding of an edge or of the
// leftmost x, where boost.geometry's tolerances and exact signs part.
const Spread kSpreads[] = {
    {"Scattered",
     [](int, int, std::mt19937& random) {
         std::uniform_real_distribution<double> u(-500.0, 500.0);
         return CKyPoint3D(u(random), u(random), 0.0);
     }},
    // Repeats and points on edges.
    {"SmallGrid",
     [](int, int, std::mt19937& random) {
         // There are only 7 x 7 = 49 positions, so more than 49 points must contain repeats.
         std::uniform_int_distribution<int> u(0, 6);
         return CKyPoint3D(u(random), u(random), 0.0);
     }},
    // The corners of a convex polygon in order, either way round.
    {"ConvexCounterClockwise",
     [](int i, int n, std::mt19937&) {
         // The 0.3 keeps corners off the symmetry axes: two of them could share an x only if i + j
         // + 0.6 were a multiple of n, so there is one leftmost corner. With n = 4 the angles are
         // 27, 117, 207 and 297 degrees.
         const double t = 2.0 * std::numbers::pi * (i + 0.3) / n;
         return CKyPoint3D(640.0 + 300.0 * std::cos(t), 480.0 + 140.0 * std::sin(t), 0.0);
     }},
    {"ConvexClockwise",
     [](int i, int n, std::mt19937&) {
         const double t = -2.0 * std::numbers::pi * (i + 0.3) / n;
         return CKyPoint3D(30.0 * std::cos(t) + 5.0, 70.0 * std::sin(t), 0.0);
     }},
    // Every turn the same way, but round twice.
    {"WoundTwice",
     [](int i, int n, std::mt19937&) {
         // The divisor is odd, so the second lap falls between the points of the first: n = 5
         // steps by 144 degrees through about 43, 187, 331, 115 and 259. An even divisor would
         // land the second lap on the first one's points.
         const double t = 4.0 * std::numbers::pi * (i + 0.3) / (2 * (n / 2) + 1);
         return CKyPoint3D(100.0 * std::cos(t), 100.0 * std::sin(t), 0.0);
     }},
    // A traced outline: most points inside.
    {"RaggedOutline",
     [](int i, int n, std::mt19937& random) {
         std::uniform_real_distribution<double> rag(-12.0, 12.0);
         const double t = 2.0 * std::numbers::pi * i / n;
         const double r = 200.0 + rag(random);
         return CKyPoint3D(640.0 + r * std::cos(t), 480.0 + r * std::sin(t), 0.0);
     }},
    // Pixel positions round a circle: runs of points on one line.
    {"PixelCircle",
     [](int i, int n, std::mt19937&) {
         const double t = 2.0 * std::numbers::pi * (i + 0.3) / n;
         return CKyPoint3D(std::round(40.0 * std::cos(t)), std::round(40.0 * std::sin(t)), 0.0);
     }},
};

std::vector<KyGeometry::PlanarPoint> Planar(const CKyPoint3DArray& points)
{
    std::vector<KyGeometry::PlanarPoint> planar;
    for (const CKyPoint3D& p : points)
        planar.push_back({p.x, p.y});
    return planar;
}

TEST(GeometryConvexHullTest, TheRingIsBoostGeometrysOnEverySpread)
{
    std::mt19937 random(29);
    const CEngineArithmeticGeometry geometry;
    for (const Spread& spread : kSpreads)
        for (int trial = 0; trial < 300; ++trial) {
            // Every tenth trial draws 1 to 2000 points and the others 1 to 60, so tiny sets of one
            // or two points turn up too. The 1 + rules out an empty set, which BoostHull can't
            // take.
            const int n = 1 + static_cast<int>(random() % (trial % 10 == 0 ? 2000 : 60));
            CKyPoint3DArray points;
            for (int i = 0; i < n; ++i)
                points.Add(spread.point(i, n, random));
            CKyPoint3DArray hull;
            geometry.GetConvexHull(points, hull);
            ASSERT_TRUE(SameRing(hull, BoostHull(points))) << spread.name << ", " << n << " points";
        }
}

TEST(GeometryConvexHullTest, TheMonotoneChainGivesTheSameRing)
{
    std::mt19937 random(30);
    for (const Spread& spread : kSpreads)
        for (int trial = 0; trial < 100; ++trial) {
            const int n = 1 + static_cast<int>(random() % 400);
            CKyPoint3DArray points;
            for (int i = 0; i < n; ++i)
                points.Add(spread.point(i, n, random));
            std::vector<KyGeometry::PlanarPoint> first = Planar(points);
            // Copied before either function runs, so that whatever one does to its argument can't
            // reach the other.
            std::vector<KyGeometry::PlanarPoint> second = first;
            const auto ring = KyGeometry::ConvexHullRing(first);
            const auto chain = KyGeometry::MonotoneChainRing(second);
            // Stops here on different sizes, since the loop below indexes chain by ring's length.
            ASSERT_EQ(ring.size(), chain.size()) << spread.name << ", " << n << " points";
            for (size_t i = 0; i < ring.size(); ++i) {
                ASSERT_EQ(ring[i].x, chain[i].x) << spread.name << ", point " << i;
                ASSERT_EQ(ring[i].y, chain[i].y) << spread.name << ", point " << i;
            }
        }
}

} // namespace

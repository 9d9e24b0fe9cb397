/*
 * Checks the polygon functions of CEngineArithmeticGeometry (area, centroid, containment and
 * convex hull) against results worked out by hand. Most tests loop over a local table of inputs
 * and expected results with one const geometry object, so no state passes between them. The square
 * is used in both winding directions, because the results must not depend on the order in which a
 * polygon is drawn. Degenerate inputs, such as points on one line, sit beside the ordinary ones
 * and fix what a caller gets back for them.
 */
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "tests/Engine/Foundation/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using GeometryTest::Near;
using GeometryTest::Points;

namespace {

// Side 10, so area 100 and centroid (5, 5). The square is const because several tests share it and
// none may change it for the next.
const CKyPoint3DArray kSquare = Points({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
// The same corners walked the other way round, which flips the sign of a shoelace sum from +100 to
// -100. The tests expect 100 for both, so the sign must not reach the caller.
const CKyPoint3DArray kSquareReversed = Points({{0, 10, 0}, {10, 10, 0}, {10, 0, 0}, {0, 0, 0}});

} // namespace

TEST(EngineArithmeticGeometryPolygonTest, Area)
{
    const CEngineArithmeticGeometry geometry;
    struct Case
    {
        CKyPoint3DArray polygon;
        double area;
    };
    const Case cases[] = {
        {kSquare, 100},
        {kSquareReversed, 100},
        {Points({{0, 0, 0}, {4, 0, 0}, {0, 3, 0}}), 6},
        {Points({{1e6, 1e6, 0}, {1e6 + 10, 1e6, 0}, {1e6 + 10, 1e6 + 10, 0}, {1e6, 1e6 + 10, 0}}), 100},
        // A bow tie: its two halves cancel in the signed sum.
        {Points({{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}}), 0},
        {Points({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}), 0},
        {Points({{0, 0, 0}, {5, 5, 0}}), 0},
        {CKyPoint3DArray(), 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(geometry.GetAreaOfPolygon(c.polygon), c.area, 1e-9) << c.polygon.GetCount();
}

TEST(EngineArithmeticGeometryPolygonTest, Centroid)
{
    const CEngineArithmeticGeometry geometry;
    struct Case
    {
        CKyPoint3DArray polygon;
        CKyPoint3D centroid;
    };
    // The L shows that the result is weighted by area: its squares have areas 2 and 1 and centres
    // (1, 0.5) and (0.5, 1.5), so x is (2 * 1 + 1 * 0.5) / 3 = 5/6, and y comes to the same. A
    // plain mean of the six corners would give 1 for x.
    const Case cases[] = {
        {kSquare, {5, 5, 0}},
        {kSquareReversed, {5, 5, 0}},
        {Points({{-20, -20, 0}, {-10, -20, 0}, {-10, -10, 0}, {-20, -10, 0}}), {-15, -15, 0}},
        {Points({{-20, -10, 0}, {-10, -10, 0}, {-10, -20, 0}, {-20, -20, 0}}), {-15, -15, 0}},
        {Points({{0, 0, 0}, {6, 0, 0}, {0, 3, 0}}), {2, 1, 0}},
        {Points({{-3, 0, 0}, {3, 0, 0}, {0, 9, 0}}), {0, 3, 0}},
        // An L of two squares: (0..2)×(0..1) and (0..1)×(1..2).
        {Points({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}), {5.0 / 6, 5.0 / 6, 0}},
        {Points({{1e6, 1e6, 0}, {1e6 + 10, 1e6, 0}, {1e6 + 10, 1e6 + 10, 0}, {1e6, 1e6 + 10, 0}}), {1e6 + 5, 1e6 + 5, 0}},
    };
    for (const auto& c : cases) {
        // The start value equals none of the expected centroids, so a call that returned 1 without
        // writing its result would fail.
        CKyPoint3D centroid(9, 9, 9);
        ASSERT_EQ(geometry.GetCentroidOfPolygon(c.polygon, centroid), 1);
        EXPECT_TRUE(Near(centroid, c.centroid, 1e-9));
    }
    // Points on one line and a lone pair enclose no area to divide by. Both calls return 0 and
    // must leave the output as it was, so one object goes through both before it is checked.
    CKyPoint3D untouched(9, 9, 9);
    EXPECT_EQ(geometry.GetCentroidOfPolygon(Points({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}), untouched), 0);
    EXPECT_EQ(geometry.GetCentroidOfPolygon(Points({{0, 0, 0}, {1, 1, 0}}), untouched), 0);
    EXPECT_TRUE(Near(untouched, {9, 9, 9}));
}

TEST(EngineArithmeticGeometryPolygonTest, PointInPolygon)
{
    const CEngineArithmeticGeometry geometry;
    struct Case
    {
        CKyPoint3D point;
        int inside;
    };
    // The border is half open: a point on the side x = 0 counts as outside and one on x = 10 as
    // inside, whichever way the square is wound. Code that needs the whole border must test for it
    // separately.
    const Case cases[] = {
        {{5, 5, 0}, 1},  {{15, 5, 0}, 0}, {{0, 5, 0}, 0},   {{10, 5, 0}, 1},  {{5, -1, 0}, 0},
        {{5, 11, 0}, 0}, {{-1, 5, 0}, 0}, {{9.99, 0.01, 0}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(geometry.PtInPolygon(kSquare, c.point), c.inside) << c.point.x << "," << c.point.y;
        EXPECT_EQ(geometry.PtInPolygon(kSquareReversed, c.point), c.inside) << c.point.x << "," << c.point.y;
    }
    // A self-touching polygon: two squares that meet at the corner (10, 10).
    const CKyPoint3DArray touching =
        Points({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {20, 10, 0}, {20, 20, 0}, {10, 20, 0}, {10, 10, 0}, {0, 10, 0}});
    EXPECT_EQ(geometry.PtInPolygon(touching, {5, 5, 0}), 1);
    EXPECT_EQ(geometry.PtInPolygon(touching, {15, 15, 0}), 1);
    // This point and the next lie within the bounding box of the whole outline but in neither
    // square.
    EXPECT_EQ(geometry.PtInPolygon(touching, {15, 5, 0}), 0);
    EXPECT_EQ(geometry.PtInPolygon(touching, {5, 15, 0}), 0);
    EXPECT_EQ(geometry.PtInPolygon(Points({{0, 0, 0}, {10, 10, 0}}), {5, 5, 0}), 0);
}

TEST(EngineArithmeticGeometryPolygonTest, ConvexHull)
{
    const CEngineArithmeticGeometry geometry;
    struct Case
    {
        CKyPoint3DArray points;
        CKyPoint3DArray hull;
    };
    // A hull starts at the smallest x, goes on towards larger y where it can, and ends with its
    // first point again; z is set to 0. Points inside it or in the middle of an edge, such as (5,
    // 5) and (5, 0), are dropped, as is a point whose x is not a number. Short hulls are filled up
    // to four entries with their first point, so (1, 2) and (5, 5) give (1, 2), (5, 5), (1, 2),
    // (1, 2).
    const Case cases[] = {
        {Points({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {5, 5, 0}, {5, 0, 0}}),
         Points({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}, {0, 0, 0}})},
        {Points({{3, 4, 7}}), Points({{3, 4, 0}, {3, 4, 0}, {3, 4, 0}, {3, 4, 0}})},
        {Points({{5, 5, 0}, {1, 2, 0}}), Points({{1, 2, 0}, {5, 5, 0}, {1, 2, 0}, {1, 2, 0}})},
        {Points({{2, 2, 0}, {0, 0, 0}, {1, 1, 0}, {3, 3, 0}}), Points({{0, 0, 0}, {3, 3, 0}, {0, 0, 0}, {0, 0, 0}})},
        {Points({{1, 1, 0}, {1, 1, 0}, {1, 1, 0}}), Points({{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}})},
        {Points({{0, 0, 0}, {4, 0, 0}, {2, 3, 0}}), Points({{0, 0, 0}, {2, 3, 0}, {4, 0, 0}, {0, 0, 0}})},
        {Points({{0, 0, 0}, {4, 0, 0}, {2, -3, 0}}), Points({{0, 0, 0}, {4, 0, 0}, {2, -3, 0}, {0, 0, 0}})},
        {Points({{0, 0, 0}, {std::numeric_limits<double>::quiet_NaN(), 1, 0}, {4, 0, 0}, {2, 3, 0}}),
         Points({{0, 0, 0}, {2, 3, 0}, {4, 0, 0}, {0, 0, 0}})},
    };
    for (const auto& c : cases) {
        CKyPoint3DArray hull;
        geometry.GetConvexHull(c.points, hull);
        EXPECT_TRUE(hull == c.hull) << c.points.GetCount() << " points, hull of " << hull.GetCount();
    }
}

TEST(EngineArithmeticGeometryPolygonTest, ConvexHullAppends)
{
    const CEngineArithmeticGeometry geometry;
    // The marker shows that the output array is not cleared. Empty input adds nothing to it, not
    // even the filling that a single point gets.
    CKyPoint3DArray hull = Points({{-1, -1, -1}});
    geometry.GetConvexHull(CKyPoint3DArray(), hull);
    EXPECT_EQ(hull.GetCount(), 1);
    // The closing point repeats the first point of this hull, not the first entry of the array. A
    // caller that reuses an array has to empty it first.
    geometry.GetConvexHull(Points({{0, 0, 0}, {4, 0, 0}, {2, 3, 0}}), hull);
    EXPECT_TRUE(hull == Points({{-1, -1, -1}, {0, 0, 0}, {2, 3, 0}, {4, 0, 0}, {0, 0, 0}}));
}

// The polyline and polygon measurements: centroid, length, area, the
// polygon's Feret diameters, and outlines that enclose no area.

#include "Engine/Measure/EngineMeasureManager.h"
#include "Engine/Measure/EngineMeasureObjectPolygon.h"
#include "Engine/Measure/EngineMeasureObjectPolyline.h"
#include "Engine/Measure/FeretSearch.h"
#include "tests/Engine/Measure/MeasureTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

using MeasureTest::LabelPoint;
using MeasureTest::Raw;
using MeasureTest::TypesOf;

namespace {

using Polygon = CEngineMeasureObjectPolygon;
using Polyline = CEngineMeasureObjectPolyline;

constexpr double kPi = std::numbers::pi;

template <typename Shape>
std::unique_ptr<Shape> MakeOutline(const std::vector<CKyPoint3D>& points, CEngineObjectManager* manager = nullptr)
{
    auto shape = std::make_unique<Shape>();
    shape->SetParentManager(manager);
    for (CKyPoint3D p : points)
        shape->AddPoint(p);
    EXPECT_EQ(shape->Completion(), 1);
    return shape;
}

const std::vector<CKyPoint3D> kSquare = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};

TEST(EngineMeasureObjectPolygonTest, TheSquareAsPolygonAndAsPolyline)
{
    for (int live : {0, 1}) {
        CEngineObjectManager manager;
        manager.SetLiveVideoView(live);
        auto polygon = MakeOutline<Polygon>(kSquare, &manager);
        EXPECT_DOUBLE_EQ(Raw(*polygon, 1), 5.0);
        EXPECT_DOUBLE_EQ(Raw(*polygon, 2), live ? -5.0 : 5.0);
        EXPECT_DOUBLE_EQ(Raw(*polygon, 11), 40.0);
        EXPECT_DOUBLE_EQ(Raw(*polygon, 12), 100.0);
        // The polyline's centroid is that of the closed outline too.
        auto polyline = MakeOutline<Polyline>(kSquare, &manager);
        EXPECT_EQ(TypesOf(*polyline), (std::vector<int>{1, 2, 11, 13}));
        EXPECT_DOUBLE_EQ(Raw(*polyline, 1), 5.0);
        EXPECT_DOUBLE_EQ(Raw(*polyline, 2), live ? -5.0 : 5.0);
        EXPECT_DOUBLE_EQ(Raw(*polyline, 11), 30.0);
        EXPECT_EQ(LabelPoint(*polyline, 0), CKyPoint3D(5, 5, 0));
    }
}

// The widths of a square of side 10 across the direction p: 10 (|cos p| + |sin p|).
double SquareMeanWidth()
{
    double sum = 0.0;
    for (int k = 0; k < 360; ++k) {
        const double p = k * 0.5 * kPi / 180.0;
        sum += 10.0 * (std::fabs(std::cos(p)) + std::fabs(std::sin(p)));
    }
    return sum / 360.0;
}

TEST(EngineMeasureObjectPolygonTest, TheFeretDiametersOfTheSquare)
{
    auto polygon = MakeOutline<Polygon>(kSquare);
    // The diagonal the hull meets first, from (0, 0) down to (10, 10) on the screen.
    EXPECT_DOUBLE_EQ(Raw(*polygon, 27), std::sqrt(200.0));
    EXPECT_NEAR(Raw(*polygon, 29), 135.0, 1e-9);
    EXPECT_NEAR(Raw(*polygon, 26), 10.0, 1e-9);
    EXPECT_NEAR(Raw(*polygon, 28), SquareMeanWidth(), 1e-9);
    EXPECT_NEAR(Raw(*polygon, 30), 100.0 * 10.0 / std::sqrt(200.0), 1e-9);
    CEngineMeasureValueSet angle;
    polygon->GetResultValue(29, angle);
    EXPECT_EQ(angle.GetRadiusType(), 1);
}

// The angle of the longest diameter, from its end of smaller x, counter-
// clockwise on the screen and folded into [0, 180).
TEST(EngineMeasureObjectPolygonTest, TheFeretAngleOfTheLongestDiameter)
{
    struct Case
    {
        std::vector<CKyPoint3D> vertices;
        double angle;
    };
    const Case cases[] = {
        {{{0, 0, 0}, {10, 0, 0}}, 0},
        {{{5, 0, 0}, {5, 10, 0}, {5, 20, 0}}, 90},
        {{{0, 0, 0}, {10, 10, 0}}, 135},
        {{{10, 0, 0}, {0, 10, 0}}, 45},
        {{{0, 0, 0}, {30, -10, 0}, {31, -9, 0}}, std::atan2(9.0, 31.0) * 180.0 / kPi},
    };
    for (const Case& c : cases) {
        auto polygon = MakeOutline<Polygon>(c.vertices);
        EXPECT_NEAR(Raw(*polygon, 29), c.angle, 1e-9) << c.angle;
    }
}

std::vector<CKyPoint3D> RandomOutline(std::mt19937& random, int count)
{
    std::uniform_real_distribution<double> u(0.0, 300.0);
    std::vector<CKyPoint3D> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(u(random), u(random), 0.0);
    return points;
}

// The calliper widths do not depend on where the outline lies, nor on the sign
// the Y results take in live video.
TEST(EngineMeasureObjectPolygonTest, TheFeretValuesDoNotChangeWhenThePolygonMoves)
{
    std::mt19937 random(6);
    for (int trial = 0; trial < 20; ++trial) {
        const std::vector<CKyPoint3D> points = RandomOutline(random, 3 + trial * 3);
        auto still = MakeOutline<Polygon>(points);
        CEngineObjectManager live;
        live.SetLiveVideoView(1);
        auto moved = MakeOutline<Polygon>(points, &live);
        for (CKyPoint3D delta : {CKyPoint3D(1000, 1000, 0), CKyPoint3D(-500.25, 333.5, 0)}) {
            moved->OffsetPoint(delta, -1);
            for (int type : {26, 27, 28, 29, 30}) {
                const double expected = Raw(*still, type);
                EXPECT_NEAR(Raw(*moved, type), expected, 1e-9 * (1.0 + std::fabs(expected))) << type;
            }
        }
    }
}

// For a convex outline the mean width is its perimeter over pi (Cauchy); the
// mean over 362 widths with the two at 0 degrees counted again is 0.56 % more
// for a circle.
TEST(EngineMeasureObjectPolygonTest, TheMeanFeretOfARegularPolygonIsItsPerimeterOverPi)
{
    for (int sides : {90, 257, 1000}) {
        std::vector<CKyPoint3D> points;
        for (int i = 0; i < sides; ++i) {
            const double t = 2.0 * kPi * (i + 0.25) / sides;
            points.emplace_back(400.0 + 150.0 * std::cos(t), 300.0 + 150.0 * std::sin(t), 0.0);
        }
        auto polygon = MakeOutline<Polygon>(points);
        const double perimeter = Raw(*polygon, 11);
        EXPECT_NEAR(Raw(*polygon, 28) / (perimeter / kPi), 1.0, 1e-4) << sides;
    }
}

struct Degenerate
{
    const char* name;
    bool closed;
    std::vector<CKyPoint3D> vertices;
    CKyPoint3D centroid;
    double length;
};

void PrintTo(const Degenerate& c, std::ostream* os)
{
    *os << c.name;
}

class DegenerateOutlines : public testing::TestWithParam<Degenerate>
{
};

// Vertices that enclose no area have no centroid of their area: the polygon
// takes the mean of its vertices, the polyline the centroid of its edges by
// length, or the mean when they have no length. The label hangs off it.
TEST_P(DegenerateOutlines, FallBackToAnotherCentroid)
{
    const Degenerate& c = GetParam();
    std::unique_ptr<CEngineDrawObjectBase> shape;
    if (c.closed)
        shape = MakeOutline<Polygon>(c.vertices);
    else
        shape = MakeOutline<Polyline>(c.vertices);
    CEngineMeasureObjectBase& measure = *CEngineMeasureManager::GetMeasureObjectBase(shape.get());
    EXPECT_NEAR(Raw(measure, 1), c.centroid.x, 1e-9);
    EXPECT_NEAR(Raw(measure, 2), c.centroid.y, 1e-9);
    EXPECT_NEAR(Raw(measure, 11), c.length, 1e-9);
    EXPECT_NEAR(LabelPoint(measure, 0).x, c.centroid.x, 1e-9);
    EXPECT_NEAR(LabelPoint(measure, 0).y, c.centroid.y, 1e-9);
    EXPECT_NEAR(LabelPoint(measure, 1).x, c.centroid.x + 50, 1e-9);
    if (c.closed) {
        EXPECT_DOUBLE_EQ(Raw(measure, 12), 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outlines, DegenerateOutlines,
    testing::Values(
        // Twice the distance round.
        Degenerate{"PolygonOfTwo", true, {{0, 0, 0}, {6, 8, 0}}, {3, 4, 0}, 20},
        Degenerate{"PolygonOnALine", true, {{0, 0, 0}, {10, 0, 0}, {12, 0, 0}}, {22.0 / 3.0, 0, 0}, 24},
        Degenerate{"PolygonOnASpot", true, {{3, 4, 0}, {3, 4, 0}, {3, 4, 0}}, {3, 4, 0}, 0},
        // Edges of 10 about x = 5 and of 2 about x = 11.
        Degenerate{"PolylineOnALine", false, {{0, 0, 0}, {10, 0, 0}, {12, 0, 0}}, {6, 0, 0}, 12},
        // Edges of 8 about x = 4 and of 4 about x = 6.
        Degenerate{"PolylineDoublingBack", false, {{0, 2, 0}, {8, 2, 0}, {4, 2, 0}}, {14.0 / 3.0, 2, 0}, 12},
        Degenerate{"PolylineOfTwo", false, {{2, 2, 0}, {4, 6, 0}}, {3, 4, 0}, std::sqrt(20.0)},
        Degenerate{"PolylineOnASpot", false, {{3, 4, 5}, {3, 4, 5}}, {3, 4, 0}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EngineMeasureObjectPolygonTest, VerticesOnOneSpotHaveNoDiameter)
{
    auto polygon = MakeOutline<Polygon>({{3, 4, 0}, {3, 4, 0}, {3, 4, 0}});
    EXPECT_EQ(Raw(*polygon, 27), FeretSearch::kNoDiameter);
    EXPECT_EQ(Raw(*polygon, 27), 2.2250738585072014e-308);
    EXPECT_DOUBLE_EQ(Raw(*polygon, 26), 0.0);
    EXPECT_DOUBLE_EQ(Raw(*polygon, 28), 0.0);
    EXPECT_DOUBLE_EQ(Raw(*polygon, 30), 0.0);
}

// Each Feret result is listed as its own result property says, not as the Y
// result's.
TEST(EngineMeasureObjectPolygonTest, EachFeretResultHasItsOwnVisibleFlag)
{
    CEngineMeasureResultProperties& properties = MeasureTest::ResultProperties(1006);
    const int shown[] = {26, 28, 30};
    const int hidden[] = {2, 27, 29};
    for (int type : shown)
        properties.SetBoolProperty(type, 1);
    for (int type : hidden)
        properties.SetBoolProperty(type, 0);
    auto polygon = MakeOutline<Polygon>(kSquare);
    CEngineMeasureValueSet value;
    for (int type : shown) {
        ASSERT_EQ(polygon->GetResultValue(type, value), 1);
        EXPECT_EQ(value.IsVisible(), 1) << type;
        EXPECT_EQ(value.GetOwnerObject(), polygon.get());
    }
    for (int type : hidden) {
        ASSERT_EQ(polygon->GetResultValue(type, value), 1);
        EXPECT_EQ(value.IsVisible(), 0) << type;
    }
}

TEST(EngineMeasureObjectPolygonTest, OnlyCompletionComputesTheFeretResults)
{
    auto polygon = MakeOutline<Polygon>(kSquare);
    polygon->RemoveTypeResult(27);
    EXPECT_EQ(polygon->CalcResultValue(27), 1);
    EXPECT_TRUE(std::isnan(Raw(*polygon, 27)));
    // A vertex moved completes again.
    CKyPoint3D out(10, 0, 0);
    polygon->OffsetPoint(out, 2);
    EXPECT_DOUBLE_EQ(Raw(*polygon, 27), std::sqrt(20.0 * 20.0 + 10.0 * 10.0));
    EXPECT_DOUBLE_EQ(Raw(*polygon, 11), 10.0 + std::sqrt(200.0) + 20.0 + 10.0);
}

} // namespace

// Circle fits and Feret diameters of random point sets against numpy, which
// measures the same points its own way: the algebraic least-squares circle,
// the largest distance between any two vertices, and the calliper widths over
// 360 directions.

#include "Engine/Measure/EngineMeasureObjectArc.h"
#include "Engine/Measure/EngineMeasureObjectCircle.h"
#include "Engine/Measure/EngineMeasureObjectPolygon.h"
#include "tests/Engine/Measure/MeasureTestSupport.h"
#include "tests/Engine/Measure/ShapeOracle.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

using MeasureTest::Raw;

namespace {

constexpr double kPi = std::numbers::pi;

using Points = std::vector<CKyPoint3D>;

// Sends x and y in vertex order and drops z, which is 0 in these sets.
QJsonArray ToJson(const Points& points)
{
    QJsonArray array;
    for (const CKyPoint3D& p : points)
        array.append(QJsonArray{p.x, p.y});
    return array;
}

// Builds a shape from the points in their order, with no manager set. EXPECT is used since ASSERT
// cannot return from a function that has a result; a shape that fails to complete is therefore
// still handed back, and its values are compared too.
template <typename Shape> std::unique_ptr<Shape> Complete(const Points& points)
{
    auto shape = std::make_unique<Shape>();
    for (CKyPoint3D p : points)
        shape->AddPoint(p);
    EXPECT_EQ(shape->Completion(), 1);
    return shape;
}

// The 1 added to the expected value keeps the tolerance from vanishing near zero. With 1e-7 an
// expected 300 allows about 3e-5 and an expected 0 allows 1e-7. A NaN fails, because its
// comparison is false.
testing::AssertionResult Close(double actual, double expected, double relative)
{
    if (std::fabs(actual - expected) <= relative * (1.0 + std::fabs(expected)))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual << " is not " << expected;
}

// Points round a circle or along an arc of it, a pixel or two off: three of
// them (the circle through them) up to a hundred.
std::vector<Points> RandomCircles()
{
    // A fixed seed gives the same generator sequence on each run, so a failing index can be looked
    // at again. Adding or reordering a draw changes the sets after it.
    std::mt19937 random(8);
    std::uniform_real_distribution<double> centre(100.0, 900.0);
    std::uniform_real_distribution<double> radius(20.0, 300.0);
    // The points are spread over a quarter turn up to a full one.
    std::uniform_real_distribution<double> sweep(0.5 * kPi, 2.0 * kPi);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<Points> circles;
    for (int k = 0; k < 30; ++k) {
        const double cx = centre(random);
        const double cy = centre(random);
        const double r = radius(random);
        const double span = sweep(random);
        const double from = 2.0 * kPi * unit(random);
        // The first five sets have exactly three points; the others have 3 plus 0 to 97, so 3 to
        // 100.
        const int count = k < 5 ? 3 : 3 + static_cast<int>(random() % 98);
        Points points;
        for (int i = 0; i < count; ++i) {
            const double t = from + span * unit(random);
            // Three points stay exactly on the circle, so the fit should give back the circle they
            // were made from.
            const double off = count == 3 ? 0.0 : noise(random);
            points.emplace_back(cx + (r + off) * std::cos(t), cy + (r + off) * std::sin(t), 0.0);
        }
        circles.push_back(points);
    }
    return circles;
}

TEST(EngineMeasureShapeOracleTest, CircleFitsMatchNumpy)
{
    const std::vector<Points> circles = RandomCircles();
    QJsonArray sets;
    for (const Points& points : circles)
        sets.append(ToJson(points));
    // One call measures all the sets, and the answers come back in the same order. A missing
    // "circles" entry becomes an empty array, which the size check below catches.
    const QJsonArray fits = MeasureTest::MeasureWithNumpy({{"circles", sets}})["circles"].toArray();
    // Stops here on a mismatch, since the loop pairs fits and circles by index.
    ASSERT_EQ(fits.size(), static_cast<int>(circles.size()));
    for (size_t k = 0; k < circles.size(); ++k) {
        const QJsonObject fit = fits[static_cast<int>(k)].toObject();
        const double x = fit["x"].toDouble();
        const double y = fit["y"].toDouble();
        const double r = fit["radius"].toDouble();
        // Circle and arc are fitted to the same points and must agree with the same numpy fit. For
        // the circle, results 9 and 12 follow from the fitted radius: a radius of 10 gives 20 and
        // about 314.16.
        auto circle = Complete<CEngineMeasureObjectCircle>(circles[k]);
        EXPECT_TRUE(Close(Raw(*circle, 1), x, 1e-7)) << "circle " << k;
        EXPECT_TRUE(Close(Raw(*circle, 2), y, 1e-7)) << "circle " << k;
        EXPECT_TRUE(Close(Raw(*circle, 8), r, 1e-7)) << "circle " << k;
        EXPECT_TRUE(Close(Raw(*circle, 9), 2.0 * r, 1e-7)) << "circle " << k;
        EXPECT_TRUE(Close(Raw(*circle, 12), kPi * r * r, 1e-7)) << "circle " << k;
        auto arc = Complete<CEngineMeasureObjectArc>(circles[k]);
        EXPECT_TRUE(Close(Raw(*arc, 1), x, 1e-7)) << "arc " << k;
        EXPECT_TRUE(Close(Raw(*arc, 2), y, 1e-7)) << "arc " << k;
        EXPECT_TRUE(Close(Raw(*arc, 8), r, 1e-7)) << "arc " << k;
    }
}

// Two parallel lists: entry k of each belongs to the same polygon.
struct Polygons
{
    std::vector<Points> outlines;
    // Whether the longest diameter is one pair, so that its angle is defined.
    std::vector<bool> oneLongest;
};

// Scattered vertices (a polygon that crosses itself), ragged outlines round a
// circle, and even ellipses, whose opposite vertices lie equally far apart.
Polygons RandomPolygons()
{
    std::mt19937 random(9);
    std::uniform_real_distribution<double> spot(0.0, 600.0);
    std::uniform_real_distribution<double> rag(-10.0, 10.0);
    Polygons polygons;
    for (int k = 0; k < 40; ++k) {
        Points points;
        // Forty polygons in turn give ten of each kind: 0 and 1 scattered, 2 ragged, 3 an ellipse.
        const int kind = k % 4;
        // From 3 to 122 vertices, so triangles can occur as well as dense outlines.
        const int count = 3 + static_cast<int>(random() % 120);
        for (int i = 0; i < count; ++i) {
            const double t = 2.0 * kPi * i / count;
            if (kind <= 1)
                points.emplace_back(spot(random), spot(random), 0.0);
            else if (kind == 2)
                points.emplace_back(400.0 + (150.0 + rag(random)) * std::cos(t),
                                    300.0 + (150.0 + rag(random)) * std::sin(t), 0.0);
            else
                points.emplace_back(400.0 + 150.0 * std::cos(t), 300.0 + 80.0 * std::sin(t + 0.1), 0.0);
        }
        polygons.outlines.push_back(points);
        // Must be pushed once for each outline to keep the lists in step.
        polygons.oneLongest.push_back(kind <= 2);
    }
    return polygons;
}

TEST(EngineMeasureShapeOracleTest, FeretDiametersMatchNumpy)
{
    const Polygons polygons = RandomPolygons();
    QJsonArray sets;
    for (const Points& points : polygons.outlines)
        sets.append(ToJson(points));
    const QJsonArray expected = MeasureTest::MeasureWithNumpy({{"polygons", sets}})["polygons"].toArray();
    ASSERT_EQ(expected.size(), static_cast<int>(polygons.outlines.size()));
    for (size_t k = 0; k < polygons.outlines.size(); ++k) {
        // Polygon k is matched with answer k, which the size check above makes valid.
        const QJsonObject feret = expected[static_cast<int>(k)].toObject();
        auto polygon = Complete<CEngineMeasureObjectPolygon>(polygons.outlines[k]);
        EXPECT_TRUE(Close(Raw(*polygon, 26), feret["minimum"].toDouble(), 1e-9)) << "polygon " << k;
        EXPECT_TRUE(Close(Raw(*polygon, 27), feret["maximum"].toDouble(), 1e-9)) << "polygon " << k;
        EXPECT_TRUE(Close(Raw(*polygon, 28), feret["mean"].toDouble(), 1e-9)) << "polygon " << k;
        // Result 30 is the smallest diameter as a percentage of the largest: 80 against 100 gives
        // 80.
        EXPECT_TRUE(Close(Raw(*polygon, 30), 100.0 * feret["minimum"].toDouble() / feret["maximum"].toDouble(), 1e-9))
            << "polygon " << k;
        // When several pairs are equally long, either side may pick another one and report a
        // different angle, so the ellipses are compared by their diameters alone.
        if (polygons.oneLongest[k]) {
            EXPECT_TRUE(Close(Raw(*polygon, 29), feret["angle"].toDouble(), 1e-9)) << "polygon " << k;
        }
    }
}

} // namespace

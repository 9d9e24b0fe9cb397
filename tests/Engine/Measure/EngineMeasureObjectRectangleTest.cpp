// The rectangle measurement: its results from the five points in any order,
// its label anchor, turned rectangles, and points that give no rectangle.

#include "Engine/Measure/EngineMeasureObjectRectangle.h"
#include "Platform/Dxf/KyDxfEntities.h"
#include "tests/Engine/Measure/MeasureTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <vector>

using MeasureTest::LabelPoint;
using MeasureTest::Raw;
using MeasureTest::TypesOf;

namespace {

using Rectangle = CEngineMeasureObjectRectangle;

std::unique_ptr<Rectangle> MakeRectangle(const std::vector<CKyPoint3D>& points,
                                         CEngineObjectManager* manager = nullptr)
{
    auto rectangle = std::make_unique<Rectangle>();
    rectangle->SetParentManager(manager);
    for (CKyPoint3D p : points)
        rectangle->AddPoint(p);
    return rectangle;
}

struct Case
{
    const char* name;
    std::vector<CKyPoint3D> points;
};

// The rectangle from (0, 0) to (100, 40): two points on its top side, one on
// the bottom and one on each end, whichever of the last three is on the
// bottom.
TEST(EngineMeasureObjectRectangleTest, TheResultsOfTheFivePoints)
{
    const Case cases[] = {
        {"OppositeFirst", {{0, 0, 0}, {100, 0, 0}, {50, 40, 0}, {0, 20, 0}, {100, 20, 0}}},
        {"OppositeSecond", {{0, 0, 0}, {100, 0, 0}, {0, 20, 0}, {50, 40, 0}, {100, 20, 0}}},
        {"OppositeLast", {{0, 0, 0}, {100, 0, 0}, {0, 20, 0}, {100, 20, 0}, {50, 40, 0}}},
        {"BaseRightToLeft", {{100, 0, 0}, {0, 0, 0}, {50, 40, 0}, {100, 20, 0}, {0, 20, 0}}},
    };
    for (int live : {0, 1}) {
        CEngineObjectManager manager;
        manager.SetLiveVideoView(live);
        for (const Case& c : cases) {
            auto rectangle = MakeRectangle(c.points, &manager);
            ASSERT_EQ(rectangle->Completion(), 1) << c.name;
            EXPECT_EQ(TypesOf(*rectangle), (std::vector<int>{1, 2, 11, 12, 24, 25, 13}));
            EXPECT_NEAR(Raw(*rectangle, 1), 50.0, 1e-9) << c.name;
            EXPECT_NEAR(Raw(*rectangle, 2), live ? -20.0 : 20.0, 1e-9) << c.name;
            EXPECT_NEAR(Raw(*rectangle, 11), 280.0, 1e-9) << c.name;
            EXPECT_NEAR(Raw(*rectangle, 12), 4000.0, 1e-9) << c.name;
            EXPECT_NEAR(Raw(*rectangle, 24), 100.0, 1e-9) << c.name;
            EXPECT_NEAR(Raw(*rectangle, 25), 40.0, 1e-9) << c.name;
        }
    }
}

TEST(EngineMeasureObjectRectangleTest, ATurnedRectangle)
{
    const double t = 30.0 * std::numbers::pi / 180.0;
    const auto turned = [&](double x, double y) {
        return CKyPoint3D(300.0 + x * std::cos(t) - y * std::sin(t), 200.0 + x * std::sin(t) + y * std::cos(t),
                          0.0);
    };
    auto rectangle =
        MakeRectangle({turned(0, 0), turned(100, 0), turned(50, 40), turned(0, 20), turned(100, 20)});
    ASSERT_EQ(rectangle->Completion(), 1);
    const CKyPoint3D centre = turned(50, 20);
    EXPECT_NEAR(Raw(*rectangle, 1), centre.x, 1e-9);
    EXPECT_NEAR(Raw(*rectangle, 2), centre.y, 1e-9);
    EXPECT_NEAR(Raw(*rectangle, 11), 280.0, 1e-9);
    EXPECT_NEAR(Raw(*rectangle, 12), 4000.0, 1e-9);
    EXPECT_NEAR(Raw(*rectangle, 24), 100.0, 1e-9);
    EXPECT_NEAR(Raw(*rectangle, 25), 40.0, 1e-9);
}

// Of the last three points the one farthest from the base line is on the
// opposite side; of two as far the earlier.
TEST(EngineMeasureObjectRectangleTest, OfEquallyFarPointsTheEarlierIsOnTheOppositeSide)
{
    // p2 and p3 are both 40 from the base: p2 is opposite, p3 and p4 the ends.
    auto rectangle = MakeRectangle({{0, 0, 0}, {100, 0, 0}, {30, 40, 0}, {80, 40, 0}, {10, 20, 0}});
    ASSERT_EQ(rectangle->Completion(), 1);
    EXPECT_NEAR(Raw(*rectangle, 25), 40.0, 1e-9);
    // The ends through x = 80 and x = 10.
    EXPECT_NEAR(Raw(*rectangle, 24), 70.0, 1e-9);
    EXPECT_NEAR(Raw(*rectangle, 1), 45.0, 1e-9);
}

// The label hangs off the centroid of the five points taken as a polygon in
// their order, not of the corners; when that polygon has no area, off their
// mean.
TEST(EngineMeasureObjectRectangleTest, TheLabelHangsOffTheFivePoints)
{
    auto rectangle = MakeRectangle({{0, 0, 0}, {100, 0, 0}, {50, 40, 0}, {0, 20, 0}, {100, 20, 0}});
    ASSERT_EQ(rectangle->Completion(), 1);
    EXPECT_NEAR(LabelPoint(*rectangle, 0).x, 50.0, 1e-9);
    EXPECT_NEAR(LabelPoint(*rectangle, 0).y, 140.0 / 9.0, 1e-9);

    // These five points enclose as much area one way round as the other; the
    // rectangle runs from x = 50 to 100 and y = 0 to 80.
    auto balanced = MakeRectangle({{0, 0, 0}, {100, 0, 0}, {50, 40, 0}, {0, 80, 0}, {100, 20, 0}});
    ASSERT_EQ(balanced->Completion(), 1);
    EXPECT_NEAR(Raw(*balanced, 1), 75.0, 1e-9);
    EXPECT_NEAR(Raw(*balanced, 2), 40.0, 1e-9);
    EXPECT_NEAR(LabelPoint(*balanced, 0).x, 50.0, 1e-9);
    EXPECT_NEAR(LabelPoint(*balanced, 0).y, 28.0, 1e-9);
    EXPECT_NEAR(LabelPoint(*balanced, 1).x, 100.0, 1e-9);
    EXPECT_NEAR(LabelPoint(*balanced, 1).y, -2.0, 1e-9);
}

// Five points on one line give four corners, two by two on one spot: a
// rectangle of no height whose centre is the corners' mean.
TEST(EngineMeasureObjectRectangleTest, AFlatRectangleTakesTheMeanOfItsCorners)
{
    auto rectangle = MakeRectangle({{0, 0, 0}, {100, 0, 0}, {50, 0, 0}, {20, 0, 0}, {80, 0, 0}});
    ASSERT_EQ(rectangle->Completion(), 1);
    EXPECT_NEAR(Raw(*rectangle, 1), 50.0, 1e-9);
    EXPECT_NEAR(Raw(*rectangle, 2), 0.0, 1e-9);
    EXPECT_NEAR(Raw(*rectangle, 11), 120.0, 1e-9);
    EXPECT_NEAR(Raw(*rectangle, 12), 0.0, 1e-9);
    EXPECT_NEAR(Raw(*rectangle, 24), 60.0, 1e-9);
    EXPECT_NEAR(Raw(*rectangle, 25), 0.0, 1e-9);
    EXPECT_NEAR(LabelPoint(*rectangle, 0).x, 50.0, 1e-9);
    EXPECT_NEAR(LabelPoint(*rectangle, 0).y, 0.0, 1e-9);
}

// Points whose side lines do not give four corners make no rectangle: nothing
// is computed, stored or exported.
TEST(EngineMeasureObjectRectangleTest, WithoutFourCornersThereIsNoRectangle)
{
    const Case cases[] = {
        {"BaseOnOneSpot", {{10, 10, 0}, {10, 10, 0}, {50, 40, 0}, {0, 20, 0}, {100, 20, 0}}},
        {"SixPoints", {{0, 0, 0}, {100, 0, 0}, {50, 40, 0}, {0, 20, 0}, {100, 20, 0}, {50, 50, 0}}},
    };
    for (const Case& c : cases) {
        auto rectangle = MakeRectangle(c.points);
        EXPECT_EQ(rectangle->Completion(), 0) << c.name;
        EXPECT_EQ(rectangle->GetStatus(), CEngineDrawObjectBase::kStatusCreating) << c.name;
        EXPECT_EQ(rectangle->GetResultsCounts(), 0) << c.name;
        EXPECT_EQ(rectangle->GetResultDisplayPtr()->GetPointCount(), 0) << c.name;
        EXPECT_EQ(rectangle->DXFExport(), nullptr) << c.name;
    }
    // A rectangle whose base collapses while a point is dragged loses the
    // result that is asked again.
    auto rectangle = MakeRectangle({{0, 0, 0}, {100, 0, 0}, {50, 40, 0}, {0, 20, 0}, {100, 20, 0}});
    ASSERT_EQ(rectangle->Completion(), 1);
    CKyPoint3D onTheFirst(0, 0, 0);
    rectangle->SetPoint(1, onTheFirst);
    EXPECT_EQ(rectangle->CalcResultValue(12), 1);
    EXPECT_TRUE(std::isnan(Raw(*rectangle, 12)));
    EXPECT_NEAR(Raw(*rectangle, 24), 100.0, 1e-9);
    EXPECT_EQ(rectangle->Completion(), 0);
}

TEST(EngineMeasureObjectRectangleTest, TheExportIsTheClosedOutlineOfTheCorners)
{
    auto rectangle = MakeRectangle({{0, 0, 0}, {100, 0, 0}, {50, 40, 0}, {0, 20, 0}, {100, 20, 0}});
    ASSERT_EQ(rectangle->Completion(), 1);
    std::unique_ptr<CKyDxfEntity> entity(static_cast<CKyDxfEntity*>(rectangle->DXFExport()));
    ASSERT_NE(entity, nullptr);
    ASSERT_EQ(entity->GetEntityType(), KY_DXF_LWPOLYLINE);
    const auto& outline = static_cast<const CKyDxfLwPolyline&>(*entity);
    EXPECT_EQ(outline.flags, CKyDxfLwPolyline::kClosed);
    const double corners[4][2] = {{0, 0}, {0, -40}, {100, -40}, {100, 0}};
    ASSERT_EQ(outline.vertices.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(outline.vertices[i].x, corners[i][0], 1e-9) << i;
        EXPECT_NEAR(outline.vertices[i].y, corners[i][1], 1e-9) << i;
        EXPECT_EQ(outline.vertices[i].bulge, 0.0);
    }
}

} // namespace

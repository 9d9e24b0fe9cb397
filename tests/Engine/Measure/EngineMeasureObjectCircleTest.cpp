// The circle and arc measurements: their values, failed fits, moves, and the
// arc's angles about its centre.

#include "Engine/Measure/EngineMeasureObjectArc.h"
#include "Engine/Measure/EngineMeasureObjectCircle.h"
#include "Engine/Measure/EngineMeasureManager.h"
#include "Platform/Dxf/KyDxfEntities.h"
#include "tests/Engine/Measure/MeasureTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <vector>

using MeasureTest::LabelPoint;
using MeasureTest::Make;
using MeasureTest::Raw;
using MeasureTest::TypesOf;

namespace {

using Circle = CEngineMeasureObjectCircle;
using Arc = CEngineMeasureObjectArc;

constexpr double kPi = std::numbers::pi;

TEST(EngineMeasureObjectCircleTest, TheCircleThroughThreePoints)
{
    for (int live : {0, 1}) {
        CEngineObjectManager manager;
        manager.SetLiveVideoView(live);
        auto circle = Make<Circle>({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, &manager);
        EXPECT_DOUBLE_EQ(Raw(*circle, 1), 5.0);
        EXPECT_DOUBLE_EQ(Raw(*circle, 2), live ? -5.0 : 5.0);
        EXPECT_DOUBLE_EQ(Raw(*circle, 8), std::sqrt(50.0));
        EXPECT_DOUBLE_EQ(Raw(*circle, 9), 2.0 * std::sqrt(50.0));
        EXPECT_DOUBLE_EQ(Raw(*circle, 12), 50.0 * kPi);
        // The label stays in image pixels.
        EXPECT_EQ(LabelPoint(*circle, 0), CKyPoint3D(5, 5, 0));
        EXPECT_EQ(LabelPoint(*circle, 1), CKyPoint3D(55, -25, 0));
    }
}

TEST(EngineMeasureObjectCircleTest, MorePointsAreFittedByLeastSquares)
{
    std::vector<CKyPoint3D> points;
    for (int i = 0; i < 12; ++i) {
        const double t = 2.0 * kPi * i / 12.0;
        // Alternately 1 pixel outside and inside a circle of radius 40.
        const double r = 40.0 + (i % 2 == 0 ? 1.0 : -1.0);
        points.emplace_back(200.0 + r * std::cos(t), 100.0 + r * std::sin(t), 0.0);
    }
    auto circle = std::make_unique<Circle>();
    for (CKyPoint3D p : points)
        circle->AddPoint(p);
    ASSERT_EQ(circle->Completion(), 1);
    EXPECT_NEAR(Raw(*circle, 1), 200.0, 1e-9);
    EXPECT_NEAR(Raw(*circle, 2), 100.0, 1e-9);
    EXPECT_NEAR(Raw(*circle, 8), std::sqrt(40.0 * 40.0 + 1.0), 1e-9);
}

TEST(EngineMeasureObjectCircleTest, PointsOnALineFitNoCircle)
{
    for (bool arc : {false, true}) {
        std::unique_ptr<CEngineDrawObjectBase> shape(arc ? static_cast<CEngineDrawObjectBase*>(new Arc())
                                                          : new Circle());
        for (CKyPoint3D p : {CKyPoint3D(0, 0, 0), CKyPoint3D(5, 5, 0), CKyPoint3D(10, 10, 0)})
            shape->AddPoint(p);
        CEngineMeasureObjectBase& measure = *CEngineMeasureManager::GetMeasureObjectBase(shape.get());
        EXPECT_EQ(shape->Completion(), 0) << arc;
        EXPECT_EQ(shape->GetStatus(), CEngineDrawObjectBase::kStatusCreating);
        EXPECT_EQ(measure.GetResultsCounts(), 0);
        EXPECT_EQ(shape->DXFExport(), nullptr);
    }
}

TEST(EngineMeasureObjectCircleTest, AFailedFitRemovesTheAskedResult)
{
    auto circle = Make<Circle>({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}});
    CKyPoint3D onALine(20, 0, 0);
    circle->SetPoint(2, onALine);
    EXPECT_EQ(circle->CalcResultValue(8), 1);
    EXPECT_TRUE(std::isnan(Raw(*circle, 8)));
    // The others stay as they were until asked.
    EXPECT_EQ(TypesOf(*circle), (std::vector<int>{1, 2, 9, 12, 13}));
    EXPECT_DOUBLE_EQ(Raw(*circle, 1), 5.0);
    // Fewer than three points: nothing is asked.
    circle->RemoveAtPoint(2);
    EXPECT_EQ(circle->CalcResultValue(1), 0);
    EXPECT_DOUBLE_EQ(Raw(*circle, 1), 5.0);
}

TEST(EngineMeasureObjectCircleTest, TheArcHasNoArea)
{
    auto arc = Make<Arc>({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}});
    EXPECT_EQ(arc->CalcResultValue(12), 1);
    EXPECT_EQ(TypesOf(*arc), (std::vector<int>{1, 2, 8, 9, 13}));
    EXPECT_DOUBLE_EQ(Raw(*arc, 8), std::sqrt(50.0));
}

TEST(EngineMeasureObjectCircleTest, MovingAllPointsMovesTheCentreAndTheLabel)
{
    auto circle = Make<Circle>({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}});
    CKyPoint3D delta(5, 5, 0);
    circle->OffsetPoint(delta, -1);
    EXPECT_DOUBLE_EQ(Raw(*circle, 1), 10.0);
    EXPECT_DOUBLE_EQ(Raw(*circle, 2), 10.0);
    // Re-anchored at the new centre by the completion, then moved by the offset.
    EXPECT_EQ(LabelPoint(*circle, 0), CKyPoint3D(15, 15, 0));
    // One point: results and label follow the new circle, through (5, 5),
    // (25, 5) and (5, 15).
    CKyPoint3D right(10, 0, 0);
    circle->OffsetPoint(right, 1);
    EXPECT_DOUBLE_EQ(Raw(*circle, 1), 15.0);
    EXPECT_DOUBLE_EQ(Raw(*circle, 2), 10.0);
    EXPECT_EQ(LabelPoint(*circle, 0), CKyPoint3D(15, 10, 0));
}

// Points at the angles (degrees, counter-clockwise on the screen) about (200,
// 200), radius 100; on a nanometre grid, so that the right angles are exact.
std::unique_ptr<Arc> ArcAt(std::initializer_list<double> degrees)
{
    const auto grid = [](double v) { return std::round(v * 1e9) / 1e9; };
    auto arc = std::make_unique<Arc>();
    for (double a : degrees) {
        CKyPoint3D p(200.0 + grid(100.0 * std::cos(a * kPi / 180.0)), 200.0 - grid(100.0 * std::sin(a * kPi / 180.0)),
                     0.0);
        arc->AddPoint(p);
    }
    EXPECT_EQ(arc->Completion(), 1);
    return arc;
}

struct ArcCase
{
    const char* name;
    std::initializer_list<double> degrees;
    // The exported arc runs counter-clockwise from start to end.
    double start;
    double end;
    double gap;
};

// The export leaves out the largest gap between the points; of equal gaps the
// first in ascending order wins, the wrap-around gap counting first.
TEST(EngineMeasureObjectCircleTest, TheExportedArcLeavesOutTheLargestGap)
{
    const ArcCase cases[] = {
        {"GapAcrossZero", {10, 20, 90}, 10, 90, 280},
        {"GapInside", {350, 10, 200}, 200, 10, 190},
        {"InAnyOrder", {90, 10, 20}, 10, 90, 280},
        // A point level with the centre on its right is at 360.
        {"EqualGaps", {0, 90, 180, 270}, 90, 360, 90},
    };
    for (const ArcCase& c : cases) {
        auto arc = ArcAt(c.degrees);
        // The angles of the export are written back into the arc.
        arc->SetStart(-1);
        arc->SetEnd(-1);
        arc->SetEndDf(-1);
        std::unique_ptr<CKyDxfEntity> entity(static_cast<CKyDxfEntity*>(arc->DXFExport()));
        ASSERT_NE(entity, nullptr) << c.name;
        ASSERT_EQ(entity->GetEntityType(), KY_DXF_ARC);
        const auto& exported = static_cast<const CKyDxfArc&>(*entity);
        EXPECT_NEAR(exported.staAngle * 180.0 / kPi, c.start, 1e-6) << c.name;
        EXPECT_NEAR(exported.endAngle * 180.0 / kPi, c.end, 1e-6) << c.name;
        EXPECT_NEAR(arc->GetEndDf(), c.gap, 1e-6) << c.name;
        EXPECT_NEAR(arc->GetEndAngle(), c.start, 1e-6) << c.name;
        EXPECT_NEAR(arc->GetStartAngle(), c.end, 1e-6) << c.name;
        EXPECT_NEAR(exported.radius, 100.0, 1e-6);
        EXPECT_NEAR(exported.basePoint.x, 200.0, 1e-6);
        EXPECT_NEAR(exported.basePoint.y, -200.0, 1e-6);
    }
}

TEST(EngineMeasureObjectCircleTest, AClonedArcKeepsItsAngles)
{
    auto arc = ArcAt({10, 20, 90});
    std::unique_ptr<CEngineDrawObjectBase> copy(arc->AllocateObject(1));
    auto* clone = dynamic_cast<Arc*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_DOUBLE_EQ(clone->GetStartAngle(), arc->GetStartAngle());
    EXPECT_DOUBLE_EQ(clone->GetEndAngle(), arc->GetEndAngle());
    EXPECT_DOUBLE_EQ(clone->GetEndDf(), arc->GetEndDf());
    EXPECT_NEAR(clone->GetEndDf(), 280.0, 1e-6);
}

} // namespace

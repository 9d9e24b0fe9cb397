// The ellipse measurement: its nine results in one pass, and its DXF ellipse
// with the major axis as the fit turns it.

#include "Engine/Measure/EngineMeasureObjectEllipse.h"
#include "Platform/Dxf/KyDxfEntities.h"
#include "tests/Engine/Measure/MeasureTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>

using MeasureTest::LabelPoint;
using MeasureTest::Raw;
using MeasureTest::TypesOf;

namespace {

using Ellipse = CEngineMeasureObjectEllipse;

constexpr double kPi = std::numbers::pi;
// The fit works on single-precision points.
constexpr double kFit = 1e-3;

// count points of the ellipse about (cx, cy) with semi-axes a and b, its a
// axis turned by angle degrees counter-clockwise on the screen.
std::unique_ptr<Ellipse> MakeEllipse(double cx, double cy, double a, double b, double angle, int count = 5,
                                     CEngineObjectManager* manager = nullptr, bool complete = true)
{
    auto ellipse = std::make_unique<Ellipse>();
    ellipse->SetParentManager(manager);
    const double c = std::cos(angle * kPi / 180.0);
    const double s = std::sin(angle * kPi / 180.0);
    for (int i = 0; i < count; ++i) {
        const double t = 2.0 * kPi * i / count + 0.4;
        const double u = a * std::cos(t);
        const double v = b * std::sin(t);
        // y up on the screen is -y in the image.
        CKyPoint3D p(cx + u * c - v * s, cy - (u * s + v * c), 0.0);
        ellipse->AddPoint(p);
    }
    if (complete) {
        EXPECT_EQ(ellipse->Completion(), 1);
    }
    return ellipse;
}

TEST(EngineMeasureObjectEllipseTest, TheAxesOfAnUprightEllipse)
{
    for (int live : {0, 1}) {
        CEngineObjectManager manager;
        manager.SetLiveVideoView(live);
        auto ellipse = MakeEllipse(100, 50, 40, 20, 0, 5, &manager);
        EXPECT_EQ(TypesOf(*ellipse), (std::vector<int>{1, 2, 20, 21, 22, 23, 12, 7, 13}));
        EXPECT_NEAR(Raw(*ellipse, 1), 100.0, kFit);
        EXPECT_NEAR(Raw(*ellipse, 2), live ? -50.0 : 50.0, kFit);
        EXPECT_NEAR(Raw(*ellipse, 20), 40.0, kFit);
        EXPECT_NEAR(Raw(*ellipse, 21), 20.0, kFit);
        EXPECT_NEAR(Raw(*ellipse, 22), 80.0, kFit);
        EXPECT_NEAR(Raw(*ellipse, 23), 40.0, kFit);
        EXPECT_NEAR(Raw(*ellipse, 12), 800.0 * kPi, 0.1);
        // A horizontal major axis.
        EXPECT_NEAR(std::remainder(Raw(*ellipse, 7), 180.0), 0.0, 0.01);
        EXPECT_NEAR(LabelPoint(*ellipse, 0).x, 100.0, kFit);
        EXPECT_NEAR(LabelPoint(*ellipse, 0).y, 50.0, kFit);
        EXPECT_NEAR(LabelPoint(*ellipse, 1).x, 150.0, kFit);
        EXPECT_NEAR(LabelPoint(*ellipse, 1).y, 20.0, kFit);
    }
}

TEST(EngineMeasureObjectEllipseTest, TheAngleIsThatOfTheMajorAxis)
{
    for (double angle : {30.0, 75.0, 120.0, 160.0}) {
        auto ellipse = MakeEllipse(300, 200, 60, 25, angle, 8);
        // The axis has no direction: the angle is that of either end.
        EXPECT_NEAR(std::remainder(Raw(*ellipse, 7) - angle, 180.0), 0.0, 0.01) << angle;
        EXPECT_NEAR(Raw(*ellipse, 20), 60.0, kFit);
        EXPECT_NEAR(Raw(*ellipse, 21), 25.0, kFit);
    }
}

TEST(EngineMeasureObjectEllipseTest, CalcResultValueLeavesTheResultsAsTheyAre)
{
    auto ellipse = MakeEllipse(100, 50, 40, 20, 0);
    CKyPoint3D moved(500, 500, 0);
    ellipse->SetPoint(0, moved);
    for (int type : {1, 2, 20, 7, 13, 4})
        EXPECT_EQ(ellipse->CalcResultValue(type), 1);
    EXPECT_EQ(ellipse->GetResultsCounts(), 9);
    EXPECT_NEAR(Raw(*ellipse, 1), 100.0, kFit);
    // Fewer than five points.
    ellipse->RemoveAtPoint(0);
    EXPECT_EQ(ellipse->CalcResultValue(1), 0);
    EXPECT_EQ(ellipse->Completion(), 0);
    EXPECT_NEAR(Raw(*ellipse, 1), 100.0, kFit);
}

TEST(EngineMeasureObjectEllipseTest, PointsOnALineMakeNoEllipse)
{
    auto ellipse = std::make_unique<Ellipse>();
    for (int i = 0; i < 6; ++i) {
        CKyPoint3D p(10.0 * i, 5.0 * i, 0.0);
        ellipse->AddPoint(p);
    }
    EXPECT_EQ(ellipse->Completion(), 0);
    EXPECT_EQ(ellipse->GetResultsCounts(), 0);
    EXPECT_EQ(ellipse->DXFExport(), nullptr);
}

// The drawing's y points up: the centre is mirrored once, and an axis that
// rises to the right on the screen rises to the right in the drawing.
TEST(EngineMeasureObjectEllipseTest, TheExportedEllipseKeepsItsTurnInAFrameWithYUp)
{
    for (double angle : {0.0, 30.0, 120.0}) {
        auto ellipse = MakeEllipse(100, 50, 40, 20, angle, 6);
        std::unique_ptr<CKyDxfEntity> entity(static_cast<CKyDxfEntity*>(ellipse->DXFExport()));
        ASSERT_NE(entity, nullptr);
        ASSERT_EQ(entity->GetEntityType(), KY_DXF_ELLIPSE);
        const auto& exported = static_cast<const CKyDxfEllipse&>(*entity);
        EXPECT_NEAR(exported.basePoint.x, 100.0, kFit);
        EXPECT_NEAR(exported.basePoint.y, -50.0, kFit);
        EXPECT_NEAR(std::hypot(exported.secPoint.x, exported.secPoint.y), 40.0, kFit);
        // The major axis's direction, either end: as stored, counter-clockwise.
        const double direction = std::atan2(exported.secPoint.y, exported.secPoint.x) * 180.0 / kPi;
        EXPECT_NEAR(std::remainder(direction - angle, 180.0), 0.0, 0.01) << angle;
        // Exactly (a cos, a sin) of the angle result.
        const double stored = Raw(*ellipse, 7) * kPi / 180.0;
        EXPECT_NEAR(exported.secPoint.x, Raw(*ellipse, 20) * std::cos(stored), 1e-9);
        EXPECT_NEAR(exported.secPoint.y, Raw(*ellipse, 20) * std::sin(stored), 1e-9);
        EXPECT_NEAR(exported.ratio, 0.5, kFit);
        EXPECT_DOUBLE_EQ(exported.staParam, 0.0);
        EXPECT_DOUBLE_EQ(exported.endParam, 2.0 * kPi);
    }
}

} // namespace

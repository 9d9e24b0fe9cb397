/*
 * Checks the ellipse shape, which needs five points for its fit. The Ellipse helper samples a
 * known ellipse and feeds the samples to the shape, so the tests can work out where the axis ends
 * must lie and compare them with rendered pixels, bounds and hit results. Up to completion the
 * shape previews its outline but has no bounds and passes the view test wherever it lies.
 */
#include "tests/Engine/Draw/ShapeTestSupport.h"

#include "Engine/Draw/EngineDrawObjectEllipse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace ShapeTest;

namespace {

class EllipseTest : public testing::Test
{
protected:
    void SetUp() override { UseVividColoursEverywhere(); }
};

// Points of the ellipse about (cx, cy) with semi-axes a and b whose a axis is
// turned counter-clockwise on the screen by the angle.
std::unique_ptr<CEngineDrawObjectEllipse> Ellipse(double cx, double cy, double a, double b, double degrees,
                                                  int count = 6, bool complete = true)
{
    auto ellipse = std::make_unique<CEngineDrawObjectEllipse>();
    const double turn = degrees * std::numbers::pi / 180.0;
    for (int i = 0; i < count; ++i) {
        // With six samples the offset of 0.3 radians gives about 17, 77, 137, 197, 257 and 317
        // degrees. None is an axis end, so an outline pixel found there comes from the fitted
        // curve and not from an entered point.
        const double u = 2.0 * std::numbers::pi * i / count + 0.3;
        const double x = a * std::cos(u);
        const double y = b * std::sin(u);
        // The y part is subtracted because image rows grow downwards. At 90 degrees the end of the
        // a axis, x = a and y = 0, goes to (cx, cy - a), straight above the centre.
        CKyPoint3D p(cx + x * std::cos(turn) - y * std::sin(turn), cy - (x * std::sin(turn) + y * std::cos(turn)),
                     0.0);
        ellipse->AddPoint(p);
    }
    if (complete) {
        // The completing call sits inside the expectation. A failed fit is reported here, but the
        // ellipse is still returned and the test goes on.
        EXPECT_EQ(ellipse->Completion(), 1);
    }
    return ellipse;
}

TEST_F(EllipseTest, DrawnAtZoomAndOrigin)
{
    auto ellipse = Ellipse(100, 100, 40, 20, 0);
    const QImage unit = Render(*ellipse, 1.0, {0.5, 0.5, 0});
    EXPECT_TRUE(Tinted(unit, 140, 100, kLine));
    EXPECT_TRUE(Tinted(unit, 100, 80, kLine));
    EXPECT_TRUE(IsBlack(unit, 100, 100));
    EXPECT_TRUE(IsBlack(unit, 120, 100));
    // Zoom 0.5 and origin (50.5, 50.5): centre (100.5, 100.5), a 20, b 10.
    const QImage half = Render(*ellipse, 0.5, {50.5, 50.5, 0});
    EXPECT_TRUE(Tinted(half, 120, 100, kLine));
    EXPECT_TRUE(Tinted(half, 100, 90, kLine));
    EXPECT_TRUE(IsBlack(half, 140, 100));
}

TEST_F(EllipseTest, FittedAngleTurnsTheMajorAxisCounterClockwise)
{
    auto ellipse = Ellipse(100, 100, 40, 20, 90);
    const QImage image = Render(*ellipse, 1.0, {0.5, 0.5, 0});
    EXPECT_TRUE(Tinted(image, 100, 60, kLine));
    EXPECT_TRUE(Tinted(image, 120, 100, kLine));
    EXPECT_TRUE(IsBlack(image, 140, 100));
    auto tilted = Ellipse(100, 100, 40, 10, 45);
    const QImage diagonal = Render(*tilted, 1.0, {0.5, 0.5, 0});
    // The a axis runs up to the right on the screen: its end near (128.8, 72.2).
    EXPECT_TRUE(LitNear(diagonal, 128, 72));
    // 40 * cos(45) is about 28.3, so a clockwise turn would put the axis end at (128.8, 128.8)
    // instead.
    EXPECT_FALSE(LitNear(diagonal, 128, 128, 3));
}

TEST_F(EllipseTest, TurnsWithTheCameraAngleInLiveVideo)
{
    LiveManager manager({100.5, 100.5, 0});
    auto ellipse = Ellipse(100, 100, 40, 20, 0);
    ellipse->SetParentManager(&manager);
    const QImage turned = Render(*ellipse, 1.0, {0.5, 0.5, 0}, 0, 90.0);
    EXPECT_TRUE(Tinted(turned, 100, 140, kLine));
    // After the turn only the b axis lies along this row, and it ends at x = 120.
    EXPECT_TRUE(IsBlack(turned, 140, 100));
    EXPECT_TRUE(Tinted(Render(*ellipse, 1.0, {0.5, 0.5, 0}, 1, 90.0), 140, 100, kDiagramLine));
}

TEST_F(EllipseTest, SelectionAndRenderTypeColours)
{
    auto ellipse = Ellipse(100, 100, 40, 20, 0);
    ellipse->SetSelected(1);
    EXPECT_TRUE(Tinted(Render(*ellipse, 1.0, {0.5, 0.5, 0}), 100, 80, kSelected));
    EXPECT_TRUE(Tinted(Render(*ellipse, 1.0, {0.5, 0.5, 0}, 1), 100, 80, kDiagramSelected));
    ellipse->SetSelected(0);
    ellipse->SetOptionalStatus(1);
    EXPECT_TRUE(Tinted(Render(*ellipse, 1.0, {0.5, 0.5, 0}, 2), 100, 80, kMacromapCreated));
}

TEST_F(EllipseTest, FourPointsBeingEnteredShowOnlyHandles)
{
    auto four = Ellipse(100, 100, 40, 20, 0, 4, false);
    const QImage image = Render(*four, 1.0, {0.5, 0.5, 0});
    EXPECT_TRUE(IsBlack(image, 100, 80));
    EXPECT_GT(LitPixels(image), 100);
    EXPECT_EQ(four->Completion(), 0);
    auto five = Ellipse(100, 100, 40, 20, 0, 5, false);
    // The second of five samples lies at about 89 degrees, close to the top end (100, 80), so the
    // bottom end is probed, well away from the entered points.
    EXPECT_TRUE(Tinted(Render(*five, 1.0, {0.5, 0.5, 0}, 2), 100, 120, kLine));
}

TEST_F(EllipseTest, BoundsHaveHalfSideAPlusBWhateverTheAngle)
{
    for (double degrees : {0.0, 30.0, 90.0}) {
        // The square is not the tight box: at 0 degrees the curve spans only 80 to 120 by 95 to
        // 105, while a + b = 25 gives 75 to 125 at each angle. The tolerance absorbs rounding in
        // the fit.
        const CKyRect bound = Ellipse(100, 100, 20, 5, degrees)->GetBoundRect();
        EXPECT_NEAR(bound.left, 75, 1e-4) << degrees;
        EXPECT_NEAR(bound.right, 125, 1e-4) << degrees;
        EXPECT_NEAR(bound.top, 75, 1e-4) << degrees;
        EXPECT_NEAR(bound.bottom, 125, 1e-4) << degrees;
    }
    EXPECT_TRUE(Ellipse(100, 100, 20, 5, 0, 6, false)->GetBoundRect() == CKyRect());
}

TEST_F(EllipseTest, IncompleteEllipseIsAlwaysInView)
{
    auto ellipse = Ellipse(100, 100, 40, 20, 0, 6, false);
    QSizeF size(10, 10);
    // The origin moves the curve to x from -940 to -860, far outside a view 10 wide. The
    // incomplete ellipse still counts as in view; after Completion the same call gives 0.
    EXPECT_EQ(ellipse->IsValidViewPort(size, 1.0, {-1000, 0, 0}, 0.0), 1);
    ellipse->Completion();
    EXPECT_EQ(ellipse->IsValidViewPort(size, 1.0, {-1000, 0, 0}, 0.0), 0);
    QSizeF view(200, 200);
    EXPECT_EQ(ellipse->IsValidViewPort(view, 1.0, {0, 0, 0}, 0.0), 1);
}

struct HitCase
{
    const char* name;
    CKyPoint3DArray region;
    int pointMode;
    int expected;
};

class EllipseHits : public EllipseTest, public testing::WithParamInterface<HitCase>
{
};

TEST_P(EllipseHits, HitTest)
{
    auto ellipse = Ellipse(100, 100, 40, 20, 0);
    CKyPoint3DArray region = GetParam().region;
    EXPECT_EQ(ellipse->HitTest(region, GetParam().pointMode), GetParam().expected);
}

// (60, 100) and (100, 120) are axis ends and not sampled points, so even point mode reports the
// whole shape, -2. The square from (50, 70) to (150, 130) encloses the curve, which spans 60 to
// 140 by 80 to 120. The region about the centre touches no outline and misses.
INSTANTIATE_TEST_SUITE_P(Cases, EllipseHits,
                         testing::Values(HitCase{"OutlineCrossesInPointMode", Around(60, 100), 1, -2},
                                         HitCase{"OutlineCrosses", Around(100, 120), 0, -2},
                                         HitCase{"InsideTheEllipse", Around(100, 100, 5), 0, -1},
                                         HitCase{"EverythingInside", Square(50, 70, 150, 130), 0, -2},
                                         HitCase{"Outside", Around(150, 150), 1, -1},
                                         HitCase{"RegionOfNoPoints", CKyPoint3DArray(), 1, -1}),
                         [](const testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

TEST_F(EllipseTest, PointInsideTheRegionIsReportedInPointMode)
{
    auto ellipse = Ellipse(100, 100, 40, 20, 0);
    CKyPoint3D p;
    // The position is read back from the shape, so the expected index does not depend on repeating
    // the sampling formula.
    ellipse->GetPoint(2, p);
    CKyPoint3DArray region = Around(p.x, p.y);
    EXPECT_EQ(ellipse->HitTest(region, 1), 2);
}

TEST_F(EllipseTest, CloneIsAnEllipseOfItsOwn)
{
    auto ellipse = Ellipse(100, 100, 40, 20, 0);
    std::unique_ptr<CEngineDrawObjectBase> clone(ellipse->AllocateObject(1));
    EXPECT_EQ(clone->GetType(), 4);
    EXPECT_NE(clone->GetUUID(), ellipse->GetUUID());
    EXPECT_TRUE(clone->GetBoundRect() == ellipse->GetBoundRect());
}

} // namespace

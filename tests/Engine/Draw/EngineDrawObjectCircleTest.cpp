/*
 * Checks the circle shape fitted through entered points: how it is drawn, hit, bounded, tested
 * against a view and cloned. The drawing checks render it with a zoom, an origin, a render type
 * and an angle, then probe pixels where outline or handles must or must not appear. An image point
 * lands at point times zoom plus origin, so half-pixel origins put whole coordinates on pixel
 * centres. Render type 0 is the normal view, 1 the diagram, 2 the macromap.
 */
#include "tests/Engine/Draw/ShapeTestSupport.h"

#include "Engine/Draw/EngineDrawObjectCircle.h"

#include <gtest/gtest.h>

using namespace ShapeTest;

namespace {

class CircleTest : public testing::Test
{
protected:
    void SetUp() override { UseVividColoursEverywhere(); }
};

// The circle about (50, 50) with radius 30.
std::unique_ptr<CEngineDrawObjectCircle> Circle(bool complete = true)
{
    // All three points lie 30 from (50, 50). The leftmost point (20, 50) is not among them, so a
    // lit pixel there shows that the fit worked.
    return Make<CEngineDrawObjectCircle>({{50, 20, 0}, {80, 50, 0}, {50, 80, 0}}, complete);
}

TEST_F(CircleTest, DrawnAtZoomAndOrigin)
{
    auto circle = Circle();
    const QImage unit = Render(*circle, 1.0, {0.5, 0.5, 0});
    EXPECT_TRUE(Tinted(unit, 50, 20, kLine));
    EXPECT_TRUE(Tinted(unit, 20, 50, kLine));
    EXPECT_TRUE(IsBlack(unit, 50, 50));
    // Zoom 2, origin (10.5, 10.5): centre (110.5, 110.5), radius 60.
    const QImage zoomed = Render(*circle, 2.0, {10.5, 10.5, 0});
    EXPECT_TRUE(Tinted(zoomed, 110, 50, kLine));
    EXPECT_TRUE(Tinted(zoomed, 170, 110, kLine));
    EXPECT_TRUE(IsBlack(zoomed, 50, 20));
}

TEST_F(CircleTest, TurnsAboutTheFrameCentreInLiveVideo)
{
    // The turning centre is a target position: under the 0.5 origin used below, (100.5, 100.5) is
    // image point (100, 100).
    LiveManager manager({100.5, 100.5, 0});
    auto circle = Make<CEngineDrawObjectCircle>({{150, 80, 0}, {170, 100, 0}, {150, 120, 0}});
    circle->SetParentManager(&manager);
    // Centre (150, 100) turned by 90 degrees: (100, 150); its top at (100, 130).
    const QImage turned = Render(*circle, 1.0, {0.5, 0.5, 0}, 0, 90.0);
    EXPECT_TRUE(Tinted(turned, 100, 130, kLine));
    EXPECT_TRUE(IsBlack(turned, 150, 80));
    const QImage diagram = Render(*circle, 1.0, {0.5, 0.5, 0}, 1, 90.0);
    EXPECT_TRUE(Tinted(diagram, 150, 80, kDiagramLine));
}

TEST_F(CircleTest, DiagramAndMacromapColours)
{
    auto circle = Circle();
    circle->SetSelected(1);
    EXPECT_TRUE(Tinted(Render(*circle, 1.0, {0.5, 0.5, 0}), 20, 50, kSelected));
    EXPECT_TRUE(Tinted(Render(*circle, 1.0, {0.5, 0.5, 0}, 1), 20, 50, kDiagramSelected));
    // One object runs through the test, so its state carries over: selection is cleared before
    // hiding it, and the last two checks see it hidden with status 3, drawn in the macromap but
    // absent from the normal view.
    circle->SetSelected(0);
    circle->SetVisible(0);
    EXPECT_TRUE(Tinted(Render(*circle, 1.0, {0.5, 0.5, 0}, 1), 50, 20, kDiagramHidden));
    circle->SetOptionalStatus(3);
    EXPECT_TRUE(Tinted(Render(*circle, 1.0, {0.5, 0.5, 0}, 2), 50, 20, kMacromapCurrent));
    EXPECT_EQ(LitPixels(Render(*circle, 1.0, {0.5, 0.5, 0}, 0)), 0);
}

TEST_F(CircleTest, CompleteCircleShowsNoHandlesOutsideTheNormalView)
{
    auto circle = Circle();
    circle->SetSelected(1);
    // The handle at (80.5, 50.5) is filled at (78, 50), off the circle line.
    EXPECT_TRUE(At(Render(*circle, 1.0, {0.5, 0.5, 0}), 78, 50, kGradient));
    EXPECT_TRUE(IsBlack(Render(*circle, 1.0, {0.5, 0.5, 0}, 1), 78, 50));
    EXPECT_TRUE(IsBlack(Render(*circle, 1.0, {0.5, 0.5, 0}, 2), 78, 50));
}

TEST_F(CircleTest, BeingEnteredShowsHandlesAndFromThreePointsTheCircle)
{
    auto two = Make<CEngineDrawObjectCircle>({{50, 20, 0}, {80, 50, 0}}, false);
    const QImage handles = Render(*two, 1.0, {0.5, 0.5, 0}, 1);
    EXPECT_TRUE(At(handles, 80, 48, kGradient));
    // Two points determine no circle, so only their handles appear.
    EXPECT_TRUE(IsBlack(handles, 20, 50));
    auto three = Circle(false);
    const QImage preview = Render(*three, 1.0, {0.5, 0.5, 0}, 1);
    EXPECT_TRUE(Tinted(preview, 20, 50, kLine)); // the plain colour, not the diagram's
    EXPECT_TRUE(At(preview, 80, 48, kGradient));
}

TEST_F(CircleTest, CollinearPointsGiveNoCircle)
{
    auto circle = Make<CEngineDrawObjectCircle>({{10, 10, 0}, {20, 20, 0}, {30, 30, 0}}, false);
    EXPECT_EQ(circle->Completion(), 0);
    EXPECT_EQ(circle->GetStatus(), 0);
    const QImage image = Render(*circle, 1.0, {0.5, 0.5, 0});
    EXPECT_TRUE(At(image, 20, 18, kGradient));
    // (40, 40) continues the row of the three points: no straight line is drawn in place of the
    // circle.
    EXPECT_TRUE(IsBlack(image, 40, 40));
}

TEST_F(CircleTest, ViewTestOfTheCompleteCircleUsesItsSquare)
{
    // All points outside the view, the bounding square overlapping it.
    auto circle = Make<CEngineDrawObjectCircle>({{-50, 100, 0}, {250, 100, 0}, {100, -50, 0}});
    QSizeF size(200, 200);
    // The fitted circle has centre (100, 100) and radius 150. Even the view's corners, about 141
    // away, lie inside it, so no outline is in view, yet its square from -50 to 250 covers the
    // view and counts.
    EXPECT_EQ(circle->IsValidViewPort(size, 1.0, {0, 0, 0}, 0.0), 1);
    auto entered = Make<CEngineDrawObjectCircle>({{-50, 100, 0}, {250, 100, 0}, {100, -50, 0}}, false);
    // Before completion the square does not count, and all three points are outside.
    EXPECT_EQ(entered->IsValidViewPort(size, 1.0, {0, 0, 0}, 0.0), 0);
    auto away = Make<CEngineDrawObjectCircle>({{300, 300, 0}, {320, 320, 0}, {300, 340, 0}});
    EXPECT_EQ(away->IsValidViewPort(size, 1.0, {0, 0, 0}, 0.0), 0);
}

TEST_F(CircleTest, BoundsAreTheSquareOfTheFittedCircle)
{
    EXPECT_TRUE(Circle()->GetBoundRect() == CKyRect(20, 20, 80, 80));
    EXPECT_TRUE(Circle(false)->GetBoundRect() == CKyRect());
}

struct HitCase
{
    const char* name;
    CKyPoint3DArray region;
    int pointMode;
    // An index from 0 up names the vertex found, -2 means the shape as a whole and -1 a miss.
    int expected;
};

class CircleHits : public CircleTest, public testing::WithParamInterface<HitCase>
{
};

TEST_P(CircleHits, HitTest)
{
    auto circle = Circle();
    CKyPoint3DArray region = GetParam().region;
    EXPECT_EQ(circle->HitTest(region, GetParam().pointMode), GetParam().expected);
}

// The circle is an outline, not a disc: a region well inside it misses. 21.2132 is 30 / sqrt(2),
// which puts that region on the outline at 45 degrees. Square(40, 10, 90, 90) holds the three
// entered points and hits, although the circle reaches left to x = 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, CircleHits,
    testing::Values(HitCase{"PointInPointMode", Around(80, 50), 1, 1},
                    HitCase{"OutlineCrossesInPointMode", Around(20, 50), 1, -2},
                    HitCase{"OutlineCrosses", Around(50 + 21.2132, 50 + 21.2132), 0, -2},
                    HitCase{"AllPointsInsideRegion", Square(40, 10, 90, 90), 0, -2},
                    HitCase{"InsideTheCircle", Around(50, 50, 5), 0, -1}, HitCase{"Outside", Around(0, 0), 0, -1},
                    HitCase{"RegionOfThreePoints", CKyPoint3DArray(), 1, -1}),
    [](const testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

TEST_F(CircleTest, IncompleteCircleMisses)
{
    CKyPoint3DArray region = Around(80, 50);
    EXPECT_EQ(Circle(false)->HitTest(region, 1), -1);
}

TEST_F(CircleTest, CloneKeepsThePointsUnderANewIdentity)
{
    auto circle = Circle();
    std::unique_ptr<CEngineDrawObjectBase> clone(circle->AllocateObject(1));
    EXPECT_EQ(clone->GetType(), 3);
    EXPECT_NE(clone->GetUUID(), circle->GetUUID());
    EXPECT_TRUE(*clone->GetPoints() == *circle->GetPoints());
    EXPECT_TRUE(clone->GetBoundRect() == CKyRect(20, 20, 80, 80));
}

} // namespace

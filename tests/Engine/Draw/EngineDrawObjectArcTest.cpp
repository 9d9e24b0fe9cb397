/*
 * Builds arcs from points at chosen angles on a known circle, so that the expected angles, pixels
 * and bounds can be worked out by hand. Three points fix the circle; the stored start and end
 * angles bound the largest gap between neighbouring points, and the arc drawn is the rest of the
 * circle. ArcThrough adds the points and, unless told otherwise, calls Completion, which works
 * those angles out. Without that call the arc counts as still being entered, which changes its
 * colours, bounds and visibility.
 */
#include "tests/Engine/Draw/ShapeTestSupport.h"

#include "Engine/Draw/EngineDrawObjectArc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

using namespace ShapeTest;

namespace {

class ArcTest : public testing::Test
{
protected:
    // Runs before each test body, so the colours are in place before an arc is constructed and
    // takes its own copy of the display properties.
    void SetUp() override { UseVividColoursEverywhere(); }
};

// The point at the angle (degrees, counter-clockwise on the screen) on the
// circle about (100, 100) of radius 50.
CKyPoint3D OnCircle(double degrees)
{
    const double a = degrees * std::numbers::pi / 180.0;
    // The sine is subtracted because y grows downwards in the image: 90 degrees gives (100, 50),
    // the top of the circle.
    return CKyPoint3D(100.0 + 50.0 * std::cos(a), 100.0 - 50.0 * std::sin(a), 0.0);
}

std::unique_ptr<CEngineDrawObjectArc> ArcThrough(std::vector<double> degrees, bool complete = true)
{
    auto arc = std::make_unique<CEngineDrawObjectArc>();
    for (double d : degrees) {
        CKyPoint3D p = OnCircle(d);
        arc->AddPoint(p);
    }
    if (complete) {
        // EXPECT, since the fatal ASSERT macros can't be used in a function that returns a value.
        EXPECT_EQ(arc->Completion(), 1);
    }
    return arc;
}

TEST_F(ArcTest, CompletionFindsTheLargestGapWhateverThePointOrder)
{
    // The gaps are 90 (10 to 100), 100 (100 to 200) and 170 (200 round to 10). The last is the
    // largest, so start is 200, end is 10 and EndDf is its width.
    std::array<double, 3> degrees = {10, 100, 200};
    // next_permutation stops after the descending order, so starting from the sorted one visits
    // all six.
    std::sort(degrees.begin(), degrees.end());
    do {
        auto arc = ArcThrough({degrees[0], degrees[1], degrees[2]});
        EXPECT_NEAR(arc->GetStartAngle(), 200, 1e-6);
        EXPECT_NEAR(arc->GetEndAngle(), 10, 1e-6);
        EXPECT_NEAR(arc->GetEndDf(), 170, 1e-6);
        EXPECT_EQ(arc->GetStatus(), 1);
    } while (std::next_permutation(degrees.begin(), degrees.end()));
}

TEST_F(ArcTest, PointStraightRightOfTheCentreHasAngle360)
{
    // With 0 counted as 360 the order is 90, 180, 360. The largest gap is then 180 to 360, and the
    // end angle reads 360 rather than 0.
    auto arc = ArcThrough({0, 90, 180});
    EXPECT_NEAR(arc->GetEndAngle(), 360, 1e-6);
    EXPECT_NEAR(arc->GetStartAngle(), 180, 1e-6);
    EXPECT_NEAR(arc->GetEndDf(), 180, 1e-6);
}

TEST_F(ArcTest, OfEqualGapsTheFirstInAscendingOrderWins)
{
    // All three gaps are 120 degrees. The one chosen leads up to the smallest angle, 90, and so
    // starts at 330, across the wrap.
    auto arc = ArcThrough({210, 90, 330});
    EXPECT_NEAR(arc->GetEndAngle(), 90, 1e-6);
    EXPECT_NEAR(arc->GetStartAngle(), 330, 1e-6);
}

TEST_F(ArcTest, AngleSorterIsAscending)
{
    const double a = 1.0;
    const double b = 2.0;
    // Takes pointers and answers -1, 0 or 1, in the manner of a qsort comparison.
    EXPECT_EQ(CEngineDrawObjectArc::PtAngleSorter(&a, &b), -1);
    EXPECT_EQ(CEngineDrawObjectArc::PtAngleSorter(&b, &a), 1);
    EXPECT_EQ(CEngineDrawObjectArc::PtAngleSorter(&a, &a), 0);
}

TEST_F(ArcTest, DrawsTheCoveredPartOfTheCircleOnly)
{
    auto arc = ArcThrough({10, 100, 200});
    const QImage image = Render(*arc, 1.0, {0.5, 0.5, 0});
    EXPECT_TRUE(Tinted(image, 100, 50, kLine)); // 90 degrees, covered
    EXPECT_TRUE(Tinted(image, 50, 100, kLine)); // 180 degrees, covered
    EXPECT_TRUE(IsBlack(image, 100, 150));      // 270 degrees, in the gap
    // 40 right of and 30 below the centre is 50 away, so on the circle at about 323 degrees,
    // inside the gap.
    EXPECT_TRUE(IsBlack(image, 140, 130));
}

TEST_F(ArcTest, TurnsWithTheCameraAngleInLiveVideo)
{
    LiveManager manager({100.5, 100.5, 0});
    auto arc = ArcThrough({10, 100, 200});
    arc->SetParentManager(&manager);
    // Turned clockwise by 90 degrees: the top goes right, the gap goes left.
    const QImage turned = Render(*arc, 1.0, {0.5, 0.5, 0}, 0, 90.0);
    EXPECT_TRUE(Tinted(turned, 150, 100, kLine));
    EXPECT_TRUE(Tinted(turned, 100, 50, kLine));
    // The gap from 200 to 370 degrees becomes 110 to 280, which takes in this point at 180.
    EXPECT_TRUE(IsBlack(turned, 50, 100));
}

TEST_F(ArcTest, ArcBeingEnteredHasItsStateAndRenderTypeColours)
{
    auto arc = ArcThrough({10, 100, 200}, false);
    arc->SetSelected(1);
    const QImage selected = Render(*arc, 1.0, {0.5, 0.5, 0});
    EXPECT_TRUE(Tinted(selected, 50, 100, kSelected));
    // The gap stays empty here too, so drawing finds it without Completion having been called.
    EXPECT_TRUE(IsBlack(selected, 100, 150));
    EXPECT_TRUE(Tinted(Render(*arc, 1.0, {0.5, 0.5, 0}, 1), 50, 100, kDiagramSelected));
    // Its handles show in every render type.
    const CKyPoint3D p = OnCircle(100);
    EXPECT_TRUE(At(Render(*arc, 1.0, {0.5, 0.5, 0}, 2), int(p.x), int(p.y) + 2, kGradient, 40));
}

TEST_F(ArcTest, TwoPointsBeingEnteredDrawOnlyTheirHandles)
{
    auto arc = ArcThrough({10, 100}, false);
    const QImage image = Render(*arc, 1.0, {0.5, 0.5, 0});
    EXPECT_TRUE(IsBlack(image, 50, 100));
    EXPECT_GT(LitPixels(image), 0);
    // The whole circle would be about 314 pixels long, so this limit rules it out while leaving
    // room for two handles.
    EXPECT_LT(LitPixels(image), 120);
}

TEST_F(ArcTest, BoundsAreTheWholeCircle)
{
    // The points all lie near the top, yet the box spans the full circle, 50 to 150 both ways.
    // Before completion it is a default rectangle.
    const CKyRect bound = ArcThrough({80, 90, 100})->GetBoundRect();
    EXPECT_NEAR(bound.left, 50, 1e-6);
    EXPECT_NEAR(bound.right, 150, 1e-6);
    EXPECT_NEAR(bound.top, 50, 1e-6);
    EXPECT_NEAR(bound.bottom, 150, 1e-6);
    EXPECT_TRUE(ArcThrough({80, 90, 100}, false)->GetBoundRect() == CKyRect());
}

TEST_F(ArcTest, IncompleteArcIsAlwaysInView)
{
    auto arc = ArcThrough({10, 100, 200}, false);
    QSizeF size(10, 10);
    // The view is far from the circle, so the answer 1 comes from the arc being incomplete; the
    // same call gives 0 once it is complete.
    EXPECT_EQ(arc->IsValidViewPort(size, 1.0, {-1000, -1000, 0}, 0.0), 1);
    EXPECT_TRUE(arc->Completion());
    EXPECT_EQ(arc->IsValidViewPort(size, 1.0, {-1000, -1000, 0}, 0.0), 0);
}

struct HitCase
{
    const char* name;
    CKyPoint3DArray region;
    int pointMode;
    // A hit on the 100 degree point, second of the three, gives 1, its index. -2 means the curve
    // itself was hit and -1 that nothing was.
    int expected;
};

class ArcHits : public ArcTest, public testing::WithParamInterface<HitCase>
{
};

TEST_P(ArcHits, HitTest)
{
    auto arc = ArcThrough({10, 100, 200});
    CKyPoint3DArray region = GetParam().region;
    EXPECT_EQ(arc->HitTest(region, GetParam().pointMode), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArcHits,
    testing::Values(HitCase{"PointInPointMode", Around(OnCircle(100).x, OnCircle(100).y), 1, 1},
                    HitCase{"ArcCrossesInPointMode", Around(100, 50), 1, -2},
                    HitCase{"ArcCrosses", Around(50, 100), 0, -2},
                    HitCase{"OnlyTheMissingPartCrosses", Around(100, 150), 1, -1},
                    HitCase{"InsideTheCircle", Around(100, 100, 5), 0, -1},
                    HitCase{"RegionOfNoPoints", CKyPoint3DArray(), 0, -1}),
    [](const testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

TEST_F(ArcTest, CloneCarriesTheAngles)
{
    auto arc = ArcThrough({10, 100, 200});
    // The caller owns the object AllocateObject returns, hence the unique_ptr.
    std::unique_ptr<CEngineDrawObjectBase> copy(arc->AllocateObject(1));
    auto* clone = static_cast<CEngineDrawObjectArc*>(copy.get());
    EXPECT_EQ(clone->GetType(), 8);
    EXPECT_DOUBLE_EQ(clone->GetStartAngle(), arc->GetStartAngle());
    EXPECT_DOUBLE_EQ(clone->GetEndAngle(), arc->GetEndAngle());
    EXPECT_DOUBLE_EQ(clone->GetEndDf(), arc->GetEndDf());
}

TEST_F(ArcTest, FailedCompletionKeepsTheStoredAngles)
{
    auto arc = std::make_unique<CEngineDrawObjectArc>();
    arc->SetStart(30);
    arc->SetEnd(60);
    arc->SetEndDf(330);
    // These points lie on one line, so no circle passes through them. Completion returns 0 and
    // must leave the three values set above as they were.
    for (CKyPoint3D p : {CKyPoint3D(0, 0, 0), CKyPoint3D(1, 1, 0), CKyPoint3D(2, 2, 0)})
        arc->AddPoint(p);
    EXPECT_EQ(arc->Completion(), 0);
    EXPECT_EQ(arc->GetStartAngle(), 30);
    EXPECT_EQ(arc->GetEndAngle(), 60);
    EXPECT_EQ(arc->GetEndDf(), 330);
}

} // namespace

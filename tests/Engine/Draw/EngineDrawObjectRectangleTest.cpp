/*
 * Checks a rectangle that is built from five points: two for a base line and three that fix the
 * opposite side and the two ends. The static corner calculation is tested first with plain
 * numbers, then completion, which stores the four corners in the object. Bounds, drawing, view
 * test and edge hits work from those corners, whereas handles and point hits use the five stored
 * points. A copy therefore has to be completed again before it can be seen or hit by its edges.
 */
#include "tests/Engine/Draw/ShapeTestSupport.h"

#include "Engine/Draw/EngineDrawObjectRectangle.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ShapeTest;

namespace {

class RectangleTest : public testing::Test
{
protected:
    void SetUp() override { UseVividColoursEverywhere(); }
};

// Compares x and y in order, so a test also fixes where the corner list starts and which way round
// it goes.
void ExpectCorners(const CKyPoint3DArray& corners, const std::vector<CKyPoint3D>& expected)
{
    // Stops the helper on a count mismatch, so the loop cannot index past the shorter list. The
    // calling test itself goes on.
    ASSERT_EQ(corners.GetCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < corners.GetCount(); ++i) {
        EXPECT_NEAR(corners[i].x, expected[i].x, 1e-9) << "corner " << i;
        EXPECT_NEAR(corners[i].y, expected[i].y, 1e-9) << "corner " << i;
    }
}

CKyPoint3DArray Points(std::initializer_list<CKyPoint3D> points)
{
    CKyPoint3DArray array;
    for (const CKyPoint3D& p : points)
        array.Add(p);
    return array;
}

// In the first case the base is y 0 and (3, 5) is farthest from it, which gives a height of 5. The
// remaining points end the rectangle at x 8 and x 12. Each list runs from the foot of the first
// end, out to the opposite side, across, and back to the base.
TEST_F(RectangleTest, FarthestPointGivesTheOppositeSide)
{
    ExpectCorners(CEngineDrawObjectRectangle::Corners(Points({{0, 0, 0}, {10, 0, 0}, {3, 5, 0}, {8, 1, 0}, {12, 2, 0}})),
                  {{8, 0, 0}, {8, 5, 0}, {12, 5, 0}, {12, 0, 0}});
    // p4 farthest: p2 and p3 give the end sides, in that order.
    ExpectCorners(CEngineDrawObjectRectangle::Corners(Points({{0, 0, 0}, {10, 0, 0}, {3, 1, 0}, {8, 2, 0}, {5, 7, 0}})),
                  {{3, 0, 0}, {3, 7, 0}, {8, 7, 0}, {8, 0, 0}});
    // A tie keeps the earlier point as the opposite point.
    ExpectCorners(CEngineDrawObjectRectangle::Corners(Points({{0, 0, 0}, {10, 0, 0}, {3, 4, 0}, {8, 4, 0}, {5, 1, 0}})),
                  {{8, 0, 0}, {8, 4, 0}, {5, 4, 0}, {5, 0, 0}});
}

// Both end points project to x 4 on the base, so the corners coincide in pairs. The result still
// has four corners instead of being refused.
TEST_F(RectangleTest, SidePointsOnOnePerpendicularGiveZeroWidth)
{
    ExpectCorners(CEngineDrawObjectRectangle::Corners(Points({{0, 0, 0}, {10, 0, 0}, {4, 6, 0}, {4, 1, 0}, {4, 3, 0}})),
                  {{4, 0, 0}, {4, 6, 0}, {4, 6, 0}, {4, 0, 0}});
}

// Four points are too few and six are too many. The corners from the earlier success stay in place
// when a later completion fails.
TEST_F(RectangleTest, CompletionNeedsExactlyFivePoints)
{
    auto rectangle = Make<CEngineDrawObjectRectangle>({{0, 0, 0}, {10, 0, 0}, {3, 5, 0}, {8, 1, 0}}, false);
    EXPECT_EQ(rectangle->Completion(), 0);
    CKyPoint3D fifth(12, 2, 0);
    rectangle->AddPoint(fifth);
    EXPECT_EQ(rectangle->Completion(), 1);
    EXPECT_EQ(rectangle->GetVertex().GetCount(), 4);
    CKyPoint3D sixth(1, 1, 0);
    rectangle->AddPoint(sixth);
    // Put back to 0 first, so that the result below is decided by the six points and not by the
    // earlier completion.
    rectangle->SetStatus(0);
    EXPECT_EQ(rectangle->Completion(), 0);
    EXPECT_EQ(rectangle->GetStatus(), 0);
    EXPECT_EQ(rectangle->GetVertex().GetCount(), 4);
}

TEST_F(RectangleTest, TiltedRectangleIsBoundedByItsCorners)
{
    // The base runs along the diagonal; the box of the corners is larger than the rectangle.
    auto rectangle = Make<CEngineDrawObjectRectangle>({{0, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}, {10, 10, 0}});
    // The point (0, 10) projects to (5, 5) on the diagonal, so the opposite side is shifted by
    // (-5, 5). The corners are (0, 0), (-5, 5), (5, 15) and (10, 10), which span x from -5 to 10
    // and y from 0 to 15.
    const CKyRect bound = rectangle->GetBoundRect();
    EXPECT_NEAR(bound.left, -5, 1e-9);
    EXPECT_NEAR(bound.top, 0, 1e-9);
    EXPECT_NEAR(bound.right, 10, 1e-9);
    EXPECT_NEAR(bound.bottom, 15, 1e-9);
    EXPECT_TRUE(Make<CEngineDrawObjectRectangle>({{0, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}, {10, 10, 0}}, false)
                    ->GetBoundRect() == CKyRect());
}

// Corners (20, 20), (20, 80), (120, 80), (120, 20).
std::unique_ptr<CEngineDrawObjectRectangle> Box(bool complete = true)
{
    // The base is y 20, (60, 80) is farthest and sets the other side to y 80, and the last two
    // points end the box at x 20 and x 120.
    return Make<CEngineDrawObjectRectangle>({{0, 20, 0}, {200, 20, 0}, {60, 80, 0}, {20, 50, 0}, {120, 40, 0}},
                                            complete);
}

TEST_F(RectangleTest, DrawnAtZoomAndOrigin)
{
    auto box = Box();
    const QImage image = Render(*box, 1.0, {0.5, 0.5, 0});
    EXPECT_TRUE(At(image, 70, 20, kLine));
    EXPECT_TRUE(At(image, 70, 80, kLine));
    EXPECT_TRUE(At(image, 20, 50, kLine));
    EXPECT_TRUE(At(image, 120, 50, kLine));
    EXPECT_TRUE(IsBlack(image, 10, 20)); // the base line beyond the corners is not drawn
    EXPECT_TRUE(IsBlack(image, 70, 50));
    const QImage zoomed = Render(*box, 0.5, {50.5, 50.5, 0});
    // At zoom 0.5 the box spans x 60.5 to 110.5 and y 60.5 to 90.5, so the probes sit mid-way
    // along the top and right edges.
    EXPECT_TRUE(At(zoomed, 85, 60, kLine));
    EXPECT_TRUE(At(zoomed, 110, 75, kLine));
}

// The centre of the turn is where the corner (20, 20) is drawn, so that corner stays put and the
// edges swing around it.
TEST_F(RectangleTest, TurnsWithTheCameraAngleInLiveVideo)
{
    LiveManager manager({20.5, 20.5, 0});
    auto box = Box();
    box->SetParentManager(&manager);
    const QImage turned = Render(*box, 1.0, {0.5, 0.5, 0}, 0, 90.0);
    EXPECT_TRUE(At(turned, 20, 70, kLine)); // the top edge turned down
    EXPECT_TRUE(IsBlack(turned, 70, 20));
}

// Handles mark the five points that were entered, not the computed corners, and appear for a
// selected box in render type 0 but not in type 1.
TEST_F(RectangleTest, DiagramColoursAndSelectedHandlesAtTheStoredPoints)
{
    auto box = Box();
    box->SetSelected(1);
    const QImage normal = Render(*box, 1.0, {0.5, 0.5, 0});
    EXPECT_TRUE(At(normal, 70, 80, kSelected));
    // A handle at the stored point (20, 50), which is no corner.
    EXPECT_TRUE(At(normal, 21, 51, kGradient));
    const QImage diagram = Render(*box, 1.0, {0.5, 0.5, 0}, 1);
    EXPECT_TRUE(At(diagram, 70, 80, kDiagramSelected));
    EXPECT_TRUE(IsBlack(diagram, 21, 51));
    box->SetSelected(0);
    box->SetOptionalStatus(1);
    EXPECT_TRUE(At(Render(*box, 1.0, {0.5, 0.5, 0}, 2), 70, 80, kMacromapCreated));
}

// With three points there are no corners yet, so the base line between the first two is drawn
// together with the handles. The view test returns 1 in this state, even for an origin far off to
// the side.
TEST_F(RectangleTest, BeingEnteredShowsTheBaseLineAndSmallHandles)
{
    auto box = Make<CEngineDrawObjectRectangle>({{20, 20, 0}, {120, 20, 0}, {60, 80, 0}}, false);
    box->SetSelected(1);
    const QImage image = Render(*box, 1.0, {0.5, 0.5, 0});
    EXPECT_TRUE(At(image, 70, 20, kLine)); // plain colour even when selected
    EXPECT_FALSE(IsBlack(image, 60, 79));  // radius 2 reaches one pixel above
    EXPECT_TRUE(IsBlack(image, 60, 77));   // but not three
    QSizeF size(10, 10);
    EXPECT_EQ(box->IsValidViewPort(size, 1.0, {-1000, 0, 0}, 0.0), 1);
}

TEST_F(RectangleTest, CompleteRectangleOutsideTheViewIsNotDrawn)
{
    auto box = Box();
    QSizeF size(200, 200);
    EXPECT_EQ(box->IsValidViewPort(size, 1.0, {0, 0, 0}, 0.0), 1);
    EXPECT_EQ(box->IsValidViewPort(size, 1.0, {-1000, 0, 0}, 0.0), 0);
    // No corner in the view, the top edge across it.
    EXPECT_EQ(box->IsValidViewPort(size, 4.0, {-150, -50, 0}, 0.0), 1);
    // A rectangle around the whole view touches none of it.
    EXPECT_EQ(box->IsValidViewPort(size, 10.0, {-500, -500, 0}, 0.0), 0);
}

// A point in point mode gives its index, and the inside of the box counts as empty. The large
// square reaches out to x -10 and 210 because the base points at x 0 and 200 must lie inside it
// too, not just the corners.
TEST_F(RectangleTest, HitTest)
{
    auto box = Box();
    struct Case
    {
        CKyPoint3DArray region;
        int pointMode;
        int expected;
    };
    const Case cases[] = {
        {Around(60, 80), 1, 2},             // a stored point in point mode
        {Around(70, 20), 1, -2},            // an edge crosses
        {Around(70, 50), 0, -1},            // inside, touching nothing
        {Around(10, 10), 1, -1},            // outside
        {Square(-10, 0, 210, 90), 0, -2},   // every stored point inside
        {CKyPoint3DArray(), 0, -1},         // no region
    };
    for (const Case& c : cases) {
        CKyPoint3DArray region = c.region;
        EXPECT_EQ(box->HitTest(region, c.pointMode), c.expected);
    }
}

// Without corners the copy fails the view test and its edges cannot be hit. Completion() computes
// them from the five copied points, after which the same region gives -2.
TEST_F(RectangleTest, CopyHasThePointsButNoCornersUntilItsCompletion)
{
    auto box = Box();
    std::unique_ptr<CEngineDrawObjectBase> copy(box->AllocateObject(1));
    auto* clone = static_cast<CEngineDrawObjectRectangle*>(copy.get());
    EXPECT_EQ(clone->GetType(), 7);
    EXPECT_EQ(clone->GetPointCount(), 5);
    EXPECT_EQ(clone->GetVertex().GetCount(), 0);
    QSizeF size(200, 200);
    EXPECT_EQ(clone->IsValidViewPort(size, 1.0, {0, 0, 0}, 0.0), 0);
    CKyPoint3DArray edge = Around(70, 20);
    EXPECT_EQ(clone->HitTest(edge, 1), -1);
    EXPECT_EQ(clone->Completion(), 1);
    EXPECT_EQ(clone->HitTest(edge, 1), -2);
}

} // namespace

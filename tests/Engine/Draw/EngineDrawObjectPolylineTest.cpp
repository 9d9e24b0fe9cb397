/*
 * Checks how open and closed point chains are drawn, hit, bounded and copied, by rendering them
 * into an image and probing single pixels. Each test body runs once per shape class, and kClosed
 * marks the places where the two differ. The pixel positions follow target = point * zoom +
 * origin, with origins ending in .5 so that lines run through pixel centres. Most tests start from
 * the same three-point corner, either complete or still being entered, since that state decides on
 * handles, hits and bounds.
 */
#include "tests/Engine/Draw/ShapeTestSupport.h"

#include "Engine/Draw/EngineDrawObjectPolygon.h"
#include "Engine/Draw/EngineDrawObjectPolyline.h"

#include <gtest/gtest.h>

using namespace ShapeTest;

namespace {

// The polyline and the polygon share everything but the closing edge.
template <typename Shape>
class ChainTest : public testing::Test
{
protected:
    void SetUp() override { UseVividColoursEverywhere(); }
    // Fixed at compile time from the shape type. Tests reach it through this->, because the
    // fixture is a dependent base class in a typed test.
    static constexpr bool kClosed = std::is_same_v<Shape, CEngineDrawObjectPolygon>;

    // (20, 20), (120, 20), (120, 120) on the target at zoom 1 and origin (0.5, 0.5).
    static std::unique_ptr<Shape> Corner(bool complete = true)
    {
        return Make<Shape>({{20, 20, 0}, {120, 20, 0}, {120, 120, 0}}, complete);
    }
};

using ChainKinds = testing::Types<CEngineDrawObjectPolyline, CEngineDrawObjectPolygon>;
TYPED_TEST_SUITE(ChainTest, ChainKinds);

// One point is too few and two are enough, even when both are the same point. A status of 2
// already set survives a further Completion().
TYPED_TEST(ChainTest, KindAndCompletion)
{
    TypeParam shape;
    EXPECT_EQ(shape.GetType(), this->kClosed ? 6 : 5);
    EXPECT_EQ(shape.IsValidMultiPoints(), 1);
    CKyPoint3D p(1, 1, 0);
    shape.AddPoint(p);
    EXPECT_EQ(shape.Completion(), 0);
    shape.AddPoint(p);
    EXPECT_EQ(shape.Completion(), 1);
    shape.SetStatus(2);
    EXPECT_EQ(shape.Completion(), 1);
    EXPECT_EQ(shape.GetStatus(), 2);
}

TYPED_TEST(ChainTest, OnlyThePolygonDrawsTheClosingEdge)
{
    auto shape = this->Corner();
    const QImage image = Render(*shape, 1.0, {0.5, 0.5, 0});
    // Samples the middle of each edge: (70, 20) lies halfway from x 20 to 120, and (120, 70)
    // halfway down the second edge.
    EXPECT_TRUE(At(image, 70, 20, kLine));
    EXPECT_TRUE(At(image, 120, 70, kLine));
    EXPECT_EQ(!IsBlack(image, 70, 70), this->kClosed); // on the closing diagonal
    // At zoom 2 and origin (-19.5, -19.5) the first edge runs on row 20 from 20 to 220.
    const QImage zoomed = Render(*shape, 2.0, {-19.5, -19.5, 0});
    EXPECT_TRUE(At(zoomed, 150, 20, kLine));
}

// With two points the closing edge runs back over the first one, so both kinds must show the same
// single line.
TYPED_TEST(ChainTest, PolygonOfTwoPointsHasOneEdge)
{
    auto shape = Make<TypeParam>({{20, 20, 0}, {120, 20, 0}});
    const QImage image = Render(*shape, 1.0, {0.5, 0.5, 0});
    EXPECT_TRUE(At(image, 70, 20, kLine));
}

TYPED_TEST(ChainTest, TurnsWithTheCameraAngleInLiveVideo)
{
    // Declared before the shape, so it is destroyed after the shape that was given its address.
    LiveManager manager({20.5, 20.5, 0});
    auto shape = this->Corner();
    shape->SetParentManager(&manager);
    // Turned by 90 degrees about the first point: the first edge points down.
    const QImage turned = Render(*shape, 1.0, {0.5, 0.5, 0}, 0, 90.0);
    // The middle of the first edge lies (50, 0) from the centre of the turn. Turned by 90 degrees
    // that becomes (0, 50), hence pixel (20, 70), and its old place at (70, 20) is empty.
    EXPECT_TRUE(At(turned, 20, 70, kLine));
    EXPECT_TRUE(IsBlack(turned, 70, 20));
}

// Selection picks a different colour in render type 0 than in type 1. Hiding empties the normal
// view, including the handles of a shape being entered, while types 1 and 2 still draw it.
TYPED_TEST(ChainTest, EdgeColoursFollowStateAndRenderTypeInEveryStatus)
{
    for (bool complete : {true, false}) {
        auto shape = this->Corner(complete);
        shape->SetSelected(1);
        EXPECT_TRUE(At(Render(*shape, 1.0, {0.5, 0.5, 0}), 70, 20, kSelected)) << complete;
        EXPECT_TRUE(At(Render(*shape, 1.0, {0.5, 0.5, 0}, 1), 70, 20, kDiagramSelected)) << complete;
        shape->SetSelected(0);
        shape->SetVisible(0);
        EXPECT_TRUE(At(Render(*shape, 1.0, {0.5, 0.5, 0}, 1), 70, 20, kDiagramHidden)) << complete;
        EXPECT_EQ(LitPixels(Render(*shape, 1.0, {0.5, 0.5, 0}, 0)), 0) << complete;
        shape->SetOptionalStatus(2);
        // The macro-map colour at alpha 0.1 over black.
        EXPECT_TRUE(At(Render(*shape, 1.0, {0.5, 0.5, 0}, 2), 70, 20, KyColorFromRgb(5, 15, 5))) << complete;
    }
}

TYPED_TEST(ChainTest, MouseOverUnderlaysEveryEdge)
{
    auto shape = this->Corner();
    shape->SetMouseOvered(1);
    const QImage image = Render(*shape, 1.0, {0.5, 0.5, 0});
    // One pixel beside each edge shows the halo, while the edge itself keeps its line colour, so
    // the halo has to be painted first.
    EXPECT_TRUE(At(image, 70, 21, kHalo));
    EXPECT_TRUE(At(image, 121, 70, kHalo));
    EXPECT_TRUE(At(image, 70, 20, kLine));
}

// The probe at (120, 122) lies past the end of the last edge at y 120 and off the diagonal, so a
// lit pixel there can come from the handle alone.
TYPED_TEST(ChainTest, HandlesWhileEnteredInEveryRenderTypeAndWhenSelectedInTheNormalView)
{
    // The handle about (120.5, 120.5) is filled at (120, 122).
    auto entered = this->Corner(false);
    for (int renderType : {0, 1, 2})
        EXPECT_TRUE(At(Render(*entered, 1.0, {0.5, 0.5, 0}, renderType), 120, 122, kGradient)) << renderType;
    auto complete = this->Corner();
    EXPECT_TRUE(IsBlack(Render(*complete, 1.0, {0.5, 0.5, 0}), 120, 122));
    complete->SetSelected(1);
    EXPECT_TRUE(At(Render(*complete, 1.0, {0.5, 0.5, 0}), 120, 122, kGradient));
    EXPECT_TRUE(IsBlack(Render(*complete, 1.0, {0.5, 0.5, 0}, 1), 120, 122));
}

TYPED_TEST(ChainTest, OnlyTheHandleUnderTheMouseHasTheMouseOverColours)
{
    auto shape = this->Corner(false);
    // Point indices count from 0, so this is the corner at (120, 20). Its probe (120, 22) also
    // lies on the second edge, which means that handles must be painted over edges.
    shape->SetMouseOveredPoint(1);
    const QImage image = Render(*shape, 1.0, {0.5, 0.5, 0});
    EXPECT_TRUE(At(image, 20, 22, kGradient));
    EXPECT_TRUE(At(image, 120, 22, kGradientOvered));
    EXPECT_TRUE(At(image, 120, 122, kGradient));
}

TYPED_TEST(ChainTest, OnePointShowsOnlyItsHandle)
{
    auto shape = Make<TypeParam>({{50, 50, 0}}, false);
    const QImage image = Render(*shape, 1.0, {0.5, 0.5, 0});
    EXPECT_TRUE(At(image, 50, 52, kGradient));
    // An upper limit on lit pixels rules out a stray line without fixing the exact size of the
    // handle.
    EXPECT_LT(LitPixels(image), 60);
}

// The three drawn edges run along x -50, y -50 and x 250, all outside a 200 by 200 view. The edge
// from (250, 100) back to (-50, 100) passes through it on row 100.
TYPED_TEST(ChainTest, ClosingEdgeCountsForThePolygonsViewTestOnly)
{
    // Both points outside the view; only the edge back from the last to the
    // first crosses it.
    auto shape = Make<TypeParam>({{-50, 100, 0}, {-50, -50, 0}, {250, -50, 0}, {250, 100, 0}});
    QSizeF size(200, 200);
    EXPECT_EQ(shape->IsValidViewPort(size, 1.0, {0, 0, 0}, 0.0), this->kClosed ? 1 : 0);
    EXPECT_EQ(LitPixels(Render(*shape, 1.0, {0.5, 0.5, 0})) > 0, this->kClosed);
}

TYPED_TEST(ChainTest, HitTest)
{
    auto shape = this->Corner();
    struct Case
    {
        CKyPoint3DArray region;
        int pointMode;
        // A result of 0 or more is the index of the point that was hit, -2 means the shape as a
        // whole, and -1 means no hit.
        int expected;
    };
    const Case cases[] = {
        {Around(120, 20), 1, 1},              // the last point inside in point mode
        {Square(10, 10, 130, 130), 0, -2},    // every point inside
        {Around(70, 20), 1, -2},              // an edge crosses
        {Around(70, 70), 1, this->kClosed ? -2 : -1}, // only the closing edge crosses
        {Around(100, 60), 0, -1},             // inside the corner, away from the edges
        {CKyPoint3DArray(), 0, -1},           // no region to cross
    };
    for (const Case& c : cases) {
        CKyPoint3DArray region = c.region;
        EXPECT_EQ(shape->HitTest(region, c.pointMode), c.expected);
    }
    // A chain still being entered is not hit, even though the region holds its second point, which
    // gave 1 for the complete chain.
    auto entered = this->Corner(false);
    CKyPoint3DArray region = Around(120, 20);
    EXPECT_EQ(entered->HitTest(region, 1), -1);
}

// Bounds exist once the chain is complete; before that the result is a default rectangle.
TYPED_TEST(ChainTest, BoundsOfTheCompleteChain)
{
    EXPECT_TRUE(this->Corner()->GetBoundRect() == CKyRect(20, 20, 120, 120));
    EXPECT_TRUE(this->Corner(false)->GetBoundRect() == CKyRect());
}

TYPED_TEST(ChainTest, CloneIsOfTheSameKind)
{
    auto shape = this->Corner();
    // The caller owns the new object, so it goes straight into a unique_ptr. The copy has equal
    // points but an identifier of its own.
    std::unique_ptr<CEngineDrawObjectBase> clone(shape->AllocateObject(1));
    EXPECT_NE(dynamic_cast<TypeParam*>(clone.get()), nullptr);
    EXPECT_NE(clone->GetUUID(), shape->GetUUID());
    EXPECT_TRUE(*clone->GetPoints() == *shape->GetPoints());
    EXPECT_EQ(shape->DXFExport(), nullptr);
}

} // namespace

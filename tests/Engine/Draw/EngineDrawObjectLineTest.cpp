/*
 * Checks the line shape: its outline colours, halo, handles and arrowheads, its hit and view
 * tests, its completion rules, its clones and the order of its virtual operations. Drawing tests
 * set state on a line, render it and probe single pixels beside, on and beyond the segment. The
 * two parameterised suites run tables of colour and hit cases. A line being entered is drawn as a
 * preview with handles, but it has no bounds and cannot be hit until Completion succeeds.
 */
#include "tests/Engine/Draw/DrawTestSupport.h"
#include "tests/Engine/Draw/ShapeTestSupport.h"

#include "Engine/Draw/EngineDrawObjectLine.h"

#include <gtest/gtest.h>

using namespace ShapeTest;

namespace {

class LineTest : public testing::Test
{
protected:
    void SetUp() override { UseVividColoursEverywhere(); }
};

// Image (10, 10)-(50, 10) at zoom 2 and origin (0.5, 0.5) lies on target row
// 20 from x 20.5 to 100.5.
std::unique_ptr<CEngineDrawObjectLine> Horizontal()
{
    return Make<CEngineDrawObjectLine>({{10, 10, 0}, {50, 10, 0}});
}

TEST_F(LineTest, DrawnAtZoomAndOrigin)
{
    auto line = Horizontal();
    const QImage image = Render(*line, 2.0, {0.5, 0.5, 0});
    EXPECT_TRUE(At(image, 60, 20, kLine));
    EXPECT_TRUE(At(image, 22, 20, kLine));
    EXPECT_TRUE(IsBlack(image, 60, 22));
    // The segment covers x 20.5 to 100.5, so columns 104 and 17 lie just past its ends: nothing
    // may stick out there on a line without caps or selection.
    EXPECT_TRUE(IsBlack(image, 104, 20));
    EXPECT_TRUE(IsBlack(image, 17, 20));
}

TEST_F(LineTest, TurnsWithTheCameraAngleInLiveVideoOnlyInTheNormalView)
{
    LiveManager manager({100.5, 100.5, 0});
    auto line = Make<CEngineDrawObjectLine>({{100, 100, 0}, {140, 100, 0}});
    line->SetParentManager(&manager);
    // Turned by 90 degrees about the frame centre, the line points down.
    const QImage turned = Render(*line, 1.0, {0.5, 0.5, 0}, 0, 90.0);
    EXPECT_TRUE(At(turned, 100, 130, kLine));
    EXPECT_TRUE(IsBlack(turned, 130, 100));
    // The diagram is never turned.
    const QImage diagram = Render(*line, 1.0, {0.5, 0.5, 0}, 1, 90.0);
    EXPECT_TRUE(At(diagram, 130, 100, kDiagramLine));
    EXPECT_TRUE(IsBlack(diagram, 100, 130));
}

// One combination of state and render type, with the outline colour that must win when several
// could apply.
struct ColourCase
{
    const char* name;
    int renderType;
    int visible;
    int selected;
    int optionalStatus;
    D3DCOLORVALUE expected;
};

class LineColours : public LineTest, public testing::WithParamInterface<ColourCase>
{
};

TEST_P(LineColours, OutlineColourFollowsStateAndRenderType)
{
    const ColourCase c = GetParam();
    auto line = Horizontal();
    line->SetVisible(c.visible);
    line->SetSelected(c.selected);
    line->SetOptionalStatus(c.optionalStatus);
    const QImage image = Render(*line, 2.0, {0.5, 0.5, 0}, c.renderType);
    EXPECT_TRUE(At(image, 60, 20, c.expected));
}

// Rows that set several states fix the precedence. In the diagram, selected beats hidden. The
// macromap follows optionalStatus instead: the Macromap row is selected and the MacromapCurrent
// row hidden, and neither changes the colour. Status -1 leaves the plain macromap colour.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineColours,
    testing::Values(ColourCase{"Normal", 0, 1, 0, -1, kLine}, ColourCase{"Selected", 0, 1, 1, -1, kSelected},
                    ColourCase{"Diagram", 1, 1, 0, -1, kDiagramLine},
                    ColourCase{"DiagramHidden", 1, 0, 0, -1, kDiagramHidden},
                    ColourCase{"DiagramHiddenSelected", 1, 0, 1, -1, kDiagramSelected},
                    ColourCase{"Macromap", 2, 1, 1, -1, kMacromap},
                    ColourCase{"MacromapCreated", 2, 1, 0, 1, kMacromapCreated},
                    ColourCase{"MacromapFaded", 2, 1, 0, 2,
                               KyColorFromRgb(5, 15, 5, 1.0f)}, // kMacromap at alpha 0.1 over black
                    ColourCase{"MacromapCurrent", 2, 0, 0, 3, kMacromapCurrent}),
    [](const testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

TEST_F(LineTest, InvisibleLineIsNotDrawnInTheNormalView)
{
    auto line = Horizontal();
    line->SetVisible(0);
    EXPECT_EQ(LitPixels(Render(*line, 2.0, {0.5, 0.5, 0})), 0);
}

TEST_F(LineTest, MouseOverDrawsTheHaloUnderTheOutline)
{
    auto line = Horizontal();
    line->SetMouseOvered(1);
    const QImage image = Render(*line, 2.0, {0.5, 0.5, 0});
    // Row 20 keeps the pure line colour, so the halo has to be painted first. It shows only where
    // it is wider than the line, on rows 19 and 21.
    EXPECT_TRUE(At(image, 60, 20, kLine));
    EXPECT_TRUE(At(image, 60, 19, kHalo));
    EXPECT_TRUE(At(image, 60, 21, kHalo));
}

TEST_F(LineTest, SelectedLineShowsHandlesOnlyInTheNormalView)
{
    auto line = Horizontal();
    line->SetSelected(1);
    // The handle of radius 3 about (20.5, 20.5) is filled with its gradient at (20, 18).
    EXPECT_TRUE(At(Render(*line, 2.0, {0.5, 0.5, 0}), 20, 18, kGradient));
    // The line is still selected here; the render type alone removes the handles.
    EXPECT_TRUE(IsBlack(Render(*line, 2.0, {0.5, 0.5, 0}, 1), 20, 18));
    line->SetSelected(0);
    EXPECT_TRUE(IsBlack(Render(*line, 2.0, {0.5, 0.5, 0}), 20, 18));
}

TEST_F(LineTest, HandleUnderTheMouseUsesTheMouseOverColours)
{
    auto line = Horizontal();
    line->SetSelected(1);
    // Index 1 is the end (50, 10), mapped to (100.5, 20.5). Its handle changes colours while that
    // of vertex 0 keeps the normal ones.
    line->SetMouseOveredPoint(1);
    const QImage image = Render(*line, 2.0, {0.5, 0.5, 0});
    EXPECT_TRUE(At(image, 100, 18, kGradientOvered));
    EXPECT_TRUE(At(image, 20, 18, kGradient));
}

TEST_F(LineTest, RubberBandHandlesAreLargerForTwoPointsThanForOne)
{
    // Radius 3 reaches the pixel 3 above the point, radius 2 does not.
    auto one = Make<CEngineDrawObjectLine>({{20, 20, 0}}, false);
    const QImage single = Render(*one, 1.0, {0.5, 0.5, 0});
    EXPECT_FALSE(IsBlack(single, 20, 18));
    // Row 17 has its centre at 17.5, exactly 3 above the point at 20.5. This pixel therefore tells
    // radius 2 from radius 3.
    EXPECT_TRUE(IsBlack(single, 20, 17));
    auto two = Make<CEngineDrawObjectLine>({{20, 20, 0}, {60, 20, 0}}, false);
    const QImage pair = Render(*two, 1.0, {0.5, 0.5, 0});
    EXPECT_FALSE(IsBlack(pair, 20, 17));
    EXPECT_TRUE(At(pair, 40, 20, kLine));
    // Handles show while the line is entered whatever the render type.
    EXPECT_FALSE(IsBlack(Render(*two, 1.0, {0.5, 0.5, 0}, 2), 20, 17));
}

TEST_F(LineTest, ThreePointsBeingEnteredShowTheFittedLine)
{
    auto line = Make<CEngineDrawObjectLine>({{20, 40, 0}, {60, 40, 0}, {100, 40, 0}}, false);
    const QImage image = Render(*line, 1.0, {0.5, 0.5, 0});
    // x = 80 lies between the second and third points, so a preview joining only the first two
    // would fail here.
    EXPECT_TRUE(At(image, 80, 40, kLine));
    EXPECT_TRUE(IsBlack(image, 60, 37)); // handles of radius 2
}

TEST_F(LineTest, ArrowheadsPointOutwardAtTheirEnds)
{
    auto line = Make<CEngineDrawObjectLine>({{20, 50, 0}, {120, 50, 0}});
    const QImage plain = Render(*line, 1.0, {0.5, 0.5, 0});
    line->SetShowStartCap(1);
    const QImage start = Render(*line, 1.0, {0.5, 0.5, 0});
    // Both images come from one object, so the start cap has to be cleared before the end cap is
    // set, or the check at the other end would find an arrowhead.
    line->SetShowStartCap(0);
    line->SetShowEndCap(1);
    const QImage end = Render(*line, 1.0, {0.5, 0.5, 0});
    // 6 px inside the segment the arrowhead is 1.8 px to either side of it.
    EXPECT_TRUE(IsBlack(plain, 26, 49));
    EXPECT_TRUE(At(start, 26, 49, kLine, 60));
    EXPECT_TRUE(At(start, 26, 51, kLine, 60));
    EXPECT_TRUE(IsBlack(start, 114, 49));
    EXPECT_TRUE(At(end, 114, 49, kLine, 60));
    EXPECT_TRUE(IsBlack(end, 26, 49));
    // Only the tip reaches the end point: the arrowhead widens inwards.
    EXPECT_TRUE(IsBlack(start, 21, 47));
    // A half-width of 1.8 at 6 px grows by 0.3 per px. At x = 31, 11 px inside, that would be 3.3,
    // short of row 45, which is 5 above the line.
    EXPECT_TRUE(IsBlack(start, 31, 45));
}

struct HitCase
{
    const char* name;
    CKyPoint3DArray region;
    // With 1 a vertex inside the region is reported by its index; with 0 the same region gives -2
    // for the whole line.
    int pointMode;
    int expected;
};

class LineHits : public LineTest, public testing::WithParamInterface<HitCase>
{
};

TEST_P(LineHits, HitTest)
{
    const HitCase& c = GetParam();
    auto line = Horizontal();
    CKyPoint3DArray region = c.region;
    EXPECT_EQ(line->HitTest(region, c.pointMode), c.expected);
}

// The hit test works on the segment and not on the endless line through it: the region about (60,
// 10) lies on the extension past x = 50 and misses. The region about (30, 10) holds no vertex, so
// it gives -2 in either mode. An empty region misses.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineHits,
    testing::Values(HitCase{"PointInPointMode", Around(50, 10), 1, 1}, HitCase{"PointInWholeMode", Around(50, 10), 0, -2},
                    HitCase{"EverythingInside", Square(0, 0, 60, 20), 0, -2},
                    HitCase{"SegmentCrossesInPointMode", Around(30, 10), 1, -2},
                    HitCase{"SegmentCrosses", Around(30, 10), 0, -2}, HitCase{"Outside", Around(30, 20), 0, -1},
                    HitCase{"BeyondTheEnd", Around(60, 10), 1, -1},
                    HitCase{"TooFewRegionPoints", CKyPoint3DArray(), 0, -1}),
    [](const testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

TEST_F(LineTest, IncompleteLineMissesAndHasNoBounds)
{
    auto line = Make<CEngineDrawObjectLine>({{10, 10, 0}, {50, 10, 0}}, false);
    CKyPoint3DArray region = Around(10, 10);
    // The region surrounds vertex 0, so only the missing completion explains the miss.
    EXPECT_EQ(line->HitTest(region, 1), -1);
    EXPECT_TRUE(line->GetBoundRect() == CKyRect());
    EXPECT_EQ(line->Completion(), 1);
    // A horizontal line gives a rectangle of zero height, which still differs from the empty one
    // returned before.
    EXPECT_TRUE(line->GetBoundRect() == CKyRect(10, 10, 50, 10));
}

TEST_F(LineTest, CoincidentPointsNeverComplete)
{
    // Two equal points give no direction for a line, so Completion returns 0 and the status stays
    // 0, as it does with a single point.
    auto line = Make<CEngineDrawObjectLine>({{10, 10, 0}, {10, 10, 0}}, false);
    EXPECT_EQ(line->Completion(), 0);
    EXPECT_EQ(line->GetStatus(), 0);
    auto single = Make<CEngineDrawObjectLine>({{10, 10, 0}}, false);
    EXPECT_EQ(single->Completion(), 0);
}

TEST_F(LineTest, CompletionKeepsAVertexBeingMoved)
{
    auto line = Horizontal();
    // Status 2 marks a vertex being moved. Completion reports success but must not reset it to 1,
    // or the move would end early.
    line->SetStatus(2);
    EXPECT_EQ(line->Completion(), 1);
    EXPECT_EQ(line->GetStatus(), 2);
}

TEST_F(LineTest, ViewTestSeesASegmentCrossingTheViewWithBothEndsOutside)
{
    auto line = Make<CEngineDrawObjectLine>({{-50, 50, 0}, {250, 50, 0}});
    QSizeF size(200, 200);
    EXPECT_EQ(line->IsValidViewPort(size, 1.0, {0, 0, 0}, 0.0), 1);
    auto away = Make<CEngineDrawObjectLine>({{-50, -50, 0}, {-10, -10, 0}});
    EXPECT_EQ(away->IsValidViewPort(size, 1.0, {0, 0, 0}, 0.0), 0);
    // Rendering agrees with the view test: a line judged out of view leaves no pixel.
    EXPECT_EQ(LitPixels(Render(*away, 1.0, {0, 0, 0})), 0);
}

TEST_F(LineTest, CloneHasItsOwnIdentityAndTheCaps)
{
    auto line = Horizontal();
    line->SetShowEndCap(1);
    line->SetName(L"edge");
    std::unique_ptr<CEngineDrawObjectBase> copy(line->AllocateObject(1));
    auto* clone = dynamic_cast<CEngineDrawObjectLine*>(copy.get());
    // A fatal assertion, because the checks after it dereference the pointer.
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetType(), 2);
    EXPECT_NE(clone->GetUUID(), line->GetUUID());
    EXPECT_EQ(clone->GetShowEndCap(), 1);
    EXPECT_EQ(clone->GetShowStartCap(), 0);
    EXPECT_EQ(clone->GetName(), L"edge");
    EXPECT_EQ(clone->GetPointCount(), 2);
    // The copy is already complete without a Completion call of its own.
    EXPECT_EQ(clone->GetStatus(), 1);
    // Argument 0 gives an empty line with default caps, where 1 copies points, name and caps.
    std::unique_ptr<CEngineDrawObjectBase> fresh(line->AllocateObject(0));
    EXPECT_EQ(fresh->GetPointCount(), 0);
    EXPECT_EQ(static_cast<CEngineDrawObjectLine*>(fresh.get())->GetShowEndCap(), 0);
}

TEST_F(LineTest, CapOperationsFollowTheBasesVirtualOperations)
{
    using L = CEngineDrawObjectLine;
    // The four cap operations must take the slots directly after DXFExport, in the order checked
    // below. A virtual function inserted between them, or a change in their order, shifts the
    // slots and fails this test.
    const std::ptrdiff_t first = DrawTest::VirtualSlot(&CEngineDrawObjectBase::DXFExport) + 1;
    EXPECT_EQ(DrawTest::VirtualSlot(&L::SetShowStartCap), first);
    EXPECT_EQ(DrawTest::VirtualSlot(&L::GetShowStartCap), first + 1);
    EXPECT_EQ(DrawTest::VirtualSlot(&L::SetShowEndCap), first + 2);
    EXPECT_EQ(DrawTest::VirtualSlot(&L::GetShowEndCap), first + 3);
}

TEST_F(LineTest, PlainShapeHasNoDxfEntity)
{
    EXPECT_EQ(Horizontal()->DXFExport(), nullptr);
}

} // namespace

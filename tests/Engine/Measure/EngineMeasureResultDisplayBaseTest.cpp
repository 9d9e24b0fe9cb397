/*
 * Checks the text label that hangs off a measurement: its defaults, where its box lands, its
 * colours in each state, hit testing and bounds. Each test gets a new label from the fixture,
 * gives it an anchor (vertex 0) and a label point (vertex 1), renders it into an image and reads
 * pixels back. Drawing is also what fills in the result box, so tests that read the box or hit it
 * draw first. Application-wide display properties are shared state, set again before each test so
 * that expected colours can be told apart.
 */
#include "Engine/Measure/EngineMeasureResultDisplayBase.h"

#include "Engine/Draw/EngineDrawObjectPoint.h"
#include "tests/Engine/Draw/ShapeTestSupport.h"
#include "tests/Engine/Measure/MeasureTestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace ShapeTest;

namespace {

// The normal and the diagram colours differ from each other, so a pixel shows which set the
// drawing took.
const D3DCOLORVALUE kDimLine = Rgb(255, 128, 128);
const D3DCOLORVALUE kDiagramDimLine = Rgb(10, 60, 110);
const D3DCOLORVALUE kDiagramDimBackground = Rgb(60, 110, 10);
// Two lines of text, because a label with empty text draws nothing and leaves its result box
// empty.
const std::wstring kText = L"거리 : 10.000 mm\r\nX : 3.000 ";

// Holds one label with text but no vertices; a test calls Place before it expects anything in the
// picture.
class ResultDisplayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // These properties belong to the application, not to the label, so a colour changed here
        // is seen by whatever else reads them.
        CEngineDisplayProperties& shared = *EngineApplicationManager()->GetEngineDisplayPropertiesPtr();
        UseVividColours(shared);
        shared.SetColorObjectDIMLine(kDimLine);
        shared.SetColorDiagramDIMLine(kDiagramDimLine);
        shared.SetColorDiagramDIMBackground(kDiagramDimBackground);
        label = std::make_unique<CEngineMeasureResultDisplayBase>();
        label->SetResultString(kText);
    }

    // Replaces earlier vertices, so it can be called again on the same label. The order matters:
    // the anchor becomes index 0 and the label point index 1. Completion ends the creating status,
    // without which hit tests and bounds give nothing.
    void Place(CKyPoint3D anchor, CKyPoint3D point)
    {
        label->RemoveAllPoint();
        label->AddPoint(anchor);
        label->AddPoint(point);
        label->Completion();
    }

    // A point lands on pixel point * zoom + origin, so the origin is in image pixels and is not
    // zoomed. The target is 500 by 400, and a box must fit inside it to be measured whole.
    QImage Draw(double zoom, CKyPoint3D origin, int renderType = 0, double angle = 0.0)
    {
        return Render(*label, zoom, origin, renderType, angle, QSize(500, 400));
    }

    std::unique_ptr<CEngineMeasureResultDisplayBase> label;
};

TEST_F(ResultDisplayTest, ANewLabelIsKindTenWithNothingToDrawOrExport)
{
    EXPECT_EQ(label->GetType(), 10);
    EXPECT_EQ(label->GetCompletionPoints(), 1);
    EXPECT_EQ(label->IsValidMultiPoints(), 0);
    EXPECT_EQ(label->AllocateObject(1), nullptr);
    EXPECT_EQ(label->DXFExport(), nullptr);
    EXPECT_EQ(label->GetResultBox(), CKyRect());
    EXPECT_EQ(label->GetBoundRect(), CKyRect());
    QSizeF size(100, 100);
    // The view port check follows the text here: with text it passes even though the label has no
    // vertices, with empty text it fails.
    EXPECT_EQ(label->IsValidViewPort(size, 1.0, {0, 0, 0}, 0.0), 1);
    label->SetResultString(L"");
    EXPECT_EQ(label->IsValidViewPort(size, 1.0, {0, 0, 0}, 0.0), 0);
    CEngineDrawObjectPoint owner;
    label->SetParent(&owner);
    EXPECT_EQ(label->GetParent(), &owner);
    CKyRect box(1.0, 2.0, 3.0, 4.0);
    label->SetResultBox(box);
    EXPECT_EQ(label->GetResultBox(), box);
    // A copy carries text, parent and box.
    const CEngineMeasureResultDisplayBase copy(*label);
    // The copy is const while these getters are called on a non-const label, hence the casts;
    // nothing is changed through them.
    EXPECT_EQ(const_cast<CEngineMeasureResultDisplayBase&>(copy).GetParent(), &owner);
    EXPECT_EQ(const_cast<CEngineMeasureResultDisplayBase&>(copy).GetResultBox(), box);
}

// The side of the label point on which the box lies. Image y grows downwards, so Above means that
// the bottom edge of the box touches the point.
enum class Side
{
    Right,
    Left,
    Above,
    Below
};

// Anchor and point are in the label's own coordinates, before zoom and origin are applied.
struct PlacementCase
{
    const char* name;
    CKyPoint3D anchor;
    CKyPoint3D point;
    Side side;
};

// GoogleTest finds this by argument lookup and prints the case name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const PlacementCase& c, std::ostream* os)
{
    *os << c.name;
}

// Combine delivers each placement paired with a zoom as a tuple, so six placements at two zooms
// make twelve tests.
class ResultDisplayPlacement : public ResultDisplayTest,
                               public testing::WithParamInterface<std::tuple<PlacementCase, double>>
{
};

// The box is found in the picture by its background colour; the result box,
// mapped onto the target, is that box; and it sits against the label point as
// the side says.
TEST_P(ResultDisplayPlacement, BoxSitsAgainstTheLabelPoint)
{
    const auto& [c, zoom] = GetParam();
    // Unequal offsets in x and y, so that swapping the two would show.
    const CKyPoint3D origin(10, 20, 0);
    Place(c.anchor, c.point);
    const QImage image = Draw(zoom, origin);
    const QRect drawn = MeasureTest::ExtentOf(image, ToQColor(kDimBackground));
    ASSERT_FALSE(drawn.isEmpty());
    // QRect::right() is the last pixel inside, one less than left + width. Going through QRectF
    // with the width makes right and bottom the outer edges, which the comparisons below need.
    const QRectF box(drawn.left(), drawn.top(), drawn.width(), drawn.height());
    // For "right" at zoom 2 the label point (140, 120) lands on (290, 260), and the left edge of
    // the box is expected at 290.
    const double px = c.point.x * zoom + origin.x;
    const double py = c.point.y * zoom + origin.y;
    // Leaves room for the edges being rounded to whole pixels.
    constexpr double kEdge = 1.5;
    switch (c.side) {
    case Side::Right:
        EXPECT_NEAR(box.left(), px, kEdge);
        EXPECT_NEAR(box.center().y(), py, kEdge);
        break;
    case Side::Left:
        EXPECT_NEAR(box.right(), px, kEdge);
        EXPECT_NEAR(box.center().y(), py, kEdge);
        break;
    case Side::Above:
        EXPECT_NEAR(box.bottom(), py, kEdge);
        EXPECT_NEAR(box.center().x(), px, kEdge);
        break;
    case Side::Below:
        EXPECT_NEAR(box.top(), py, kEdge);
        EXPECT_NEAR(box.center().x(), px, kEdge);
        break;
    }
    // The result box in image pixels covers what was drawn, at any zoom.
    const CKyRect result = label->GetResultBox();
    // The result box is kept in the label's coordinates, so it takes the same zoom and origin as
    // the points before it is compared with pixels.
    EXPECT_NEAR(result.left * zoom + origin.x, box.left(), kEdge);
    EXPECT_NEAR(result.right * zoom + origin.x, box.right(), kEdge);
    EXPECT_NEAR(result.top * zoom + origin.y, box.top(), kEdge);
    EXPECT_NEAR(result.bottom * zoom + origin.y, box.bottom(), kEdge);
}

// The box lies on the far side of the label point from the anchor. "below" is 5 across and 30
// down, so it need not be exactly under the anchor to count as vertical. Zoom must not change the
// side: "level" is 10 pixels from its anchor at zoom 1 and 20 at zoom 2, and stays on the right.
INSTANTIATE_TEST_SUITE_P(
    Sides, ResultDisplayPlacement,
    testing::Combine(testing::Values(PlacementCase{"right", {40, 120, 0}, {140, 120, 0}, Side::Right},
                                     PlacementCase{"left", {230, 120, 0}, {130, 120, 0}, Side::Left},
                                     PlacementCase{"above", {100, 150, 0}, {100, 130, 0}, Side::Above},
                                     PlacementCase{"below", {100, 100, 0}, {105, 130, 0}, Side::Below},
                                     // Level with the anchor and near it: the right-hand place.
                                     PlacementCase{"level", {100, 120, 0}, {110, 120, 0}, Side::Right},
                                     PlacementCase{"same", {100, 120, 0}, {100, 120, 0}, Side::Right}),
                     testing::Values(1.0, 2.0)),
    [](const auto& info) {
        // Test names must be unique and may hold no decimal point, so the zoom is spelled as a
        // suffix, as in rightZoom1.
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == 1.0 ? "Zoom1" : "Zoom2");
    });

TEST_F(ResultDisplayTest, ALevelLabelPointNearItsAnchorKeepsNoStaleBox)
{
    Place({40, 120, 0}, {140, 120, 0});
    Draw(1.0, {0, 0, 0});
    const CKyRect before = label->GetResultBox();
    // Moves the label point from 100 to 15 right of the anchor, at the same height. The second
    // drawing must replace the box left by the first, which began at 140.
    CKyPoint3D level(55, 120, 0);
    label->SetPoint(1, level);
    Draw(1.0, {0, 0, 0});
    const CKyRect after = label->GetResultBox();
    EXPECT_DOUBLE_EQ(after.left, 55.0);
    // Same text at the same zoom, so the box moves without changing its width.
    EXPECT_DOUBLE_EQ(after.right - after.left, before.right - before.left);
}

TEST_F(ResultDisplayTest, EmptyTextDrawsNothing)
{
    label->SetResultString(L"");
    Place({40, 120, 0}, {140, 120, 0});
    // Selected and hovered as well, so that a grip or a halo drawn without text would light
    // pixels.
    label->SetSelected(1);
    label->SetMouseOvered(1);
    EXPECT_EQ(LitPixels(Draw(1.0, {0, 0, 0})), 0);
    EXPECT_EQ(label->GetResultBox(), CKyRect());
    // Nor without vertices.
    label->SetResultString(kText);
    label->RemoveAllPoint();
    EXPECT_EQ(LitPixels(Draw(1.0, {0, 0, 0})), 0);
}

TEST_F(ResultDisplayTest, LeaderEndsInAnArrowOnTheAnchor)
{
    Place({40, 120, 0}, {140, 120, 0});
    // The half-pixel origin puts whole coordinates on pixel centres, so the leader at y = 120
    // fills row 120 rather than straddling two rows.
    const QImage image = Draw(1.0, {0.5, 0.5, 0});
    EXPECT_TRUE(At(image, 90, 120, kDimLine));
    // The arrow widens away from its tip on the anchor and nothing lies beyond it.
    EXPECT_TRUE(At(image, 47, 121, kDimLine));
    // Seven pixels from the tip the arrow also covers the rows beside the leader, while at x = 90
    // only the thin line remains.
    EXPECT_TRUE(At(image, 47, 119, kDimLine));
    EXPECT_TRUE(IsBlack(image, 90, 122));
    EXPECT_TRUE(IsBlack(image, 37, 120));
    EXPECT_FALSE(LitNear(image, 42, 124, 0));
}

TEST_F(ResultDisplayTest, HoveredLabelHasAHaloUnderItsLeader)
{
    Place({40, 120, 0}, {140, 120, 0});
    label->SetMouseOvered(1);
    const QImage image = Draw(1.0, {0.5, 0.5, 0});
    EXPECT_TRUE(At(image, 90, 120, kDimLine));
    // Row 120 keeps the line colour and the halo shows beside it, so the halo has to be drawn
    // first.
    EXPECT_TRUE(At(image, 90, 119, kHalo));
    EXPECT_TRUE(At(image, 90, 121, kHalo));
    EXPECT_TRUE(IsBlack(image, 90, 123));
}

TEST_F(ResultDisplayTest, SelectedLabelShowsItsGripInTheNormalViewOnly)
{
    Place({40, 120, 0}, {140, 120, 0});
    label->SetSelected(1);
    QImage image = Draw(1.0, {0.5, 0.5, 0});
    EXPECT_TRUE(At(image, 90, 120, kSelected));
    // The grip's gradient over the leader beside the label point.
    EXPECT_TRUE(At(image, 139, 120, kGradient));
    // Index 1 is the label point, whose grip changes its gradient when hovered.
    label->SetMouseOveredPoint(1);
    image = Draw(1.0, {0.5, 0.5, 0});
    EXPECT_TRUE(At(image, 139, 120, kGradientOvered));

    // The diagram takes the application's diagram colours and shows no grip.
    image = Draw(1.0, {0.5, 0.5, 0}, 1);
    // The label is still selected with its point hovered, yet neither state alters the diagram.
    EXPECT_TRUE(At(image, 90, 120, kDiagramDimLine));
    EXPECT_TRUE(At(image, 139, 120, kDiagramDimLine));
    EXPECT_FALSE(MeasureTest::ExtentOf(image, ToQColor(kDiagramDimBackground)).isEmpty());
    EXPECT_TRUE(MeasureTest::ExtentOf(image, ToQColor(kDimBackground)).isEmpty());
}

TEST_F(ResultDisplayTest, TurnsWithItsMeasurementInLiveVideo)
{
    // The frame centre is the pixel on which the anchor lands, (100.5, 100.5), so turning leaves
    // the anchor in place.
    LiveManager manager({100.5, 100.5, 0});
    CEngineDrawObjectPoint owner;
    // The manager is set on the owner alone; the label is tied to it through its parent.
    owner.SetParentManager(&manager);
    label->SetParent(&owner);
    Place({100, 100, 0}, {200, 100, 0});
    // Turned by 90 about the frame centre the label point lies 100 below the anchor.
    const QImage image = Draw(1.0, {0.5, 0.5, 0}, 0, 90.0);
    const QRect box = MeasureTest::ExtentOf(image, ToQColor(kDimBackground));
    ASSERT_FALSE(box.isEmpty());
    // The label point starts 100 right of the centre and turns to (100.5, 200.5). The box hangs
    // below it, so the side follows the turned positions, not the stored ones.
    EXPECT_NEAR(box.top(), 200.5, 1.5);
    EXPECT_NEAR(box.left() + box.width() / 2.0, 100.5, 1.5);
    EXPECT_TRUE(At(image, 100, 150, kDimLine));
}

// Expected values are the index of the vertex hit, -2 for the label as a whole and -1 for a miss.
struct HitCase
{
    const char* name;
    CKyPoint3DArray region;
    int pointMode;
    int expected;
};

void PrintTo(const HitCase& c, std::ostream* os)
{
    *os << c.name;
}

class ResultDisplayHits : public ResultDisplayTest, public testing::WithParamInterface<HitCase>
{
};

// Anchor (40, 120), label point (140, 120), the box drawn to the right of it.
TEST_P(ResultDisplayHits, HitTest)
{
    const HitCase& c = GetParam();
    Place({40, 120, 0}, {140, 120, 0});
    // Drawing sets the result box; without it the box cases would have nothing to hit.
    Draw(1.0, {0, 0, 0});
    // Makes sure that the box reaches past the regions placed round x = 175.
    ASSERT_GT(label->GetResultBox().right, 180.0);
    CKyPoint3DArray region = c.region;
    EXPECT_EQ(label->HitTest(region, c.pointMode), c.expected);
}

// With pointMode 1 the box counts as a grip for the label point and gives 1, while the leader
// still gives -2. With pointMode 0 the same spot in the box gives -2. An empty region is a miss.
INSTANTIATE_TEST_SUITE_P(Regions, ResultDisplayHits,
                         testing::Values(HitCase{"LabelPoint", Around(140, 120), 1, 1},
                                         HitCase{"InTheBox", Around(175, 120), 1, 1},
                                         HitCase{"InTheBoxWhole", Around(175, 120), 0, -2},
                                         HitCase{"BothVertices", Square(30, 110, 150, 130), 0, -2},
                                         HitCase{"OnTheLeader", Around(90, 120), 0, -2},
                                         HitCase{"OnTheLeaderPoint", Around(90, 120), 1, -2},
                                         HitCase{"AboveTheLeader", Around(90, 100), 0, -1},
                                         HitCase{"Away", Around(300, 300), 1, -1},
                                         HitCase{"TooFewCorners", CKyPoint3DArray(), 1, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultDisplayTest, OnlyACompleteLabelIsHitOrBounded)
{
    for (CKyPoint3D point : {CKyPoint3D(40, 120, 0), CKyPoint3D(140, 120, 0)})
        label->AddPoint(point);
    // This region lies on the label point, so the miss comes from the missing Completion and not
    // from the place.
    CKyPoint3DArray region = Around(140, 120);
    EXPECT_EQ(label->HitTest(region, 1), -1);
    EXPECT_EQ(label->GetBoundRect(), CKyRect());
    // Completion succeeds in both statuses but turns only Creating into Complete; a vertex move in
    // progress keeps its status.
    label->SetStatus(CEngineDrawObjectBase::kStatusMovingVertex);
    EXPECT_EQ(label->Completion(), 1);
    EXPECT_EQ(label->GetStatus(), CEngineDrawObjectBase::kStatusMovingVertex);
    label->SetStatus(CEngineDrawObjectBase::kStatusCreating);
    EXPECT_EQ(label->Completion(), 1);
    EXPECT_EQ(label->GetStatus(), CEngineDrawObjectBase::kStatusComplete);
    // Before any drawing only the vertices count; after it the box joins them.
    EXPECT_EQ(label->GetBoundRect(), CKyRect(40.0, 120.0, 140.0, 120.0));
    Draw(1.0, {0, 0, 0});
    const CKyRect box = label->GetResultBox();
    // The anchor still sets the left edge, as the box starts at the label point, 140; the other
    // three edges come from the box.
    EXPECT_EQ(label->GetBoundRect(), CKyRect(40.0, box.top, box.right, box.bottom));
}

} // namespace

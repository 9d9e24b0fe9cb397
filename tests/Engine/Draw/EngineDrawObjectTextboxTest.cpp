/*
 * Checks the text box drawing object by building it from points, completing it, and then reading
 * back its corners, rendered pixels, hit-test results and copies. Two helpers feed most tests: one
 * leaves the box still being entered, the other completes it into a known level box with its
 * centre at (100, 50). Completion is the turning point, as it turns three entered points into four
 * corners and asks for a text through a modal dialog if none was set. The last tests drive that
 * dialog directly, with simulated keys and clicks.
 */
#include "tests/Engine/Draw/DialogTestSupport.h"
#include "tests/Engine/Draw/DrawTestSupport.h"
#include "tests/Engine/Draw/ShapeTestSupport.h"

#include "Engine/Draw/EngineDrawObjectTextbox.h"
#include "Engine/Draw/EngineDrawObjectTextboxInputDlg.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace ShapeTest;

namespace {

// Fixture for the tests that render or edit a box. The colours and the font size live in the
// application manager's shared properties, not in the box, so they are set again before each test.
class TextboxTest : public testing::Test
{
protected:
    void SetUp() override
    {
        UseVividColoursEverywhere();
        auto& p = *EngineApplicationManager()->GetEngineDisplayPropertiesPtr();
        // Fixes the size of the text, because several tests compare the pixel extent of the drawn
        // letters with the sides of the box.
        p.SetDIMFontSize(14.0f);
    }
};

// Compares x and y and leaves z unchecked. The tolerance absorbs the rounding of turns and
// projections.
void ExpectPoint(const CKyPoint3D& actual, double x, double y)
{
    EXPECT_NEAR(actual.x, x, 1e-9);
    EXPECT_NEAR(actual.y, y, 1e-9);
}

// Returns a box that is still being entered: the points are added but Completion is not called.
// With an empty text, a later Completion opens the input dialog, so such a test must prepare an
// answer first.
std::unique_ptr<CEngineDrawObjectTextbox> Entered(std::initializer_list<CKyPoint3D> points, const wchar_t* text)
{
    auto box = std::make_unique<CEngineDrawObjectTextbox>();
    box->SetText(text);
    for (CKyPoint3D p : points)
        box->AddPoint(p);
    return box;
}

// Entered by its left side from top to bottom: the corners (20, 20), (20, 80),
// (180, 80), (180, 20), with the side from p2 to p1 pointing left, so that the
// text lies level.
std::unique_ptr<CEngineDrawObjectTextbox> Box(const wchar_t* text = L"Hi")
{
    // Of the third point only the distance from the first side counts. That side lies on x = 20,
    // so (180, 50) gives a width of 160, and its y of 50 has no effect on the corners.
    auto box = Entered({{20, 20, 0}, {20, 80, 0}, {180, 50, 0}}, text);
    EXPECT_EQ(box->Completion(), 1);
    return box;
}

// Extent of the pixels in the colour.
QRect Extent(const QImage& image, const D3DCOLORVALUE& colour)
{
    // Starts as a null rectangle, which a union ignores, so the result is exactly the box about
    // the matching pixels. Without a match it stays empty, and callers assert against that before
    // they use its edges.
    QRect extent;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Near(image.pixelColor(x, y), colour, 60))
                extent |= QRect(x, y, 1, 1);
    return extent;
}

TEST_F(TextboxTest, ThreePointsGiveTheBoxOnTheSideOfTheThird)
{
    // The side runs along y = 0, so the third point (40, 30) counts for its distance of 30 and its
    // x of 40 is dropped. Both far corners lie 30 from the side.
    const CKyPoint3DArray below = CEngineDrawObjectTextbox::BuildBox({0, 0, 0}, {100, 0, 0}, {40, 30, 0});
    ASSERT_EQ(below.GetCount(), 4);
    ExpectPoint(below[0], 0, 0);
    ExpectPoint(below[1], 100, 0);
    ExpectPoint(below[2], 100, 30);
    ExpectPoint(below[3], 0, 30);
    // The sign of the distance picks the side: with y = -30 the same construction goes the other
    // way, while the first two corners stay the entered points.
    const CKyPoint3DArray above = CEngineDrawObjectTextbox::BuildBox({0, 0, 0}, {100, 0, 0}, {40, -30, 0});
    ExpectPoint(above[2], 100, -30);
    ExpectPoint(above[3], 0, -30);
}

TEST_F(TextboxTest, CompletionWithAPresetTextOpensNoDialog)
{
    // The text is set before Completion and no dialog answer is prepared. Completion replaces the
    // third entered point by two corners, so the count goes from 3 to 4, and the centre is half of
    // 100 by 30.
    auto box = Entered({{0, 0, 0}, {100, 0, 0}, {40, 30, 0}}, L"preset");
    EXPECT_EQ(box->Completion(), 1);
    EXPECT_EQ(box->GetStatus(), 1);
    EXPECT_EQ(box->GetPointCount(), 4);
    ExpectPoint(box->GetCenter(), 50, 15);
    EXPECT_EQ(box->GetText(), L"preset");
    const CKyRect bound = box->GetBoundRect();
    EXPECT_NEAR(bound.left, 0, 1e-9);
    EXPECT_NEAR(bound.top, 0, 1e-9);
    EXPECT_NEAR(bound.right, 100, 1e-9);
    EXPECT_NEAR(bound.bottom, 30, 1e-9);
}

TEST_F(TextboxTest, CompletionAsksForAMissingText)
{
    auto box = Entered({{0, 0, 0}, {100, 0, 0}, {40, 30, 0}}, L"");
    // The answer must be registered before Completion, which does not return until the dialog has
    // closed.
    auto answer = DialogTest::WhenDialogOpens([](QDialog& dialog) {
        auto* edit = dialog.findChild<QPlainTextEdit*>("8088");
        // A failed ASSERT returns from the lambda alone, not from the test, so the expectations
        // after Completion still run.
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, "two");
        // Return goes to the edit as a line break instead of pressing the OK button, which is why
        // the stored text holds "\n".
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, "lines");
        QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    EXPECT_EQ(box->Completion(), 1);
    EXPECT_EQ(box->GetText(), L"two\nlines");
    EXPECT_EQ(box->GetPointCount(), 4);
}

TEST_F(TextboxTest, CancelledTextLeavesTheBoxBeingEntered)
{
    auto box = Entered({{0, 0, 0}, {100, 0, 0}, {40, 30, 0}}, L"");
    auto answer = DialogTest::WhenDialogOpens([](QDialog& dialog) {
        QTest::keyClicks(dialog.findChild<QPlainTextEdit*>("8088"), "dropped");
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    // Cancelling makes Completion return 0 with the box as it was before: status 0, the three
    // entered points rather than four corners, and the typed "dropped" thrown away.
    EXPECT_EQ(box->Completion(), 0);
    EXPECT_EQ(box->GetStatus(), 0);
    EXPECT_TRUE(box->GetText().empty());
    EXPECT_EQ(box->GetPointCount(), 3);
}

TEST_F(TextboxTest, CompleteBoxIsFilledOutlinedAndCarriesItsText)
{
    auto box = Box(L"MMMM");
    // The origin of (0.5, 0.5) moves whole coordinates onto pixel centres. The side at y = 20 is
    // drawn at 20.5, the middle of pixel row 20, so one probe on that row sees the full line
    // colour.
    const QImage image = Render(*box, 1.0, {0.5, 0.5, 0});
    EXPECT_TRUE(At(image, 30, 30, kDimBackground));
    EXPECT_TRUE(At(image, 100, 20, kLine));
    EXPECT_TRUE(At(image, 180, 50, kLine));
    EXPECT_TRUE(IsBlack(image, 100, 90));
    const QRect text = Extent(image, kDimText);
    ASSERT_FALSE(text.isEmpty());
    // Centred both ways in the box by default.
    EXPECT_NEAR(text.center().x(), 100, 4);
    EXPECT_NEAR(text.center().y(), 50, 4);
    // Zoom 0.5 and origin (50.5, 50.5): the box from (60, 60) to (140, 90).
    const QImage zoomed = Render(*box, 0.5, {50.5, 50.5, 0});
    // An edge at 20 lands on 20 * 0.5 + 50.5 = 60.5, the middle of pixel 60. The probe at (65, 65)
    // is then five pixels inside both sides.
    EXPECT_TRUE(At(zoomed, 100, 60, kLine));
    EXPECT_TRUE(At(zoomed, 65, 65, kDimBackground));
}

// Value 0 puts the text at the left and top, 1 at the right and bottom. Both settings change
// together, so each render checks one whole corner. The box spans 20 to 180 by 20 to 80, and the
// limits ask for text that begins or ends within 20 pixels of its edges.
TEST_F(TextboxTest, AlignmentsPlaceTheText)
{
    auto box = Box(L"MM");
    box->SetTextAlignment(0);
    box->SetParagraphAlignment(0);
    const QRect topLeft = Extent(Render(*box, 1.0, {0.5, 0.5, 0}), kDimText);
    box->SetTextAlignment(1);
    box->SetParagraphAlignment(1);
    const QRect bottomRight = Extent(Render(*box, 1.0, {0.5, 0.5, 0}), kDimText);
    ASSERT_FALSE(topLeft.isEmpty());
    ASSERT_FALSE(bottomRight.isEmpty());
    EXPECT_LT(topLeft.left(), 40);
    EXPECT_LT(topLeft.top(), 40);
    EXPECT_GT(bottomRight.right(), 160);
    EXPECT_GT(bottomRight.bottom(), 60);
}

TEST_F(TextboxTest, TextTurnsWithASideThatPointsUp)
{
    // Entered by its top side from left to right: the side from p2 (180, 80)
    // to p1 (180, 20) points up, and the text runs top to bottom.
    auto upright = Entered({{20, 20, 0}, {180, 20, 0}, {100, 80, 0}}, L"MMMMMMMM");
    upright->SetWordWrapping(1);
    ASSERT_EQ(upright->Completion(), 1);
    const QRect turned = Extent(Render(*upright, 1.0, {0.5, 0.5, 0}), kDimText);
    ASSERT_FALSE(turned.isEmpty());
    // Eight letters on one line are much longer than they are high, so a factor of 2 tells upright
    // from level text without relying on exact glyph widths.
    EXPECT_GT(turned.height(), 2 * turned.width());
    // The side from p2 to p1 pointing left keeps the text level.
    auto level = Entered({{20, 20, 0}, {20, 80, 0}, {180, 50, 0}}, L"MMMMMMMM");
    level->SetWordWrapping(1);
    ASSERT_EQ(level->Completion(), 1);
    const QRect flat = Extent(Render(*level, 1.0, {0.5, 0.5, 0}), kDimText);
    ASSERT_FALSE(flat.isEmpty());
    EXPECT_GT(flat.width(), 2 * flat.height());
}

TEST_F(TextboxTest, SameColoursInEveryRenderType)
{
    auto box = Box();
    // Hiding counts in the default render type alone: types 1 and 2 draw the hidden box in the
    // same colours as a visible one.
    box->SetVisible(0);
    EXPECT_EQ(LitPixels(Render(*box, 1.0, {0.5, 0.5, 0})), 0);
    for (int renderType : {1, 2}) {
        const QImage image = Render(*box, 1.0, {0.5, 0.5, 0}, renderType);
        EXPECT_TRUE(At(image, 30, 30, kDimBackground)) << renderType;
        EXPECT_TRUE(At(image, 100, 20, kLine)) << renderType;
    }
    box->SetVisible(1);
    box->SetSelected(1);
    box->SetMouseOvered(1);
    const QImage selected = Render(*box, 1.0, {0.5, 0.5, 0});
    EXPECT_TRUE(At(selected, 100, 20, kSelected));
    // Row 19 is just outside the top side on row 20, so this sees the halo beside the line and not
    // the line itself.
    EXPECT_TRUE(Near(selected.pixelColor(100, 19), kHalo, 2));
}

TEST_F(TextboxTest, SelectedBoxHasHandlesAtP1AndP2WithARingAboutP2)
{
    auto box = Box();
    box->SetSelected(1);
    const QImage image = Render(*box, 1.0, {0.5, 0.5, 0});
    // The handle probes are one pixel inside the corners p1 (20, 80) and p2 (180, 80). The ring is
    // probed five pixels below p2, clear of the outline on row 80.
    EXPECT_TRUE(At(image, 21, 79, kGradient));    // p1
    EXPECT_TRUE(At(image, 179, 79, kGradient));   // p2
    EXPECT_FALSE(Near(image.pixelColor(21, 21), kGradient, 2)); // no handle at p0
    EXPECT_TRUE(Tinted(image, 180, 85, kPoint));  // the ring of radius 5 about p2
    EXPECT_TRUE(IsBlack(image, 20, 85));          // and none about p1
    // Render type 1 leaves the ring out although the box is still selected.
    EXPECT_TRUE(IsBlack(Render(*box, 1.0, {0.5, 0.5, 0}, 1), 180, 85));
    box->SetMouseOveredPoint(2);
    EXPECT_TRUE(At(Render(*box, 1.0, {0.5, 0.5, 0}), 179, 79, kGradientOvered));
}

TEST_F(TextboxTest, PreviewWhileEntered)
{
    // With two points there is just one side to draw. Column 20 is where the left side will appear
    // once a third point gives the box its depth.
    auto two = Entered({{20, 20, 0}, {180, 20, 0}}, L"");
    const QImage side = Render(*two, 1.0, {0.5, 0.5, 0});
    EXPECT_TRUE(At(side, 100, 20, kLine));
    EXPECT_TRUE(IsBlack(side, 20, 50));
    auto three = Entered({{20, 20, 0}, {180, 20, 0}, {100, 80, 0}}, L"");
    const QImage preview = Render(*three, 1.0, {0.5, 0.5, 0});
    EXPECT_TRUE(At(preview, 20, 50, kLine));
    EXPECT_TRUE(At(preview, 100, 80, kLine));
    EXPECT_TRUE(IsBlack(preview, 100, 50)); // not filled
}

TEST_F(TextboxTest, DraggingP1ResizesAboutTheCentre)
{
    auto box = Box();
    // The centre (100, 50) stays put, so the drag changes the half sizes from 80 by 30 to 90 by
    // 35. The other three corners follow from these by symmetry.
    CKyPoint3D delta(-10, 5, 0); // p1 from (20, 80) to (10, 85)
    box->OffsetPoint(delta, 1);
    const CKyPoint3DArray& p = *box->GetPoints();
    ExpectPoint(p[0], 10, 15);
    ExpectPoint(p[1], 10, 85);
    ExpectPoint(p[2], 190, 85);
    ExpectPoint(p[3], 190, 15);
    ExpectPoint(box->GetCenter(), 100, 50);
}

TEST_F(TextboxTest, DraggingP2TurnsAndKeepsSideP0P1)
{
    auto box = Box();
    // Turn p2 by 90 degrees about the centre (100, 50): from (180, 80) to
    // (70, 130); the whole box turns with it.
    CKyPoint3D delta(-110, 50, 0);
    // About the centre p2 goes from (80, 30) to (-30, 80), a quarter turn that maps (x, y) to (-y,
    // x). Likewise p0 goes from (-80, -30) to (30, -80), which is (130, -30) in the drawing.
    box->OffsetPoint(delta, 2);
    const CKyPoint3DArray& p = *box->GetPoints();
    EXPECT_NEAR(std::hypot(p[1].x - p[0].x, p[1].y - p[0].y), 60, 1e-9);
    ExpectPoint(p[0], 130, -30);
    ExpectPoint(p[1], 70, -30);
    ExpectPoint(p[2], 70, 130);
    ExpectPoint(p[3], 130, 130);
    ExpectPoint(box->GetCenter(), 100, 50);
}

TEST_F(TextboxTest, TurnHandleNearerThanHalfTheSideIsRefused)
{
    auto box = Box();
    // This must be a copy, not a reference as in the tests above, or the array would be compared
    // with itself.
    const CKyPoint3DArray before = *box->GetPoints();
    // The side from p0 to p1 is 60 long and a turn keeps it, so no corner can come closer than 30
    // to the centre. At about 7 no such box exists, and the drag changes nothing.
    CKyPoint3D delta(-75, -25, 0); // p2 to (105, 55), 7 from the centre
    box->OffsetPoint(delta, 2);
    EXPECT_TRUE(*box->GetPoints() == before);
}

TEST_F(TextboxTest, OtherIndexesMoveNothingAndANegativeOneMovesAll)
{
    auto box = Box();
    const CKyPoint3DArray before = *box->GetPoints();
    CKyPoint3D delta(5, 5, 0);
    // Corners 0 and 3 have no handle and 9 is no corner, so all three calls are ignored. The index
    // -1 stands for the whole box and moves the stored centre along with the corners.
    box->OffsetPoint(delta, 0);
    box->OffsetPoint(delta, 3);
    box->OffsetPoint(delta, 9);
    EXPECT_TRUE(*box->GetPoints() == before);
    box->OffsetPoint(delta, -1);
    ExpectPoint((*box->GetPoints())[0], 25, 25);
    ExpectPoint(box->GetCenter(), 105, 55);
}

TEST_F(TextboxTest, HitTest)
{
    auto box = Box();
    // The expected value is the index of the handle hit, -2 for the box itself, or -1 for a miss.
    // Handles are looked for in point mode 1, where they win over the box.
    struct Case
    {
        CKyPoint3DArray region;
        int pointMode;
        int expected;
    };
    const Case cases[] = {
        {Around(20, 80), 1, 1},              // the resize handle
        {Around(180, 80), 1, 2},             // the turn handle
        {Around(20, 20), 1, -2},             // p0 is no handle: its sides cross the outline
        {Around(100, 50), 0, -2},            // the region's centroid in the box
        {Around(100, 50), 1, -2},
        {Square(0, 0, 200, 100), 0, -2},     // every corner inside
        {Around(100, 95), 0, -1},            // below the box
        {CKyPoint3DArray(), 0, -1},
    };
    for (const Case& c : cases) {
        // Passes a copy, so the constant table keeps its regions.
        CKyPoint3DArray region = c.region;
        EXPECT_EQ(box->HitTest(region, c.pointMode), c.expected);
    }
}

TEST_F(TextboxTest, CloneTakesTextCentreAndLayout)
{
    // The alignments set here differ from the centred default, so a copy that dropped them would
    // show. An argument of 1 copies the contents under a new UUID; 0 gives an empty box with the
    // default alignment 2.
    auto box = Box(L"copy me");
    box->SetTextAlignment(1);
    box->SetParagraphAlignment(0);
    box->SetWordWrapping(1);
    std::unique_ptr<CEngineDrawObjectBase> copy(box->AllocateObject(1));
    auto* clone = static_cast<CEngineDrawObjectTextbox*>(copy.get());
    EXPECT_EQ(clone->GetType(), 9);
    EXPECT_EQ(clone->GetText(), L"copy me");
    EXPECT_EQ(clone->GetTextAlignment(), 1);
    EXPECT_EQ(clone->GetParagraphAlignment(), 0);
    EXPECT_EQ(clone->GetWordWrapping(), 1);
    ExpectPoint(clone->GetCenter(), 100, 50);
    EXPECT_NE(clone->GetUUID(), box->GetUUID());
    std::unique_ptr<CEngineDrawObjectBase> fresh(box->AllocateObject(0));
    EXPECT_TRUE(static_cast<CEngineDrawObjectTextbox*>(fresh.get())->GetText().empty());
    EXPECT_EQ(static_cast<CEngineDrawObjectTextbox*>(fresh.get())->GetTextAlignment(), 2);
}

TEST_F(TextboxTest, TextOperationsFollowTheBasesVirtualOperations)
{
    using T = CEngineDrawObjectTextbox;
    // Pins the order of the virtual functions: the eight text operations must take the slots right
    // after DXFExport, in this order. Inserting or reordering a virtual function in either class
    // breaks this.
    const std::ptrdiff_t first = DrawTest::VirtualSlot(&CEngineDrawObjectBase::DXFExport) + 1;
    const std::ptrdiff_t operations[] = {
        DrawTest::VirtualSlot(&T::SetText),          DrawTest::VirtualSlot(&T::GetText),
        DrawTest::VirtualSlot(&T::SetTextAlignment), DrawTest::VirtualSlot(&T::GetTextAlignment),
        DrawTest::VirtualSlot(&T::SetParagraphAlignment), DrawTest::VirtualSlot(&T::GetParagraphAlignment),
        DrawTest::VirtualSlot(&T::SetWordWrapping),  DrawTest::VirtualSlot(&T::GetWordWrapping)};
    for (std::ptrdiff_t i = 0; i < 8; ++i)
        EXPECT_EQ(operations[i], first + i) << "operation " << i;
    // SetStatus must override the base's function in its own slot. A changed signature would open
    // a new slot, and calls through a base pointer would miss it.
    EXPECT_EQ(DrawTest::VirtualSlot(&T::SetStatus), DrawTest::VirtualSlot(&CEngineDrawObjectBase::SetStatus));
}

// The string goes in before show and comes back through the same member. Escape leaves it alone
// and OK writes the edit's text into it.
TEST(TextboxDialog, EditsItsStringOnlyOnOk)
{
    CEngineDrawObjectTextboxInputDlg dialog;
    dialog.m_strText = L"first";
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("글 상자 글월"));
    auto* edit = dialog.findChild<QPlainTextEdit*>("8088");
    auto* ok = dialog.findChild<QPushButton*>("1");
    ASSERT_TRUE(edit && ok);
    EXPECT_EQ(edit->toPlainText(), "first");
    EXPECT_EQ(ok->text(), QString::fromUtf8("확인"));
    // Ctrl+End puts the cursor behind the existing text, so that what is typed is appended.
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "second");
    EXPECT_TRUE(dialog.isVisible()); // Enter starts a line, it does not close
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.m_strText, L"first");

    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Showing the dialog again reloads the edit from the string, so the cancelled "second" line is
    // gone and the result is "first more".
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(edit, " more");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_strText, L"first more");
}

TEST(TextboxDialog, GrowsTheEditWithTheDialog)
{
    CEngineDrawObjectTextboxInputDlg dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* edit = dialog.findChild<QPlainTextEdit*>("8088");
    auto* ok = dialog.findChild<QPushButton*>("1");
    const QSize editBefore = edit->size();
    // The edit takes up the whole growth of the dialog, while the button keeps its distance from
    // the right edge. The gap is measured the same way before and after, so the inclusive right()
    // does not matter.
    const int rightGap = dialog.width() - ok->geometry().right();
    dialog.resize(dialog.width() + 100, dialog.height() + 80);
    // Lets pending resize and layout events run before the new sizes are read.
    QApplication::processEvents();
    EXPECT_EQ(edit->width(), editBefore.width() + 100);
    EXPECT_EQ(edit->height(), editBefore.height() + 80);
    EXPECT_EQ(dialog.width() - ok->geometry().right(), rightGap);
}

} // namespace

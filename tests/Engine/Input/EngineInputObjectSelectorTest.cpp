// The selector in a host view fed real mouse events, on measured points and
// lines, a text box and a scale bar: clicks, Ctrl, rectangles, drags of the
// selection and of one vertex, selection only, the edit dialogs of a double
// click, the hit box at every zoom, labels, and objects deleted under the mouse.

#include "Engine/Draw/EngineDrawObjectScalebar.h"
#include "Engine/Draw/EngineDrawObjectTextbox.h"
#include "Engine/Input/EngineInputObjectSelector.h"
#include "Engine/Measure/EngineMeasureObjectLine.h"
#include "Engine/Measure/EngineMeasureObjectPoint.h"
#include "Engine/Measure/EngineMeasureResultDisplayBase.h"
#include "tests/Engine/Draw/DialogTestSupport.h"
#include "tests/Engine/Draw/DrawTestSupport.h"
#include "tests/Engine/Input/InputTestSupport.h"
#include "tests/Engine/Measure/MeasureTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using InputTest::HostView;
using InputTest::OwnerWindow;
using InputTest::ScopedKeyState;

// A view with a selector and an owner window, and helpers to add measured shapes.
class SelectorTest : public testing::Test
{
protected:
    // The owner and the selector are both connected to view.input here, so a test body starts with
    // a working selector and only has to add shapes and send events.
    void SetUp() override
    {
        view.input.SetOwnerMessageWindow(&owner);
        view.input.SelectInputObject(&selector);
    }

    // Goes through the same steps as drawing by hand: the points first, then Completion, which
    // must return 1 before the line joins the view. The manager gets the raw pointer and no test
    // deletes it, so the returned pointer is only for looking at the line while the manager still
    // holds it.
    CEngineMeasureObjectLine* AddLine(CKyPoint3D a, CKyPoint3D b)
    {
        auto* line = new CEngineMeasureObjectLine();
        line->SetParentManager(&view.objects);
        line->AddPoint(a);
        line->AddPoint(b);
        EXPECT_EQ(line->Completion(), 1);
        view.objects.AddObject(line);
        return line;
    }
    CEngineMeasureObjectPoint* AddPoint(CKyPoint3D at)
    {
        auto* point = new CEngineMeasureObjectPoint();
        point->SetParentManager(&view.objects);
        point->AddPoint(at);
        EXPECT_EQ(point->Completion(), 1);
        view.objects.AddObject(point);
        return point;
    }
    // The three points are corners of a box from x 100 to 160 and y 100 to 130. Its centre is
    // (130, 115), which is where the tests click.
    CEngineDrawObjectTextbox* AddTextbox()
    {
        auto* box = new CEngineDrawObjectTextbox();
        for (CKyPoint3D p : {CKyPoint3D(100, 100, 0), CKyPoint3D(160, 100, 0), CKyPoint3D(160, 130, 0)})
            box->AddPoint(p);
        box->SetText(L"before");
        EXPECT_EQ(box->Completion(), 1);
        view.objects.AddObject(box);
        return box;
    }
    // A scale bar needs a single point and is marked complete by its status, without a Completion
    // call. Tests hit it at that point, (150, 60). The length is held in micrometres whatever the
    // unit.
    CEngineDrawObjectScalebar* AddScalebar()
    {
        auto* bar = new CEngineDrawObjectScalebar();
        CKyPoint3D at(150, 60, 0);
        bar->AddPoint(at);
        bar->SetUmLength(40.0);
        bar->SetUnit(CEngineCalibrationManager::kMicrometre);
        bar->SetWeight(2);
        bar->SetStatus(CEngineDrawObjectBase::kStatusComplete);
        view.objects.AddObject(bar);
        return bar;
    }

    // Tests compare this list including its order, which is the order of selecting: objects
    // clicked one after another come in click order, while those taken by one click or rectangle
    // come topmost first.
    std::vector<CEngineDrawObjectBase*> Selection()
    {
        std::vector<CEngineDrawObjectBase*> selection;
        view.input.GetSelectedObjectArray(selection);
        return selection;
    }
    // Returns a copy, so a position read before a drag keeps its old value and can be compared
    // with the one after it.
    static CKyPoint3D Vertex(CEngineDrawObjectBase& object, int index)
    {
        CKyPoint3D p;
        object.GetPoint(index, p);
        return p;
    }

    // Members are built in the order they are declared, and owner takes view.input, so the view
    // has to stay above it.
    HostView view;
    OwnerWindow owner{view.input};
    CEngineInputObjectSelector selector;
};

TEST_F(SelectorTest, AClickSelectsTheObjectUnderItAndClearsTheRest)
{
    EXPECT_EQ(selector.GetType(), 106);
    EXPECT_EQ(selector.GetPointCount(), 2);
    std::vector<int> codes;
    selector.SetInputDataUpdateCallBack([&codes](int code) { codes.push_back(code); });
    auto* first = AddLine({20, 20, 0}, {80, 20, 0});
    auto* second = AddLine({20, 50, 0}, {80, 50, 0});
    // An arbitrary marker: the check after the click only needs to find the same value again.
    EngineApplicationManager()->SetCursor(7);
    // One pixel below the line at y = 20, so the hit comes from the box around the mouse and not
    // from an exact match.
    view.Click(50, 21);
    EXPECT_EQ(Selection(), std::vector<CEngineDrawObjectBase*>{first});
    EXPECT_EQ(first->IsSelected(), 1);
    EXPECT_EQ(EngineApplicationManager()->GetCursor(), 7) << "the selector leaves the cursor alone";
    // The count is 1 although nothing was selected before this press, so the owner hears of the
    // clearing even when the selection was already empty.
    EXPECT_EQ(owner.unselects, 1) << "the press cleared the selection";
    EXPECT_EQ(owner.selects, 1);
    EXPECT_EQ(owner.selectionSizes.back(), 1u);
    // A press on an unselected object clears the selection; its release selects under the press point.
    view.Press(50, 49);
    EXPECT_TRUE(Selection().empty());
    view.Release(50, 49);
    EXPECT_EQ(Selection(), std::vector<CEngineDrawObjectBase*>{second});
    EXPECT_EQ(first->IsSelected(), 0);
    view.Click(50, 100);
    EXPECT_TRUE(Selection().empty());
    // Comparing with as many 2s as there are codes checks the value of each one, whatever their
    // number. The number is checked on its own below: three clicks with two codes each give 6.
    EXPECT_EQ(codes, std::vector<int>(codes.size(), 2));
    EXPECT_EQ(codes.size(), 6u) << "the press and the release of each click";
}

TEST_F(SelectorTest, CtrlTogglesAndAPressOnEmptySpaceKeepsTheSelection)
{
    // Stands in for the keyboard: the keys given to Set count as held until the next Set, which
    // replaces them.
    ScopedKeyState keys;
    auto* first = AddLine({20, 20, 0}, {80, 20, 0});
    auto* second = AddLine({20, 50, 0}, {80, 50, 0});
    auto* point = AddPoint({120, 40, 0});
    view.Click(50, 20);
    keys.Set({KyUi::VK_CONTROL});
    view.Click(50, 50);
    EXPECT_EQ(Selection(), (std::vector<CEngineDrawObjectBase*>{first, second}));
    // A press on empty space with Ctrl keeps the selection; the rectangle toggles what it meets.
    view.Press(45, 10);
    EXPECT_EQ(Selection().size(), 2u);
    view.MoveTo(50, 30);
    view.MoveTo(55, 60);
    view.Release(55, 60);
    EXPECT_TRUE(Selection().empty()) << "both toggled off";
    // This rectangle ends at y = 30, so it meets the line at y = 20 and not the one at y = 50.
    view.Drag(45, 10, 55, 30);
    EXPECT_EQ(Selection(), std::vector<CEngineDrawObjectBase*>{first}) << "toggled on";
    // A Ctrl press on a selected object grabs it: the release changes nothing.
    view.Click(50, 20);
    EXPECT_EQ(Selection(), std::vector<CEngineDrawObjectBase*>{first});
    view.Click(50, 50);
    EXPECT_EQ(Selection(), (std::vector<CEngineDrawObjectBase*>{first, second}));
    keys.Set({});
    // Both lines are selected at this point, and a press on either would grab the pair and keep
    // it. The plain click on empty space clears them first, so that the next click leaves only the
    // first line selected.
    view.Click(150, 120);
    view.Click(50, 20);
    keys.Set({KyUi::VK_CONTROL});
    // With Ctrl neither half of a click on empty space changes anything: the press does not clear
    // and the release finds nothing to toggle.
    view.Press(150, 120);
    EXPECT_EQ(Selection(), std::vector<CEngineDrawObjectBase*>{first});
    view.Release(150, 120);
    EXPECT_EQ(Selection(), std::vector<CEngineDrawObjectBase*>{first});
    // Shift keeps the selection at the press too, but the release selects without toggling.
    keys.Set({KyUi::VK_SHIFT});
    view.Press(120, 40);
    EXPECT_EQ(Selection(), std::vector<CEngineDrawObjectBase*>{first});
    view.Release(120, 40);
    EXPECT_EQ(Selection(), (std::vector<CEngineDrawObjectBase*>{first, point}));
    // The rectangle meets the first line, which is already selected. With Ctrl the same situation
    // turned both lines off above; here the line has to stay on.
    view.Drag(45, 10, 55, 30);
    EXPECT_EQ(first->IsSelected(), 1) << "with Shift the rectangle selects, it does not toggle";
    EXPECT_EQ(second->IsSelected(), 0);
}

TEST_F(SelectorTest, ADraggedRectangleSelectsEverythingItMeetsAndIsDrawnMeanwhile)
{
    auto* line = AddLine({20, 20, 0}, {80, 20, 0});
    auto* point = AddPoint({60, 40, 0});
    auto* far = AddPoint({150, 120, 0});
    // The rectangle will span (10, 10) to (100, 60). It holds the line and the point at (60, 40),
    // and leaves out the one at (150, 120).
    view.Press(10, 10);
    view.MoveTo(40, 30);
    view.MoveTo(100, 60);
    // Rendered before the release, since the rectangle is drawn only while the button is down.
    const QImage image = view.Render();
    // Image (90, 50) is inside the rectangle: client (190, 125); (150, 100) is outside.
    const QColor inside = image.pixelColor(190, 125);
    const QColor outside = image.pixelColor(250, 175);
    EXPECT_GT(inside.blue(), outside.blue() + 20) << "the translucent fill";
    view.Release(100, 60);
    // The point was added after the line and so lies above it; that puts it first.
    EXPECT_EQ(Selection(), (std::vector<CEngineDrawObjectBase*>{point, line})) << "topmost first";
    EXPECT_EQ(far->IsSelected(), 0);
    const QImage after = view.Render();
    EXPECT_LE(std::abs(after.pixelColor(190, 125).blue() - outside.blue()), 3) << "no rectangle after the release";
}

TEST_F(SelectorTest, ShortRectanglesSelectLikeAClickAtTheirCentre)
{
    // Diagonal 4: the hit box about (48, 48), which holds (45.5, 48); diagonal 5 selects by the rectangle.
    auto* beside = AddPoint({45.5, 48, 0});
    auto* nearOrigin = AddPoint({1, 1, 0});
    // The drag is 4 long and flat, with its centre at (48, 48). The hit box there runs from 45 to
    // 51 and takes in x = 45.5, which the rectangle itself, starting at x = 46, would miss.
    view.Drag(46, 48, 50, 48);
    EXPECT_EQ(Selection(), std::vector<CEngineDrawObjectBase*>{beside});
    EXPECT_EQ(nearOrigin->IsSelected(), 0) << "a flat rectangle is not taken about the image origin";
    view.Click(190, 140);
    ASSERT_TRUE(Selection().empty());
    // The diagonal is the root of 3² + 4², which is 5, so the rectangle itself decides. The point
    // at x = 45.5 lies left of its edge at 46 and is missed, although a hit box about the centre
    // (47.5, 50) would have held it.
    view.Drag(46, 48, 49, 52);
    EXPECT_TRUE(Selection().empty());
    // Inside the rectangle from (46, 48) to (49, 52), so the same drag now finds something to
    // select.
    auto* inside = AddPoint({48, 50, 0});
    view.Drag(46, 48, 49, 52);
    EXPECT_EQ(Selection(), std::vector<CEngineDrawObjectBase*>{inside});
}

TEST_F(SelectorTest, TheHitBoxIsThreeViewPixelsButNeverUnderThreeImagePixels)
{
    auto* point = AddPoint({50, 50, 0});
    struct Case
    {
        double zoom;
        double clickX;
        bool hit;
    };
    // The half side in image pixels is 3 divided by the zoom, but at least 3. At zoom 0.5 it is 6,
    // so a click 4 away hits and one 8 away misses. At zoom 4 the division gives 0.75 and the
    // lower limit applies: 2.5 away hits and 3.5 misses.
    const Case cases[] = {
        {0.5, 54, true},    // half side 6 image pixels
        {0.5, 58, false},
        {1.0, 52, true},
        {1.0, 54, false},
        {4.0, 52.5, true},  // still 3 image pixels, not 0.75
        {4.0, 53.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " at " << c.clickX);
        view.zoom.SetZoomRatio(c.zoom);
        view.Click(c.clickX, 50);
        EXPECT_EQ(point->IsSelected(), c.hit ? 1 : 0);
        // A point still selected at the next press would be grabbed instead of picked, so each
        // case has to start with it unselected.
        view.input.UnSelectDrawObject(nullptr);
    }
}

TEST_F(SelectorTest, AClickOnOverlappingObjectsSelectsThemAll)
{
    auto* across = AddLine({20, 50, 0}, {80, 50, 0});
    auto* down = AddLine({50, 20, 0}, {50, 80, 0});
    auto* on = AddPoint({51, 51, 0});
    // The lines cross exactly here and the point is one pixel off in x and y, so all three fall
    // into the same hit box. The expected order is the reverse of the order in which they were
    // added.
    view.Click(50, 50);
    EXPECT_EQ(Selection(), (std::vector<CEngineDrawObjectBase*>{on, down, across}));
}

TEST_F(SelectorTest, DraggingTheBodyOfASelectedObjectMovesTheWholeSelection)
{
    ScopedKeyState keys;
    auto* first = AddLine({20, 20, 0}, {80, 20, 0});
    auto* second = AddLine({20, 50, 0}, {80, 50, 0});
    auto* untouched = AddPoint({150, 100, 0});
    view.Click(50, 20);
    keys.Set({KyUi::VK_CONTROL});
    view.Click(50, 50);
    keys.Set({});
    ASSERT_EQ(Selection().size(), 2u);
    // Twenty pixels from the nearest end of the second line, so the press takes hold of its body
    // and not of a vertex.
    view.Press(40, 50);
    // The two moves are (5, 2) and (5, 3), together (10, 5). The vertex at (20, 20) must end at
    // (30, 25); counting a step twice or losing one would show in these numbers.
    view.MoveTo(45, 52);
    view.MoveTo(50, 55);
    // The press was on the second line, so this shows that the first one takes part in the drag
    // before the release.
    EXPECT_EQ(first->GetStatus(), 1);
    view.Release(50, 55);
    EXPECT_EQ(Vertex(*first, 0), CKyPoint3D(30, 25, 0));
    EXPECT_EQ(Vertex(*first, 1), CKyPoint3D(90, 25, 0));
    EXPECT_EQ(Vertex(*second, 0), CKyPoint3D(30, 55, 0));
    EXPECT_EQ(first->IsUpdated(), 1);
    EXPECT_EQ(Vertex(*untouched, 0), CKyPoint3D(150, 100, 0));
    EXPECT_EQ(untouched->IsUpdated(), 0);
    EXPECT_EQ(Selection().size(), 2u) << "a drag selects nothing anew";
    // The results follow the move.
    EXPECT_DOUBLE_EQ(MeasureTest::Raw(*first, 2), 25.0);
}

TEST_F(SelectorTest, AVertexDragMovesOneVertexWithTheObjectOpenMeanwhile)
{
    auto* line = AddLine({20, 20, 0}, {80, 20, 0});
    // In the middle of the line, 30 pixels from either end. The line has to be selected first, as
    // the later press can only take a vertex of a selected object.
    view.Click(50, 20);
    ASSERT_EQ(line->IsSelected(), 1);
    // Hovering with the button up marks the vertex under the mouse.
    view.MoveTo(21, 21);
    EXPECT_EQ(selector.GetMouseOverObject(), line);
    EXPECT_EQ(line->GetMouseOveredPoint(), 0);
    EXPECT_EQ(line->IsMouseOvered(), 1);
    // Pressed exactly on the vertex, so the vertex must end exactly at the release point, with no
    // distance between mouse and vertex to allow for.
    view.Press(20, 20);
    EXPECT_EQ(line->GetStatus(), CEngineDrawObjectBase::kStatusMovingVertex);
    view.MoveTo(25, 30);
    view.MoveTo(30, 40);
    EXPECT_EQ(line->GetStatus(), CEngineDrawObjectBase::kStatusMovingVertex);
    view.Release(30, 40);
    EXPECT_EQ(line->GetStatus(), CEngineDrawObjectBase::kStatusComplete);
    EXPECT_EQ(Vertex(*line, 0), CKyPoint3D(30, 40, 0));
    EXPECT_EQ(Vertex(*line, 1), CKyPoint3D(80, 20, 0));
    EXPECT_EQ(line->IsMouseOvered(), 0) << "the release clears every hover mark";
    // The moved end is at (30, 40) and the other still at (80, 20): 50 across and 20 down, about
    // 53.85 instead of the 60 before the drag.
    EXPECT_NEAR(MeasureTest::Raw(*line, 4), std::hypot(50.0, 20.0), 1e-9);
}

TEST_F(SelectorTest, WithoutModifyingNothingMovesAndNoDialogOpens)
{
    selector.SetAllowModify(0);
    auto* line = AddLine({20, 20, 0}, {80, 20, 0});
    auto* box = AddTextbox();
    view.Click(50, 20);
    ASSERT_EQ(line->IsSelected(), 1);
    // Two pixels above the selected line and so within the hit box. With modifying allowed this
    // would grab the line; here it clears the selection and starts a rectangle.
    view.Press(50, 18);
    EXPECT_TRUE(Selection().empty()) << "a press on a selected object grabs nothing";
    view.MoveTo(60, 30);
    const QImage image = view.Render();
    // Less the offset (100, 75), the first pixel is image (55, 25), inside the rectangle from (50,
    // 18) to (60, 30), and the second is image (190, 10), outside it.
    EXPECT_GT(image.pixelColor(155, 100).blue(), image.pixelColor(290, 85).blue() + 20)
        << "a selection rectangle instead of a move";
    view.Release(60, 30);
    EXPECT_EQ(Vertex(*line, 0), CKyPoint3D(20, 20, 0));
    EXPECT_EQ(line->IsSelected(), 1) << "the rectangle met it";

    view.Click(130, 115);
    ASSERT_EQ(box->IsSelected(), 1);
    int opened = 0;
    // If a dialog did open, rejecting it lets the test go on and report the count instead of
    // waiting for somebody to close the dialog.
    auto watcher = DialogTest::WhenDialogOpens([&opened](QDialog& dialog) {
        ++opened;
        dialog.reject();
    });
    QTest::mouseDClick(view.windowHandle(), Qt::LeftButton, {}, view.ClientPoint(130, 115));
    // Keeps the event loop running for a moment, so that a dialog opened a little after the double
    // click would be counted too.
    QTest::qWait(30);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(box->GetText(), L"before");
}

TEST_F(SelectorTest, ADoubleClickOnASelectedTextBoxEditsItsText)
{
    auto* box = AddTextbox();
    view.Click(130, 115);
    ASSERT_EQ(box->IsSelected(), 1);
    std::wstring shown;
    // The watcher must be in place before the double click, because the dialog is opened and
    // answered while the click is being sent. The checks after it can then read the new text at
    // once. Controls are found by their object names, and a click on "1" accepts the edit.
    auto answer = DialogTest::WhenDialogOpens([&shown](QDialog& dialog) {
        auto* edit = dialog.findChild<QPlainTextEdit*>("8088");
        ASSERT_NE(edit, nullptr);
        shown = edit->toPlainText().toStdWString();
        edit->setPlainText("after");
        QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    QTest::mouseDClick(view.windowHandle(), Qt::LeftButton, {}, view.ClientPoint(131, 116));
    EXPECT_EQ(shown, L"before");
    EXPECT_EQ(box->GetText(), L"after");
    EXPECT_EQ(Selection(), std::vector<CEngineDrawObjectBase*>{box})
        << "the release after the double click selects nothing anew";
    // Cancelled, the text stays.
    auto cancel = DialogTest::WhenDialogOpens([](QDialog& dialog) { dialog.reject(); });
    // The first watcher types a text and accepts, so it has to be gone before the next dialog,
    // which is to be cancelled.
    answer.reset();
    QTest::mouseDClick(view.windowHandle(), Qt::LeftButton, {}, view.ClientPoint(132, 117));
    EXPECT_EQ(box->GetText(), L"after");
    // Another kind opens nothing: the line, selected by the first click of the pair, is only kept.
    auto* line = AddLine({20, 20, 0}, {80, 20, 0});
    int opened = 0;
    // The assignment replaces the watcher that only rejects by one that also counts.
    cancel = DialogTest::WhenDialogOpens([&opened](QDialog& dialog) {
        ++opened;
        dialog.reject();
    });
    QTest::mouseDClick(view.windowHandle(), Qt::LeftButton, {}, view.ClientPoint(50, 20));
    QTest::qWait(30);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(line->IsSelected(), 1) << "selected by the release that follows";
    EXPECT_EQ(box->IsSelected(), 0);
}

TEST_F(SelectorTest, ADoubleClickOnASelectedScaleBarEditsItsLengthUnitAndWeight)
{
    EngineApplicationManager()->SetSolutionName(L"Tolm", L"Corvane");
    auto* bar = AddScalebar();
    view.Click(150, 60);
    ASSERT_EQ(bar->IsSelected(), 1);
    QString shownLength;
    int shownUnit = -1;
    int shownWeight = -1;
    // The values the dialog opened with are stored before they are overwritten, so one run checks
    // both directions: from the bar into the dialog and from the dialog back into the bar.
    auto answer = DialogTest::WhenDialogOpens([&](QDialog& dialog) {
        auto* length = dialog.findChild<QLineEdit*>("8089");
        auto* unit = dialog.findChild<QComboBox*>("8087");
        auto* weight = dialog.findChild<QSpinBox*>("8112");
        ASSERT_TRUE(length && unit && weight);
        shownLength = length->text();
        shownUnit = unit->currentIndex();
        shownWeight = weight->value();
        length->setText("0.05");
        unit->setCurrentIndex(CEngineCalibrationManager::kMillimetre);
        weight->setValue(5);
        QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    QTest::mouseDClick(view.windowHandle(), Qt::LeftButton, {}, view.ClientPoint(151, 60));
    EXPECT_EQ(shownLength, "40");
    EXPECT_EQ(shownUnit, CEngineCalibrationManager::kMicrometre);
    EXPECT_EQ(shownWeight, 2);
    // The typed 0.05 is read in the unit chosen beside it: 0.05 mm is 50 micrometres, which is how
    // the bar holds its length. The comparison leaves room for rounding in the conversion.
    EXPECT_NEAR(bar->GetUmLength(), 50.0, 1e-9);
    EXPECT_EQ(bar->GetUnit(), CEngineCalibrationManager::kMillimetre);
    EXPECT_EQ(bar->GetWeight(), 5);
}

TEST_F(SelectorTest, ResultLabelsAreSelectedHoveredAndDraggedOnTheirOwn)
{
    // Switches on a result for the line, since its label needs a text to be shown and hit.
    MeasureTest::ShowResults(1002, {4});
    auto* line = AddLine({20, 100, 0}, {80, 100, 0});
    CEngineMeasureResultDisplayBase* label = line->GetResultDisplayPtr();
    ASSERT_FALSE(label->GetResultString().empty());
    // The label's box is read only after a drawing, here and again after the drag. The check on
    // its width makes sure there is an area to click before its centre is used.
    view.Render();
    CKyRect box = label->GetResultBox();
    ASSERT_GT(box.GetRight(), box.GetLeft());
    const double x = (box.GetLeft() + box.GetRight()) / 2;
    const double y = (box.GetTop() + box.GetBottom()) / 2;
    view.MoveTo(x, y);
    EXPECT_EQ(label->IsMouseOvered(), 1);
    EXPECT_EQ(line->IsMouseOvered(), 0);
    view.Click(x, y);
    EXPECT_EQ(Selection(), std::vector<CEngineDrawObjectBase*>{label});
    EXPECT_EQ(line->IsSelected(), 0);

    // A selected label's box grabs its label point.
    const CKyPoint3D before = Vertex(*label, 1);
    view.Press(x, y);
    EXPECT_EQ(label->GetStatus(), CEngineDrawObjectBase::kStatusMovingVertex);
    EXPECT_EQ(selector.GetMouseOverObject(), label);
    view.MoveTo(x + 10, y + 5);
    view.Release(x + 10, y + 5);
    EXPECT_EQ(label->GetStatus(), CEngineDrawObjectBase::kStatusComplete);
    EXPECT_EQ(Vertex(*label, 1), CKyPoint3D(before.x + 10, before.y + 5, before.z));
    EXPECT_EQ(Vertex(*line, 0), CKyPoint3D(20, 100, 0)) << "the measurement stays";
    EXPECT_EQ(Selection(), std::vector<CEngineDrawObjectBase*>{label});

    // Ctrl and a rectangle about the box toggle it off by its own selection.
    view.Render();
    box = label->GetResultBox();
    ScopedKeyState keys({KyUi::VK_CONTROL});
    // The margin of 8 puts the press beyond the 3 pixels of the hit box, so it starts a rectangle
    // instead of grabbing the selected label. The empty selection also shows that the line, which
    // was not selected, has not been toggled on.
    view.Drag(box.GetLeft() - 8, box.GetTop() - 8, box.GetRight() + 8, box.GetBottom() + 8);
    EXPECT_TRUE(Selection().empty());
}

TEST_F(SelectorTest, InLiveVideoHitsAreTestedWhereTheCameraShowsThePicture)
{
    // Stage at (0, 0) in pixels, camera turned 90 degrees: a press at (0, 30) tests (30, 0).
    DrawTest::ScopedCalibration calibration(1.0, CEngineCalibrationManager::kMicrometre, 90.0);
    view.input.SetLiveVideoView(1);
    view.input.SetCounterDRO(0, 0, 0, CEngineCalibrationManager::kMicrometre);
    auto* point = AddPoint({30, 0, 0});
    CKyPoint3D press(0, 30, 0);
    // The handlers are called directly, so the point arrives with just these coordinates. Without
    // the turn (0, 30) would lie about 42 pixels from the object at (30, 0) and miss it.
    selector.OnLButtonDown(0, press, 1.0);
    selector.OnLButtonUp(0, press, 1.0);
    EXPECT_EQ(point->IsSelected(), 1);
    EXPECT_EQ(selector.GetPoint(), CKyPoint3D(0, 30, 0)) << "the stored points stay as received";
    view.input.SetLiveVideoView(0);
}

TEST_F(SelectorTest, DeletingTheHoveredObjectBeforeTheNextMoveIsSafe)
{
    MeasureTest::ShowResults(1002, {4});
    auto* line = AddLine({20, 20, 0}, {80, 20, 0});
    auto* other = AddLine({20, 60, 0}, {80, 60, 0});
    view.Click(50, 20);
    view.MoveTo(21, 20);
    ASSERT_EQ(selector.GetMouseOverObject(), line);
    ASSERT_EQ(view.objects.RemoveObject(line, 1), 1);
    // The selector must let go of the object at once, not at the next mouse move. From here on the
    // test does not use line again.
    EXPECT_EQ(selector.GetMouseOverObject(), nullptr);
    EXPECT_TRUE(Selection().empty());
    // Passes over the place of the removed line, where the selector would still have a hover mark
    // to take back.
    view.MoveTo(22, 21);
    // From (50, 58) to (55, 62) the diagonal is about 6.4, long enough to select by the rectangle,
    // which crosses the line at y = 60.
    view.Press(50, 58);
    view.MoveTo(55, 62);
    view.Release(55, 62);
    EXPECT_EQ(Selection(), std::vector<CEngineDrawObjectBase*>{other});

    // A hovered label goes with its measurement, and a whole layer with its manager.
    CEngineMeasureResultDisplayBase* label = other->GetResultDisplayPtr();
    view.Render();
    const CKyRect box = label->GetResultBox();
    view.MoveTo((box.GetLeft() + box.GetRight()) / 2, (box.GetTop() + box.GetBottom()) / 2);
    ASSERT_EQ(label->IsMouseOvered(), 1);
    // Takes away the selected line and its hovered label together. Neither pointer is used
    // afterwards; the move and the click only show that the selector finds nothing at their old
    // places.
    view.objects.RemoveAll(1);
    EXPECT_TRUE(Selection().empty());
    view.MoveTo(90, 90);
    view.Click(50, 60);
    EXPECT_TRUE(Selection().empty());
}

} // namespace

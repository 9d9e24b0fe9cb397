/*
 * Checks a scale bar that is placed by one centre point and has a length in micrometres, a display
 * unit and a weight. The active calibration turns the length into image pixels, one micrometre per
 * pixel without it, and the zoom then scales the bar, while tick length depends on the weight.
 * Most tests build a finished bar directly, because the first completion opens the input dialog
 * and waits for it. The last tests go through that dialog and follow its values into the object
 * and the registry, where the position is recorded too.
 */
#include "tests/Engine/Draw/DialogTestSupport.h"
#include "tests/Engine/Draw/ShapeTestSupport.h"
#include "tests/Support/TestSupport.h"

#include "Engine/Calibration/EngineCalibrationManager.h"
#include "Engine/Draw/EngineDrawObjectScalebar.h"
#include "Engine/Draw/EngineDrawObjectScalebarInputDlg.h"
#include "Platform/Registry/KyRegistry.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

using namespace ShapeTest;

namespace {

class ScalebarTest : public testing::Test
{
protected:
    void SetUp() override
    {
        UseVividColoursEverywhere();
        // Completion writes to a registry key whose path is made from these names.
        EngineApplicationManager()->SetSolutionName(L"Tolm", L"Corvane");
    }
};

// A complete bar at the image point with its length, without the dialog.
std::unique_ptr<CEngineDrawObjectScalebar> Bar(double x, double y, double umLength, int weight = 1)
{
    auto bar = std::make_unique<CEngineDrawObjectScalebar>();
    CKyPoint3D p(x, y, 0);
    bar->AddPoint(p);
    bar->SetUmLength(umLength);
    bar->SetWeight(weight);
    // Sets the finished state by hand, because Completion() on a new bar would open the dialog and
    // block the test.
    bar->SetStatus(1);
    return bar;
}

// Returns 0.0 when the value is missing or not eight bytes long, so a caller should expect a
// nonzero number to tell the two apart.
double StoredDouble(CKyRegistryKey& key, const wchar_t* name)
{
    const auto bytes = key.ReadBinary(name);
    double value = 0.0;
    if (bytes && bytes->size() == 8)
        std::memcpy(&value, bytes->data(), 8);
    return value;
}

TEST_F(ScalebarTest, DefaultsAndKind)
{
    CEngineDrawObjectScalebar bar;
    EXPECT_EQ(bar.GetType(), 11);
    EXPECT_DOUBLE_EQ(bar.GetUmLength(), 10.0);
    EXPECT_EQ(bar.GetUnit(), 2);
    EXPECT_DOUBLE_EQ(bar.GetWeight(), 1.0);
    // A single point completes the bar, in contrast to shapes that go on collecting points.
    EXPECT_EQ(bar.GetCompletionPoints(), 1);
    EXPECT_EQ(bar.IsValidMultiPoints(), 0);
}

TEST_F(ScalebarTest, OneMillimetreWithoutCalibrationIsAThousandPixels)
{
    // Zoom 0.1: 100 target pixels from x 50.5 to 150.5 on row 50.
    auto bar = Bar(1000, 500, 1000);
    const QImage image = Render(*bar, 0.1, {0.5, 0.5, 0});
    EXPECT_TRUE(At(image, 100, 50, kLine));
    EXPECT_TRUE(At(image, 52, 50, kLine));
    EXPECT_TRUE(At(image, 148, 50, kLine));
    // The probes beyond the ends at 50.5 and 150.5 keep a few pixels of distance, so that the
    // width of the ticks does not matter.
    EXPECT_TRUE(IsBlack(image, 46, 50));
    EXPECT_TRUE(IsBlack(image, 155, 50));
    // Ticks of 5 pixels above and below each end.
    EXPECT_TRUE(At(image, 50, 46, kLine));
    EXPECT_TRUE(At(image, 150, 54, kLine));
    EXPECT_TRUE(IsBlack(image, 50, 43));
    // Above the middle of the bar this row is empty, so the tick pixels found at the ends are not
    // part of a thicker bar.
    EXPECT_TRUE(IsBlack(image, 100, 46));
}

TEST_F(ScalebarTest, CalibrationNodeSetsTheLengthInPixels)
{
    CEngineCalibrationSet set;
    set.SetName(L"Scope");
    CEngineCalibrationNode node;
    node.SetMagnification(L"x10");
    node.SetUPPX(2.0);
    node.SetUPPY(2.0);
    set.AddNode(node);
    CEngineCalibrationManager* calibration = EngineCalibrationManager();
    // The set gets its node before it is added, and set and magnification are then activated by
    // name, which requires them to be known to the manager.
    calibration->Add(set);
    calibration->SetActiveCablirationSet(L"Scope");
    calibration->SetActiveCalibrationMagnification(L"x10");
    // Without a current node the bar would fall back to one micrometre per pixel and be 1000
    // pixels long instead of 500.
    ASSERT_NE(calibration->GetCurrentCalibrationNode(), nullptr);

    auto bar = Bar(200, 100, 1000);
    EXPECT_DOUBLE_EQ(bar->GetMicrometresPerPixel(), 2.0);
    CKyPoint3D left;
    CKyPoint3D right;
    bar->GetBarEnds(left, right);
    // 1000 micrometres at 2 per pixel are 500 pixels, so the ends lie 250 to either side of x 200.
    EXPECT_DOUBLE_EQ(left.x, -50.0);
    EXPECT_DOUBLE_EQ(right.x, 450.0);
    // At zoom 0.5 the 500 pixels cover 250 target pixels: from 25.5 to 275.5.
    const QImage image = Render(*bar, 0.5, {50.5, 50.5, 0}, 0, 0.0, QSize(300, 200));
    EXPECT_TRUE(At(image, 27, 100, kLine));
    EXPECT_TRUE(At(image, 273, 100, kLine));
    EXPECT_TRUE(IsBlack(image, 22, 100));
    EXPECT_TRUE(IsBlack(image, 279, 100));
}

// The length is in micrometres whatever the unit; the unit index affects the text alone.
struct LabelCase
{
    double umLength;
    int unit;
    const wchar_t* label;
};

class ScalebarLabels : public ScalebarTest, public testing::WithParamInterface<LabelCase>
{
};

TEST_P(ScalebarLabels, LengthInTheBarsUnit)
{
    auto bar = Bar(0, 0, GetParam().umLength);
    bar->SetUnit(GetParam().unit);
    EXPECT_EQ(bar->GetLabel(), GetParam().label);
}

// The unit changes the number as well as the suffix: 2540 micrometres over 25400 per inch give
// 0.1, and 500 micrometres are 500000 nm, written without an exponent. Unit -1 shows a length of
// 1000 as 1 px.
INSTANTIATE_TEST_SUITE_P(Cases, ScalebarLabels,
                         testing::Values(LabelCase{10, 2, L"0.01 mm"}, LabelCase{1000, 2, L"1 mm"},
                                         LabelCase{100000, 2, L"100 mm"}, LabelCase{1000, -1, L"1 px"},
                                         LabelCase{2540, 7, L"0.1 inch"}, LabelCase{500, 0, L"500000 nm"}));

TEST_F(ScalebarTest, LabelIsDrawnUnderTheBar)
{
    auto bar = Bar(1000, 500, 1000);
    const QImage image = Render(*bar, 0.1, {0.5, 0.5, 0});
    // Counts lit pixels between the two end ticks, leaving out the rows of the bar itself. Rows 60
    // to 80 count as the label, and everything else, including rows further down, goes into the
    // second counter, which must stay 0.
    int below = 0;
    int above = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 60; x < 140; ++x) {
            if (IsBlack(image, x, y) || (y >= 49 && y <= 51))
                continue;
            if (y >= 60 && y <= 80)
                ++below;
            else
                ++above;
        }
    // A low threshold, since the exact number of text pixels depends on the font.
    EXPECT_GT(below, 10);
    EXPECT_EQ(above, 0);
}

// Weight 3 gives a bar of three rows, 49 to 51, and ticks of 3 * 5 = 15 pixels. From the centre
// line at 50.5 they reach up to row 36 and leave row 33 empty.
TEST_F(ScalebarTest, WeightWidensTheBarAndLengthensTheTicks)
{
    auto bar = Bar(1000, 500, 1000, 3);
    const QImage image = Render(*bar, 0.1, {0.5, 0.5, 0});
    EXPECT_TRUE(At(image, 100, 49, kLine));
    EXPECT_TRUE(At(image, 100, 51, kLine));
    EXPECT_TRUE(At(image, 50, 36, kLine)); // 15 above the end
    EXPECT_TRUE(IsBlack(image, 50, 33));
    bar->SetMouseOvered(1);
    const QImage overed = Render(*bar, 0.1, {0.5, 0.5, 0});
    // The halo of width 5 reaches two rows beyond the bar of width 3.
    EXPECT_TRUE(At(overed, 100, 48, kHalo));
    EXPECT_TRUE(At(overed, 100, 50, kLine));
}

// Render types 1 and 2 use the same colours as the normal view. Hiding works in type 0, but type 1
// still draws the bar.
TEST_F(ScalebarTest, SelectionColoursButNoDiagramColours)
{
    auto bar = Bar(1000, 500, 1000);
    EXPECT_TRUE(At(Render(*bar, 0.1, {0.5, 0.5, 0}, 1), 100, 50, kLine));
    EXPECT_TRUE(At(Render(*bar, 0.1, {0.5, 0.5, 0}, 2), 100, 50, kLine));
    bar->SetSelected(1);
    EXPECT_TRUE(At(Render(*bar, 0.1, {0.5, 0.5, 0}), 100, 50, kSelected));
    EXPECT_TRUE(At(Render(*bar, 0.1, {0.5, 0.5, 0}, 1), 100, 50, kSelected));
    bar->SetVisible(0);
    EXPECT_EQ(LitPixels(Render(*bar, 0.1, {0.5, 0.5, 0})), 0);
    EXPECT_GT(LitPixels(Render(*bar, 0.1, {0.5, 0.5, 0}, 1)), 0);
}

TEST_F(ScalebarTest, IncompleteBarDrawsNothingAndCompleteOneIsAlwaysInView)
{
    auto bar = Bar(1000, 500, 1000);
    bar->SetStatus(0);
    EXPECT_EQ(LitPixels(Render(*bar, 0.1, {0.5, 0.5, 0})), 0);
    bar->SetStatus(1);
    QSizeF size(10, 10);
    // At this origin the bar lies thousands of pixels outside the 10 by 10 view, and the test
    // still returns 1.
    EXPECT_EQ(bar->IsValidViewPort(size, 1.0, {-5000, -5000, 0}, 0.0), 1);
}

TEST_F(ScalebarTest, TurnedBarKeepsUprightTicks)
{
    // The bar's centre (1000, 1000) is drawn at 1000 * 0.1 + 0.5 = 100.5, so it turns in place.
    LiveManager manager({100.5, 100.5, 0});
    auto bar = Bar(1000, 1000, 1000);
    bar->SetParentManager(&manager);
    // The bar turned upright about its own centre; the ticks stay upright too.
    const QImage turned = Render(*bar, 0.1, {0.5, 0.5, 0}, 0, 90.0);
    EXPECT_TRUE(At(turned, 100, 70, kLine));
    EXPECT_TRUE(At(turned, 100, 130, kLine));
    EXPECT_TRUE(IsBlack(turned, 70, 100));
    // The upper end is now at (100, 50). A tick turned along with the bar would lie across it and
    // light x 97.
    EXPECT_TRUE(IsBlack(turned, 97, 50));
}

// Returns -2 or -1 but no point index, even in point mode with the centre inside the region. A
// region counts when the bar crosses it or when it holds the centre.
TEST_F(ScalebarTest, HitTestByBarOrCentreNeverByPoint)
{
    auto bar = Bar(100, 100, 40); // ends at x 80 and 120
    struct Case
    {
        CKyPoint3DArray region;
        int pointMode;
        int expected;
    };
    const Case cases[] = {
        {Around(90, 100), 1, -2},            // crosses the bar
        {Around(100, 100), 1, -2},           // holds the centre
        {Square(95, 95, 105, 105), 0, -2},   // holds the centre, crosses nothing... the bar passes through
        {Around(100, 110), 0, -1},           // below it
        {Around(130, 100), 1, -1},           // beyond the end
        {CKyPoint3DArray(), 0, -1},
    };
    for (const Case& c : cases) {
        CKyPoint3DArray region = c.region;
        EXPECT_EQ(bar->HitTest(region, c.pointMode), c.expected);
    }
    // A bar this short lies wholly inside the region and crosses none of its sides, so the hit has
    // to come from the centre.
    auto tiny = Bar(100, 100, 0.001); // a bar shorter than the region
    CKyPoint3DArray around = Around(100, 100, 5);
    EXPECT_EQ(tiny->HitTest(around, 1), -2);
    bar->SetStatus(0);
    CKyPoint3DArray region = Around(100, 100);
    EXPECT_EQ(bar->HitTest(region, 0), -1);
}

// The rectangle has no width or height and ignores the length of 1000, so it must not be used to
// find the extent of the drawn bar.
TEST_F(ScalebarTest, BoundsAreTheCentre)
{
    auto bar = Bar(30, 40, 1000);
    EXPECT_TRUE(bar->GetBoundRect() == CKyRect(30, 40, 30, 40));
    bar->SetStatus(0);
    EXPECT_TRUE(bar->GetBoundRect() == CKyRect());
}

TEST_F(ScalebarTest, FirstCompletionAsksForTheValuesAndRecordsThePosition)
{
    auto bar = std::make_unique<CEngineDrawObjectScalebar>();
    CKyPoint3D p(12.5, 34.25, 0);
    bar->AddPoint(p);
    // Must be set up before Completion(), which does not return until the dialog is closed.
    auto answer = DialogTest::WhenDialogOpens([](QDialog& dialog) {
        auto* length = dialog.findChild<QLineEdit*>("8089");
        auto* unit = dialog.findChild<QComboBox*>("8087");
        auto* weight = dialog.findChild<QSpinBox*>("8112");
        ASSERT_TRUE(length && unit && weight);
        length->selectAll();
        QTest::keyClicks(length, "0.5");
        unit->setCurrentIndex(2);
        weight->setValue(4);
        QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    EXPECT_EQ(bar->Completion(), 1);
    EXPECT_EQ(bar->GetStatus(), 1);
    // The dialog's 0.5 in unit 2, millimetres, is converted to 500 micrometres; the unit is kept
    // for the label.
    EXPECT_DOUBLE_EQ(bar->GetUmLength(), 500.0);
    EXPECT_EQ(bar->GetUnit(), 2);
    EXPECT_DOUBLE_EQ(bar->GetWeight(), 4.0);
    auto key = CEngineDrawObjectScalebarInputDlg::OpenRegistryKey(false);
    ASSERT_TRUE(key);
    EXPECT_DOUBLE_EQ(StoredDouble(*key, L"LastPosition.X"), 12.5);
    EXPECT_DOUBLE_EQ(StoredDouble(*key, L"LastPosition.Y"), 34.25);

    // Moving it completes it again without asking.
    CKyPoint3D delta(10, 0, 0);
    // Moves the stored x from 12.5 to 22.5. The registry follows because the move completes the
    // bar again and so records the new position.
    bar->OffsetPoint(delta, 0);
    EXPECT_EQ(bar->GetStatus(), 1);
    key = CEngineDrawObjectScalebarInputDlg::OpenRegistryKey(false);
    EXPECT_DOUBLE_EQ(StoredDouble(*key, L"LastPosition.X"), 22.5);
}

// Cancelling keeps the status at 0 and creates no registry key. The length still changes from the
// object's own default of 10 to the dialog's 1 mm, so a cancelled bar is not in its initial state.
TEST_F(ScalebarTest, CancelledDialogLeavesTheBarIncomplete)
{
    auto bar = std::make_unique<CEngineDrawObjectScalebar>();
    CKyPoint3D p(1, 2, 0);
    bar->AddPoint(p);
    auto answer = DialogTest::WhenDialogOpens([](QDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(bar->Completion(), 0);
    EXPECT_EQ(bar->GetStatus(), 0);
    // The dialog's values are taken over nevertheless: 1 mm with weight 1.
    EXPECT_DOUBLE_EQ(bar->GetUmLength(), 1000.0);
    EXPECT_FALSE(CEngineDrawObjectScalebarInputDlg::OpenRegistryKey(false));
    // The next completion asks again.
    EXPECT_EQ(bar->Completion(), 0);
    EXPECT_EQ(bar->GetStatus(), 0);
}

// The values differ from the defaults of 10, 2 and 1, so a copy that merely constructs a new bar
// would fail. The identifier must be new.
TEST_F(ScalebarTest, CloneCarriesLengthUnitAndWeight)
{
    auto bar = Bar(1, 2, 2540, 7);
    bar->SetUnit(7);
    std::unique_ptr<CEngineDrawObjectBase> copy(bar->AllocateObject(1));
    auto* clone = static_cast<CEngineDrawObjectScalebar*>(copy.get());
    EXPECT_EQ(clone->GetType(), 11);
    EXPECT_DOUBLE_EQ(clone->GetUmLength(), 2540);
    EXPECT_EQ(clone->GetUnit(), 7);
    EXPECT_DOUBLE_EQ(clone->GetWeight(), 7);
    EXPECT_NE(clone->GetUUID(), bar->GetUUID());
}

} // namespace

/*
 * Drives the calibration dialog through its real controls and tools and checks what ends up in the
 * lists, the working set and the saved archive. A measured pixel length is paired with a typed
 * real length or a stage travel, the pairs become a lens with its micrometres per pixel, and the
 * lenses are saved when the dialog is accepted. The tests act inside the body that runs while the
 * dialog is open and read the archive back after it has closed. Refusals are recognised by the
 * message boxes recorded on the way, so their order matters.
 */
#include "tests/Engine/CalibrationDialogs/CalibrationDialogTestSupport.h"

#include "Engine/Foundation/EngineResourceManager.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>

using namespace CalibrationDialogTest;

namespace {

constexpr double kW = kWidth;
constexpr double kH = kHeight;

// Looks a child up by its object name. A missing one is reported under that name and returned as
// null.
template <class Widget>
Widget* Find(QWidget& dialog, const char* name)
{
    auto* found = dialog.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The controls of the calibration dialog, by their ids.
struct Controls
{
    // The lens list has no id of its own: it is the list widget inside the control 8002.
    explicit Controls(CEngineCalibrationDlg& d)
        : dialog(d), view(*d.GetView()), name(Find<QLineEdit>(d, "8005")), addLens(Find<QPushButton>(d, "8006")),
          inputType(Find<QComboBox>(d, "8011")), method(Find<QComboBox>(d, "8012")), unit(Find<QComboBox>(d, "8015")),
          realLength(Find<QLineEdit>(d, "8017")), addLength(Find<QPushButton>(d, "8018")),
          lengths(Find<QTableWidget>(d, "8013")), lenses(Find<QWidget>(d, "8002")->findChild<QListWidget*>()),
          info(Find<QTextEdit>(d, "8020"))
    {
    }

    void Choose(int type, int detection)
    {
        // Entries are looked up by their data because their index depends on the stage input: with
        // a stage, the stage entry comes first and moves the others down.
        inputType->setCurrentIndex(inputType->findData(type));
        method->setCurrentIndex(method->findData(detection));
    }
    // The manual line tool spanning length pixels.
    void ManualLength(double length)
    {
        Choose(CEngineCalibrationDlg::kInputLine, CEngineCalibrationDlg::kMethodManual);
        CEngineInputCalibrationObjectLine& tool = view.GetLineTool();
        CKyPoint3D first(100, 200, 0);
        CKyPoint3D second(100 + length, 200, 0);
        tool.SetPoint(0, first);
        tool.SetPoint(1, second);
        // The points were set in code and not with the mouse, so the view is told of the change by
        // hand.
        view.OnInputDataUpdate(0);
    }
    void AddLength(const QString& text)
    {
        realLength->setText(text);
        addLength->click();
    }
    void AddLens(const QString& text)
    {
        name->setText(text);
        addLens->click();
    }
    // Column 0 holds the row number from 1, column 1 the length in pixels and column 2 the real
    // length in the chosen unit. The row must exist, as its item is used without a check.
    QString Cell(int row, int column) const { return lengths->item(row, column)->text(); }
    QStringList Lenses() const
    {
        QStringList texts;
        for (int i = 0; i < lenses->count(); ++i)
            texts << lenses->item(i)->text();
        return texts;
    }

    CEngineCalibrationDlg& dialog;
    CEngineCalibrationDrawViewStatic& view;
    QLineEdit* name;
    QPushButton* addLens;
    QComboBox* inputType;
    QComboBox* method;
    QComboBox* unit;
    QLineEdit* realLength;
    QPushButton* addLength;
    QTableWidget* lengths;
    QListWidget* lenses;
    QTextEdit* info;
};

// Turns the recorded message boxes into resource ids, in the order they were shown. A box whose
// text matches none of the listed ids is left out, so the expectations speak only about these ids.
std::vector<int> BoxTexts()
{
    std::vector<int> ids;
    for (const KyUi::MessageBoxRequest& box : KyTest::MessageBoxes())
        for (int id : {8009, 8010, 8011, 8014, 8099, 8227, 8228})
            if (box.text == EngineResourceManager()->GetResourceString(id))
                ids.push_back(id);
    return ids;
}

std::filesystem::path ArchiveFile()
{
    return KyFolders::ToPath(EngineApplicationManager()->GetAppDataPath()) / "Calibration";
}

// Reads the set through a manager of its own, so the answer comes from the saved archive and not
// from what the shared store holds in memory. If the set is missing, the test is marked as failed
// and an empty set is returned.
CEngineCalibrationSet StoredSet(const wchar_t* name)
{
    CEngineCalibrationManager fresh;
    CEngineCalibrationSet set;
    EXPECT_EQ(fresh.GetSet(name, set), 1) << "no set in the archive";
    return set;
}

// Start and distance are in image pixels and go through ClientPoint, so a drag hits the same image
// spot at any zoom or scroll position. The stop halfway gives the tool two moves between press and
// release.
void Drag(CEngineCalibrationDrawViewStatic& view, double x, double y, double dx, double dy)
{
    QTest::mousePress(&view, Qt::LeftButton, {}, ClientPoint(view, x, y));
    QTest::mouseMove(&view, ClientPoint(view, x + dx / 2, y + dy / 2));
    QTest::mouseMove(&view, ClientPoint(view, x + dx, y + dy));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, ClientPoint(view, x + dx, y + dy));
}

// One stage detection: the frame with the target at (x, y) and the stage at
// (stageX, 0) mm, then a double click on the target.
void StageCapture(CEngineCalibrationDrawViewStatic& view, double x, double y, double stageX)
{
    CKyImage frame;
    DiscPicture(frame, x, y, 24);
    Feed(frame);
    // The reading has to be in place before the double click, so that the detection belongs to
    // this stage position.
    EngineCalibrationManager()->SetCounterDRO(stageX, 0, 0, 2);
    QTest::mouseDClick(&view, Qt::LeftButton, {}, ClientPoint(view, x, y));
    ASSERT_TRUE(WaitForDetection(view.GetCircleAutoWithAngleTool()));
    // Handles what the detection left in the event queue, so that callers can read the rows and
    // the angle straight away.
    QCoreApplication::processEvents();
}

} // namespace

TEST(EngineCalibrationDlgTest, AWholeCalibrationWithRealToolsIsStoredAndSurvivesExportAndImport)
{
    KyTest::UseTemporaryAppData();
    CKyImage scale;
    Picture(scale, Graduations{20, 25});
    const double drop = 20;
    // Between the two stage captures the target moves 320 px across and 20 px down: atan(20 / 320)
    // is about 3.58 degrees.
    const double expectedAngle = std::atan(drop / 320) * 180 / std::numbers::pi;

    RunCalibration(L"Scope", scale, 1, [&](CEngineCalibrationDlg& dialog) {
        Controls c(dialog);
        ASSERT_EQ(c.inputType->count(), 3);
        EXPECT_EQ(c.inputType->itemData(0).toInt(), CEngineCalibrationDlg::kInputStage);
        EXPECT_EQ(c.unit->currentIndex(), 2);

        // Graduations every 25 px, found by the automatic line tool.
        c.Choose(CEngineCalibrationDlg::kInputLine, CEngineCalibrationDlg::kMethodAutomatic);
        ASSERT_EQ(c.view.GetInputManager().GetSelectedInputObject(), &c.view.GetLineHoughTool());
        // The drag starts at (320, 210), right on a graduation: 20 + 12 * 25 = 320.
        Drag(c.view, kW / 2, kH / 2 - 30, 0, 4);
        ASSERT_TRUE(WaitForDetection(c.view.GetLineHoughTool()));
        QCoreApplication::processEvents();
        EXPECT_NEAR(c.view.GetPixelLength(), 25.0, 0.1);
        EXPECT_TRUE(c.addLength->isEnabled());
        // Enter in the real-length field adds the pair and keeps the dialog open.
        c.realLength->setText(QStringLiteral("0.1"));
        QTest::keyClick(c.realLength, Qt::Key_Return);
        // The pair is 0.1 mm over 25 px, that is 100 / 25 = 4 um per pixel, the value expected in
        // the archive for the lens 10x.
        ASSERT_EQ(c.lengths->rowCount(), 1);
        EXPECT_TRUE(dialog.isVisible());
        c.name->setText(QStringLiteral("10x"));
        QTest::keyClick(c.name, Qt::Key_Enter);
        // Adding a lens uses up the pairs: the list is empty afterwards and both fields are reset
        // for the next lens.
        EXPECT_EQ(c.Lenses(), QStringList{QStringLiteral("10x")});
        EXPECT_EQ(c.lengths->rowCount(), 0);
        EXPECT_EQ(c.name->text(), QString());
        EXPECT_EQ(c.realLength->text(), QStringLiteral("0"));
        EXPECT_TRUE(dialog.isVisible());

        // A circle target of 100 px replaces the picture as a live frame, and
        // the automatic circle tool measures it.
        CKyImage target;
        // The centre lies off the pixel grid, at (320.3, 239.6), so the tool has to find the
        // diameter of 100 px without help from whole pixels.
        Picture(target, EdgePictures::Disc{kW / 2 + 0.3, kH / 2 - 0.4, 50});
        Feed(target);
        c.Choose(CEngineCalibrationDlg::kInputCircle, CEngineCalibrationDlg::kMethodAutomatic);
        Drag(c.view, kW / 2, kH / 2, 2, 0);
        ASSERT_TRUE(WaitForDetection(c.view.GetCircleAutoTool()));
        QCoreApplication::processEvents();
        EXPECT_NEAR(c.view.GetPixelLength(), 100.0, 0.3);
        // 0.2 mm over 100 px gives 200 / 100 = 2 um per pixel for the lens 20x.
        c.AddLength(QStringLiteral("0.2"));
        c.AddLens(QStringLiteral("20x"));

        // The stage: the same circle left and right, the stage moved 0.8 mm.
        c.inputType->setCurrentIndex(0);
        // With the stage as input the rows come from the captures, so neither a method nor a typed
        // length can be chosen.
        EXPECT_FALSE(c.method->isEnabled());
        EXPECT_FALSE(c.addLength->isEnabled());
        EXPECT_EQ(c.view.GetInputManager().GetSelectedInputObject(), &c.view.GetCircleAutoWithAngleTool());
        StageCapture(c.view, 160, kH / 2, 10.0);
        // One capture gives only the first mark. A row needs the second mark and the stage travel
        // between them.
        EXPECT_EQ(c.lengths->rowCount(), 0);
        StageCapture(c.view, 480, kH / 2 + drop, 9.2);
        ASSERT_EQ(c.lengths->rowCount(), 1);
        // hypot(320, 20) is about 320.6 px. With the travel of 10.0 - 9.2 = 0.8 mm this makes 800
        // / 320.6, or about 2.495 um per pixel, for the lens Stage.
        EXPECT_NEAR(c.Cell(0, 1).toDouble(), std::hypot(320.0, drop), 0.3);
        EXPECT_EQ(c.Cell(0, 2), QStringLiteral("0.800"));
        EXPECT_NEAR(dialog.GetWorkingSet().GetCameraAngle(), expectedAngle, 0.5);
        c.AddLens(QStringLiteral("Stage"));
        Find<QPushButton>(dialog, "1")->click();
    });

    const CEngineCalibrationSet stored = StoredSet(L"Scope");
    ASSERT_EQ(stored.GetCountNodes(), 3);
    EXPECT_EQ(stored.GetNode(0).GetMagnification(), L"10x");
    EXPECT_NEAR(stored.GetNode(0).GetUPPX(), 4.0, 0.02);
    // A lens made from pairs has one factor for both axes, so the two are compared exactly.
    EXPECT_EQ(stored.GetNode(0).GetUPPY(), stored.GetNode(0).GetUPPX());
    EXPECT_EQ(stored.GetNode(0).GetImgWidth(), kWidth);
    EXPECT_EQ(stored.GetNode(0).GetImgHeight(), kHeight);
    EXPECT_NEAR(stored.GetNode(1).GetUPPX(), 2.0, 0.01);
    EXPECT_NEAR(stored.GetNode(2).GetUPPX(), 800.0 / std::hypot(320.0, drop), 0.01);
    EXPECT_NEAR(stored.GetCameraAngle(), expectedAngle, 0.5);

    // Export saves, then copies; import brings the file back over other content.
    const auto folder = KyTest::MakeTemporaryFolder("export");
    const std::wstring exported = KyFolders::FromPath(folder / "backup");
    // The file is chosen without an extension and is expected as backup.mc. Its bytes must equal
    // the archive, which shows that the export is a plain copy.
    RunCalibration(
        L"Scope", scale, 0, [&](CEngineCalibrationDlg& dialog) { Find<QPushButton>(dialog, "8001")->click(); },
        [&](QFileDialog&) { return exported; });
    EXPECT_EQ(KyTest::ReadFile(folder / "backup.mc"), KyTest::ReadFile(ArchiveFile()));
    CEngineCalibrationManager* store = EngineCalibrationManager();
    // The archive now holds a single unnamed set in place of Scope. Without this the import could
    // do nothing and the checks after it would still pass.
    store->RemoveAll();
    store->Add(CEngineCalibrationSet());
    ASSERT_EQ(store->Save(), 1);
    RunCalibration(
        L"Scope", scale, 0,
        [&](CEngineCalibrationDlg& dialog) {
            Controls c(dialog);
            EXPECT_TRUE(c.Lenses().isEmpty());
            Find<QPushButton>(dialog, "8000")->click();
            // The lists must show the imported lenses at once, while the dialog is still open.
            EXPECT_EQ(c.Lenses(), (QStringList{QStringLiteral("10x"), QStringLiteral("20x"), QStringLiteral("Stage")}));
            EXPECT_EQ(dialog.GetWorkingSet().GetCountNodes(), 3);
        },
        [&](QFileDialog&) { return exported + L".mc"; });
    // The body never accepted the dialog, yet the set is in the archive: the import itself stores
    // it, and cancelling afterwards does not take it back.
    EXPECT_EQ(StoredSet(L"Scope").GetCountNodes(), 3);
    // The unnamed set is gone, so the import replaces the content of the store and does not merge
    // into it.
    EXPECT_EQ(store->GetCount(), 1);
    EXPECT_EQ(BoxTexts(), (std::vector<int>{8227, 8228}));
}

TEST(EngineCalibrationDlgTest, PairsGiveTheMeanMicrometresPerPixelAndTheUnitOnlyChangesTheShownLength)
{
    KyTest::UseTemporaryAppData();
    CKyImage picture;
    Picture(picture, Graduations{20, 25});
    RunCalibration(L"Scope", picture, 0, [&](CEngineCalibrationDlg& dialog) {
        Controls c(dialog);
        // The manual tools start at two thirds of the width.
        c.Choose(CEngineCalibrationDlg::kInputCircle, CEngineCalibrationDlg::kMethodManual);
        // Two thirds of 640 px is about 426.67 px.
        EXPECT_NEAR(c.view.GetPixelLength(), 2 * kW / 3, 1e-9);
        EXPECT_FALSE(c.info->toPlainText().isEmpty());

        c.unit->setCurrentIndex(1);
        // Each pair gives the same ratio, 10 / 50 = 20 / 100 = 30 / 150 = 0.2 um per pixel, so
        // their mean is 0.2 as well. The unit at index 1 is the micrometre.
        for (auto [pixels, micrometres] : {std::pair{50.0, "10"}, {100.0, "20"}, {150.0, "30"}}) {
            c.ManualLength(pixels);
            c.AddLength(QString::fromLatin1(micrometres));
        }
        ASSERT_EQ(c.lengths->rowCount(), 3);
        EXPECT_EQ(c.Cell(2, 0), QStringLiteral("3"));
        EXPECT_EQ(c.Cell(2, 1), QStringLiteral("150.000"));
        c.AddLens(QStringLiteral("5x"));
        ASSERT_EQ(dialog.GetWorkingSet().GetCountNodes(), 1);
        EXPECT_NEAR(dialog.GetWorkingSet().GetNode(0).GetUPPX(), 0.2, 1e-12);

        // 0.05 mm is 50 um; the record stays when the unit changes.
        c.unit->setCurrentIndex(2);
        c.ManualLength(100);
        c.AddLength(QStringLiteral("0.05"));
        c.unit->setCurrentIndex(1);
        EXPECT_EQ(c.Cell(0, 2), QStringLiteral("50.000"));
        c.unit->setCurrentIndex(3);
        // The same 50 um shown in centimetres, the unit at index 3.
        EXPECT_EQ(c.Cell(0, 2), QStringLiteral("0.005"));
        c.AddLens(QStringLiteral("10x"));
        // 50 um over 100 px gives 0.5, although the unit was changed twice after the pair was
        // typed. A factor worked out from the shown number would be wrong here.
        EXPECT_NEAR(dialog.GetWorkingSet().GetNode(1).GetUPPX(), 0.5, 1e-12);

        // Delete (or the keypad's point) in the length list removes the selected rows.
        for (double pixels : {10.0, 20.0, 30.0}) {
            c.ManualLength(pixels);
            c.AddLength(QStringLiteral("1"));
        }
        c.lengths->selectRow(0);
        QTest::keyClick(c.lengths, Qt::Key_Delete);
        ASSERT_EQ(c.lengths->rowCount(), 2);
        // The rows left are numbered anew: the pair of 20 px was row 2 and is now row 1.
        EXPECT_EQ(c.Cell(0, 0), QStringLiteral("1"));
        EXPECT_EQ(c.Cell(0, 1), QStringLiteral("20.000"));
        // Row 1 is now the pair of 30 px, so the pair of 20 px is the one that stays.
        c.lengths->selectRow(1);
        QTest::keyClick(c.lengths, Qt::Key_Period, Qt::KeypadModifier);
        EXPECT_EQ(c.lengths->rowCount(), 1);
        Find<QPushButton>(dialog, "1")->click();
    });
    const CEngineCalibrationSet stored = StoredSet(L"Scope");
    // The pair still in the list when the dialog was accepted belongs to no lens and is not
    // stored.
    ASSERT_EQ(stored.GetCountNodes(), 2);
    EXPECT_NEAR(stored.GetNode(0).GetUPPX(), 0.2, 1e-12);
    EXPECT_EQ(stored.GetNode(1).GetMagnification(), L"10x");
}

TEST(EngineCalibrationDlgTest, BadInputIsRefusedAndReachesNeitherTheSetNorTheArchive)
{
    KyTest::UseTemporaryAppData();
    CEngineCalibrationManager* store = EngineCalibrationManager();
    StoreSet(L"Scope", {L"5x"});
    // The bytes are kept to show at the end that a cancelled dialog did not write the archive.
    const std::string archive = KyTest::ReadFile(ArchiveFile());
    CKyImage picture;
    Picture(picture, Graduations{20, 25});

    RunCalibration(L"Scope", picture, 0, [&](CEngineCalibrationDlg& dialog) {
        Controls c(dialog);
        EXPECT_EQ(c.Lenses(), QStringList{QStringLiteral("5x")});
        // Only the boxes of the inputs below are to be counted.
        KyTest::ClearMessageBoxes();
        c.ManualLength(100);
        struct Case
        {
            const char* text;
            int unit;
        };
        // The unit is an index into the unit list, and 2 is the millimetre. The text 1e305 is
        // still a finite double, below the limit of about 1.8e308, so that case depends on its
        // size in the unit at index 10.
        for (const Case& bad : {Case{"", 2}, Case{"abc", 2}, Case{"0", 2}, Case{"-1", 2}, Case{"1e-9", 2},
                                Case{"inf", 2}, Case{"nan", 2}, Case{"1e305", 10}}) {
            c.unit->setCurrentIndex(bad.unit);
            c.AddLength(QString::fromLatin1(bad.text));
            EXPECT_EQ(c.lengths->rowCount(), 0) << bad.text;
        }
        // A tool whose points coincide measures nothing.
        c.ManualLength(0);
        c.AddLength(QStringLiteral("1"));
        // Eight bad texts and the tool without a length make nine boxes, all with the same
        // message.
        EXPECT_EQ(BoxTexts(), std::vector<int>(9, 8011));

        KyTest::ClearMessageBoxes();
        // No pair is in the list yet, so this lens is refused with 8010 although its name is fine.
        c.AddLens(QStringLiteral("10x"));
        c.ManualLength(100);
        c.AddLength(QStringLiteral("1"));
        // A pair is there now, so the next two refusals are about the name alone: 8009 for a blank
        // one and 8014 for one that is already taken.
        c.AddLens(QStringLiteral("   "));
        c.AddLens(QStringLiteral("5x"));
        EXPECT_EQ(BoxTexts(), (std::vector<int>{8010, 8009, 8014}));
        EXPECT_EQ(dialog.GetWorkingSet().GetCountNodes(), 1);
        // A refused lens does not use up the pairs. The one left here serves the valid name in the
        // next step.
        EXPECT_EQ(c.lengths->rowCount(), 1);
        c.AddLens(QStringLiteral("10x"));
        EXPECT_EQ(dialog.GetWorkingSet().GetCountNodes(), 2);
        // Escape cancels: nothing of it is stored.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_EQ(KyTest::ReadFile(ArchiveFile()), archive);
    CEngineCalibrationSet after;
    // The shared store must be unchanged in memory too, not only in the file: the lens 10x existed
    // in the working set alone.
    ASSERT_EQ(store->GetSet(L"Scope", after), 1);
    EXPECT_EQ(after.GetCountNodes(), 1);
}

TEST(EngineCalibrationDlgTest, LensesAreRenamedMovedAndRemovedWithTheirNodes)
{
    KyTest::UseTemporaryAppData();
    // The angle of 1.5 has no part in the list changes and is checked at the end to show that
    // saving keeps it.
    StoreSet(L"Scope", {L"5x", L"10x", L"20x", L"50x"}, 1.5);
    CKyImage picture;
    Picture(picture, Graduations{20, 25});

    RunCalibration(L"Scope", picture, 0, [&](CEngineCalibrationDlg& dialog) {
        Controls c(dialog);
        KyTest::ClearMessageBoxes();
        // Renamed to another lens's name, or to nothing: refused, the old name returns.
        c.lenses->item(1)->setText(QStringLiteral("20x"));
        EXPECT_EQ(c.lenses->item(1)->text(), QStringLiteral("10x"));
        c.lenses->item(1)->setText(QString());
        EXPECT_EQ(c.lenses->item(1)->text(), QStringLiteral("10x"));
        // 8014 is for the name of another lens and 8009 for the empty name, the same messages as
        // when a lens is added.
        EXPECT_EQ(BoxTexts(), (std::vector<int>{8014, 8009}));
        EXPECT_EQ(dialog.GetWorkingSet().GetNode(1).GetMagnification(), L"10x");
        c.lenses->item(1)->setText(QStringLiteral("10x Plan"));
        // The second lens moved up is the first node; the fourth removed.
        auto* lensWidget = Find<QWidget>(dialog, "8002");
        // The order goes from 5x, 10x Plan, 20x, 50x to 10x Plan, 5x, 20x, 50x by the move up.
        // Deleting row 3 takes 50x away, and moving row 1 down gives 10x Plan, 20x, 5x.
        c.lenses->setCurrentRow(1);
        lensWidget->findChild<QToolButton*>(QStringLiteral("up"))->click();
        c.lenses->setCurrentRow(3);
        lensWidget->findChild<QToolButton*>(QStringLiteral("delete"))->click();
        c.lenses->setCurrentRow(1);
        lensWidget->findChild<QToolButton*>(QStringLiteral("down"))->click();
        EXPECT_EQ(c.Lenses(), (QStringList{QStringLiteral("10x Plan"), QStringLiteral("20x"), QStringLiteral("5x")}));
        Find<QPushButton>(dialog, "1")->click();
    });
    const CEngineCalibrationSet stored = StoredSet(L"Scope");
    // The nodes must have followed the list step by step, because the archive is written from them
    // and not from the shown names.
    ASSERT_EQ(stored.GetCountNodes(), 3);
    EXPECT_EQ(stored.GetNode(0).GetMagnification(), L"10x Plan");
    EXPECT_EQ(stored.GetNode(1).GetMagnification(), L"20x");
    EXPECT_EQ(stored.GetNode(2).GetMagnification(), L"5x");
    // Compared exactly, since nothing in this run measures an angle.
    EXPECT_EQ(stored.GetCameraAngle(), 1.5);
}

TEST(EngineCalibrationDlgTest, StageDetectionsWithoutAnAngleOrWithBadLengthsAddNoRow)
{
    KyTest::UseTemporaryAppData();
    CKyImage picture;
    DiscPicture(picture, 160, kH / 2, 24);
    RunCalibration(L"Scope", picture, 1, [&](CEngineCalibrationDlg& dialog) {
        Controls c(dialog);
        KyTest::ClearMessageBoxes();
        CEngineInputCalibrationObjectCircleAutoWithAngle& tool = c.view.GetCircleAutoWithAngleTool();
        // The stage did not move: the tool's message, no row, the angle unchanged.
        StageCapture(c.view, 160, kH / 2, 5.0);
        // The target moved in the picture but the reading is 5.0 both times, so there is no travel
        // to divide by the pixel length.
        StageCapture(c.view, 480, kH / 2 + 20, 5.0);
        EXPECT_EQ(tool.GetAngle(), CEngineInputCalibrationAngleBase::kNoAngle);
        EXPECT_EQ(c.lengths->rowCount(), 0);
        EXPECT_EQ(dialog.GetWorkingSet().GetCameraAngle(), 0.0);
        // A good pair adds one row; a detection that then finds nothing adds none.
        StageCapture(c.view, 480, kH / 2 + 20, 4.0);
        // Only the right target was captured again. It pairs with the left mark still held from
        // the reading 5.0, which makes a travel of 1 mm.
        EXPECT_EQ(c.lengths->rowCount(), 1);
        // Kept so that the refused captures below can be shown to leave the angle as it is.
        const double angle = dialog.GetWorkingSet().GetCameraAngle();
        EXPECT_NE(angle, 0.0);
        CKyImage empty;
        Picture(empty, [](double, double) { return false; }, 24);
        Feed(empty);
        QTest::mouseDClick(&c.view, Qt::LeftButton, {}, ClientPoint(c.view, 480, kH / 2));
        // The detection has to end by itself even when there is no target in the frame.
        ASSERT_TRUE(WaitForDetection(tool));
        QCoreApplication::processEvents();
        EXPECT_EQ(c.lengths->rowCount(), 1);
        // A stage travel that overflows is refused like a manual length, for
        // the new left mark with the old right one and again for the new pair.
        StageCapture(c.view, 160, kH / 2, 1e308);
        // The first of these captures has a travel of about 1e308 mm, which is 1e311 in
        // micrometres and beyond a double. Here the difference is 2e308, which already overflows
        // in millimetres.
        StageCapture(c.view, 480, kH / 2 + 20, -1e308);
        EXPECT_EQ(c.lengths->rowCount(), 1);
        EXPECT_EQ(dialog.GetWorkingSet().GetCameraAngle(), angle);
        // 8099 is for the stage that did not move and the two 8011 are for the overflowing
        // travels. The empty frame adds none of the listed messages.
        EXPECT_EQ(BoxTexts(), (std::vector<int>{8099, 8011, 8011}));
    });
}

TEST(EngineCalibrationDlgTest, AnEmptySetNameOpensNoDialogAndANewNameMakesItsSet)
{
    KyTest::UseTemporaryAppData();
    CKyImage picture;
    Picture(picture, Graduations{20, 25});
    bool opened = false;
    {
        // Rejects a dialog that opens against expectation, so that the test fails and does not
        // hang. The block ends the life of the timer before the next run, whose dialog it would
        // otherwise reject too.
        const auto timer = DialogTest::WhenDialogOpens([&](QDialog& dialog) {
            opened = true;
            dialog.reject();
        });
        EngineCalibrationManager()->DoManagement(L"", picture, 0);
        EngineCalibrationManager()->DoManagement(nullptr, picture, 0);
        EngineCalibrationManager()->DoCameraAngleManagement(L"", picture);
    }
    EXPECT_FALSE(opened);
    // A refused name must not leave an empty set behind in the store.
    EXPECT_EQ(EngineCalibrationManager()->GetCount(), 0);

    RunCalibration(L"New scope", picture, 0, [&](CEngineCalibrationDlg& dialog) {
        Controls c(dialog);
        // Without a stage only the line and the circle are offered.
        EXPECT_EQ(c.inputType->count(), 2);
        // The store knows the dialog as long as it is open. Both answers must be back to 0 and
        // null after it has closed, however it ended.
        EXPECT_EQ(EngineCalibrationManager()->IsCalibrationManagementModal(), 1);
        EXPECT_EQ(EngineCalibrationManager()->GetManagementModalDialog(), &dialog);
        c.ManualLength(100);
        c.AddLength(QStringLiteral("0.1"));
        c.AddLens(QStringLiteral("10x"));
        dialog.OnOK();
    });
    EXPECT_EQ(EngineCalibrationManager()->IsCalibrationManagementModal(), 0);
    EXPECT_EQ(EngineCalibrationManager()->GetManagementModalDialog(), nullptr);
    EXPECT_EQ(StoredSet(L"New scope").GetCountNodes(), 1);
    // The set did not exist before, so its name can only come from the call that opened the
    // dialog.
    EXPECT_EQ(StoredSet(L"New scope").GetName(), L"New scope");
}

TEST(EngineCalibrationDlgTest, ImportAnsweredNoOrRefusedLeavesTheLists)
{
    KyTest::UseTemporaryAppData();
    StoreSet(L"Scope", {L"5x"});
    const auto folder = KyTest::MakeTemporaryFolder("import");
    KyTest::WriteFile(folder / "broken.mc", "not an archive");
    CKyImage picture;
    Picture(picture, Graduations{20, 25});
    RunCalibration(
        L"Scope", picture, 0,
        [&](CEngineCalibrationDlg& dialog) {
            Controls c(dialog);
            // A pair that belongs to no lens yet, to show that a failed import keeps unfinished
            // work as well.
            c.ManualLength(100);
            c.AddLength(QStringLiteral("1"));
            // With No as the answer, import and export both stop at their question.
            KyTest::SetMessageBoxAnswer([](KyUi::MessageBoxRequest&) { return KyUi::IDNO; });
            Find<QPushButton>(dialog, "8000")->click();
            Find<QPushButton>(dialog, "8001")->click();
            // An empty function takes the No away again, so the next import gets past its question
            // and is given the broken file.
            KyTest::SetMessageBoxAnswer({});
            Find<QPushButton>(dialog, "8000")->click();
            EXPECT_EQ(c.Lenses(), QStringList{QStringLiteral("5x")});
            EXPECT_EQ(c.lengths->rowCount(), 1);
        },
        [&](QFileDialog&) { return KyFolders::FromPath(folder / "broken.mc"); });
    // Import, export and import again each asked once: 8228 is the question of the import and 8227
    // that of the export.
    EXPECT_EQ(BoxTexts(), (std::vector<int>{8228, 8227, 8228}));
    // The archive still holds the lens 5x, so the broken file did not replace it.
    EXPECT_EQ(StoredSet(L"Scope").GetCountNodes(), 1);
}

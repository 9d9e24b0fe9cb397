/*
 * Runs the camera angle dialog through whole measurements and checks each result in the text
 * field, in the shared calibration manager and in the archive. A measurement takes two
 * extractions, one for each side button, each pairing a picture of the target with a stage
 * position; the angle follows from the two marks once both are known. Every test starts with
 * temporary application data and stores its sets before the dialog opens. Detection finishes after
 * the click has returned, so the tests wait for it and then process events before they look at the
 * results.
 */
#include "tests/Engine/CalibrationDialogs/CalibrationDialogTestSupport.h"

#include <QLineEdit>
#include <QPushButton>

#include <numbers>

using namespace CalibrationDialogTest;

namespace {

QPushButton* Button(QWidget& dialog, const char* id)
{
    // The controls carry their numeric ids as object names, so the id works as the search key.
    auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(id));
    EXPECT_NE(button, nullptr) << id;
    return button;
}

void StoreSet(const wchar_t* name, double angle)
{
    // The qualified name is needed: a plain StoreSet here would find only this two-argument
    // function, which hides the helper of the same name.
    CalibrationDialogTest::StoreSet(name, {L"10x"}, angle);
}

// The camera angle of the set as a fresh store reads it from the archive; none
// when the archive has no such set.
std::optional<double> ArchivedAngle(const wchar_t* name)
{
    // A new manager has to load the set from the archive, so a value held only in the shared
    // manager's memory is not mistaken for a stored one.
    CEngineCalibrationManager fresh;
    CEngineCalibrationSet set;
    if (!fresh.GetSet(name, set))
        return std::nullopt;
    return set.GetCameraAngle();
}

// One extraction: the frame with the target at (x, y), the stage at (stageX, 0)
// mm, then the side's button. The buttons are disabled while it runs.
void Extract(CEngineCameraAngleCalibrationDlg& dialog, const char* button, double x, double y, double stageX)
{
    CKyImage frame;
    DiscPicture(frame, x, y);
    Feed(frame);
    EngineCalibrationManager()->SetCounterDRO(stageX, 0, 0, 2);
    Button(dialog, button)->click();
    EXPECT_FALSE(Button(dialog, "8035")->isEnabled());
    EXPECT_FALSE(Button(dialog, "8036")->isEnabled());
    ASSERT_TRUE(WaitForDetection(dialog.GetView()->GetCameraAngleTool()));
    // The end of the detection is handed to the dialog through the event loop; until it has run,
    // the buttons are not expected to be enabled again.
    QCoreApplication::processEvents();
    EXPECT_TRUE(Button(dialog, "8035")->isEnabled());
    EXPECT_TRUE(Button(dialog, "8036")->isEnabled());
}

} // namespace

TEST(EngineCameraAngleCalibrationDlgTest, TheFieldShowsTheSetsAngleWithoutTrailingZeros)
{
    KyTest::UseTemporaryAppData();
    StoreSet(L"Tilted", 1.25);
    StoreSet(L"Level", 0.0);
    CKyImage picture;
    DiscPicture(picture, 100, 240);
    // A set that does not exist shows the same 0 as a set stored with angle zero.
    for (auto [name, shown] : {std::pair{L"Tilted", "1.25"}, {L"Level", "0"}, {L"Missing", "0"}}) {
        RunCameraAngle(name, picture, [&](CEngineCameraAngleCalibrationDlg& dialog) {
            EXPECT_EQ(dialog.GetAngleText(), QString::fromLatin1(shown));
            EXPECT_EQ(EngineCalibrationManager()->GetManagementModalDialog(), &dialog);
            EXPECT_EQ(dialog.GetView()->GetInputManager().GetSelectedInputObject(),
                      &dialog.GetView()->GetCameraAngleTool());
        });
    }
    // Opening and closing the dialog must not create the set it was asked for.
    EXPECT_FALSE(ArchivedAngle(L"Missing"));
}

TEST(EngineCameraAngleCalibrationDlgTest, EachNewAngleIsStoredAtOnceAndResetStoresZero)
{
    KyTest::UseTemporaryAppData();
    StoreSet(L"Scope", 1.25);
    // The marks lie at (100, 240) and (500, 260), 400 apart across and 20 down, so the angle is
    // atan(0.05), about 2.86 degrees.
    const double expected = std::atan(20.0 / 400.0) * 180 / std::numbers::pi;
    CKyImage picture;
    DiscPicture(picture, 100, 240);
    RunCameraAngle(L"Scope", picture, [&](CEngineCameraAngleCalibrationDlg& dialog) {
        Extract(dialog, "8035", 100, 240, 10);
        // One side alone gives no angle, so the old value stays in the field.
        EXPECT_EQ(dialog.GetAngleText(), QStringLiteral("1.25"));
        Extract(dialog, "8036", 500, 260, 0);
        EXPECT_NEAR(dialog.GetAngleText().toDouble(), expected, 0.5);
        // The archive is read while the dialog is still open, which proves that storing does not
        // wait for closing. The fallback of -1 makes a missing set fail the comparison.
        EXPECT_NEAR(ArchivedAngle(L"Scope").value_or(-1), expected, 0.5);
        EXPECT_NEAR(EngineCalibrationManager()->GetAt(0).GetCameraAngle(), expected, 0.5);
        Button(dialog, "8079")->click();
        EXPECT_EQ(dialog.GetAngleText(), QStringLiteral("0"));
        EXPECT_EQ(ArchivedAngle(L"Scope"), 0.0);
        // A detection that finds nothing keeps the tool's old angle: nothing
        // is stored over the reset.
        CKyImage empty;
        Picture(empty, [](double, double) { return false; }, 8);
        Feed(empty);
        Button(dialog, "8036")->click();
        ASSERT_TRUE(WaitForDetection(dialog.GetView()->GetCameraAngleTool()));
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.GetAngleText(), QStringLiteral("0"));
        EXPECT_EQ(ArchivedAngle(L"Scope"), 0.0);
        // The first side's mark survives the reset and the failed detection, so one extraction
        // completes the pair. The second mark is now 20 higher, and the angle of -2.86 degrees is
        // given as about 357.14.
        Extract(dialog, "8036", 500, 220, 0);
        EXPECT_NEAR(dialog.GetAngleText().toDouble(), 360 - expected, 0.5);
        // Escape closes; what was measured stays stored.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_NEAR(ArchivedAngle(L"Scope").value_or(-1), 360 - expected, 0.5);
    CEngineCalibrationManager fresh;
    // Storing the angle several times must leave the set's single 10x node as it was.
    EXPECT_EQ(fresh.GetAt(0).GetCountNodes(), 1);
}

TEST(EngineCameraAngleCalibrationDlgTest, TheSameDetectionAfterAResetStoresItsAngleAgain)
{
    KyTest::UseTemporaryAppData();
    StoreSet(L"Scope", 1.25);
    const double expected = std::atan(20.0 / 400.0) * 180 / std::numbers::pi;
    CKyImage picture;
    DiscPicture(picture, 100, 240);
    RunCameraAngle(L"Scope", picture, [&](CEngineCameraAngleCalibrationDlg& dialog) {
        Extract(dialog, "8035", 100, 240, 10);
        Extract(dialog, "8036", 500, 260, 0);
        // The reset zeroes the stored angle but leaves the tool's marks, so extracting the second
        // side alone is enough to measure again.
        Button(dialog, "8079")->click();
        EXPECT_EQ(ArchivedAngle(L"Scope"), 0.0);
        // The tool finds the very marks it held: still a new angle.
        Extract(dialog, "8036", 500, 260, 0);
        EXPECT_NEAR(dialog.GetAngleText().toDouble(), expected, 0.5);
        EXPECT_NEAR(ArchivedAngle(L"Scope").value_or(-1), expected, 0.5);
    });
}

TEST(EngineCameraAngleCalibrationDlgTest, ADetectionWithoutAnAngleChangesNothing)
{
    KyTest::UseTemporaryAppData();
    StoreSet(L"Scope", 1.25);
    // Taken before the dialog opens, so that the whole archive can be compared afterwards and not
    // just the angle.
    const std::string archive = KyTest::ReadFile(KyFolders::ToPath(EngineApplicationManager()->GetAppDataPath()) / "Calibration");
    CKyImage picture;
    DiscPicture(picture, 100, 240);
    RunCameraAngle(L"Scope", picture, [&](CEngineCameraAngleCalibrationDlg& dialog) {
        KyTest::ClearMessageBoxes();
        Extract(dialog, "8035", 100, 240, 10);
        // The stage stands at 10 for both sides. The marks differ but the stage has not travelled,
        // so no angle can be derived.
        Extract(dialog, "8036", 500, 260, 10);
        EXPECT_EQ(dialog.GetView()->GetCameraAngleTool().GetAngle(), CEngineInputCalibrationAngleBase::kNoAngle);
        EXPECT_EQ(dialog.GetAngleText(), QStringLiteral("1.25"));
        // The two extractions together bring up exactly one message box; the list was cleared
        // above so that older ones do not count.
        EXPECT_EQ(KyTest::MessageBoxes().size(), 1u);
    });
    EXPECT_EQ(KyTest::ReadFile(KyFolders::ToPath(EngineApplicationManager()->GetAppDataPath()) / "Calibration"),
              archive);
}

TEST(EngineCameraAngleCalibrationDlgTest, ASetTheStoreLacksIsMadeUnderTheDialogsName)
{
    KyTest::UseTemporaryAppData();
    StoreSet(L"Other", 2.0);
    CKyImage picture;
    DiscPicture(picture, 100, 240);
    RunCameraAngle(L"New", picture, [&](CEngineCameraAngleCalibrationDlg& dialog) {
        // The reset alone must create the missing set, before anything has been measured.
        Button(dialog, "8079")->click();
        EXPECT_EQ(ArchivedAngle(L"New"), 0.0);
        Extract(dialog, "8035", 100, 240, 10);
        Extract(dialog, "8036", 500, 240, 0);
    });
    // Both marks are at height 240, so the measured angle is about 0. The fallback of -1 lies
    // outside the tolerance and would expose a missing set.
    EXPECT_NEAR(ArchivedAngle(L"New").value_or(-1), 0.0, 0.5);
    CEngineCalibrationManager fresh;
    // One set existed before and one was added: the reset and the later measurement must share a
    // single new set.
    EXPECT_EQ(fresh.GetCount(), 2);
    CEngineCalibrationSet unnamed;
    // The new set must not have been stored without a name.
    EXPECT_EQ(fresh.GetSet(L"", unnamed), 0);
    EXPECT_EQ(ArchivedAngle(L"Other"), 2.0);
}

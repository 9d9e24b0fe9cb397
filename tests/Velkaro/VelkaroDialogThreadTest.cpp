// The main dialog: its controls, their states, the camera and setup menus,
// the profile section with the last camera and its re-activation, and the
// keys that must not close it.

#include "tests/Velkaro/ViewerTestSupport.h"

#include "Optiren/DeviceSource/Emulator/VideoDeviceEmulatorSetup.h"
#include "Velkaro/VelkaroProfile.h"
#include "Velkaro/VelkaroResource.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

using namespace ViewerTest;
using namespace std::chrono_literals;

namespace {

// Each test starts with the test picture, default camera options and an empty record of message
// boxes. Tests that count opens or setups set those CameraLog counters to zero themselves.
class VelkaroDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PlayTestPicture();
        CameraOptions() = TestCameraOptions();
        KyTest::ClearMessageBoxes();
    }

    // The texts in the order the boxes were asked for. Comparing the whole list also catches a box
    // too many, which a search for one text would miss.
    static std::vector<std::wstring> MessageTexts()
    {
        std::vector<std::wstring> texts;
        for (const auto& box : KyTest::MessageBoxes())
            texts.push_back(box.text);
        return texts;
    }
};

TEST_F(VelkaroDialog, RunsInKoreanWithItsLanguageLibrary)
{
    Viewer viewer;
    EXPECT_EQ(viewer.app->GetLanguage(), 1);
    // The tests below read and write the last camera in this same section, so a changed section
    // name has to be changed there too.
    EXPECT_EQ(viewer.app->GetProfileSection(), L"KorSettings_1_0_2");
    EXPECT_EQ(viewer.dialog->windowTitle(), QStringLiteral("Velkaro"));
    EXPECT_FALSE(viewer.dialog->windowIcon().isNull());
    EXPECT_EQ(viewer.Control(CVelkaroDlg::IDC_CROSSHAIR)->text(), QStringLiteral("십자선 보기"));
}

TEST_F(VelkaroDialog, ButtonsCarryTheirTooltipsAndPictures)
{
    Viewer viewer;
    // Each control with the number of the text its tooltip must show.
    const std::pair<int, int> tooltips[] = {
        {CVelkaroDlg::IDC_SELECT_DEVICE, 102}, {CVelkaroDlg::IDC_SETUP_DEVICE, 103},
        {CVelkaroDlg::IDC_LIVE_START, 104},    {CVelkaroDlg::IDC_LIVE_STOP, 105},
        {CVelkaroDlg::IDC_CAPTURE_TO_FILE, 106}, {CVelkaroDlg::IDC_ZOOM_IN, 110},
        {CVelkaroDlg::IDC_ZOOM_OUT, 111},      {CVelkaroDlg::IDC_ZOOM_FIT, 112},
        {CVelkaroDlg::IDC_ZOOM_ACTUAL, 113},
    };
    for (const auto& [id, text] : tooltips) {
        SCOPED_TRACE(id);
        QAbstractButton* button = viewer.Control(id);
        ASSERT_NE(button, nullptr);
        // Checked apart from the comparison below, which would also hold if the tooltip and the
        // resource text were both empty.
        EXPECT_FALSE(button->toolTip().isEmpty());
        EXPECT_EQ(button->toolTip(), VelkaroResource::Text(text));
        const QIcon icon = button->icon();
        EXPECT_FALSE(icon.pixmap(24, 24, QIcon::Normal).isNull());
        // The hot picture differs from the normal one.
        EXPECT_NE(icon.pixmap(24, 24, QIcon::Active).toImage(), icon.pixmap(24, 24, QIcon::Normal).toImage());
    }
    EXPECT_TRUE(viewer.Control(CVelkaroDlg::IDC_CROSSHAIR)->toolTip().isEmpty());
}

TEST_F(VelkaroDialog, TheMessagesAreTheSystemsOwnTexts)
{
    // The texts are compared character by character, so the ampersand that marks the menu's access
    // key belongs to the expected value.
    const std::pair<int, const wchar_t*> texts[] = {
        {107, L"사용 가능한 영상 획득 장치가 없습니다."},
        {108, L"영상 장치를 초기화 할 수 없습니다."},
        {109, L"영상을 캡쳐하는데 실패했습니다."},
        {101, L"&About Velkaro..."},
    };
    // The same with the language library and with the built-in table only.
    Viewer viewer;
    for (const auto& [id, text] : texts)
        EXPECT_EQ(VelkaroResource::String(id), text) << id;
    VelkaroResource::SetLanguageModule(nullptr);
    for (const auto& [id, text] : texts)
        EXPECT_EQ(VelkaroResource::String(id), text) << id;
}

TEST_F(VelkaroDialog, ControlStatesFollowTheCameraAndTheLiveFlag)
{
    Viewer viewer;
    struct Expected
    {
        int id;
        bool noCamera, cameraStill, cameraLive;
    };
    // One row for each control, one column for each state. Live start, for example, is false,
    // true, false: it needs a camera, and it is disabled again once the live picture runs. Zoom,
    // capture and crosshair need the running picture, not just a camera.
    const Expected table[] = {
        {CVelkaroDlg::IDC_SELECT_DEVICE, true, true, true},  {CVelkaroDlg::IDC_SETUP_DEVICE, false, true, true},
        {CVelkaroDlg::IDC_LIVE_START, false, true, false},   {CVelkaroDlg::IDC_LIVE_STOP, false, false, true},
        {CVelkaroDlg::IDC_CAPTURE_TO_FILE, false, false, true}, {CVelkaroDlg::IDC_ZOOM_IN, false, false, true},
        {CVelkaroDlg::IDC_ZOOM_OUT, false, false, true},     {CVelkaroDlg::IDC_ZOOM_FIT, false, false, true},
        {CVelkaroDlg::IDC_ZOOM_ACTUAL, false, false, true},  {CVelkaroDlg::IDC_CROSSHAIR, false, false, true},
    };
    // The column is a pointer to member, so the same loop checks all three states. The controls
    // are updated explicitly first, so that the check does not depend on when the dialog would
    // refresh them by itself.
    auto check = [&](bool Expected::*column, const char* state) {
        viewer.dialog->UpdateDialogControls();
        for (const Expected& row : table)
            EXPECT_EQ(viewer.Control(row.id)->isEnabled(), row.*column) << state << ", control " << row.id;
    };
    // The order matters: each check relies on the state the steps before it have left, from no
    // camera through a still one to a live one.
    check(&Expected::noCamera, "no camera");
    viewer.ChooseCamera(QStringLiteral("Emulator"));
    ASSERT_NE(viewer.app->GetCameraManager().GetActiveDevice(), nullptr);
    check(&Expected::cameraStill, "camera, live off");
    viewer.Click(CVelkaroDlg::IDC_LIVE_START);
    check(&Expected::cameraLive, "camera, live on");
}

TEST_F(VelkaroDialog, EnterEscapeAndAltF4DoNotCloseIt)
{
    Viewer viewer;
    QTest::keyClick(viewer.dialog, Qt::Key_Escape);
    QTest::keyClick(viewer.dialog, Qt::Key_Return);
    QTest::keyClick(viewer.dialog, Qt::Key_Enter);
    QTest::keyClick(viewer.dialog, Qt::Key_F4, Qt::AltModifier);
    // Gives events queued by the keys time to run, so that a delayed close would be seen too.
    QTest::qWait(50);
    EXPECT_TRUE(viewer.dialog->isVisible());
    // An accepted dialog would have the result 1. A rejected one has 0 as well, so that case is
    // caught by the visibility check.
    EXPECT_EQ(viewer.dialog->result(), 0);
    // The window's close button does.
    viewer.dialog->close();
    EXPECT_FALSE(viewer.dialog->isVisible());
}

TEST_F(VelkaroDialog, WithoutCamerasTheCameraButtonSaysSo)
{
    Viewer viewer(std::make_unique<ViewerTestManager>(true));
    // Makes sure that the message below comes from an empty device list and not from a camera that
    // failed to open.
    ASSERT_TRUE(viewer.app->GetDeviceList().empty());
    viewer.Click(CVelkaroDlg::IDC_SELECT_DEVICE);
    EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{L"사용 가능한 영상 획득 장치가 없습니다."});
    ASSERT_EQ(KyTest::MessageBoxes().size(), 1u);
    EXPECT_EQ(KyTest::MessageBoxes()[0].caption, L"Velkaro");
    EXPECT_EQ(KyTest::MessageBoxes()[0].type, KyUi::MB_OK);
}

TEST_F(VelkaroDialog, TheCameraMenuChecksTheActiveCamera)
{
    Viewer viewer(std::make_unique<ViewerTestManager>());
    viewer.ChooseCamera(QString::fromWCharArray(ViewerTestCamera::kDisplayName));
    ASSERT_EQ(viewer.app->GetActiveIndex(), 0);
    QStringList checked;
    // The timer is set before the click because the menu runs its own event loop inside it; the
    // callback reads the menu and closes it, which lets the click return. If no menu appears, the
    // list stays empty and the comparison fails.
    QTimer::singleShot(50, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions())
                if (action->isChecked())
                    checked << action->text();
            menu->close();
        }
    });
    viewer.Click(CVelkaroDlg::IDC_SELECT_DEVICE);
    // Exactly one entry may be checked; a second check mark would make the list longer.
    EXPECT_EQ(checked, QStringList{QString::fromWCharArray(ViewerTestCamera::kDisplayName)});
}

TEST_F(VelkaroDialog, ChoosingACameraStoresItAndTheNextRunActivatesItAgain)
{
    {
        // The inner block ends this viewer before the next one starts, so the camera can reach the
        // second run only through the profile.
        Viewer viewer;
        viewer.ChooseCamera(QStringLiteral("Emulator"));
        ASSERT_EQ(viewer.app->GetActiveIndex(), 0);
        EXPECT_EQ(viewer.View()->GetLive(), 0);
        // Read while the first viewer still runs: the camera is stored when it is chosen, not only
        // at exit.
        const VelkaroProfile::LastCamera stored = VelkaroProfile::ReadLastCamera(L"KorSettings_1_0_2");
        EXPECT_EQ(stored.type, 3);
        EXPECT_EQ(stored.moduleName, L"Emulator");
        EXPECT_EQ(stored.guid, L"Emulator");
        EXPECT_EQ(stored.order, 0);
        EXPECT_FALSE(viewer.app->GetSetupProps().empty());
    }
    Viewer next;
    ASSERT_NE(next.app->GetCameraManager().GetActiveDevice(), nullptr);
    EXPECT_EQ(next.app->GetCameraManager().GetActiveDevice()->GetModuleName(), L"Emulator");
    EXPECT_EQ(next.app->GetActiveIndex(), 0);
    // The live picture stays off until the user starts it.
    EXPECT_EQ(next.View()->GetLive(), 0);
}

TEST_F(VelkaroDialog, OnlyAnExactlyMatchingStoredCameraIsActivatedAgain)
{
    struct Case
    {
        const char* name;
        __OptirenModuleInfo stored;
        bool restored;
    };
    // The first row matches the emulator; each other row differs from it in one field. The GUID is
    // compared with case, so "emulator" does not match "Emulator", and the right camera with order
    // 1 instead of 0 is refused too. Type -1 stands for no stored camera, even when the other
    // fields match.
    const Case cases[] = {
        {"same camera", {L"Emulator", 3, L"", L"Emulator", 0}, true},
        {"other GUID", {L"Emulator", 3, L"", L"emulator", 0}, false},
        {"other order", {L"Emulator", 3, L"", L"Emulator", 1}, false},
        {"other type", {L"Emulator", 1, L"", L"Emulator", 0}, false},
        {"other module", {L"Quilla", 3, L"", L"Emulator", 0}, false},
        {"no camera stored", {L"Emulator", -1, L"", L"Emulator", 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written before the viewer is made, as the stored camera is looked up when the viewer
        // starts. Each round overwrites the entry of the one before.
        ASSERT_TRUE(VelkaroProfile::WriteLastCamera(L"KorSettings_1_0_2", c.stored));
        Viewer viewer;
        EXPECT_EQ(viewer.app->GetCameraManager().GetActiveDevice() != nullptr, c.restored);
        // The index is 0 for the restored camera and -1 when none is active.
        EXPECT_EQ(viewer.app->GetActiveIndex(), c.restored ? 0 : -1);
    }
}

TEST_F(VelkaroDialog, AFailedActivationReportsAndLeavesTheProfileAlone)
{
    // Makes opening the test camera fail.
    CameraOptions().openResult = 0;
    // Order 7 serves as a marker: if the failed choice wrote to the profile, the order read back
    // at the end would no longer be 7.
    ASSERT_TRUE(VelkaroProfile::WriteLastCamera(L"KorSettings_1_0_2", {L"Emulator", 3, L"", L"Emulator", 7}));
    Viewer viewer(std::make_unique<ViewerTestManager>());
    viewer.ChooseCamera(QString::fromWCharArray(ViewerTestCamera::kDisplayName));
    // A single box also shows that the start itself, with a stored camera that is not in the list,
    // reported nothing.
    EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{L"영상 장치를 초기화 할 수 없습니다."});
    EXPECT_EQ(viewer.app->GetActiveIndex(), -1);
    EXPECT_TRUE(viewer.app->GetSetupProps().empty());
    EXPECT_EQ(viewer.View()->GetLive(), 0);
    EXPECT_EQ(VelkaroProfile::ReadLastCamera(L"KorSettings_1_0_2").order, 7);
    // After the failure the controls must be those of a viewer without a camera, so setup stays
    // disabled.
    viewer.dialog->UpdateDialogControls();
    EXPECT_FALSE(viewer.Control(CVelkaroDlg::IDC_SETUP_DEVICE)->isEnabled());
}

TEST_F(VelkaroDialog, SetupRunsASingleEntryAtOnceAndOffersSeveralInAMenu)
{
    struct Case
    {
        int entries;
        bool enabled;
        int setups;
        uint32_t id;
    };
    // With no entry nothing may run, and the logged id stays 0. A single entry runs at once with
    // id 70. Of three entries the menu's "Setup 2" is chosen, which must run id 72 and no other.
    for (const Case& c : {Case{0, false, 0, 0}, Case{1, true, 1, 70}, Case{3, true, 1, 72}}) {
        SCOPED_TRACE(c.entries);
        CameraOptions().setupEntries = c.entries;
        // The log outlives the viewer of a round, so a setup counted in the round before would
        // spoil this one.
        CameraLog().setups = 0;
        CameraLog().lastSetupId = 0;
        Viewer viewer(std::make_unique<ViewerTestManager>());
        viewer.ChooseCamera(QString::fromWCharArray(ViewerTestCamera::kDisplayName));
        ASSERT_EQ(viewer.app->GetActiveIndex(), 0);
        EXPECT_EQ(viewer.app->GetSetupProps().size(), static_cast<size_t>(c.entries));
        viewer.dialog->UpdateDialogControls();
        EXPECT_EQ(viewer.Control(CVelkaroDlg::IDC_SETUP_DEVICE)->isEnabled(), c.enabled);
        // Arranged before the call below, which does not return until the menu has been answered.
        // With one entry no click is arranged, so an unexpected menu would not be answered here.
        if (c.entries > 1)
            ClickMenuEntryWhenShown(QStringLiteral("Setup 2"));
        // Called directly, not by a click: the button is disabled when there are no entries, and
        // the handler itself must cope with that case as well.
        viewer.dialog->OnSetupDevice();
        EXPECT_EQ(CameraLog().setups, c.setups);
        EXPECT_EQ(CameraLog().lastSetupId, c.id);
    }
}

TEST_F(VelkaroDialog, ACaptureDeviceIsOpenedAgainAfterItsSetup)
{
    // The type that makes the test camera a capture device, which is the case under test here.
    CameraOptions().deviceType = 1;
    CameraLog().opens = 0;
    Viewer viewer(std::make_unique<ViewerTestManager>());
    viewer.ChooseCamera(QString::fromWCharArray(ViewerTestCamera::kDisplayName));
    ASSERT_EQ(CameraLog().opens, 1);
    // Live is switched on first, so that the last check shows that opening the device again turns
    // it off.
    viewer.Click(CVelkaroDlg::IDC_LIVE_START);
    viewer.dialog->OnSetupDevice();
    // One open from the choice and one after the setup. The camera stays the active one, so the
    // user need not choose it again.
    EXPECT_EQ(CameraLog().opens, 2);
    EXPECT_EQ(viewer.app->GetActiveIndex(), 0);
    EXPECT_EQ(viewer.View()->GetLive(), 0);
}

TEST_F(VelkaroDialog, TheEmulatorsSetupRestartsItWithoutWaitingForTheGrabLoop)
{
    // After its dialog the emulator stops its slide show, starts it again and
    // reports the format change; its two settle pauses take 100 ms each.
    // The grab loop meanwhile waits for frames that do not come: none of it
    // may hold the restart up for the second of a frame wait.
    constexpr auto kRestartBound = 700ms;
    Viewer viewer;
    viewer.StartEmulatorLive();
    // Several rounds, because whether the restart meets the grab loop in the middle of a wait
    // depends on timing.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // Stays empty if the setup dialog never appears, which the assertion after the call then
        // reports.
        std::optional<std::chrono::steady_clock::time_point> answered;
        // Arranged before OnSetupDevice, which blocks while its dialog is open. The callback
        // returns false until the dialog is visible, and true once it has clicked.
        PollOnWindowThread([&] {
            auto* setup = qobject_cast<CVideoDeviceEmulatorSetup*>(QApplication::activeModalWidget());
            if (setup == nullptr || !setup->isVisible())
                return false;
            // Taken just before the click, so that the time the dialog needed to open does not
            // count against the bound.
            answered = std::chrono::steady_clock::now();
            // Rounds 0 and 2 cancel, round 1 saves: the restart must be quick either way.
            QTest::mouseClick(round % 2 ? setup->SaveButton() : setup->CancelButton(), Qt::LeftButton);
            return true;
        });
        viewer.dialog->OnSetupDevice();
        ASSERT_TRUE(answered.has_value());
        EXPECT_LT(std::chrono::steady_clock::now() - *answered, kRestartBound);
        // A quick return alone would not show that the slide show runs again, so at least three
        // more frames must arrive after this count.
        const uint64_t restarted = viewer.View()->GetUploadedFrameCount();
        ASSERT_TRUE(WaitFor([&] { return viewer.View()->GetUploadedFrameCount() > restarted + 2; }));
    }
}

TEST_F(VelkaroDialog, TheAboutBoxNamesTheProgramAndItsVersion)
{
    Viewer viewer;
    QStringList texts;
    // Set before the command, since the about box is modal and the call returns only after it has
    // closed. The label texts are copied while the box still exists, and accepting it lets the
    // test go on.
    QTimer::singleShot(50, [&] {
        if (auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            for (QLabel* label : about->findChildren<QLabel*>())
                texts << label->text();
            about->accept();
        }
    });
    viewer.dialog->OnSysCommand(CVelkaroDlg::IDM_ABOUTBOX);
    EXPECT_TRUE(texts.contains(QStringLiteral("Velkaro Version 1.0")));
}

} // namespace

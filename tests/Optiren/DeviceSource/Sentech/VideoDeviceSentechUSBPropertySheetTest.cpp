/*
 * Drives the property sheet of a simulated camera in both directions: what the pages show from the
 * camera's state, and what a click or a slider does to the camera. A test opens a camera through
 * the fixture, may edit its state without telling the device, then runs the sheet with a callback
 * that works the controls and compares labels, the device's record and the simulated state. The
 * simulator logs library calls by ordinal and can refuse a given number of them, which makes
 * restarts, retries and messages checkable. Open has to come before the state helpers, which share
 * its camera index.
 */
#include "tests/Optiren/DeviceSource/Sentech/SentechTestSupport.h"

#include "Optiren/DeviceSource/Sentech/VideoDeviceSentechUSBPropertyPageColorize.h"
#include "Optiren/DeviceSource/Sentech/VideoDeviceSentechUSBPropertyPageSetting.h"
#include "Optiren/DeviceSource/Sentech/VideoDeviceSentechUSBPropertyPageWB.h"
#include "Platform/Ui/ScopedResourceModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>

#include <gmock/gmock.h>

#include <algorithm>

using namespace SentechTest;
using OptirenTest::ListedNames;
using OptirenTest::MessageTexts;
using PageWB = CVideoDeviceSentechUSBPropertyPageWB;
using PageColorize = CVideoDeviceSentechUSBPropertyPageColorize;
using PageSetting = CVideoDeviceSentechUSBPropertyPageSetting;
using Sheet = CVideoDeviceSentechUSBPropertySheet;
using SentechSdk::SimulatedCameraState;
namespace fs = std::filesystem;

namespace {

// Tests move the slider with setValue, which makes QSlider emit valueChanged as a drag would. It
// emits nothing when the value is the one already set, so a test has to choose a different value
// to reach the page's handler.
QSlider* SliderOf(CVideoDevicePropertyPage* page, int id)
{
    return page->ControlAs<QSlider>(id);
}

// Dereferences the label directly, so the id has to be that of a QLabel on a page that has been
// made.
QString TextOf(CVideoDevicePropertyPage* page, int id)
{
    return page->ControlAs<QLabel>(id)->text();
}

// Tests call click() on the result and not setChecked(), because Qt emits clicked() for a click
// alone, while setChecked() gives toggled() at most.
QCheckBox* CheckOf(CVideoDevicePropertyPage* page, int id)
{
    return page->ControlAs<QCheckBox>(id);
}

// Pairs each entry's text with its item data, in list order. The data is the mirror value that the
// tests hand to findData, so they don't depend on an entry's row.
std::vector<std::pair<QString, int>> FlipItems(PageWB* page)
{
    auto* flip = page->ControlAs<QComboBox>(PageWB::kFlip);
    std::vector<std::pair<QString, int>> items;
    for (int i = 0; i < flip->count(); ++i)
        items.emplace_back(flip->itemText(i), flip->itemData(i).toInt());
    return items;
}

// Counts how often one library call appears in a log. Zero proves that a step was skipped, and an
// exact number proves how many attempts were made.
int Count(const std::vector<int>& ordinals, int ordinal)
{
    return static_cast<int>(std::count(ordinals.begin(), ordinals.end(), ordinal));
}

// Holds the index of the one camera a test works with. State and ChangeState go to the simulator
// and not to the device, so a check on them shows what really reached the camera, while
// Device()->State() shows what the device believes.
class SentechSheet : public SentechTestBase
{
protected:
    // Adds the camera before activating it by name, since the activation has to find it. A failed
    // activation is reported with EXPECT, because gtest's ASSERT macros can't be used in a
    // function that returns a value.
    int Open(SimulatedCameraDescription description = Camera(L"Cam"))
    {
        camera = Cameras().AddCamera(description);
        EXPECT_EQ(Activate(description.name), 1);
        return camera;
    }

    // Returns a copy, so a check has to call it again after each action to see the change.
    SimulatedCameraState State() const { return Cameras().State(camera); }

    // Reads the whole state, lets the caller edit the copy and writes it back, so fields left
    // alone keep their values. The device isn't told: an open page shows the new values only once
    // something makes it read the camera again.
    void ChangeState(const std::function<void(SimulatedCameraState&)>& change)
    {
        SimulatedCameraState state = Cameras().State(camera);
        change(state);
        Cameras().SetState(camera, state);
    }

    // Looks the text up in the manager's resources under the number written as a string, so a test
    // can name a message by its id.
    std::wstring Message(int id) { return manager->GetResourceInnstance()->String(std::to_wstring(id)); }

    // Stays -1 until Open has run. The state helpers pass it on unchecked.
    int camera = -1;
};

} // namespace

// Gives the camera values that differ from one another, so a slider wired to the wrong field would
// show. The second page must not exist until it is made active, which is why its controls are read
// only after SetActivePage(1).
TEST_F(SentechSheet, ShowsThreePagesFromTheCamerasCurrentValues)
{
    Open();
    ChangeState([](SimulatedCameraState& s) {
        s.gain = 42;
        s.shutter = 1234;
        s.whiteBalance = {200, 128, 128, 64};
        s.hue = -300;
    });
    RunSheet(*manager, [&](Sheet& sheet) {
        ASSERT_EQ(sheet.GetPageCount(), 3);
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Properties"));
        EXPECT_EQ(sheet.Tabs()->tabText(0), QStringLiteral("화이트 밸런스"));
        EXPECT_EQ(sheet.Tabs()->tabText(1), QStringLiteral("색상"));
        EXPECT_EQ(sheet.Tabs()->tabText(2), QStringLiteral("설정관리"));
        EXPECT_EQ(sheet.GetActivePage(), sheet.PageWB());
        EXPECT_TRUE(sheet.PageWB()->IsCreated());
        EXPECT_FALSE(sheet.PageColorize()->IsCreated());
        PageWB* wb = sheet.PageWB();
        EXPECT_EQ(SliderOf(wb, PageWB::kGainSlider)->value(), 42);
        EXPECT_EQ(SliderOf(wb, PageWB::kGainSlider)->maximum(), 255);
        EXPECT_EQ(TextOf(wb, PageWB::kGainText), "42");
        EXPECT_EQ(SliderOf(wb, PageWB::kShutterSlider)->value(), 1234);
        EXPECT_EQ(TextOf(wb, PageWB::kShutterText), "1234");
        EXPECT_EQ(SliderOf(wb, PageWB::kRedSlider)->value(), 200);
        // The white-balance gains are shown as a factor of 128: 200 / 128 = 1.5625 gives "x 1.56",
        // and 64 / 128 gives "x 0.50".
        EXPECT_EQ(TextOf(wb, PageWB::kRedText), "x 1.56");
        EXPECT_EQ(TextOf(wb, PageWB::kBlueText), "x 0.50");
        EXPECT_EQ(SliderOf(wb, PageWB::kTargetSlider)->value(), 128);
        sheet.SetActivePage(1);
        EXPECT_EQ(SliderOf(sheet.PageColorize(), PageColorize::kHueSlider)->value(), -300);
        EXPECT_EQ(TextOf(sheet.PageColorize(), PageColorize::kHueText), "-300");
    });
}

// The mode is set before each sheet is run, so what is checked is how the page sets up its
// controls from the camera and not how it reacts to a click.
TEST_F(SentechSheet, TheExposureControlModeDecidesWhatIsManual)
{
    struct Case
    {
        uint8_t mode;
        bool gain;
        bool shutter;
        bool target;
        bool gainTicked;
        bool shutterTicked;
    };
    // The two ticks belong to modes 1 to 3 alone: 1 ticks both, 2 the shutter, 3 the gain. Modes 5
    // and 16 enable the same sliders as 2, and 6 and 32 the same as 3, but with no tick; 4 and 48
    // leave only the target. Mode 0 is fully manual, so the target is off. Mode 7 stands for a
    // value outside the table: everything stays enabled, so no control is locked.
    const Case cases[] = {
        {0, true, true, false, false, false},  {1, false, false, true, true, true},
        {2, true, false, true, false, true},   {3, false, true, true, true, false},
        {4, false, false, true, false, false}, {5, true, false, true, false, false},
        {6, false, true, true, false, false},  {16, true, false, true, false, false},
        {32, false, true, true, false, false}, {48, false, false, true, false, false},
        {7, true, true, true, false, false},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        ChangeState([&](SimulatedCameraState& s) { s.exposureControlMode = c.mode; });
        RunSheet(*manager, [&](Sheet& sheet) {
            PageWB* wb = sheet.PageWB();
            EXPECT_EQ(SliderOf(wb, PageWB::kGainSlider)->isEnabled(), c.gain);
            EXPECT_EQ(wb->Control(PageWB::kGainText)->isEnabled(), c.gain);
            EXPECT_EQ(SliderOf(wb, PageWB::kShutterSlider)->isEnabled(), c.shutter);
            EXPECT_EQ(SliderOf(wb, PageWB::kTargetSlider)->isEnabled(), c.target);
            EXPECT_EQ(CheckOf(wb, PageWB::kGainAuto)->isChecked(), c.gainTicked);
            EXPECT_EQ(CheckOf(wb, PageWB::kShutterAuto)->isChecked(), c.shutterTicked);
        });
    }
}

// The mode follows from the pair of ticks after the click: none is 0, both are 1, shutter alone is
// 2, gain alone is 3. The camera, the device's record and the enabled sliders must agree after
// each step.
TEST_F(SentechSheet, TheTwoAutomaticBoxesSetTheExposureControlMode)
{
    Open();
    RunSheet(*manager, [&](Sheet& sheet) {
        PageWB* wb = sheet.PageWB();
        QCheckBox* gain = CheckOf(wb, PageWB::kGainAuto);
        QCheckBox* shutter = CheckOf(wb, PageWB::kShutterAuto);
        struct Step
        {
            QCheckBox* box;
            uint8_t mode;
        };
        // Walks from no tick to gain (3), both (1), shutter (2), none (0) and shutter again (2).
        // The order matters, since each click toggles a box from where the step before left it;
        // the last step reaches 2 from 0 and not from 1.
        for (const Step& step : {Step{gain, 3}, Step{shutter, 1}, Step{gain, 2}, Step{shutter, 0}, Step{shutter, 2}}) {
            step.box->click();
            EXPECT_EQ(State().exposureControlMode, step.mode);
            EXPECT_EQ(Device()->State().alcMode, step.mode);
            EXPECT_EQ(gain->isChecked(), step.mode == 1 || step.mode == 3);
            EXPECT_EQ(shutter->isChecked(), step.mode == 1 || step.mode == 2);
            EXPECT_EQ(SliderOf(wb, PageWB::kShutterSlider)->isEnabled(), step.mode == 0 || step.mode == 3);
            EXPECT_EQ(SliderOf(wb, PageWB::kTargetSlider)->isEnabled(), step.mode != 0);
        }
    });
}

// Nothing is confirmed here: each value is checked in the camera while the sheet is still open, so
// the handlers themselves have to write it.
TEST_F(SentechSheet, SlidersChangeTheCameraAtOnce)
{
    Open();
    // The two middle gains get values of their own, 120 and 121, so that a red or blue slider
    // writing to them would be noticed.
    ChangeState([](SimulatedCameraState& s) { s.whiteBalance = {100, 120, 121, 140}; });
    RunSheet(*manager, [&](Sheet& sheet) {
        PageWB* wb = sheet.PageWB();
        SliderOf(wb, PageWB::kGainSlider)->setValue(99);
        EXPECT_EQ(State().gain, 99);
        EXPECT_EQ(TextOf(wb, PageWB::kGainText), "99");
        SliderOf(wb, PageWB::kShutterSlider)->setValue(3000);
        EXPECT_EQ(State().shutter, 3000u);
        EXPECT_EQ(TextOf(wb, PageWB::kShutterText), "3000");
        // Switches to automatic exposure first, because the target slider is disabled while both
        // boxes are clear.
        CheckOf(wb, PageWB::kShutterAuto)->click();
        SliderOf(wb, PageWB::kTargetSlider)->setValue(77);
        EXPECT_EQ(State().exposureControlTarget, 77);
        EXPECT_EQ(TextOf(wb, PageWB::kTargetText), "77");
        SliderOf(wb, PageWB::kRedSlider)->setValue(128);
        EXPECT_EQ(TextOf(wb, PageWB::kRedText), "x 1.00");
        // 511 is the end of the slider's range, and 511 / 128 = 3.992 is shown as "x 3.99".
        SliderOf(wb, PageWB::kBlueSlider)->setValue(511);
        EXPECT_EQ(TextOf(wb, PageWB::kBlueText), "x 3.99");
        // The four gains are kept as one array. Red changes the first entry and blue the last, and
        // the two between them must come back as they were.
        EXPECT_EQ(State().whiteBalance, (std::array<uint16_t, 4>{128, 120, 121, 511}));
        EXPECT_EQ(SliderOf(wb, PageWB::kRedSlider)->maximum(), 511);

        sheet.SetActivePage(1);
        PageColorize* colour = sheet.PageColorize();
        CheckOf(colour, PageColorize::kHueSaturationOn)->click();
        EXPECT_EQ(State().hueSaturationMode, 1);
        SliderOf(colour, PageColorize::kHueSlider)->setValue(-1800);
        SliderOf(colour, PageColorize::kSaturationSlider)->setValue(150);
        EXPECT_EQ(State().hue, -1800);
        EXPECT_EQ(State().saturation, 150);
        EXPECT_EQ(TextOf(colour, PageColorize::kHueText), "-1800");
        EXPECT_EQ(SliderOf(colour, PageColorize::kHueSlider)->minimum(), -1800);
        EXPECT_EQ(SliderOf(colour, PageColorize::kHueSlider)->tickInterval(), 1);

        // The slider is locked until its box is ticked, so the order here is to check, tick and
        // only then move it.
        EXPECT_FALSE(SliderOf(colour, PageColorize::kGammaSlider)->isEnabled());
        CheckOf(colour, PageColorize::kGammaOn)->click();
        EXPECT_TRUE(SliderOf(colour, PageColorize::kGammaSlider)->isEnabled());
        SliderOf(colour, PageColorize::kGammaSlider)->setValue(220);
        EXPECT_EQ(TextOf(colour, PageColorize::kGammaText), "220");
        EXPECT_EQ(SliderOf(colour, PageColorize::kGammaSlider)->minimum(), 1);
        // Channel 0's gamma goes to all five channels.
        for (const auto& gamma : State().gamma) {
            EXPECT_EQ(gamma.mode, 1);
            EXPECT_EQ(gamma.value, 220);
        }

        CheckOf(colour, PageColorize::kSharpnessOn)->click();
        SliderOf(colour, PageColorize::kSharpnessSlider)->setValue(500);
        EXPECT_EQ(State().sharpnessMode, 1);
        EXPECT_EQ(State().sharpness, 500);
        // Clearing the box must both switch the mode off in the camera and lock the slider again.
        CheckOf(colour, PageColorize::kSharpnessOn)->click();
        EXPECT_EQ(State().sharpnessMode, 0);
        EXPECT_FALSE(SliderOf(colour, PageColorize::kSharpnessSlider)->isEnabled());
    });
}

// A shutter of 4000 is above the shorter range and inside the longer one, so each case shows both
// the maximum and whether the value is cut to it.
TEST_F(SentechSheet, TheShutterRangeFollowsTheScanModeAndCutsTheShutter)
{
    struct Case
    {
        uint16_t scanMode;
        int maximum;
    };
    // With a maximum of 2500 the slider and its text show 2500, since min(4000, 2500) = 2500; with
    // 5000 they stay at 4000. Scan modes 3 and 256 keep the full range although 1, 2 and 128 halve
    // it, so the range can't be told from the size of the number.
    const Case cases[] = {{0, 5000}, {1, 2500}, {2, 2500}, {3, 5000}, {128, 2500}, {32768, 2500}, {256, 5000}};
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scanMode);
        ChangeState([&](SimulatedCameraState& s) {
            s.scanMode = c.scanMode;
            s.shutter = 4000;
        });
        RunSheet(*manager, [&](Sheet& sheet) {
            QSlider* shutter = SliderOf(sheet.PageWB(), PageWB::kShutterSlider);
            EXPECT_EQ(shutter->maximum(), c.maximum);
            EXPECT_EQ(shutter->value(), std::min(4000, c.maximum));
            EXPECT_EQ(TextOf(sheet.PageWB(), PageWB::kShutterText), QString::number(std::min(4000, c.maximum)));
        });
    }
}

// While the balance is automatic the camera moves the gains by itself, so the device's record and
// the sliders are out of date until they are read again.
TEST_F(SentechSheet, AutomaticWhiteBalanceReadsTheGainsBack)
{
    Open();
    RunSheet(*manager, [&](Sheet& sheet) {
        PageWB* wb = sheet.PageWB();
        EXPECT_TRUE(SliderOf(wb, PageWB::kRedSlider)->isEnabled());
        // The camera's automatic balance has moved the gains meanwhile.
        ChangeState([](SimulatedCameraState& s) { s.whiteBalance = {300, 130, 131, 90}; });
        // The click has to do three things: set mode 2, fetch the gains the camera holds now (red
        // 300) and lock the sliders. The second click returns to mode 1 and unlocks them.
        CheckOf(wb, PageWB::kWhiteBalanceAuto)->click();
        EXPECT_EQ(State().whiteBalanceMode, 2);
        EXPECT_EQ(Device()->State().whiteBalanceR, 300);
        EXPECT_EQ(SliderOf(wb, PageWB::kRedSlider)->value(), 300);
        EXPECT_FALSE(SliderOf(wb, PageWB::kRedSlider)->isEnabled());
        EXPECT_FALSE(SliderOf(wb, PageWB::kBlueSlider)->isEnabled());
        CheckOf(wb, PageWB::kWhiteBalanceAuto)->click();
        EXPECT_EQ(State().whiteBalanceMode, 1);
        EXPECT_TRUE(SliderOf(wb, PageWB::kBlueSlider)->isEnabled());
    });
}

TEST_F(SentechSheet, AMonochromeCameraHasNoColourControls)
{
    SimulatedCameraDescription description = Camera(L"Grey");
    description.colourArray = SentechSdk::kMonochrome;
    description.transferBits = SentechSdk::kMono8;
    // Both modes are set to 1 so that neither accounts for a locked slider: the white-balance
    // sliders would be enabled on a colour camera. What locks them here is the monochrome sensor.
    // The hue box still shows its tick.
    description.state.whiteBalanceMode = 1;
    description.state.hueSaturationMode = 1;
    Open(description);
    RunSheet(*manager, [&](Sheet& sheet) {
        EXPECT_FALSE(SliderOf(sheet.PageWB(), PageWB::kRedSlider)->isEnabled());
        EXPECT_FALSE(SliderOf(sheet.PageWB(), PageWB::kBlueSlider)->isEnabled());
        EXPECT_TRUE(SliderOf(sheet.PageWB(), PageWB::kGainSlider)->isEnabled());
        sheet.SetActivePage(1);
        EXPECT_FALSE(SliderOf(sheet.PageColorize(), PageColorize::kHueSlider)->isEnabled());
        EXPECT_FALSE(SliderOf(sheet.PageColorize(), PageColorize::kSaturationSlider)->isEnabled());
        EXPECT_TRUE(CheckOf(sheet.PageColorize(), PageColorize::kHueSaturationOn)->isChecked());
    });
}

// Values 1 to 3 are mirrors made by the device and are offered for every camera. Functions 22 and
// 23 add the camera's own mirrors, 16 and 32.
TEST_F(SentechSheet, FlipItemsFollowTheCamerasMirrorFunctions)
{
    struct Case
    {
        std::set<uint32_t> functions;
        std::vector<int> values;
    };
    // 48 is 16 + 32, so it appears only when the camera has both functions; one of them alone adds
    // a single entry.
    const Case cases[] = {
        {{}, {0, 1, 2, 3}},
        {{22}, {0, 1, 2, 3, 16}},
        {{23}, {0, 1, 2, 3, 32}},
        {{22, 23}, {0, 1, 2, 3, 16, 32, 48}},
    };
    const std::map<int, QString> texts = {{0, "OFF"},
                                          {1, "Horizontal"},
                                          {2, "Vertical"},
                                          {3, "Horizontal/Vertical"},
                                          {16, "Horizontal[Camera]"},
                                          {32, "Vertical[Camera]"},
                                          {48, "Horizontal/Vertical[Camera]"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.functions.size());
        // Each case needs a camera with other functions under the same name, so the cameras of the
        // case before have to go first.
        ResetCameras();
        SimulatedCameraDescription description = Camera(L"Cam");
        description.functions = c.functions;
        Open(description);
        RunSheet(*manager, [&](Sheet& sheet) {
            const auto items = FlipItems(sheet.PageWB());
            ASSERT_EQ(items.size(), c.values.size());
            for (size_t i = 0; i < items.size(); ++i) {
                EXPECT_EQ(items[i].second, c.values[i]);
                EXPECT_EQ(items[i].first, texts.at(c.values[i]));
            }
        });
        // Lets the device go before the next round removes the camera it has open.
        manager->UnactivateDevice();
    }
}

// The device mirrors the frames itself, so the new mode simply applies to later frames. The call
// log must show no stop (4).
TEST_F(SentechSheet, AFlipByTheDeviceMirrorsTheNextFramesWithoutStoppingThem)
{
    Open();
    RunSheet(*manager, [&](Sheet& sheet) {
        auto* flip = sheet.PageWB()->ControlAs<QComboBox>(PageWB::kFlip);
        EXPECT_EQ(flip->currentData().toInt(), 0);
        Cameras().ClearCalls();
        flip->setCurrentIndex(flip->findData(3));
        EXPECT_EQ(Device()->GetMirrorMode(), 3);
        EXPECT_EQ(Count(Cameras().Ordinals(camera), 4), 0);
        // Frames made before the change may still be on their way, so the test waits for one whose
        // first corner has the new colour and doesn't judge the next frame that comes. Mode 3
        // mirrors both ways: the last quadrant comes to the top left and the first to the bottom
        // right.
        const auto frame = GrabFrameWhere(*manager, [](const Frame& f) {
            return f.At(0, 0) == ToRgb(SentechSdk::kQuadrantColours[3]);
        });
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->At(frame->width - 1, frame->height - 1), ToRgb(SentechSdk::kQuadrantColours[0]));
    });
}

// The camera's own mirror can't change while it is sending, so the page has to stop (4), set the
// mirror (96) and start again (3). The steps that follow make one of these calls fail at a time.
TEST_F(SentechSheet, AFlipByTheCameraRestartsGrabbingEvenWhenTheCameraRefusesIt)
{
    SimulatedCameraDescription description = Camera(L"Cam");
    description.functions = {22, 23};
    Open(description);
    ChangeState([](SimulatedCameraState& s) { s.cameraMirror = 32; });
    RunSheet(*manager, [&](Sheet& sheet) {
        auto* flip = sheet.PageWB()->ControlAs<QComboBox>(PageWB::kFlip);
        // The camera's own mirror, combined with the device's.
        EXPECT_EQ(flip->currentData().toInt(), 32);

        Cameras().ClearCalls();
        // 16 replaces the 32 that was set, and the device's own mode stays 0. The picture then
        // starts with the second quadrant, which is the horizontal mirror.
        flip->setCurrentIndex(flip->findData(16));
        EXPECT_THAT(Cameras().Ordinals(camera), testing::IsSupersetOf({4, 96, 3}));
        EXPECT_EQ(State().cameraMirror, 16);
        EXPECT_EQ(Device()->GetMirrorMode(), 0);
        const auto frame = GrabFrameWhere(*manager, [](const Frame& f) {
            return f.At(0, 0) == ToRgb(SentechSdk::kQuadrantColours[1]);
        });
        EXPECT_TRUE(frame);

        // Refuses just the setting of the mirror. The old value 16 has to stay, and grabbing must
        // be started again all the same, or the picture would freeze.
        Cameras().FailCalls(camera, 96, 1);
        flip->setCurrentIndex(flip->findData(48));
        EXPECT_EQ(State().cameraMirror, 16);
        EXPECT_TRUE(Cameras().IsTransferring(camera));
        EXPECT_TRUE(GrabFrame(*manager));

        // A stop the camera refuses leaves the camera's mirror alone.
        Cameras().FailCalls(camera, 4, 1);
        Cameras().ClearCalls();
        // Entry 1 asks for the device's mirror and no camera mirror, so 16 would have to be
        // cleared in the camera. With the stop refused that part is skipped, and the log holds no
        // call 96, but the device's part still takes effect.
        flip->setCurrentIndex(flip->findData(1));
        EXPECT_EQ(Device()->GetMirrorMode(), 1);
        EXPECT_EQ(Count(Cameras().Ordinals(camera), 96), 0);
    });
}

// Changes reach the camera as they are made, so closing with Cancel has nothing to undo: the gain
// stays 17. What OK adds is the archive file.
TEST_F(SentechSheet, CancelKeepsTheChangesAndOkWritesTheArchive)
{
    Open();
    const fs::path archive = KyFolders::ToPath(manager->GetAppDataPath()) / "Marbeck Camera_Cam_0";
    // Removed first, so that a file left from before can't pass for one written when the sheet
    // closes.
    fs::remove(archive);
    RunSheet(
        *manager, [&](Sheet& sheet) { SliderOf(sheet.PageWB(), PageWB::kGainSlider)->setValue(17); }, false);
    EXPECT_EQ(State().gain, 17);
    EXPECT_FALSE(fs::exists(archive));
    RunSheet(*manager, [&](Sheet&) {}, true);
    EXPECT_TRUE(fs::exists(archive));
}

// Follows one configuration from saving through refused calls to deletion. The steps build on each
// other: "bright" has to be listed before it can be selected, loaded and deleted.
TEST_F(SentechSheet, ConfigurationsAreSettingsFilesInTheSharedFolder)
{
    Open();
    RunSheet(*manager, [&](Sheet& sheet) {
        sheet.SetActivePage(2);
        PageSetting* page = sheet.PageSetting();
        EXPECT_EQ(page->SaveButton()->text(), QStringLiteral("저 장"));

        // Refused nine times, then saved.
        Cameras().FailCalls(camera, 58, 9);
        Cameras().ClearCalls();
        page->NameEdit()->setText("bright");
        ChangeState([](SimulatedCameraState& s) { s.gain = 200; });
        Device()->SetMirrorMode(2);
        page->SaveButton()->click();
        EXPECT_TRUE(MessageTexts().empty());
        // Nine refused calls and the one that succeeds make ten, so the last attempt allowed must
        // still count as a success and show no message.
        EXPECT_EQ(Count(Cameras().Ordinals(camera), 58), 10);
        EXPECT_EQ(ListedNames(page), (std::set<QString>{"bright"}));
        EXPECT_TRUE(fs::is_regular_file(SettingsFile("bright.cfg")));
        EXPECT_TRUE(Cameras().IsTransferring(camera));

        // Ten refusals: message 3033, grabbing goes on.
        Cameras().FailCalls(camera, 58, 10);
        Cameras().ClearCalls();
        page->NameEdit()->setText("dark");
        page->SaveButton()->click();
        EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{Message(3033)});
        EXPECT_EQ(Message(3033), L"설정 환경을 저장하는데 실패 했습니다.");
        // Ten refusals use up all attempts. There is no eleventh call, "dark" isn't added to the
        // list, and the log shows that grabbing was stopped (4) and started again (3).
        EXPECT_EQ(Count(Cameras().Ordinals(camera), 58), 10);
        EXPECT_THAT(Cameras().Ordinals(camera), testing::IsSupersetOf({4, 3}));
        EXPECT_EQ(ListedNames(page), (std::set<QString>{"bright"}));
        EXPECT_TRUE(Cameras().IsTransferring(camera));

        // Ten refused loads: message 3034.
        KyTest::ClearMessageBoxes();
        // Loading has the same limit of ten. Cleared messages and calls before the click keep the
        // counts of the failed save out of this check.
        Cameras().FailCalls(camera, 56, 10);
        Cameras().ClearCalls();
        page->ConfigurationList()->setCurrentRow(0);
        page->OpenButton()->click();
        EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{Message(3034)});
        EXPECT_EQ(Count(Cameras().Ordinals(camera), 56), 10);
        EXPECT_TRUE(Cameras().IsTransferring(camera));

        // The row is still selected after the failed load. Deleting has to remove both the entry
        // and its file.
        page->DeleteButton()->click();
        EXPECT_TRUE(ListedNames(page).empty());
        EXPECT_FALSE(fs::exists(SettingsFile("bright.cfg")));
    });
}

// The file is saved while the camera holds the values wanted, and these are then changed, so that
// the values seen after opening can only come from the file.
TEST_F(SentechSheet, AnOpenedConfigurationRefreshesOnlyThePagesShownOnce)
{
    Open();
    // A configuration with gain 200, hue 500 and the vertical flip.
    ChangeState([](SimulatedCameraState& s) {
        s.gain = 200;
        s.hue = 500;
    });
    Device()->SetMirrorMode(2);
    ASSERT_EQ(Device()->SaveSettingsFile(KyFolders::FromPath(SettingsFile("evening.cfg"))), 1);
    ChangeState([](SimulatedCameraState& s) {
        s.gain = 10;
        s.hue = 0;
    });
    // The mirror belongs to the device and not to the camera's state, so it has to be reset
    // separately.
    Device()->SetMirrorMode(0);

    RunSheet(*manager, [&](Sheet& sheet) {
        // Showing the first page here makes it read gain 10. Without this earlier value the later
        // 200 wouldn't prove that it was refreshed.
        EXPECT_EQ(SliderOf(sheet.PageWB(), PageWB::kGainSlider)->value(), 10);
        sheet.SetActivePage(2);
        PageSetting* page = sheet.PageSetting();
        EXPECT_EQ(ListedNames(page), (std::set<QString>{"evening"}));
        page->ConfigurationList()->setCurrentRow(0);
        page->OpenButton()->click();
        EXPECT_TRUE(MessageTexts().empty());
        EXPECT_EQ(State().gain, 200);
        EXPECT_EQ(Device()->GetMirrorMode(), 2);
        // The page shown once reads the new values; the other one was never
        // made and reads them when it is first shown.
        EXPECT_EQ(SliderOf(sheet.PageWB(), PageWB::kGainSlider)->value(), 200);
        EXPECT_EQ(sheet.PageWB()->ControlAs<QComboBox>(PageWB::kFlip)->currentData().toInt(), 2);
        EXPECT_FALSE(sheet.PageColorize()->IsCreated());
        sheet.SetActivePage(1);
        EXPECT_EQ(SliderOf(sheet.PageColorize(), PageColorize::kHueSlider)->value(), 500);
    });
}

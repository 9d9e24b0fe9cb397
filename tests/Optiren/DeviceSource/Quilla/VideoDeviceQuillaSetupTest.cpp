/*
 * Drives the modal setup dialog against a simulated camera and compares the places a setting shows
 * up: the dialog's widgets, the simulated camera's settings and SDK call log, and the device's
 * property map with its archive file. Each test opens a camera, hands RunSetup a body that acts on
 * the dialog while it is shown, and then checks what OK or Cancel left behind. Control changes are
 * expected on the camera at once, so OK has only to store them, while Cancel has to write the
 * earlier values back. Call log checks depend on clearing the log at the right moment, because
 * opening the camera and moving controls make SDK calls too.
 */
#include "Optiren/DeviceSource/Quilla/VideoDeviceQuillaSetup.h"

#include "tests/Optiren/DeviceSource/Quilla/QuillaTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace QuillaTest;
using Quilla = CVideoDeviceQuilla;
using QuillaSdk::SdkCall;
using QuillaSdk::SimulatedSettings;

namespace {

// The label is used without a null check, so the id has to name a QLabel of the dialog.
QString TextOf(Dialog& dialog, int id)
{
    return dialog.ControlAs<QLabel>(id)->text();
}

// A QSlider emits valueChanged only when its value really changes. A test that wants the dialog to
// react must therefore set a position other than the current one.
QSlider* SliderOf(Dialog& dialog, int id)
{
    return dialog.ControlAs<QSlider>(id);
}

// Sends a real left click, so a disabled button stays as it is, just as for a user. Must return
// void because ASSERT_TRUE leaves the function with a plain return.
void Click(Dialog& dialog, int id)
{
    auto* button = dialog.ControlAs<QAbstractButton>(id);
    // Ends only this helper on failure; the calling test body carries on with its next statement.
    ASSERT_TRUE(button) << id;
    // Check boxes and radio buttons take clicks on their indicator and text only.
    const bool indicator = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
    // A null QPoint makes QTest click the centre of the widget, which suits push buttons. For an
    // indicator the point is 6 pixels from the left at half height, so a box 20 pixels high is
    // clicked at (6, 10).
    QTest::mouseClick(button, Qt::LeftButton, {}, indicator ? QPoint(6, button->height() / 2) : QPoint());
}

// Adds a streaming start to the shared fixture, which resets the simulation and builds a fresh
// manager for each test.
class QuillaSetupTest : public QuillaTestBase
{
protected:
    // Lets the camera deliver its first frames, so restarts are visible.
    void OpenStreaming()
    {
        Open();
        // The condition accepts any frame, so this waits only for proof that the stream runs,
        // whatever the frame's size or content.
        ASSERT_TRUE(GrabFrameWhere([](const Frame&) { return true; }));
    }
};

// Checks the opening state of the dialog: ranges from the camera's description, values from its
// current settings, and the shift between slider positions and camera values.
TEST_F(QuillaSetupTest, TheDialogShowsTheCameraWithItsCapsOffsetsAndTexts)
{
    auto description = Camera();
    // The limits have to be in the description before Open, which adds the camera to the simulated
    // bus and activates it in one go.
    description.ExposureMaximum = 2000000;
    description.GainMinimum = 100;
    description.GainMaximum = 400;
    description.MaxSpeed = 5;
    Open(description);
    HToupcam camera = Device()->GetCameraHandle();
    // These values go straight through the SDK handle, past the dialog, so the widgets can show
    // them only if the dialog picks up the camera's present state. Hue and brightness sit at their
    // lowest values to test the bottom end of the sliders.
    Toupcam_put_Hue(camera, -180);
    Toupcam_put_Brightness(camera, -64);
    Toupcam_put_Contrast(camera, 30);
    Toupcam_put_Gamma(camera, 150);
    Toupcam_put_ExpoTime(camera, 12345);
    Toupcam_put_ExpoAGain(camera, 250);
    Toupcam_put_TempTint(camera, 4000, 900);
    // The dialog is cancelled here and SetupDevice still returns 1, the same as after OK in a
    // later test, so the result does not tell the two apart.
    EXPECT_EQ(RunSetup(*manager,
                       [](Dialog& dialog) {
                           EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Quilla 설정"));
                           auto* live = dialog.ControlAs<QComboBox>(Dialog::kLiveResolution);
                           // Asserted rather than expected, so that the item checks below do not
                           // run on a list of another length.
                           ASSERT_EQ(live->count(), 2);
                           EXPECT_EQ(live->itemText(0), QStringLiteral("64 X 48"));
                           // Index 1 is the smaller live mode, 32 X 24; index 0 is the 64 X 48
                           // one.
                           EXPECT_EQ(live->currentIndex(), 1);
                           auto* still = dialog.ControlAs<QComboBox>(Dialog::kStillResolution);
                           EXPECT_EQ(still->itemText(0), QStringLiteral("128 X 96"));
                           EXPECT_EQ(still->currentIndex(), 1);
                           // The camera allows 2000000, but the slider stops at 500000, so the
                           // dialog applies a ceiling of its own. The minimum comes out at 100.
                           EXPECT_EQ(SliderOf(dialog, Dialog::kExposureSlider)->maximum(), 500000);
                           EXPECT_EQ(SliderOf(dialog, Dialog::kExposureSlider)->minimum(), 100);
                           EXPECT_EQ(SliderOf(dialog, Dialog::kExposureSlider)->value(), 12345);
                           // Exposure is held in microseconds and shown in milliseconds with three
                           // decimals: 12345 becomes 12.345ms.
                           EXPECT_EQ(TextOf(dialog, Dialog::kExposureText), QStringLiteral("12.345ms"));
                           EXPECT_EQ(SliderOf(dialog, Dialog::kGainSlider)->minimum(), 100);
                           EXPECT_EQ(SliderOf(dialog, Dialog::kGainSlider)->maximum(), 400);
                           // Gain is held in percent and shown as a factor: 250 becomes 2.50.
                           EXPECT_EQ(TextOf(dialog, Dialog::kGainText), QStringLiteral("2.50"));
                           // The slider starts at 0 while hue goes down to -180, so position = hue
                           // + 180. The label shows the camera's value, not the position.
                           EXPECT_EQ(SliderOf(dialog, Dialog::kHueSlider)->value(), 0);
                           EXPECT_EQ(TextOf(dialog, Dialog::kHueText), QStringLiteral("-180"));
                           // Brightness is shifted by 64 in the same way: -64 + 64 = 0.
                           EXPECT_EQ(SliderOf(dialog, Dialog::kBrightnessSlider)->value(), 0);
                           EXPECT_EQ(TextOf(dialog, Dialog::kBrightnessText), QStringLiteral("-64"));
                           // Contrast is shifted by 100: 30 + 100 = 130.
                           EXPECT_EQ(SliderOf(dialog, Dialog::kContrastSlider)->value(), 130);
                           EXPECT_EQ(TextOf(dialog, Dialog::kContrastText), QStringLiteral("30"));
                           EXPECT_EQ(SliderOf(dialog, Dialog::kGammaSlider)->minimum(), 20);
                           EXPECT_EQ(SliderOf(dialog, Dialog::kGammaSlider)->maximum(), 180);
                           EXPECT_EQ(SliderOf(dialog, Dialog::kGammaSlider)->tickInterval(), 1);
                           EXPECT_EQ(TextOf(dialog, Dialog::kGammaText), QStringLiteral("150"));
                           EXPECT_EQ(TextOf(dialog, Dialog::kSaturationText), QStringLiteral("128"));
                           EXPECT_EQ(TextOf(dialog, Dialog::kTemperatureText), QStringLiteral("4000"));
                           EXPECT_EQ(TextOf(dialog, Dialog::kTintText), QStringLiteral("900"));
                           // No speed is set in this test, so the value checked next is the one
                           // activation left, which here equals the camera's maximum of 5.
                           EXPECT_EQ(SliderOf(dialog, Dialog::kSpeedSlider)->maximum(), 5);
                           EXPECT_EQ(SliderOf(dialog, Dialog::kSpeedSlider)->value(), 5);
                           // Defaults of the device: horizontal flip on, colour.
                           EXPECT_TRUE(dialog.ControlAs<QCheckBox>(Dialog::kHFlip)->isChecked());
                           EXPECT_FALSE(dialog.ControlAs<QCheckBox>(Dialog::kVFlip)->isChecked());
                           EXPECT_TRUE(dialog.ControlAs<QRadioButton>(Dialog::kColour)->isChecked());
                           // isVisible is true only if the parents are shown as well. The check
                           // means something because the body runs while the dialog is on screen.
                           EXPECT_FALSE(dialog.ControlAs<QGroupBox>(Dialog::kPresets)->isVisible());
                           EXPECT_TRUE(SliderOf(dialog, Dialog::kExposureSlider)->isEnabled());
                       },
                       false),
              1);
}

// Runs one dialog session per table row, and each row changes a single setting away from the
// device's defaults.
TEST_F(QuillaSetupTest, EveryControlReachesTheCameraAtOnce)
{
    // One row: act operates the control, check inspects the camera's settings, and textId with
    // text give the label expected afterwards. A null text means the row has no label to compare,
    // and its textId of 0 is then not used.
    const struct
    {
        const char* what;
        std::function<void(Dialog&)> act;
        std::function<void(const SimulatedSettings&)> check;
        int textId;
        const char* text;
    } cases[] = {
        {"exposure time", [](Dialog& d) { SliderOf(d, Dialog::kExposureSlider)->setValue(30000); },
         [](const SimulatedSettings& s) { EXPECT_EQ(s.ExposureTime, 30000u); }, Dialog::kExposureText, "30.000ms"},
        {"gain", [](Dialog& d) { SliderOf(d, Dialog::kGainSlider)->setValue(250); },
         [](const SimulatedSettings& s) { EXPECT_EQ(s.Gain, 250); }, Dialog::kGainText, "2.50"},
        {"temperature", [](Dialog& d) { SliderOf(d, Dialog::kTemperatureSlider)->setValue(8000); },
         [](const SimulatedSettings& s) {
             // Temperature and tint travel in one SDK call, so moving one slider must resend the
             // other value unchanged. Here tint has to stay at its default of 1000.
             EXPECT_EQ(s.Temperature, 8000);
             EXPECT_EQ(s.Tint, 1000);
         },
         Dialog::kTemperatureText, "8000"},
        {"tint", [](Dialog& d) { SliderOf(d, Dialog::kTintSlider)->setValue(1500); },
         [](const SimulatedSettings& s) {
             // The reverse case: only tint moves, and temperature must keep its default of 6503.
             EXPECT_EQ(s.Temperature, 6503);
             EXPECT_EQ(s.Tint, 1500);
         },
         Dialog::kTintText, "1500"},
        {"hue at its lowest", [](Dialog& d) { SliderOf(d, Dialog::kHueSlider)->setValue(0); },
         [](const SimulatedSettings& s) { EXPECT_EQ(s.Hue, -180); }, Dialog::kHueText, "-180"},
        {"saturation", [](Dialog& d) { SliderOf(d, Dialog::kSaturationSlider)->setValue(200); },
         [](const SimulatedSettings& s) { EXPECT_EQ(s.Saturation, 200); }, Dialog::kSaturationText, "200"},
        {"brightness at its lowest", [](Dialog& d) { SliderOf(d, Dialog::kBrightnessSlider)->setValue(0); },
         [](const SimulatedSettings& s) { EXPECT_EQ(s.Brightness, -64); }, Dialog::kBrightnessText, "-64"},
        {"contrast", [](Dialog& d) { SliderOf(d, Dialog::kContrastSlider)->setValue(150); },
         [](const SimulatedSettings& s) { EXPECT_EQ(s.Contrast, 50); }, Dialog::kContrastText, "50"},
        {"gamma", [](Dialog& d) { SliderOf(d, Dialog::kGammaSlider)->setValue(150); },
         [](const SimulatedSettings& s) { EXPECT_EQ(s.Gamma, 150); }, Dialog::kGammaText, "150"},
        {"frame speed", [](Dialog& d) { SliderOf(d, Dialog::kSpeedSlider)->setValue(1); },
         [](const SimulatedSettings& s) { EXPECT_EQ(s.Speed, 1); }, 0, nullptr},
        {"monochrome", [](Dialog& d) { Click(d, Dialog::kMonochrome); },
         [](const SimulatedSettings& s) { EXPECT_EQ(s.Chrome, 1); }, 0, nullptr},
        {"monochrome and back to colour",
         [](Dialog& d) {
             // Colour is already selected when the dialog opens, and clicking a selected radio
             // button changes nothing. Going to monochrome first makes the second click a real
             // change.
             Click(d, Dialog::kMonochrome);
             Click(d, Dialog::kColour);
         },
         [](const SimulatedSettings& s) { EXPECT_EQ(s.Chrome, 0); }, 0, nullptr},
        {"horizontal flip off", [](Dialog& d) { Click(d, Dialog::kHFlip); },
         [](const SimulatedSettings& s) { EXPECT_EQ(s.HFlip, 0); }, 0, nullptr},
        {"vertical flip on", [](Dialog& d) { Click(d, Dialog::kVFlip); },
         [](const SimulatedSettings& s) { EXPECT_EQ(s.VFlip, 1); }, 0, nullptr},
        {"auto exposure",
         [](Dialog& d) {
             Click(d, Dialog::kAutoExposure);
             // The enabled state is tested here because check receives only the camera's settings
             // and the dialog is gone by its second run.
             EXPECT_FALSE(SliderOf(d, Dialog::kExposureSlider)->isEnabled());
             EXPECT_FALSE(SliderOf(d, Dialog::kGainSlider)->isEnabled());
         },
         [](const SimulatedSettings& s) { EXPECT_EQ(s.AutoExposure, 1); }, 0, nullptr},
    };
    OpenStreaming();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunSetup(*manager,
                 [&](Dialog& dialog) {
                     c.act(dialog);
                     // Runs before the dialog is closed, so the value must have reached the camera
                     // without waiting for OK.
                     c.check(SettingsOf());
                     if (c.text) {
                         EXPECT_EQ(TextOf(dialog, c.textId), QString::fromLatin1(c.text));
                     }
                 },
                 true);
        // OK leaves the camera as the dialog set it; the next case starts from defaults.
        c.check(SettingsOf());
        // OK has written this row's values to the archive file, and the next activation would load
        // them. The file is removed between closing and activating, so the next row finds the
        // defaults again.
        manager->UnactivateDevice();
        std::filesystem::remove(ArchiveFile(L"Quilla_quilla-1"));
        ASSERT_EQ(Activate(), 1);
    }
}

// Moves all three groups off their defaults, then presses one default button at a time and checks
// the camera, the sliders and the labels after each.
TEST_F(QuillaSetupTest, TheDefaultButtonsSetTheirGroups)
{
    OpenStreaming();
    HToupcam camera = Device()->GetCameraHandle();
    // Auto exposure is switched on so that the exposure button has to turn it off as well as reset
    // time and gain.
    Toupcam_put_AutoExpoEnable(camera, 1);
    Toupcam_put_ExpoTime(camera, 1000);
    Toupcam_put_ExpoAGain(camera, 300);
    Toupcam_put_TempTint(camera, 3000, 300);
    Toupcam_put_Hue(camera, 50);
    Toupcam_put_Saturation(camera, 10);
    Toupcam_put_Brightness(camera, 20);
    Toupcam_put_Contrast(camera, -30);
    Toupcam_put_Gamma(camera, 40);
    RunSetup(*manager,
             [](Dialog& dialog) {
                 // Confirms the starting point: with auto exposure on, the slider is locked.
                 // Without this the later check that it is enabled would prove little.
                 EXPECT_FALSE(SliderOf(dialog, Dialog::kExposureSlider)->isEnabled());
                 Click(dialog, Dialog::kExposureDefaults);
                 // SettingsOf returns a copy, so it must be fetched again after each click; an old
                 // copy would still show the state before it.
                 auto settings = SettingsOf();
                 EXPECT_EQ(settings.AutoExposure, 0);
                 EXPECT_EQ(settings.ExposureTime, 45000u);
                 EXPECT_EQ(settings.Gain, 100);
                 EXPECT_FALSE(dialog.ControlAs<QCheckBox>(Dialog::kAutoExposure)->isChecked());
                 EXPECT_TRUE(SliderOf(dialog, Dialog::kExposureSlider)->isEnabled());
                 EXPECT_EQ(SliderOf(dialog, Dialog::kExposureSlider)->value(), 45000);
                 EXPECT_EQ(TextOf(dialog, Dialog::kExposureText), QStringLiteral("45.000ms"));
                 EXPECT_EQ(TextOf(dialog, Dialog::kGainText), QStringLiteral("1.00"));

                 // Both halves of the white balance are reset together, from 3000 and 300 to 6503
                 // and 1000.
                 Click(dialog, Dialog::kWhiteBalanceDefaults);
                 settings = SettingsOf();
                 EXPECT_EQ(settings.Temperature, 6503);
                 EXPECT_EQ(settings.Tint, 1000);
                 EXPECT_EQ(TextOf(dialog, Dialog::kTemperatureText), QStringLiteral("6503"));
                 EXPECT_EQ(TextOf(dialog, Dialog::kTintText), QStringLiteral("1000"));

                 Click(dialog, Dialog::kColourDefaults);
                 settings = SettingsOf();
                 EXPECT_EQ(settings.Hue, 0);
                 EXPECT_EQ(settings.Saturation, 128);
                 EXPECT_EQ(settings.Brightness, 0);
                 EXPECT_EQ(settings.Contrast, 0);
                 EXPECT_EQ(settings.Gamma, 100);
                 // A camera value of 0 is not slider position 0: hue lands on 0 + 180, brightness
                 // on 0 + 64 and contrast on 0 + 100.
                 EXPECT_EQ(SliderOf(dialog, Dialog::kHueSlider)->value(), 180);
                 EXPECT_EQ(SliderOf(dialog, Dialog::kBrightnessSlider)->value(), 64);
                 EXPECT_EQ(SliderOf(dialog, Dialog::kContrastSlider)->value(), 100);
                 EXPECT_EQ(TextOf(dialog, Dialog::kHueText), QStringLiteral("0"));
                 EXPECT_EQ(TextOf(dialog, Dialog::kSaturationText), QStringLiteral("128"));
                 EXPECT_EQ(TextOf(dialog, Dialog::kContrastText), QStringLiteral("0"));
                 EXPECT_EQ(TextOf(dialog, Dialog::kGammaText), QStringLiteral("100"));
             },
             false);
}

// Only gain is changed, yet Cancel is expected to write back the whole set of values, in a fixed
// order.
TEST_F(QuillaSetupTest, CancelAfterAGainChangeRestoresTheCameraInItsOrder)
{
    OpenStreaming();
    const auto before = SettingsOf();
    RunSetup(*manager,
             [](Dialog& dialog) {
                 SliderOf(dialog, Dialog::kGainSlider)->setValue(300);
                 // Proves that there is something to undo; otherwise the restored gain below could
                 // pass without Cancel doing anything.
                 ASSERT_EQ(SettingsOf().Gain, 300);
                 // Cleared as the last step of the body, so that the log afterwards holds only the
                 // calls made by Cancel.
                 QuillaSdk::ClearCallLog();
             },
             false);
    // The comparison is exact in names, arguments and order. A put of the resolution would match
    // the prefix too, so its absence here shows that Cancel leaves an unchanged resolution alone.
    const std::vector<SdkCall> expected = {
        {"Toupcam_put_Hue", {0}},           {"Toupcam_put_Saturation", {128}},
        {"Toupcam_put_Brightness", {0}},    {"Toupcam_put_Contrast", {0}},
        {"Toupcam_put_Gamma", {100}},       {"Toupcam_put_TempTint", {6503, 1000}},
        {"Toupcam_put_AutoExpoEnable", {0}}, {"Toupcam_put_ExpoTime", {45000}},
        {"Toupcam_put_ExpoAGain", {100}},   {"Toupcam_put_Chrome", {0}},
        {"Toupcam_put_HFlip", {1}},         {"Toupcam_put_VFlip", {0}},
        {"Toupcam_put_Speed", {3}},
    };
    EXPECT_EQ(CallsStartingWith("Toupcam_put_"), expected);
    EXPECT_EQ(SettingsOf().Gain, before.Gain);
    // The property map is not touched and nothing was saved.
    EXPECT_EQ(Stored(Quilla::kExposureGain), 100);
    EXPECT_FALSE(std::filesystem::exists(ArchiveFile(L"Quilla_quilla-1")));
}

// The live resolution cannot be changed like the other settings: the stream is stopped, the size
// is set and pulling starts again, both on the change and on Cancel.
TEST_F(QuillaSetupTest, ALiveResolutionChangeRestartsTheCameraAndCancelSwitchesBack)
{
    OpenStreaming();
    RunSetup(*manager,
             [&](Dialog& dialog) {
                 // Drops the calls made while opening, so the count of stops below belongs to the
                 // combo change alone.
                 QuillaSdk::ClearCallLog();
                 dialog.ControlAs<QComboBox>(Dialog::kLiveResolution)->setCurrentIndex(0);
                 EXPECT_EQ(SettingsOf().ResolutionIndex, 0u);
                 EXPECT_EQ(manager->GetWidth(), 64);
                 // One stop and a camera that is pulling again together mean a single complete
                 // restart.
                 EXPECT_EQ(CallsStartingWith("Toupcam_Stop").size(), 1u);
                 EXPECT_TRUE(QuillaSdk::IsPulling(kCameraId));
                 // The width condition skips any 32 pixel frame still to come from before the
                 // switch.
                 const auto frame = GrabFrameWhere([](const Frame& f) { return f.width == 64; });
                 EXPECT_TRUE(frame);
                 QuillaSdk::ClearCallLog();
             },
             false);
    // Keeps only the restart steps plus the hue call. Hue is the first of the ordinary settings
    // Cancel writes back, so its position shows that they follow the restart.
    std::vector<std::string> restart;
    for (const auto& call : QuillaSdk::CallLog()) {
        if (call.name == "Toupcam_Stop" || call.name == "Toupcam_put_eSize" ||
            call.name == "Toupcam_StartPullModeWithCallback" || call.name == "Toupcam_put_Hue")
            restart.push_back(call.name);
    }
    // The resolution goes back first, then the other settings.
    EXPECT_EQ(restart, (std::vector<std::string>{"Toupcam_Stop", "Toupcam_put_eSize",
                                                 "Toupcam_StartPullModeWithCallback", "Toupcam_put_Hue"}));
    EXPECT_EQ(SettingsOf().ResolutionIndex, 1u);
    EXPECT_EQ(manager->GetWidth(), 32);
    EXPECT_TRUE(GrabFrameWhere([](const Frame& f) { return f.width == 32 && f.height == 24; }));
    // The map still holds index 1, because the change was never confirmed with OK.
    EXPECT_EQ(Stored(Quilla::kResolutionLive), 1);
}

// The still resolution concerns only snapshots, so choosing one must neither restart the live
// stream nor send any setting, even on OK.
TEST_F(QuillaSetupTest, OkAfterOnlyTheStillComboStoresItsIndexAndGeometry)
{
    OpenStreaming();
    const auto before = SettingsOf();
    EXPECT_EQ(Device()->GetSnapWidth(), 64);
    EXPECT_EQ(RunSetup(*manager,
                       [](Dialog& dialog) {
                           // From here to the checks after RunSetup the log covers both the combo
                           // change and OK, so the empty results below speak for the two together.
                           QuillaSdk::ClearCallLog();
                           dialog.ControlAs<QComboBox>(Dialog::kStillResolution)->setCurrentIndex(0);
                       },
                       true),
              1);
    EXPECT_TRUE(CallsStartingWith("Toupcam_put_").empty());
    EXPECT_TRUE(CallsStartingWith("Toupcam_Stop").empty());
    const auto after = SettingsOf();
    EXPECT_EQ(after.ExposureTime, before.ExposureTime);
    EXPECT_EQ(after.HFlip, before.HFlip);
    // Only the still index moves, from 1 to 0, and the snapshot size follows it from 64 wide to
    // 128 X 96. The live index stays at 1.
    EXPECT_EQ(Stored(Quilla::kResolutionSnap), 0);
    EXPECT_EQ(Stored(Quilla::kResolutionLive), 1);
    EXPECT_EQ(Device()->GetSnapWidth(), 128);
    EXPECT_EQ(Device()->GetSnapHeight(), 96);
    EXPECT_TRUE(std::filesystem::exists(ArchiveFile(L"Quilla_quilla-1")));

    // The still comes at the new resolution.
    std::vector<uint8_t> buffer(static_cast<size_t>(96) * Device()->GetSnapEffWidth());
    // The buffer was sized from the geometry after OK, 96 rows of the new effective width; the old
    // size would be too small for this still. Snap has to come before GetSnapFrame, which collects
    // the picture.
    ASSERT_EQ(Device()->Snap(), 1);
    EXPECT_EQ(Device()->GetSnapFrame(buffer.data()), 1);
}

// Follows values all the way round: dialog to property map on OK, then through the archive to the
// camera on the next activation.
TEST_F(QuillaSetupTest, OkStoresTheChosenValuesAndAReopenPushesThem)
{
    OpenStreaming();
    RunSetup(*manager,
             [](Dialog& dialog) {
                 SliderOf(dialog, Dialog::kGainSlider)->setValue(200);
                 SliderOf(dialog, Dialog::kHueSlider)->setValue(200);
                 SliderOf(dialog, Dialog::kBrightnessSlider)->setValue(70);
                 SliderOf(dialog, Dialog::kSpeedSlider)->setValue(2);
                 SliderOf(dialog, Dialog::kTintSlider)->setValue(700);
                 Click(dialog, Dialog::kVFlip);
                 Click(dialog, Dialog::kMonochrome);
             },
             true);
    // The map holds camera values, not slider positions: hue 200 - 180 = 20 and brightness 70 - 64
    // = 6. Horizontal flip, temperature and exposure time were not touched and must keep their
    // defaults.
    const std::pair<const wchar_t*, double> stored[] = {
        {Quilla::kExposureGain, 200}, {Quilla::kHue, 20},  {Quilla::kBrightness, 6}, {Quilla::kFrameSpeed, 2},
        {Quilla::kWbTint, 700},       {Quilla::kVFlip, 1}, {Quilla::kChrome, 1},     {Quilla::kHFlip, 1},
        {Quilla::kWbTemp, 6503},      {Quilla::kExposureTime, 45000},
    };
    for (const auto& [key, value] : stored)
        EXPECT_EQ(Stored(key), value) << std::wstring(key).size();
    Reopen();
    // Read only after Reopen, so these are the settings that the new activation pushed.
    const auto settings = SettingsOf();
    EXPECT_EQ(settings.Gain, 200);
    EXPECT_EQ(settings.Hue, 20);
    EXPECT_EQ(settings.Brightness, 6);
    EXPECT_EQ(settings.Speed, 2);
    EXPECT_EQ(settings.Tint, 700);
    EXPECT_EQ(settings.VFlip, 1);
    EXPECT_EQ(settings.Chrome, 1);
}

// Covers the opposite direction, where the camera changes a value by itself and the open dialog
// has to follow.
TEST_F(QuillaSetupTest, ARefreshFromTheCameraMovesTheDialogsSliders)
{
    OpenStreaming();
    RunSetup(*manager,
             [](Dialog& dialog) {
                 Click(dialog, Dialog::kWhiteBalanceOnePush);
                 // The new balance arrives through queued calls. The body itself runs inside a
                 // timer callback on the GUI thread, so it has to process events while it waits; a
                 // plain sleep would block the update.
                 EXPECT_TRUE(ProcessEventsUntil(
                     [&] { return TextOf(dialog, Dialog::kTemperatureText) == QStringLiteral("5200"); }));
                 // Tint is checked without a second wait, so temperature and tint must be
                 // refreshed in the same step.
                 EXPECT_EQ(SliderOf(dialog, Dialog::kTintSlider)->value(), 1100);
                 EXPECT_EQ(TextOf(dialog, Dialog::kTintText), QStringLiteral("1100"));

                 // The goal is set before auto exposure is switched on, so the camera heads for
                 // 20000 from the start.
                 QuillaSdk::SetAutoExposureGoal(kCameraId, 20000);
                 Click(dialog, Dialog::kAutoExposure);
                 EXPECT_TRUE(ProcessEventsUntil(
                     [&] { return TextOf(dialog, Dialog::kExposureText) == QStringLiteral("20.000ms"); }));
                 // Auto exposure has disabled this slider for the user, but the dialog can still
                 // move it.
                 EXPECT_EQ(SliderOf(dialog, Dialog::kExposureSlider)->value(), 20000);
                 // Refreshes are the camera's moves, not the user's: nothing is sent back.
                 EXPECT_EQ(SettingsOf().AutoExposure, 1);
             },
             false);
}

// Checks that the solution name given to the manager selects the caption and the banner picture.
TEST_F(QuillaSetupTest, TheBrennickEditionHasItsOwnCaptionAndBanner)
{
    // The lower-case row shows that the name is matched with regard to case: it gets the ordinary
    // caption and banner.
    const struct
    {
        const wchar_t* solution;
        const char* picture;
        const char* caption;
    } cases[] = {
        {L"Brennick", Dialog::kEditionBannerPicture, "Brennick Quilla 설정"},
        {L"brennick", Dialog::kBannerPicture, "Quilla 설정"},
        {L"Tolm", Dialog::kBannerPicture, "Quilla 설정"},
    };
    // Added once for all rows, because the simulated bus outlives the managers and is reset only
    // by the fixture.
    QuillaSdk::AddCamera(Camera());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.picture));
        // The old manager is destroyed first. Assignment alone would build the new one while the
        // old still held the camera.
        manager.reset();
        manager = std::make_unique<COptirenManager>(c.solution, kMaker);
        ASSERT_EQ(Activate(), 1);
        RunSetup(*manager,
                 [&](Dialog& dialog) {
                     EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.caption));
                     EXPECT_TRUE(dialog.BannerPicture().endsWith(QString::fromLatin1(c.picture)));
                     const QPixmap shown = dialog.ControlAs<QLabel>(Dialog::kBanner)->pixmap();
                     // Without this check two pictures that failed to load would compare as equal
                     // below.
                     ASSERT_FALSE(shown.isNull());
                     // QPixmap has no comparison of its own, so both are turned into QImage, which
                     // compares the contents.
                     EXPECT_EQ(shown.toImage(), QPixmap(dialog.BannerPicture()).toImage());
                 },
                 false);
    }
    // The two banners differ.
    EXPECT_NE(QPixmap(QStringLiteral(":/Optiren/Builtin/3003.png")).toImage(),
              QPixmap(QStringLiteral(":/Optiren/Builtin/3005.png")).toImage());
}

} // namespace

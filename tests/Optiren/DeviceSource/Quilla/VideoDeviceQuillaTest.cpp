/*
 * Drives the Quilla camera device against simulated cameras and checks what reaches the SDK, the
 * caller and the settings archive. A typical case adds a camera, activates it through the manager,
 * changes stored properties and reopens, because a property set with SetAt takes effect when the
 * camera is opened again. Results are then read from three sides: the SDK's call log, the
 * simulated camera's settings, and the pixels of live frames or stills. Faults are set on a camera
 * that has already been added, so that step must follow AddCamera and come before the call meant
 * to fail.
 */
#include "Optiren/DeviceSource/Quilla/VideoDeviceQuilla.h"

#include "tests/Optiren/DeviceSource/Quilla/QuillaTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

using namespace QuillaTest;
using Quilla = CVideoDeviceQuilla;
using QuillaSdk::SdkCall;

namespace {

// The unflipped scene, one colour per quadrant. Four different colours let two opposite corner
// pixels tell each combination of flips apart, and the neutral bottom right stays unchanged in
// monochrome.
constexpr Rgb kTopLeft{200, 100, 40};
constexpr Rgb kTopRight{40, 180, 100};
constexpr Rgb kBottomLeft{100, 40, 180};
constexpr Rgb kBottomRight{160, 160, 160};

class QuillaDeviceTest : public QuillaTestBase
{
};

// Takes a pointer to member, so one helper can switch on whichever boolean fault a table row names
// while the others keep their defaults.
QuillaSdk::SimulatedFaults Faults(bool QuillaSdk::SimulatedFaults::*fault)
{
    QuillaSdk::SimulatedFaults faults;
    faults.*fault = true;
    return faults;
}

TEST_F(QuillaDeviceTest, DisplayNamesFollowTheModelNameInAnyLetterCase)
{
    // The name must match as a whole, so a trailing "2" on UCMOS03100KPA falls back to plain
    // "Quilla". The USB 2.0 suffix depends on "2.0" standing after the model name; in front of it,
    // the text is ignored.
    const struct
    {
        const wchar_t* model;
        const wchar_t* name;
    } cases[] = {
        {L"UCMOS03100KPA", L"Quilla 3.0"},
        {L"ucmos03100kpa", L"Quilla 3.0"},
        {L"ICMOS03100KPA", L"Quilla 3.1"},
        {L"UCMOS03100KPA2", L"Quilla"},
        {L"U3CMOS18000KPA", L"Quilla 18.0"},
        {L"u3cmos18000kpa (USB2.0)", L"Quilla 18.0 (USB 2.0)"},
        {L"U3CMOS18000KPA2.0", L"Quilla 18.0 (USB 2.0)"},
        {L"2.0 U3CMOS18000KPA", L"Quilla 18.0"},
        {L"2.0 U3CMOS18000KPA 2.0", L"Quilla 18.0 (USB 2.0)"},
        {L"UHCCD05000KPA", L"Quilla"},
    };
    // The streamed length of the model string identifies the failing row without printing wide
    // text.
    for (const auto& c : cases)
        EXPECT_EQ(Quilla::DisplayNameOf(c.model), c.name) << std::wstring(c.model).size();
}

TEST_F(QuillaDeviceTest, TheManagerListsEveryCameraInBusOrder)
{
    auto first = Camera(L"A1");
    first.ModelName = L"ICMOS03100KPA";
    auto second = Camera(L"B2");
    second.ModelName = L"U3CMOS18000KPA";
    QuillaSdk::AddCamera(first);
    QuillaSdk::AddCamera(second);
    std::vector<__OptirenModuleInfo> list;
    manager->GetEnumConnectedDeviceList(list);
    std::vector<__OptirenModuleInfo> quilla;
    // The manager lists other device families too, so the entries are filtered by module name
    // before they are counted. Order then numbers the cameras within this family, from 0.
    for (const auto& info : list) {
        if (info.ModuleName == Quilla::kModuleName)
            quilla.push_back(info);
    }
    ASSERT_EQ(quilla.size(), 2u);
    EXPECT_EQ(quilla[0].Type, 3);
    EXPECT_EQ(quilla[0].DisplayName, L"Quilla 3.1");
    EXPECT_EQ(quilla[0].GUID, L"A1");
    EXPECT_EQ(quilla[0].Order, 0);
    EXPECT_EQ(quilla[1].DisplayName, L"Quilla 18.0");
    EXPECT_EQ(quilla[1].GUID, L"B2");
    EXPECT_EQ(quilla[1].Order, 1);
    // The family is the first of the manager's table.
    EXPECT_EQ(list[0].ModuleName, Quilla::kModuleName);
}

TEST_F(QuillaDeviceTest, AFirstOpenPushesAllSixteenKeysWithTheirDefaultsInOrder)
{
    auto description = Camera();
    // The default frame speed follows the camera's maximum, so 4 here must come back both as the
    // pushed speed and as the stored value.
    description.MaxSpeed = 4;
    QuillaSdk::AddCamera(description);
    // Drops the calls logged so far, leaving only those of the activation to compare.
    QuillaSdk::ClearCallLog();
    ASSERT_EQ(Activate(), 1);

    // Sixteen keys give eighteen calls. The still resolution has no put call and temperature and
    // tint share one, which leaves fourteen; exposure target, mains frequency, negative and
    // vignetting are pushed as well although they have no key.
    const std::vector<SdkCall> expected = {
        {"Toupcam_put_eSize", {1}},          {"Toupcam_put_Chrome", {0}},       {"Toupcam_put_HFlip", {1}},
        {"Toupcam_put_VFlip", {0}},          {"Toupcam_put_Speed", {4}},        {"Toupcam_put_Hue", {0}},
        {"Toupcam_put_Saturation", {128}},   {"Toupcam_put_Brightness", {0}},   {"Toupcam_put_Contrast", {0}},
        {"Toupcam_put_Gamma", {100}},        {"Toupcam_put_TempTint", {6503, 1000}},
        {"Toupcam_put_AutoExpoEnable", {0}}, {"Toupcam_put_ExpoTime", {45000}}, {"Toupcam_put_ExpoAGain", {100}},
        {"Toupcam_put_AutoExpoTarget", {120}}, {"Toupcam_put_HZ", {2}},         {"Toupcam_put_Negative", {0}},
        {"Toupcam_put_VignetEnable", {0}},
    };
    EXPECT_EQ(CallsStartingWith("Toupcam_put_"), expected);
    // Pull mode starts after the settings.
    const auto log = QuillaSdk::CallLog();
    // Iterators into the same log copy can be compared as positions. If the vignetting call were
    // missing, its iterator would be the end and could not be less than pullMode, so the order
    // check also proves its presence.
    const auto vignetting = std::find_if(log.begin(), log.end(), [](const SdkCall& call) {
        return call.name == "Toupcam_put_VignetEnable";
    });
    const auto pullMode = std::find_if(log.begin(), log.end(), [](const SdkCall& call) {
        return call.name == "Toupcam_StartPullModeWithCallback";
    });
    EXPECT_LT(vignetting, pullMode);
    EXPECT_NE(pullMode, log.end());

    const std::pair<const wchar_t*, double> defaults[] = {
        {Quilla::kResolutionLive, 1}, {Quilla::kResolutionSnap, 1}, {Quilla::kChrome, 0},
        {Quilla::kHFlip, 1},          {Quilla::kVFlip, 0},          {Quilla::kFrameSpeed, 4},
        {Quilla::kHue, 0},            {Quilla::kSaturation, 128},   {Quilla::kBrightness, 0},
        {Quilla::kContrast, 0},       {Quilla::kGamma, 100},        {Quilla::kWbTemp, 6503},
        {Quilla::kWbTint, 1000},      {Quilla::kAutoExposure, 0},   {Quilla::kExposureTime, 45000},
        {Quilla::kExposureGain, 100},
    };
    EXPECT_EQ(Device()->GetProperties()->GetCount(), 16u);
    for (const auto& [key, value] : defaults)
        EXPECT_EQ(Stored(key), value) << std::wstring(key).size();

    // Reads the camera's own state, which shows that the pushed values arrived and not merely that
    // calls were made.
    const auto settings = SettingsOf();
    EXPECT_EQ(settings.ResolutionIndex, 1u);
    EXPECT_EQ(settings.HFlip, 1);
    EXPECT_EQ(settings.Frequency, 2);
    EXPECT_EQ(settings.Vignetting, 0);
    EXPECT_TRUE(QuillaSdk::IsPulling(kCameraId));

    // The archive is written at Close, named "<module>_<id>".
    const auto archive = ArchiveFile(L"Quilla_quilla-1");
    EXPECT_FALSE(std::filesystem::exists(archive));
    manager->UnactivateDevice();
    EXPECT_TRUE(std::filesystem::exists(archive));
    EXPECT_FALSE(QuillaSdk::IsOpen(kCameraId));
}

TEST_F(QuillaDeviceTest, ACameraWithOneResolutionStartsAtIndexZero)
{
    // With a single live size the usual default index 1 would point past the list, so both stored
    // indexes have to drop to 0, the still index included although the still list is not shortened
    // here.
    auto description = Camera();
    description.LiveResolutions = {{40, 30}};
    Open(description);
    EXPECT_EQ(Stored(Quilla::kResolutionLive), 0);
    EXPECT_EQ(Stored(Quilla::kResolutionSnap), 0);
    EXPECT_EQ(manager->GetWidth(), 40);
    // The still geometry is that of still resolution 0.
    EXPECT_EQ(Device()->GetSnapWidth(), 128);
    EXPECT_EQ(Device()->GetSnapHeight(), 96);
}

TEST_F(QuillaDeviceTest, TheFrameBufferRowsArePaddedToFourBytes)
{
    // Three bytes per pixel, rounded up to a multiple of four: width 30 needs 90 bytes and gets
    // 92, width 1 needs 3 and gets 4, while 2048 and 4 already fit exactly. The effective width is
    // therefore in bytes, not pixels.
    const struct
    {
        int width;
        int stride;
    } cases[] = {{2048, 6144}, {1, 4}, {30, 92}, {4, 12}};
    for (const auto& c : cases) {
        auto description = Camera();
        description.LiveResolutions = {{c.width, 2}};
        QuillaSdk::AddCamera(description);
        ASSERT_EQ(Activate(), 1);
        EXPECT_EQ(Device()->GetEffWidth(), c.stride) << c.width;
        EXPECT_EQ(manager->GetBufferSize(), 2 * c.stride) << c.width;
        manager->UnactivateDevice();
    }
}

TEST_F(QuillaDeviceTest, LiveFramesShowFlipsMonochromeExposureAndGainBottomRowFirst)
{
    const Rgb greyTopLeft{123, 123, 123}; // 299, 587, 114 per mille of (200, 100, 40)
    // Brightness scales linearly from the defaults and clips at 255. Twice the exposure turns
    // (200, 100, 40) into (400, 200, 80), stored as (255, 200, 80), and 160 into 255; a gain of 50
    // instead of 100 halves each channel.
    const struct
    {
        const char* what;
        double hFlip, vFlip, chrome, exposure, gain;
        Rgb topLeft, bottomRight;
    } cases[] = {
        {"defaults (horizontal flip on)", 1, 0, 0, 45000, 100, kTopRight, kBottomLeft},
        {"no flip", 0, 0, 0, 45000, 100, kTopLeft, kBottomRight},
        {"vertical flip", 0, 1, 0, 45000, 100, kBottomLeft, kTopRight},
        {"both flips", 1, 1, 0, 45000, 100, kBottomRight, kTopLeft},
        {"monochrome", 0, 0, 1, 45000, 100, greyTopLeft, kBottomRight},
        {"twice the exposure", 0, 0, 0, 90000, 100, {255, 200, 80}, {255, 255, 255}},
        {"half the gain", 0, 0, 0, 45000, 50, {100, 50, 20}, {80, 80, 80}},
    };
    auto description = Camera();
    description.LiveResolutions = {{30, 20}, {64, 48}};
    // A minimum of 10 keeps the gain of 50 in the last row within the camera's range.
    description.GainMinimum = 10;
    Open(description);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CVideoDevicePropertiesBase* properties = Device()->GetProperties();
        // Index 0 selects 30 x 20, the size whose rows need padding. All values are set in each
        // round because the previous round's were stored and would otherwise carry over.
        properties->SetAt(Quilla::kResolutionLive, 0);
        properties->SetAt(Quilla::kHFlip, c.hFlip);
        properties->SetAt(Quilla::kVFlip, c.vFlip);
        properties->SetAt(Quilla::kChrome, c.chrome);
        properties->SetAt(Quilla::kExposureTime, c.exposure);
        properties->SetAt(Quilla::kExposureGain, c.gain);
        // Close stores the values, Open pushes them again.
        Reopen();
        const auto frame = GrabFrameWhere([](const Frame& f) { return f.width == 30; });
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->height, 20);
        EXPECT_EQ(frame->bpp, 24);
        // The quadrants of a 30 x 20 frame meet between columns 14 and 15 and between rows 9 and
        // 10. Checking the outer corner and the pixel next to that meeting point catches a shifted
        // or partly flipped picture.
        EXPECT_EQ(frame->At(0, 0), c.topLeft);
        EXPECT_EQ(frame->At(14, 9), c.topLeft);
        EXPECT_EQ(frame->At(29, 19), c.bottomRight);
        EXPECT_EQ(frame->At(15, 10), c.bottomRight);
        // The two padding bytes of every row stay as the device left them.
        for (int row = 0; row < 20; ++row) {
            // A row holds 30 * 3 = 90 picture bytes in a stride of 92, so bytes 90 and 91 are the
            // padding.
            EXPECT_EQ(frame->bytes[row * 92 + 90], 0);
            EXPECT_EQ(frame->bytes[row * 92 + 91], 0);
        }
    }
}

TEST_F(QuillaDeviceTest, StillsComeAtTheStillResolution)
{
    Open();
    CVideoDeviceBase* device = Device();
    ASSERT_EQ(device->IsSnapAvailable(), 1);
    // The default index 1 comes first, then index 0, whose still is larger than any live frame of
    // this camera.
    const struct
    {
        double snapIndex;
        int width, height;
    } cases[] = {{1, 64, 48}, {0, 128, 96}};
    for (const auto& c : cases) {
        Device()->GetProperties()->SetAt(Quilla::kResolutionSnap, c.snapIndex);
        Reopen();
        // Fetched again after the reopen, so that no pointer from before it is used.
        device = Device();
        ASSERT_EQ(device->GetSnapWidth(), c.width);
        ASSERT_EQ(device->GetSnapHeight(), c.height);
        const int stride = device->GetSnapEffWidth();
        // Sixteen extra bytes of 0xEE follow the picture; the first of them changes if the copy
        // runs past height * stride.
        std::vector<uint8_t> buffer(static_cast<size_t>(c.height) * stride + 16, 0xEE);
        ASSERT_EQ(device->Snap(), 1);
        ASSERT_EQ(device->GetSnapFrame(buffer.data()), 1);
        Frame still{std::vector<uint8_t>(buffer.begin(), buffer.end() - 16), c.width, c.height, 24};
        // The default horizontal flip is on.
        EXPECT_EQ(still.At(0, 0), kTopRight);
        EXPECT_EQ(still.At(c.width - 1, c.height - 1), kBottomLeft);
        EXPECT_EQ(buffer[static_cast<size_t>(c.height) * stride], 0xEE) << "written past the still";
        // Live frames go on at the live resolution.
        const auto frame = GrabFrameWhere([](const Frame&) { return true; });
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, 32);
    }
}

TEST_F(QuillaDeviceTest, AStillOfAnotherSizeThanAskedForIsNotCopied)
{
    Open();
    QuillaSdk::SimulatedFaults faults;
    // The caller's buffer fits the announced 64 x 48 still, 48 * 192 = 9216 bytes. A 100 x 80
    // still needs 80 * 300 = 24000, so copying it would overrun the buffer.
    faults.StillSize = QuillaSdk::Resolution{100, 80};
    QuillaSdk::SetFaults(kCameraId, faults);
    CVideoDeviceBase* device = Device();
    const size_t size = static_cast<size_t>(device->GetSnapHeight()) * device->GetSnapEffWidth();
    std::vector<uint8_t> buffer(size, 0xEE);
    ASSERT_EQ(device->Snap(), 1);
    // Snap succeeded, so the size mismatch shows only here: the result is 0 and each byte of the
    // buffer keeps its fill value.
    EXPECT_EQ(device->GetSnapFrame(buffer.data()), 0);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xEE), static_cast<std::ptrdiff_t>(size));
    // The geometry of the still that came is what the device reports now.
    EXPECT_EQ(device->GetSnapWidth(), 100);
    EXPECT_EQ(device->GetSnapHeight(), 80);
}

TEST_F(QuillaDeviceTest, ARefusedSnapIsReportedAndItsFrameIsNotAwaited)
{
    Open();
    QuillaSdk::SimulatedFaults faults;
    faults.FailSnap = true;
    QuillaSdk::SetFaults(kCameraId, faults);
    std::vector<uint8_t> buffer(static_cast<size_t>(Device()->GetSnapHeight()) * Device()->GetSnapEffWidth());
    EXPECT_EQ(Device()->Snap(), 0);
    // A refused still and one that times out both give 0, so only the elapsed time shows that the
    // call did not wait.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Device()->GetSnapFrame(buffer.data()), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));

    // Once the camera takes requests again, stills come.
    QuillaSdk::SetFaults(kCameraId, {});
    EXPECT_EQ(Device()->Snap(), 1);
    EXPECT_EQ(Device()->GetSnapFrame(buffer.data()), 1);
    // The still was already collected by the call before, and a null buffer yields 0 rather than a
    // copy.
    EXPECT_EQ(Device()->GetSnapFrame(nullptr), 0);
}

TEST_F(QuillaDeviceTest, GetSnapFrameWithoutSnapWaitsItsTimeOut)
{
    Open();
    std::vector<uint8_t> buffer(static_cast<size_t>(Device()->GetSnapHeight()) * Device()->GetSnapEffWidth());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Device()->GetSnapFrame(buffer.data()), 0);
    // The 50 ms of slack tolerate a wait that ends slightly early by this clock.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(Quilla::kSnapWaitMilliseconds - 50));
}

TEST_F(QuillaDeviceTest, ASecondOpenLeavesTheFirstCameraOpen)
{
    Open();
    QuillaSdk::AddCamera(Camera(L"quilla-2"));
    // Open on a device that already holds a camera returns 0 before touching the new one; the
    // first camera keeps its id, its pull mode and its frames.
    EXPECT_EQ(Device()->Open(0, L"quilla-2", 0), 0);
    EXPECT_FALSE(QuillaSdk::IsOpen(L"quilla-2"));
    EXPECT_TRUE(QuillaSdk::IsPulling(kCameraId));
    EXPECT_EQ(Device()->GetCameraId(), kCameraId);
    EXPECT_TRUE(GrabFrameWhere([](const Frame&) { return true; }));
}

TEST_F(QuillaDeviceTest, AnOpenThatCannotGrabClosesTheCameraAndFails)
{
    const struct
    {
        const char* what;
        QuillaSdk::SimulatedFaults faults;
    } cases[] = {
        {"no frame size", Faults(&QuillaSdk::SimulatedFaults::FailSize)},
        {"no pull mode", Faults(&QuillaSdk::SimulatedFaults::FailPullMode)},
        {"camera not found", Faults(&QuillaSdk::SimulatedFaults::FailOpen)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QuillaSdk::AddCamera(Camera());
        QuillaSdk::SetFaults(kCameraId, c.faults);
        // A failed activation still leaves a device object in the manager, so the checks below can
        // query it and UnactivateDevice has to clear it away before the next round.
        EXPECT_EQ(Activate(), 0);
        EXPECT_FALSE(QuillaSdk::IsOpen(kCameraId));
        EXPECT_EQ(Device()->GetCameraHandle(), nullptr);
        EXPECT_EQ(Device()->IsOpened(), 0);
        EXPECT_EQ(Device()->SetupDevice(0), 0);
        manager->UnactivateDevice();
        // Nothing was stored for a camera that never opened.
        EXPECT_FALSE(std::filesystem::exists(ArchiveFile(L"Quilla_quilla-1")));
    }
}

TEST_F(QuillaDeviceTest, StoredValuesThatCannotBeArgumentsAreReplacedByTheirDefaults)
{
    Open();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // A value is judged by whether it fits the SDK argument after truncation. An exposure time of
    // -1 does not fit an unsigned type, a gain of 70000 exceeds 65535 and 4294967296 is one more
    // than 32 bits hold. Fractions that fit stay stored as they are: 120.75 is kept while 120 is
    // pushed, and -0.5 counts as 0.
    const struct
    {
        const wchar_t* key;
        double stored;
        double expected;
    } cases[] = {
        {Quilla::kExposureTime, -1, 45000},      {Quilla::kExposureGain, 70000, 100},
        {Quilla::kHue, 1e10, 0},                 {Quilla::kChrome, nan, 0},
        {Quilla::kWbTemp, -infinity, 6503},      {Quilla::kResolutionLive, 4294967296.0, 1},
        {Quilla::kFrameSpeed, infinity, 3},      {Quilla::kGamma, 120.75, 120.75},
        {Quilla::kResolutionSnap, -0.5, -0.5},
    };
    // SetAt takes the values unchecked; the replacement happens during the reopen, which is why
    // the stored values are compared only after it.
    for (const auto& c : cases)
        Device()->GetProperties()->SetAt(c.key, c.stored);
    QuillaSdk::ClearCallLog();
    Reopen();
    for (const auto& c : cases)
        EXPECT_EQ(Stored(c.key), c.expected) << std::wstring(c.key).size();
    const auto settings = SettingsOf();
    EXPECT_EQ(settings.ExposureTime, 45000u);
    EXPECT_EQ(settings.Gain, 100);
    EXPECT_EQ(settings.Temperature, 6503);
    EXPECT_EQ(settings.Gamma, 120); // truncated toward zero
    // -0.5 truncates to still resolution 0.
    EXPECT_EQ(Device()->GetSnapWidth(), 128);
}

TEST_F(QuillaDeviceTest, TheCameraIdPassesThroughCharacterReferencesIntoTheArchiveName)
{
    Open(Camera(L"a/b:c"));
    // Characters that file names cannot hold become decimal references, "/" as &#47; and ":" as
    // &#58;. Only the archive name is changed; the camera is still opened by its raw id.
    EXPECT_EQ(Device()->GetArchiveName(), L"Quilla_a&#47;b&#58;c");
    Device()->GetProperties()->SetAt(Quilla::kGamma, 150);
    // Gamma 150 has to survive a save and a load under the escaped name, so a name built
    // differently on either side would bring back the default of 100.
    Reopen(L"a/b:c");
    EXPECT_TRUE(std::filesystem::exists(ArchiveFile(L"Quilla_a&#47;b&#58;c")));
    EXPECT_EQ(Stored(Quilla::kGamma), 150);
    EXPECT_EQ(SettingsOf(L"a/b:c").Gamma, 150);
}

TEST_F(QuillaDeviceTest, ANewLiveResolutionRestartsGrabbingWithTheNewGeometry)
{
    Open();
    ASSERT_TRUE(GrabFrameWhere([](const Frame& f) { return f.width == 32; }));
    QuillaSdk::ClearCallLog();
    Device()->SetLiveResolution(0);
    std::vector<std::string> names;
    // Only the calls whose order matters are kept. The size changes between stop and start, so no
    // frame of the old size arrives while the new geometry is being set.
    for (const auto& call : QuillaSdk::CallLog()) {
        if (call.name == "Toupcam_Stop" || call.name == "Toupcam_put_eSize" ||
            call.name == "Toupcam_StartPullModeWithCallback")
            names.push_back(call.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Toupcam_Stop", "Toupcam_put_eSize", "Toupcam_StartPullModeWithCallback"}));
    EXPECT_EQ(manager->GetWidth(), 64);
    const auto frame = GrabFrameWhere([](const Frame& f) { return f.width == 64; });
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->height, 48);
    // The default horizontal flip is on, so the picture's bottom right corner shows the scene's
    // bottom left colour.
    EXPECT_EQ(frame->At(63, 47), kBottomLeft);
}

TEST_F(QuillaDeviceTest, NoCameraNoSetupAndNoStill)
{
    // Built directly, without a manager or an open camera. Calls that need a camera return 0,
    // whereas StopGrab and Close count having nothing to stop or close as success.
    Quilla device;
    EXPECT_EQ(device.SetupDevice(0), 0);
    EXPECT_EQ(device.Snap(), 0);
    uint8_t byte = 0;
    EXPECT_EQ(device.GetSnapFrame(&byte), 0);
    EXPECT_EQ(device.StartGrab(), 0);
    EXPECT_EQ(device.StopGrab(), 1);
    EXPECT_EQ(device.Close(0), 1);
    std::vector<__OptirenSetupProp> entries;
    device.GetPropAvailable(entries);
    // Without a camera the property list is not empty but holds one blank entry with id 0.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, L"");
    EXPECT_EQ(entries[0].Id, 0u);
    EXPECT_EQ(device.GetDeviceType(), 3);
    EXPECT_EQ(device.GetBPP(), 24);
}

} // namespace

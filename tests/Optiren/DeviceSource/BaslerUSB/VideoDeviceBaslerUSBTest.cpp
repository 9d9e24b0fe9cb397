/*
 * Checks the camera device from listing to closing, mostly through the manager and against a
 * simulated bus. A camera is added to the bus, activated by serial number, and its images pass
 * through the image handler into the device's frame buffer, from which GrabSource copies them. The
 * devices work on one shared SDK camera, so many tests also check that a failed open, a second
 * device or a close leaves its attachment, handlers and streaming as they should be. Closing saves
 * the features to "lastProp" in the camera's folder and the next activation loads them, which is
 * why table-driven tests use a serial number of their own for each case.
 */
#include "Optiren/DeviceSource/BaslerUSB/VideoDeviceBaslerUSB.h"

#include "Optiren/DeviceSource/BaslerUSB/SampleImageEventHandler.h"
#include "Platform/CameraSdk/BaslerUSB/BaslerInstantCamera.h"
#include "Platform/CameraSdk/BaslerUSB/SimulatedTransportLayer.h"
#include "Platform/Text/KyText.h"
#include "tests/Optiren/DeviceSource/BaslerUSB/BaslerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace BaslerTest;
using BaslerSdk::SimulatedRgb;
namespace fs = std::filesystem;

namespace {

// The module name in a listing, and also the display name of a camera whose model has none of its
// own.
constexpr wchar_t kModule[] = L"Basler USB Camera";

// Picture points well inside each quadrant of the default 64 x 48 scene:
// top left, top right, bottom left, bottom right.
constexpr int kQuadrantX[4] = {16, 48, 16, 48};
constexpr int kQuadrantY[4] = {12, 12, 36, 36};

// Taken from the SDK's own table, so a simulated camera given this list offers whichever format a
// case asks for.
std::vector<std::string> AllPixelFormats()
{
    std::vector<std::string> names;
    for (const auto& entry : BaslerSdk::kPixelFormatEntries)
        names.emplace_back(entry.name);
    return names;
}

// The grey Mono8 carries for a colour: 200, 120, 40 gives 134.8 and so 135.
uint8_t Grey(SimulatedRgb c)
{
    return static_cast<uint8_t>(std::lround(0.299 * c.r + 0.587 * c.g + 0.114 * c.b));
}

Rgb Scaled(SimulatedRgb c, double factor)
{
    // Limits before rounding and casting, as a bright channel would wrap otherwise: 200 doubled is
    // 400 and must end as 255.
    auto channel = [&](uint8_t v) { return static_cast<uint8_t>(std::lround(std::min(255.0, v * factor))); };
    return {channel(c.r), channel(c.g), channel(c.b)};
}

bool Near(const Rgb& a, const Rgb& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Calls GrabSource with a buffer of the reported size and returns its result.
int GrabOnce(COptirenManager& manager, std::vector<uint8_t>& buffer)
{
    // The reported size can be negative, which resize would take for a huge number, so it is
    // raised to 0. The result is 1 for a copied frame, -1 for changed geometry and 0 when nothing
    // came.
    buffer.resize(std::max(manager.GetBufferSize(), 0));
    int width = 0, height = 0, bpp = 0;
    return manager.GrabSource(buffer.data(), static_cast<int>(buffer.size()), &width, &height, &bpp);
}

class BaslerDeviceTest : public BaslerTestBase
{
};

} // namespace

TEST_F(BaslerDeviceTest, EnumerationListsEveryCameraWithItsDisplayNameAndOrder)
{
    for (const auto& [serial, model] : std::vector<std::pair<std::string, std::string>>{
             {"B1", "pua1600-60uc"}, {"B2", "PuA2500-14uC"}, {"B3", "acA1920-40uc"}}) {
        auto description = Camera(serial);
        description.ModelName = model;
        bus->AddCamera(description);
    }
    // An entry that is already there: listing must append behind it, and the cameras' order
    // numbers must still start at 0.
    std::vector<__OptirenModuleInfo> list{{L"WDM", 1, L"Capture", L"x", 0}};
    manager->GetEnumConnectedDeviceList(list);

    // Two of the models have display names, whether written with "pua" or "PuA"; the third falls
    // back to the module name. The emulator's entry comes last, with an order number of its own.
    const std::vector<__OptirenModuleInfo> expected{
        {L"WDM", 1, L"Capture", L"x", 0},
        {kModule, 3, L"Narvo-2", L"B1", 0},
        {kModule, 3, L"Narvo-5", L"B2", 1},
        {kModule, 3, kModule, L"B3", 2},
        {L"Emulator", 3, L"Emulator", L"Emulator", 0},
    };
    EXPECT_EQ(list, expected);
}

TEST_F(BaslerDeviceTest, AListingThatFailsAppendsNothing)
{
    bus->AddCamera(Camera("B1"));
    bus->SetListingFails(true);
    CVideoDeviceBaslerUSB device;
    std::vector<__OptirenModuleInfo> list{{L"WDM", 1, L"Capture", L"x", 0}};
    EXPECT_EQ(device.EnumConnectedDevice(list), 0);
    EXPECT_EQ(list.size(), 1u);
    // With the listing failing, a camera that is on the bus cannot be activated either.
    EXPECT_EQ(Activate(L"B1"), 0);
}

TEST_F(BaslerDeviceTest, OpenIsBySerialNumberAlone)
{
    bus->AddCamera(Camera("B1"));
    bus->AddCamera(Camera("B2"));
    CVideoDeviceBaslerUSB device;
    // Order 1 would fit the second camera, but without a serial number nothing is opened. The next
    // call shows that the comparison minds upper and lower case.
    EXPECT_EQ(device.Open(0, nullptr, 1), 0);
    EXPECT_EQ(device.Open(0, L"b2", 0), 0);
    EXPECT_EQ(device.Open(0, L"B9", 0), 0);
    EXPECT_FALSE(BaslerSdk::BaslerUsbCamera().IsDeviceAttached());

    ASSERT_EQ(Activate(L"B2"), 1);
    EXPECT_TRUE(bus->IsStreaming("B2"));
    EXPECT_FALSE(bus->IsOpen("B1"));
    EXPECT_EQ(Device()->GetCameraId(), L"B2");
    EXPECT_EQ(Device()->GetOrder(), 0);
    EXPECT_EQ(CVideoDeviceBaslerUSB::GetCurrentDevice(), Device());
    EXPECT_EQ(Device()->GetBPP(), 24);
    EXPECT_FALSE(Device()->IsSnapAvailable());
    std::vector<__OptirenSetupProp> entries;
    EXPECT_EQ(manager->GetActiveDevicePropAvailable(entries), 1);
    EXPECT_EQ(entries, (std::vector<__OptirenSetupProp>{{L"", 0}}));
}

TEST_F(BaslerDeviceTest, AnOpenThatFailsLeavesTheCameraFree)
{
    struct Case
    {
        const char* name;
        BaslerSdk::SimulatedFaults faults;
    };
    const Case cases[] = {
        {"no device", {.FailAttach = true}},
        {"open fails", {.FailOpen = true}},
        {"grabbing refused", {.FailStartStreaming = true}},
    };
    for (const Case& c : cases) {
        // Each case gets a camera of its own, because those of earlier cases stay on the bus with
        // their faults.
        const std::string serial = std::string("F-") + c.name;
        bus->AddCamera(Camera(serial));
        bus->SetFaults(serial, c.faults);
        EXPECT_EQ(Activate(KyText::FromUtf8(serial)), 0) << c.name;
        EXPECT_FALSE(BaslerSdk::BaslerUsbCamera().IsDeviceAttached()) << c.name;
        // A handler left behind by a failed open would still be registered when the next case
        // activates its camera, so the count has to be back at zero each time.
        EXPECT_EQ(BaslerSdk::BaslerUsbCamera().RegisteredImageEventHandlerCount(), 0u) << c.name;
        EXPECT_FALSE(bus->IsOpen(serial)) << c.name;
        EXPECT_EQ(CVideoDeviceBaslerUSB::GetCurrentDevice(), nullptr) << c.name;
        EXPECT_EQ(manager->SetupDevice(0), 0) << c.name;
        EXPECT_EQ(manager->GetLastActivatedDevice().GUID, L"") << c.name;
        manager->UnactivateDevice();
    }
}

TEST_F(BaslerDeviceTest, EveryConvertedPixelTypeArrivesAsBgrTopRowFirst)
{
    struct Case
    {
        const char* format;
        int tolerance; // YUYV rounds twice on its way
        bool grey;
    };
    const Case cases[] = {
        {"Mono8", 0, true},     {"BayerGR8", 0, false},  {"BayerRG8", 0, false},  {"BayerGB8", 0, false},
        {"BayerBG8", 0, false}, {"BayerGR12", 0, false}, {"BayerRG12", 0, false}, {"BayerGB12", 0, false},
        {"BayerBG12", 0, false}, {"RGB8", 0, false},     {"BGR8", 0, false},      {"YCbCr422_8", 3, false},
    };
    // A camera each: a camera's "lastProp" would bring its format back.
    for (const Case& c : cases) {
        auto description = Camera(std::string("P-") + c.format);
        description.PixelFormats = AllPixelFormats();
        description.PixelFormat = c.format;
        bus->AddCamera(description);
        ASSERT_EQ(Activate(KyText::FromUtf8(description.SerialNumber)), 1) << c.format;
        const auto frame = GrabFrame(*manager);
        ASSERT_TRUE(frame) << c.format;
        EXPECT_EQ(frame->width, 64);
        EXPECT_EQ(frame->height, 48);
        EXPECT_EQ(frame->bpp, 24);
        for (int q = 0; q < 4; ++q) {
            const SimulatedRgb scene = BaslerSdk::kSimulatedQuadrants[q];
            // A Mono8 picture has the grey level in all three channels; the other formats must
            // give back the scene's colour.
            const Rgb expected = c.grey ? Rgb{Grey(scene), Grey(scene), Grey(scene)} : ToRgb(scene);
            // Each point is 16 columns and 12 rows from the nearest quadrant border, so colours
            // mixed at the borders do not reach it.
            const Rgb actual = frame->At(kQuadrantX[q], kQuadrantY[q]);
            EXPECT_TRUE(Near(actual, expected, c.tolerance))
                << c.format << " quadrant " << q << ": " << int(actual.r) << "," << int(actual.g) << ","
                << int(actual.b);
        }
        manager->UnactivateDevice();
    }
}

TEST_F(BaslerDeviceTest, AWideCameraFillsEachRowAtItsStride)
{
    auto description = Camera("W1");
    // A row has 1602 * 3 = 4806 bytes and is padded to 4808, the next multiple of four. The
    // default width of 64 gives 192, which needs no padding and would not show a wrong stride.
    description.Width = 1602;
    description.Height = 6;
    description.Scene = [](int x, int) { return x < 801 ? SimulatedRgb{10, 20, 30} : SimulatedRgb{200, 150, 100}; };
    bus->AddCamera(description);
    ASSERT_EQ(Activate(L"W1"), 1);
    EXPECT_EQ(manager->GetBufferSize(), 6 * 4808);
    const auto frame = GrabFrame(*manager);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->bytes.size(), 6u * 4808);
    for (int y = 0; y < 6; ++y) {
        EXPECT_EQ(frame->At(0, y), (Rgb{10, 20, 30})) << y;
        // The last pixel of the row. A row started at 4806 instead of 4808 would drift by two
        // bytes per row and show here from the second row on.
        EXPECT_EQ(frame->At(1601, y), (Rgb{200, 150, 100})) << y;
        // The two bytes after each row's pixels are never written.
        EXPECT_EQ(frame->bytes[y * 4808 + 4806], 0) << y;
        EXPECT_EQ(frame->bytes[y * 4808 + 4807], 0) << y;
    }
}

TEST_F(BaslerDeviceTest, UnconvertedAndBrokenImagesSetNoFrameEvent)
{
    struct Case
    {
        const char* name;
        const char* format;
        BaslerSdk::SimulatedFaults faults;
    };
    // Three ways to get no frame: a format that is not converted, a grab that failed, and a buffer
    // shorter than its image. Activation succeeds in all of them.
    const Case cases[] = {
        {"Mono10", "Mono10", {}},
        {"Mono12p", "Mono12p", {}},
        {"BayerRG10", "BayerRG10", {}},
        {"BayerBG10p", "BayerBG10p", {}},
        {"BayerGB12p", "BayerGB12p", {}},
        {"failed grabs", "BayerRG8", {.FailGrabs = true}},
        {"short buffers", "BayerRG8", {.ShortBuffers = true}},
    };
    for (const Case& c : cases) {
        const std::string serial = std::string("U-") + c.name;
        auto description = Camera(serial);
        description.PixelFormats = AllPixelFormats();
        description.PixelFormat = c.format;
        bus->AddCamera(description);
        bus->SetFaults(serial, c.faults);
        ASSERT_EQ(Activate(KyText::FromUtf8(serial)), 1) << c.name;
        // Counted before the wait, so the increase checked below proves that images were made
        // meanwhile and the 0 does not come from an idle camera.
        const uint64_t made = bus->ImagesMade(serial);
        std::vector<uint8_t> buffer;
        // GrabSource waits a second; images keep coming all the while.
        EXPECT_EQ(GrabOnce(*manager, buffer), 0) << c.name;
        EXPECT_GT(bus->ImagesMade(serial), made) << c.name;
        EXPECT_EQ(Device()->GetFrameBuffer(), nullptr) << c.name;
        manager->UnactivateDevice();
    }
}

TEST_F(BaslerDeviceTest, EachRestartOfGrabbingReportsTheGeometryOnce)
{
    bus->AddCamera(Camera("G1"));
    ASSERT_EQ(Activate(L"G1"), 1);
    std::vector<uint8_t> buffer;
    // The first image may come before the activation clears the flag.
    int result = 0;
    int changes = 0;
    // Takes in a geometry report if there is one and stops at the first copied frame, so the
    // rounds below start from a known state.
    while ((result = GrabOnce(*manager, buffer)) != 1) {
        ASSERT_NE(result, 0);
        ++changes;
    }
    EXPECT_LE(changes, 1);

    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(Device()->StopGrab(), 1);
        EXPECT_EQ(Device()->GetFrameBuffer(), nullptr);
        EXPECT_EQ(Device()->StartGrab(), 1);
        // The restart is reported once although the size is the same as before; the two calls
        // after it copy frames. A caller has to call again after -1.
        EXPECT_EQ(GrabOnce(*manager, buffer), -1) << round;
        EXPECT_EQ(GrabOnce(*manager, buffer), 1) << round;
        EXPECT_EQ(GrabOnce(*manager, buffer), 1) << round;
    }
}

TEST_F(BaslerDeviceTest, ExposureGainAndFlipsReachThePicture)
{
    struct Case
    {
        const char* name;
        double gain;
        double exposure;
        bool reverseX;
        bool reverseY;
        // The colour expected at the picture's top left. The scene has 200, 120, 40 there:
        // doubled, red stops at 255 and the others become 240 and 80; halved, it is 100, 60, 20. A
        // flip brings in another quadrant.
        Rgb topLeft;
    };
    // Gain 20 log10(2) dB doubles, 5000 us halves the default exposure.
    const Case cases[] = {
        {"gain", 20 * std::log10(2.0), 10000, false, false, {255, 240, 80}},
        {"exposure", 0, 5000, false, false, {100, 60, 20}},
        {"reverse x", 0, 10000, true, false, ToRgb(BaslerSdk::kSimulatedQuadrants[1])},
        {"reverse y", 0, 10000, false, true, ToRgb(BaslerSdk::kSimulatedQuadrants[2])},
        {"both", 0, 10000, true, true, ToRgb(BaslerSdk::kSimulatedQuadrants[3])},
    };
    for (const Case& c : cases) {
        const std::string serial = std::string("E-") + c.name;
        bus->AddCamera(Camera(serial));
        // Set while the camera is closed. It has no "lastProp" yet, so activation loads nothing
        // over these values.
        Feature(serial, "Gain").SetFloatValue(c.gain);
        Feature(serial, "ExposureTime").SetFloatValue(c.exposure);
        Feature(serial, "ReverseX").SetBoolValue(c.reverseX);
        Feature(serial, "ReverseY").SetBoolValue(c.reverseY);
        ASSERT_EQ(Activate(KyText::FromUtf8(serial)), 1) << c.name;
        const auto frame = GrabFrame(*manager);
        ASSERT_TRUE(frame) << c.name;
        EXPECT_EQ(frame->At(kQuadrantX[0], kQuadrantY[0]), c.topLeft) << c.name;
        manager->UnactivateDevice();
    }
}

TEST_F(BaslerDeviceTest, CloseSavesTheFeatureSetAndOpenLoadsItAgain)
{
    bus->AddCamera(Camera("L1"));
    ASSERT_EQ(Activate(L"L1"), 1);
    const fs::path lastProp = PropsFolder("L1") / "lastProp";
    EXPECT_TRUE(fs::is_directory(PropsFolder("L1")));
    // Activation creates the folder but not the file, which is first written on closing.
    EXPECT_FALSE(fs::exists(lastProp));
    Feature("L1", "Gain").SetFloatValue(3.5);
    Feature("L1", "ReverseY").SetBoolValue(true);
    manager->UnactivateDevice();

    const std::string text = KyTest::ReadFile(lastProp);
    // With the newlines on both sides the whole line has to match, so the number is written as 3.5
    // and not as 3.50.
    EXPECT_NE(text.find("\nGain\t3.5\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nReverseY\t1\n"), std::string::npos) << text;
    EXPECT_TRUE(fs::exists(ArchiveFile(*manager, "Basler USB Camera_L1_0")));

    // Meanwhile someone else changed the camera.
    Feature("L1", "Gain").SetFloatValue(0);
    Feature("L1", "ReverseY").SetBoolValue(false);
    ASSERT_EQ(Activate(L"L1"), 1);
    // The saved values win over what was changed while the camera was closed.
    EXPECT_DOUBLE_EQ(Feature("L1", "Gain").GetFloatValue(), 3.5);
    EXPECT_TRUE(Feature("L1", "ReverseY").GetBoolValue());
    const auto frame = GrabFrame(*manager);
    ASSERT_TRUE(frame);
    // Upside down and brighter: the bottom left of the scene at 3.5 dB.
    EXPECT_EQ(frame->At(kQuadrantX[0], kQuadrantY[0]), Scaled(BaslerSdk::kSimulatedQuadrants[2], std::pow(10.0, 3.5 / 20)));
}

TEST_F(BaslerDeviceTest, AnUnreadableLastPropLeavesTheCameraAsItIs)
{
    bus->AddCamera(Camera("D1"));
    Feature("D1", "Gain").SetFloatValue(1.5);
    // The first line could be applied but the second has no number. The gain must stay at 1.5 and
    // not become 7, and the activation still succeeds.
    KyTest::WriteFile(PropsFolder("D1") / "lastProp", "Gain\t7\nGain\tloud\n");
    ASSERT_EQ(Activate(L"D1"), 1);
    EXPECT_DOUBLE_EQ(Feature("D1", "Gain").GetFloatValue(), 1.5);
    EXPECT_TRUE(GrabFrame(*manager));
}

TEST_F(BaslerDeviceTest, SerialNumbersBecomeNamesThroughCharacterReferences)
{
    struct Case
    {
        std::string serial;
        std::string folder;
    };
    // Characters that file names cannot hold become references, while a lone "&" stays. A serial
    // of ".." taken literally would put "lastProp" into the root's parent and "." into the root
    // itself; the last two checks look there.
    const Case cases[] = {
        {"22150933", "22150933"},
        {"a/b:c*", "a&#47;b&#58;c&#042;"},
        {"x\\y?\"<>|", "x&#92;y&#63;&quot;&lt;&gt;&#166;"},
        {"..", "&#46;&#46;"},
        {".", "&#46;"},
        {"a&b", "a&b"},
    };
    for (const Case& c : cases) {
        bus->AddCamera(Camera(c.serial));
        ASSERT_EQ(Activate(KyText::FromUtf8(c.serial)), 1) << c.serial;
        EXPECT_EQ(Device()->GetCameraPropsFolder(), KyFolders::FromPath(PropsFolder(c.folder))) << c.serial;
        manager->UnactivateDevice();
        EXPECT_TRUE(fs::is_regular_file(PropsFolder(c.folder) / "lastProp")) << c.serial;
        EXPECT_TRUE(fs::is_regular_file(ArchiveFile(*manager, "Basler USB Camera_" + c.folder + "_0"))) << c.serial;
    }
    // Nothing landed beside the family's folder or the library's.
    EXPECT_FALSE(fs::exists(PropsRoot().parent_path() / "lastProp"));
    EXPECT_FALSE(fs::exists(PropsRoot() / "lastProp"));
}

TEST_F(BaslerDeviceTest, OnlyTheDeviceThatOpenedTheCameraTouchesIt)
{
    bus->AddCamera(Camera("C1"));
    bus->AddCamera(Camera("C2"));
    ASSERT_EQ(Activate(L"C1"), 1);
    // Kept to show later that neither the listing nor the second device took the place of the
    // current one.
    CVideoDeviceBaslerUSB* live = Device();
    ASSERT_TRUE(GrabFrame(*manager));

    // Listing builds and destroys a device of every family.
    std::vector<__OptirenModuleInfo> list;
    manager->GetEnumConnectedDeviceList(list);
    EXPECT_EQ(list.size(), 3u);
    {
        CVideoDeviceBaslerUSB other;
        // Another device cannot open while this one holds the shared camera, even for a different
        // serial number. Its StopGrab and Close report 1 but must leave the camera alone;
        // StartGrab and SetupDevice report 0.
        EXPECT_EQ(other.Open(0, L"C2", 0), 0);
        EXPECT_EQ(other.StopGrab(), 1);
        EXPECT_EQ(other.StartGrab(), 0);
        EXPECT_EQ(other.SetupDevice(0), 0);
        EXPECT_EQ(other.Close(0), 1);
    }
    EXPECT_EQ(CVideoDeviceBaslerUSB::GetCurrentDevice(), live);
    EXPECT_TRUE(bus->IsStreaming("C1"));
    EXPECT_FALSE(bus->IsOpen("C2"));
    // Closing saves this file, so its absence shows that the other device's Close did not act on
    // the open camera.
    EXPECT_FALSE(fs::exists(PropsFolder("C1") / "lastProp"));
    EXPECT_TRUE(GrabFrame(*manager));

    // Each open registers one handler, each close takes it away.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(BaslerSdk::BaslerUsbCamera().RegisteredImageEventHandlerCount(), 1u);
        manager->UnactivateDevice();
        EXPECT_EQ(BaslerSdk::BaslerUsbCamera().RegisteredImageEventHandlerCount(), 0u);
        EXPECT_FALSE(BaslerSdk::BaslerUsbCamera().IsDeviceAttached());
        ASSERT_EQ(Activate(L"C1"), 1);
    }
}

TEST_F(BaslerDeviceTest, AnUnpluggedCameraStopsDeliveringAndClosesCleanly)
{
    bus->AddCamera(Camera("R1"));
    ASSERT_EQ(Activate(L"R1"), 1);
    ASSERT_TRUE(GrabFrame(*manager));
    ASSERT_TRUE(bus->Unplug("R1"));
    std::vector<uint8_t> buffer;
    // A frame already signalled may still be copied; then nothing comes.
    int result = 1;
    // Ends at the first 0, with at most three calls, so a camera that went on delivering would
    // fail the check below.
    for (int i = 0; i < 3 && result != 0; ++i)
        result = GrabOnce(*manager, buffer);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(BaslerSdk::BaslerUsbCamera().IsCameraDeviceRemoved());
    EXPECT_EQ(manager->UnactivateDevice(), 1);
    EXPECT_FALSE(BaslerSdk::BaslerUsbCamera().IsDeviceAttached());
    // Closing still returns 1 and writes the archive file although the camera is gone.
    EXPECT_TRUE(fs::exists(ArchiveFile(*manager, "Basler USB Camera_R1_0")));
    std::vector<__OptirenModuleInfo> list;
    manager->GetEnumConnectedDeviceList(list);
    // Only the emulator's entry is left.
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(BaslerDeviceTest, TheSdkEndsWithTheLastDevice)
{
    // Each living device object counts once, opened or not. This 0 therefore needs a fixture whose
    // manager holds no device before the first activation.
    EXPECT_EQ(BaslerSdk::PylonInitializeCount(), 0);
    {
        CVideoDeviceBaslerUSB first;
        {
            CVideoDeviceBaslerUSB second;
            EXPECT_EQ(BaslerSdk::PylonInitializeCount(), 2);
        }
        EXPECT_EQ(BaslerSdk::PylonInitializeCount(), 1);
        EXPECT_TRUE(fs::is_directory(PropsRoot()));
        EXPECT_EQ(first.GetCameraFolder(), KyFolders::FromPath(PropsRoot()));
    }
    EXPECT_EQ(BaslerSdk::PylonInitializeCount(), 0);
}

TEST_F(BaslerDeviceTest, AnImageNoFrameBufferCanHoldIsDropped)
{
    // The camera's own images fail, so only this test's reach the handler.
    bus->AddCamera(Camera("H1"));
    bus->SetFaults("H1", {.FailGrabs = true});
    ASSERT_EQ(Activate(L"H1"), 1);
    // Exactly the 8 x 8 bytes of the second image below; the first only claims to be larger.
    std::vector<uint8_t> raw(64, 90);
    BaslerSdk::GrabResult result;
    result.Succeeded = true;
    result.Buffer = raw.data();
    result.PixelType = BaslerSdk::PixelType::Mono8;
    // 30000 x 30000 in BGR needs 2.7 GB; the result claims the bytes of its
    // size, which are never read.
    result.Width = 30000;
    result.Height = 30000;
    // Equal to 30000 * 30000, one byte per Mono8 pixel, so the image is not refused as a short
    // buffer. It is the converted 2 700 000 000 bytes that go beyond an int.
    result.BufferSize = 900000000;
    // Not registered with the camera but called directly; its image still has to reach the device
    // that is open.
    CSampleImageEventHandler handler;
    handler.OnImageGrabbed(BaslerSdk::BaslerUsbCamera(), result);
    // Still the camera's own width: the image is dropped before the device takes over any of its
    // geometry.
    EXPECT_EQ(Device()->GetWidth(), 64);
    EXPECT_EQ(Device()->GetFrameBuffer(), nullptr);

    // The same handler must accept the next image that fits, so a dropped one leaves nothing
    // blocked.
    result.Width = 8;
    result.Height = 8;
    result.BufferSize = raw.size();
    handler.OnImageGrabbed(BaslerSdk::BaslerUsbCamera(), result);
    const auto frame = GrabFrame(*manager);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 8);
    EXPECT_EQ(frame->At(7, 7), (Rgb{90, 90, 90}));
}

// The Basler family on its Aravis back end, in process: Aravis's fake camera
// described by tests/data/BaslerUSB/FakeBaslerCamera.xml (the pages'
// features on the fake's registers), with the GigE Vision and USB3 Vision
// interfaces off, so nothing leaves the machine. Every open of the fake
// starts from the fake's defaults (512 x 512 Mono8), so what survives a
// reopen came through "lastProp".

#include "Optiren/DeviceSource/BaslerUSB/VideoDeviceBaslerUSBPropertyPageCC.h"
#include "Optiren/DeviceSource/BaslerUSB/VideoDeviceBaslerUSBPropertyPageIC.h"
#include "Platform/CameraSdk/BaslerUSB/AravisTransportLayer.h"
#include "Platform/CameraSdk/BaslerUSB/BaslerInstantCamera.h"
#include "tests/Optiren/DeviceSource/BaslerUSB/BaslerTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace BaslerTest;
using PageCC = CVideoDeviceBaslerUSBPropertyPageCC;
using PageIC = CVideoDeviceBaslerUSBPropertyPageIC;
namespace fs = std::filesystem;

namespace {

// The tests expect this name in both name fields of the list entry and at the front of the archive
// file's name.
constexpr wchar_t kModule[] = L"Basler USB Camera";
// The one camera of Aravis's fake interface.
constexpr wchar_t kFakeSerial[] = L"1";
// The colour in front of the fake's Bayer RG sensor.
constexpr uint8_t kRed = 210, kGreen = 120, kBlue = 60;

// A uniform colour on an RG mosaic; a grey ramp for Mono8; zeros otherwise.
void Fill(uint8_t* data, size_t size, int width, int height, uint32_t pixelType)
{
    // Clearing first gives zeros to the formats not handled below and to whatever lies beyond
    // width times height bytes.
    std::memset(data, 0, size);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t at = static_cast<size_t>(y) * width + x;
            // Both patterns use one byte per pixel, so a buffer shorter than width times height
            // ends the fill here instead of being overrun.
            if (at >= size)
                return;
            // Even rows alternate red and green, odd rows green and blue: (0,0) is 210, (1,0) and
            // (0,1) are 120, (1,1) is 60. The Mono8 ramp keeps only the low eight bits of x + y,
            // so it starts again from 0 after 255.
            if (pixelType == BaslerSdk::PixelType::BayerRG8)
                data[at] = y % 2 == 0 ? (x % 2 == 0 ? kRed : kGreen) : (x % 2 == 0 ? kGreen : kBlue);
            else if (pixelType == BaslerSdk::PixelType::Mono8)
                data[at] = static_cast<uint8_t>(x + y);
        }
    }
}

// Installs the fake transport layer around each test. The layer is shared by the process, so it is
// put in place before the manager exists and taken out only after the manager is gone.
class AravisBaslerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const fs::path description = KyTest::TestDataDir() / "BaslerUSB" / "FakeBaslerCamera.xml";
        BaslerSdk::SetTransportLayer(BaslerSdk::MakeAravisFakeTransportLayer(description.string(), Fill));
        manager = std::make_unique<COptirenManager>(kSolution, kMaker);
    }
    void TearDown() override
    {
        // The manager goes first, so that whatever it still holds open is released while the fake
        // layer is installed.
        manager.reset();
        BaslerSdk::SetTransportLayer(nullptr);
    }

    int Activate()
    {
        __OptirenModuleInfo info = BaslerInfo(kFakeSerial);
        return manager->ActivateDevice(info);
    }
    // Null when no device is active or the active one is of another class, so the tests call it
    // only after Activate has returned 1.
    CVideoDeviceBaslerUSB* Device() { return dynamic_cast<CVideoDeviceBaslerUSB*>(manager->GetActiveDevice()); }

    // The same camera object that the device works on, which lets a test set or read features
    // directly and compare them with what the pages and frames show.
    BaslerSdk::CBaslerUsbInstantCamera& camera = BaslerSdk::BaslerUsbCamera();
    std::unique_ptr<COptirenManager> manager;
};

} // namespace

TEST_F(AravisBaslerTest, TheFakeCameraIsListedAndOpensBySerialNumber)
{
    std::vector<__OptirenModuleInfo> list;
    manager->GetEnumConnectedDeviceList(list);
    // The comparison is exact: the fake camera comes first, the emulator second, and no other
    // device may appear.
    const std::vector<__OptirenModuleInfo> expected{
        {kModule, 3, kModule, kFakeSerial, 0},
        {L"Emulator", 3, L"Emulator", L"Emulator", 0},
    };
    EXPECT_EQ(list, expected);

    ASSERT_EQ(Activate(), 1);
    EXPECT_EQ(camera.DeviceSerialNumber.GetValue(), "1");
    EXPECT_EQ(Device()->GetCameraPropsFolder(), KyFolders::FromPath(PropsFolder("1")));
    // The fake's own picture is Mono8 until the camera is told otherwise.
    const auto frame = GrabFrame(*manager);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 512);
    EXPECT_EQ(frame->At(3, 4), (Rgb{7, 7, 7}));
    // 300 + 10 is 310, which wraps to 54 in eight bits.
    EXPECT_EQ(frame->At(300, 10), (Rgb{54, 54, 54}));
}

// A width that is not a multiple of four makes row padding visible: 1602 pixels of three bytes are
// 4806 bytes, rounded up to a stride of 4808.
TEST_F(AravisBaslerTest, BayerRg8AtWidth1602ArrivesWhole)
{
    ASSERT_EQ(Activate(), 1);
    EXPECT_EQ(Device()->StopGrab(), 1);
    // 6 is the value of the BayerRG8 entry. Format and size change while grabbing is stopped, so
    // the next grab starts with all three.
    camera.PixelFormat.SetValue(6);
    camera.Width.SetValue(1602);
    camera.Height.SetValue(8);
    EXPECT_EQ(Device()->StartGrab(), 1);

    // Waiting for the new width passes over any 512-pixel frame still on its way from the earlier
    // grab.
    const auto frame = GrabFrameWhere(*manager, [](const Frame& f) { return f.width == 1602; });
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->height, 8);
    ASSERT_EQ(frame->bytes.size(), 8u * 4808);
    for (int y = 0; y < 8; ++y) {
        // Even and odd columns, the middle and both edges. In a uniform colour all samples of one
        // channel are equal, so interpolation has to return the exact colour, even at the borders.
        for (int x : {0, 1, 2, 800, 801, 1600, 1601})
            EXPECT_EQ(frame->At(x, y), (Rgb{kRed, kGreen, kBlue})) << x << "," << y;
        EXPECT_EQ(frame->bytes[y * 4808 + 4806], 0) << y;
        EXPECT_EQ(frame->bytes[y * 4808 + 4807], 0) << y;
    }
}

TEST_F(AravisBaslerTest, ThePagesWorkTheFakesFeatures)
{
    ASSERT_EQ(Activate(), 1);
    // The body runs while SetupDevice shows the sheet, and each control must reach the camera at
    // once, before the sheet is closed with OK.
    RunSheet(
        *manager,
        [&](CVideoDeviceBaslerUSBPropertySheet& sheet) {
            PageCC* cc = sheet.PageCC();
            auto* gain = cc->ControlAs<QSlider>(PageCC::kGainSlider);
            EXPECT_EQ(gain->maximum(), 24000);
            // Slider positions are thousandths of the feature's value, so 3500 sets a gain of 3.5
            // and the maximum of 24000 stands for 24.
            gain->setValue(3500);
            EXPECT_DOUBLE_EQ(camera.Gain.GetValue(), 3.5);
            EXPECT_EQ(cc->ControlAs<QLabel>(PageCC::kGainText)->text(), QStringLiteral("3.50"));
            auto* exposure = cc->ControlAs<QSlider>(PageCC::kExposureSlider);
            EXPECT_EQ(cc->SliderScaleOf(PageCC::kExposureSlider), 1000);
            EXPECT_EQ(exposure->value(), 10000000);
            // The same scale of 1000 applies here: position 2500000 becomes an exposure time of
            // 2500.
            exposure->setValue(2500000);
            EXPECT_DOUBLE_EQ(camera.ExposureTime.GetValue(), 2500);
            for (const auto& [slider, colour, position] :
                 {std::tuple{PageCC::kRedSlider, 0, 1250}, {PageCC::kGreenSlider, 1, 1000}, {PageCC::kBlueSlider, 2, 2500}})
                cc->ControlAs<QSlider>(slider)->setValue(position);
            for (const auto& [colour, ratio] : {std::pair{0, 1.25}, {1, 1.0}, {2, 2.5}}) {
                // BalanceRatio shows the ratio of the selected colour only, so the selector has to
                // be set before each read.
                camera.BalanceRatioSelector.SetValue(colour);
                EXPECT_DOUBLE_EQ(camera.BalanceRatio.GetValue(), ratio) << colour;
            }
            cc->ControlAs<QCheckBox>(PageCC::kGainAuto)->click();
            EXPECT_EQ(camera.GainAuto.GetEntryName(), "Continuous");
            EXPECT_FALSE(gain->isEnabled());
            // The second click switches automatic gain off again before the remaining controls are
            // tried.
            cc->ControlAs<QCheckBox>(PageCC::kGainAuto)->click();
            cc->ControlAs<QCheckBox>(PageCC::kReverseY)->click();
            EXPECT_TRUE(camera.ReverseY.GetValue());

            auto* formats = cc->ControlAs<QComboBox>(PageCC::kPixelFormat);
            EXPECT_EQ(formats->count(), BaslerSdk::kPixelFormatCount);
            EXPECT_EQ(formats->currentText(), QStringLiteral("Mono8"));
            // The entry is looked up by the format value stored as its data, so the test does not
            // depend on the order of the list.
            formats->setCurrentIndex(formats->findData(6));
            EXPECT_EQ(camera.PixelFormat.GetEntryName(), "BayerRG8");

            sheet.SetActivePage(1);
            auto* hue = sheet.PageIC()->ControlAs<QSlider>(PageIC::kHueSlider);
            EXPECT_EQ(hue->minimum(), -180);
            EXPECT_EQ(hue->maximum(), 180);
            // Hue has no scale factor: position 30 is the value 30.
            hue->setValue(30);
            EXPECT_EQ(BaslerSdk::IntegerParameter(camera, "BslHueValue").GetValue(), 30);
        },
        true);
    // Bayer now, so the colour in front of the fake comes through.
    EXPECT_TRUE(GrabFrameWhere(*manager, [](const Frame& f) { return f.At(100, 100) == Rgb{kRed, kGreen, kBlue}; }));
}

// Settings are changed on the open camera, saved by the time UnactivateDevice returns, and applied
// again by the second Activate.
TEST_F(AravisBaslerTest, LastPropCarriesTheSettingsToTheNextOpen)
{
    ASSERT_EQ(Activate(), 1);
    Device()->StopGrab();
    camera.PixelFormat.SetValue(6);
    camera.Width.SetValue(1602);
    camera.Height.SetValue(8);
    Device()->StartGrab();
    camera.Gain.SetValue(3.5);
    camera.ReverseY.SetValue(true);
    BaslerSdk::IntegerParameter(camera, "BslHueValue").SetValue(-30);
    camera.BalanceRatioSelector.SetValue(2);
    camera.BalanceRatio.SetValue(1.75);
    manager->UnactivateDevice();

    const std::string text = KyTest::ReadFile(PropsFolder("1") / "lastProp");
    // The newline on both sides makes each search match a whole line, so a longer feature name
    // with the same ending cannot pass. Switches are stored as 1, enumerations by entry name, and
    // a selected feature carries its selector in brackets.
    for (const char* line : {"\nGain\t3.5\n", "\nWidth\t1602\n", "\nPixelFormat\tBayerRG8\n", "\nReverseY\t1\n",
                             "\nBslHueValue\t-30\n", "\nBalanceRatio[BalanceRatioSelector=Blue]\t1.75\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    // The name joins module name, serial number and order with underscores.
    EXPECT_TRUE(fs::exists(ArchiveFile(*manager, "Basler USB Camera_1_0")));

    ASSERT_EQ(Activate(), 1);
    EXPECT_DOUBLE_EQ(camera.Gain.GetValue(), 3.5);
    EXPECT_TRUE(camera.ReverseY.GetValue());
    EXPECT_EQ(BaslerSdk::IntegerParameter(camera, "BslHueValue").GetValue(), -30);
    // The selector is set again because the ratio read next must be that of blue, whatever colour
    // the reopened camera has selected.
    camera.BalanceRatioSelector.SetValue(2);
    EXPECT_DOUBLE_EQ(camera.BalanceRatio.GetValue(), 1.75);
    // No restart of the grab is needed here: the first frame after reopening must already have the
    // restored size and format, down to the last pixel of the last row.
    const auto frame = GrabFrame(*manager);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 1602);
    EXPECT_EQ(frame->At(1601, 7), (Rgb{kRed, kGreen, kBlue}));
}

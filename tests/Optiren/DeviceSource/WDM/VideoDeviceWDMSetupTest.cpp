/*
 * Exercises the property pages of the WDM video device against a fake V4L2 system, with no real
 * camera. Each test describes a fake camera, activates it through the manager, then opens a sheet
 * by its page id and works the widgets in a callback while the sheet is up. What the widgets did
 * is read back from the fake, so the tests cover the whole path from widget through page and
 * device to the driver call. The manager and the fake are shared by all steps of one test, so
 * later steps build on the format, input or control values that earlier ones left.
 */
#include "Optiren/DeviceSource/WDM/VideoDeviceWDM.h"

#include "Optiren/DeviceSource/WDM/VideoDeviceWDMCrossbarPage.h"
#include "Optiren/DeviceSource/WDM/VideoDeviceWDMFilterPage.h"
#include "Optiren/DeviceSource/WDM/VideoDeviceWDMPinPage.h"
#include "Optiren/DeviceSource/WDM/VideoDeviceWDMTunerPage.h"
#include "tests/Optiren/DeviceSource/WDM/WdmTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace WdmTest;
using WdmSdk::FakeV4l2Call;
using WdmSdk::FakeV4l2ControlDescription;

namespace {

constexpr char kNode[] = "/dev/video0";

class WdmSetupTest : public WdmTestBase
{
protected:
    // Returns null if the page is of another class, because qobject_cast checks the type at run
    // time, so callers assert on the result before using it. The checks inside are EXPECT and not
    // ASSERT, as a gtest ASSERT returns without a value and cannot stand in a function that
    // returns a pointer.
    template <class Page>
    static Page* OnlyPage(CVideoDevicePropertySheet& sheet)
    {
        EXPECT_EQ(sheet.GetPageCount(), 1);
        EXPECT_EQ(sheet.pos(), QPoint(30, 30));
        return qobject_cast<Page*>(sheet.GetPage(0));
    }
};

} // namespace

TEST_F(WdmSetupTest, TheCaptureFilterPageAppliesControlsAtOnce)
{
    auto description = Camera(kNode);
    // Left at its defaults, which the checks below pin down: the brightness id, a value of 128 and
    // a maximum of 255.
    FakeV4l2ControlDescription brightness;
    FakeV4l2ControlDescription autoWhite{V4L2_CID_AUTO_WHITE_BALANCE, V4L2_CTRL_TYPE_BOOLEAN, "White Balance, Auto", 0,
                                         1, 1, 1};
    // The last number is the starting value and indexes the menu, so 1 selects "50 Hz", the second
    // of the three names.
    FakeV4l2ControlDescription powerLine{V4L2_CID_POWER_LINE_FREQUENCY,
                                         V4L2_CTRL_TYPE_MENU,
                                         "Power Line Frequency",
                                         0,
                                         2,
                                         1,
                                         1,
                                         {"Disabled", "50 Hz", "60 Hz"}};
    FakeV4l2ControlDescription hidden{V4L2_CID_CONTRAST, V4L2_CTRL_TYPE_INTEGER, "Contrast", 0, 10, 1, 5};
    hidden.flags = V4L2_CTRL_FLAG_DISABLED;
    description.controls = {brightness, autoWhite, powerLine, hidden};
    ASSERT_EQ(Activate(AddCamera(description)), 1);

    // The final false dismisses the sheet with cancel. The result is still expected to be true, so
    // it tells that a sheet was shown, not that it was accepted.
    const bool shown = RunSheet(
        *manager, CVideoDeviceWDM::kCaptureFilter,
        [&](CVideoDevicePropertySheet& sheet) {
            auto* page = OnlyPage<CVideoDeviceWDMFilterPage>(sheet);
            // An ASSERT in this lambda leaves only the lambda. The test goes on after RunSheet, so
            // the checks behind it run even when the page was wrong.
            ASSERT_TRUE(page);
            EXPECT_EQ(sheet.Tabs()->tabText(0), QStringLiteral("캡처 필터"));
            ASSERT_EQ(page->Controls().size(), 3u) << "a disabled control is left out";
            auto* spin = page->ControlAs<QSpinBox>(V4L2_CID_BRIGHTNESS);
            auto* check = page->ControlAs<QCheckBox>(V4L2_CID_AUTO_WHITE_BALANCE);
            auto* menu = page->ControlAs<QComboBox>(V4L2_CID_POWER_LINE_FREQUENCY);
            ASSERT_TRUE(spin && check && menu);
            EXPECT_EQ(spin->value(), 128);
            EXPECT_EQ(spin->maximum(), 255);
            EXPECT_TRUE(check->isChecked());
            EXPECT_EQ(menu->currentText(), QStringLiteral("50 Hz"));
            EXPECT_EQ(menu->count(), 3);

            // Setting the value makes the spin box signal the change, and the fake holds 200 on
            // the next line, before the sheet is closed.
            spin->setValue(200);
            EXPECT_EQ(fake->ControlValue(kNode, V4L2_CID_BRIGHTNESS), 200);
            QTest::mouseClick(check, Qt::LeftButton);
            EXPECT_EQ(fake->ControlValue(kNode, V4L2_CID_AUTO_WHITE_BALANCE), 0);
            menu->setCurrentIndex(2);
            // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so
            // the test sends the signal itself. Index 2 is "60 Hz".
            emit menu->activated(2);
            EXPECT_EQ(fake->ControlValue(kNode, V4L2_CID_POWER_LINE_FREQUENCY), 2);

            // A value the device refuses: the page shows the one it keeps.
            fake->FailCall(kNode, FakeV4l2Call::SetControl, EBUSY, 1);
            // The spin box first takes 10, the device answers EBUSY, and the page must put back
            // 200, the last value that was accepted.
            spin->setValue(10);
            EXPECT_EQ(spin->value(), 200);
            EXPECT_EQ(fake->ControlValue(kNode, V4L2_CID_BRIGHTNESS), 200);
        },
        false);
    EXPECT_TRUE(shown);
    // Cancel keeps what was applied.
    EXPECT_EQ(fake->ControlValue(kNode, V4L2_CID_BRIGHTNESS), 200);
    EXPECT_TRUE(OptirenTest::GrabFrame(*manager));
}

TEST_F(WdmSetupTest, TheCapturePinPageChangesFormatAndSize)
{
    // The third format is one the device cannot convert. It is offered so that the list below has
    // something to leave out: three go in, two are shown.
    const std::wstring id = AddCamera(Camera(kNode, {{V4L2_PIX_FMT_YUYV, {{64, 48}, {32, 24}}},
                                                     {V4L2_PIX_FMT_GREY, {{40, 30}}},
                                                     {V4L2_PIX_FMT_SGRBG10, {{64, 48}}}}));
    ASSERT_EQ(Activate(id), 1);
    ASSERT_TRUE(OptirenTest::GrabFrame(*manager));

    const bool shown = RunSheet(
        *manager, CVideoDeviceWDM::kCapturePin,
        [&](CVideoDevicePropertySheet& sheet) {
            auto* page = OnlyPage<CVideoDeviceWDMPinPage>(sheet);
            ASSERT_TRUE(page);
            // Stopped and torn down while the page is up.
            EXPECT_FALSE(fake->IsStreaming(kNode));
            // Stopping the stream is not enough. V4L2 drivers refuse a new format with EBUSY while
            // buffers are allocated, so they have to be released before the page can change
            // anything.
            EXPECT_EQ(fake->AllocatedBuffers(kNode), 0u);
            auto* formats = page->ControlAs<QComboBox>(CVideoDeviceWDMPinPage::kFormatList);
            auto* sizes = page->ControlAs<QComboBox>(CVideoDeviceWDMPinPage::kSizeList);
            ASSERT_TRUE(formats && sizes);
            ASSERT_EQ(formats->count(), 2) << "only formats that convert";
            EXPECT_EQ(formats->currentText(), QStringLiteral("YUYV"));
            EXPECT_EQ(sizes->count(), 2);
            EXPECT_EQ(sizes->currentText(), QStringLiteral("64 x 48"));
            // Index 1 is 32 x 24. At this point the page only notes the choice; the device gets it
            // when the sheet is accepted, which the checks after RunSheet confirm.
            sizes->setCurrentIndex(1);
            EXPECT_EQ(page->SelectedFormat().width, 32u);
        },
        true);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(fake->IsStreaming(kNode));
    EXPECT_EQ(fake->CurrentFormat(kNode).width, 32u);

    // The manager's flag was raised: the next grab reports the new format.
    std::vector<uint8_t> buffer(64 * 3 * 48);
    int width = 0, height = 0, bpp = 0;
    // The buffer has the old size, 64 * 3 * 48 = 9216 bytes, and the new frame needs only 32 * 3 *
    // 24 = 2304. The -1 therefore stands for the changed format and not for too little room.
    EXPECT_EQ(manager->GrabSource(buffer.data(), static_cast<int>(buffer.size()), &width, &height, &bpp), -1);
    auto frame = OptirenTest::GrabFrame(*manager);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 32);
    EXPECT_EQ(frame->height, 24);

    // Another format, then a cancel that keeps it.
    ASSERT_TRUE(RunSheet(
        *manager, CVideoDeviceWDM::kCapturePin,
        [&](CVideoDevicePropertySheet& sheet) {
            auto* page = OnlyPage<CVideoDeviceWDMPinPage>(sheet);
            auto* formats = page->ControlAs<QComboBox>(CVideoDeviceWDMPinPage::kFormatList);
            // Switching to GREY must refill the size list with that format's own sizes, otherwise
            // a YUYV size could be sent along with GREY.
            formats->setCurrentIndex(1);
            EXPECT_EQ(page->ControlAs<QComboBox>(CVideoDeviceWDMPinPage::kSizeList)->currentText(),
                      QStringLiteral("40 x 30"));
        },
        true));
    EXPECT_EQ(Device()->GetConnectedSubtype(), uint32_t{V4L2_PIX_FMT_GREY});
    // Opening the page stops the stream even if nothing is touched, so a cancel has to start it
    // again with the format that was in use.
    ASSERT_TRUE(RunSheet(*manager, CVideoDeviceWDM::kCapturePin, [](CVideoDevicePropertySheet&) {}, false));
    EXPECT_EQ(Device()->GetConnectedSubtype(), uint32_t{V4L2_PIX_FMT_GREY});
    EXPECT_TRUE(fake->IsStreaming(kNode));

    // Closing stores the chosen size; the reopened device asks for it again.
    manager->UnactivateDevice();
    // Adding the node again gives a fresh driver state. Only GREY offers 40 x 30, so the stored
    // size alone is enough to lead the device back to GREY.
    fake->AddDevice(Camera(kNode, {{V4L2_PIX_FMT_YUYV, {{64, 48}, {32, 24}}}, {V4L2_PIX_FMT_GREY, {{40, 30}}}}));
    ASSERT_EQ(Activate(id), 1);
    EXPECT_EQ(fake->SetFormatRequests(kNode).back(), (std::pair<uint32_t, uint32_t>{40, 30}));
    EXPECT_EQ(fake->SetFormatPixelFormats(kNode).back(), uint32_t{V4L2_PIX_FMT_GREY});
}

TEST_F(WdmSetupTest, TheCrossBarAndTunerPagesSwitchInputAndFrequency)
{
    auto description = Camera(kNode);
    description.inputs = {{"Composite"}, {"Television", V4L2_INPUT_TYPE_TUNER}};
    description.tunerLow = 800;
    description.tunerHigh = 14000;
    description.frequency = 1000;
    ASSERT_EQ(Activate(AddCamera(description)), 1);
    // Composite is the current input, so no tuner page is offered yet. Two inputs are what bring
    // the crossbar page, and without controls there is no capture filter page.
    EXPECT_EQ(Device()->GetAvailablePages(), CVideoDeviceWDM::kCapturePin | CVideoDeviceWDM::kCrossBar);

    ASSERT_TRUE(RunSheet(
        *manager, CVideoDeviceWDM::kCrossBar,
        [&](CVideoDevicePropertySheet& sheet) {
            auto* page = OnlyPage<CVideoDeviceWDMCrossbarPage>(sheet);
            ASSERT_TRUE(page);
            auto* inputs = page->ControlAs<QComboBox>(CVideoDeviceWDMCrossbarPage::kInputList);
            ASSERT_EQ(inputs->count(), 2);
            EXPECT_EQ(inputs->currentText(), QStringLiteral("Composite"));
            // A refused switch shows the input the device keeps.
            fake->FailCall(kNode, FakeV4l2Call::SetInput, EBUSY, 1);
            // The same choice is made twice. The first is refused and the list falls back to index
            // 0; the failure was set for one call, so the second goes through.
            inputs->setCurrentIndex(1);
            emit inputs->activated(1);
            EXPECT_EQ(inputs->currentIndex(), 0);
            inputs->setCurrentIndex(1);
            emit inputs->activated(1);
            EXPECT_EQ(fake->CurrentInput(kNode), 1u);
        },
        true));
    // The tuner input now offers the tuner.
    EXPECT_EQ(Device()->GetAvailablePages(),
              CVideoDeviceWDM::kCapturePin | CVideoDeviceWDM::kCrossBar | CVideoDeviceWDM::kTvTuner);

    ASSERT_TRUE(RunSheet(
        *manager, CVideoDeviceWDM::kTvTuner,
        [&](CVideoDevicePropertySheet& sheet) {
            auto* page = OnlyPage<CVideoDeviceWDMTunerPage>(sheet);
            ASSERT_TRUE(page);
            auto* frequency = page->ControlAs<QSpinBox>(CVideoDeviceWDMTunerPage::kFrequency);
            // The page shows the driver's numbers unscaled: 1000 in the range 800 to 14000, and
            // 5000 arrives at the device as 5000.
            EXPECT_EQ(frequency->value(), 1000);
            EXPECT_EQ(frequency->minimum(), 800);
            EXPECT_EQ(frequency->maximum(), 14000);
            frequency->setValue(5000);
            EXPECT_EQ(fake->Frequency(kNode), 5000u);
        },
        true));

    // Entries the device does not offer show nothing.
    for (uint32_t id : {CVideoDeviceWDM::kCaptureFilter, CVideoDeviceWDM::kPreviewPin, CVideoDeviceWDM::kCrossBar2}) {
        // None of these three ids is among the available pages checked above, so RunSheet returns
        // false even though it was told to accept.
        const bool shown = RunSheet(*manager, id, [](CVideoDevicePropertySheet&) {}, true);
        EXPECT_FALSE(shown) << id;
    }
}

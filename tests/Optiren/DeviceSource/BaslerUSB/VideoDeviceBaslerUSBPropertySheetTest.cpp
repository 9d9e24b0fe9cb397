/*
 * Drives the camera's property sheet against a simulated camera and compares the controls, the
 * camera's features and the files in its settings folder. All tests but the last activate the
 * camera through the manager and hand RunSheet a function that works on the open sheet, with a
 * flag that ends it by OK (true) or Cancel (false). Features set before RunSheet are what the
 * pages read when they build their controls, and a page other than the first has to be activated
 * before its controls exist. What is checked after RunSheet is what outlives the sheet: kept or
 * restored features, saved files and the grabbed picture.
 */
#include "Optiren/DeviceSource/BaslerUSB/VideoDeviceBaslerUSBPropertySheet.h"

#include "Optiren/DeviceSource/BaslerUSB/VideoDeviceBaslerUSBPropertyPageCC.h"
#include "Optiren/DeviceSource/BaslerUSB/VideoDeviceBaslerUSBPropertyPageIC.h"
#include "Optiren/DeviceSource/BaslerUSB/VideoDeviceBaslerUSBPropertyPageSetting.h"
#include "Platform/Text/KyText.h"
#include "Platform/Ui/ScopedResourceModule.h"
#include "tests/Optiren/DeviceSource/BaslerUSB/BaslerTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace BaslerTest;
using PageCC = CVideoDeviceBaslerUSBPropertyPageCC;
using PageIC = CVideoDeviceBaslerUSBPropertyPageIC;
using PageSetting = CVideoDeviceBaslerUSBPropertyPageSetting;
using Sheet = CVideoDeviceBaslerUSBPropertySheet;
namespace fs = std::filesystem;

namespace {

constexpr char kSerial[] = "S1";

template <class Widget>
Widget* ControlOf(CVideoDevicePropertyPage* page, int id)
{
    return page->ControlAs<Widget>(id);
}

QString TextOf(CVideoDevicePropertyPage* page, int id)
{
    return ControlOf<QLabel>(page, id)->text();
}

using OptirenTest::ListedNames;
using OptirenTest::MessageTexts;

// Works with one camera, S1, and adds shorthands for its features and for the messages the sheet
// can show.
class BaslerSheetTest : public BaslerTestBase
{
protected:
    void Open(BaslerSdk::SimulatedCameraDescription description)
    {
        bus->AddCamera(description);
        ASSERT_EQ(Activate(KyText::FromUtf8(description.SerialNumber)), 1);
    }
    void Open() { Open(Camera(kSerial)); }

    // Hides the base version that takes a serial number, which is therefore called by its
    // qualified name.
    BaslerSdk::INode& Feature(const std::string& name) { return BaslerTestBase::Feature(kSerial, name); }

    // BalanceRatio holds the value of whichever colour the selector names, so the selector has to
    // be set first. Even this read leaves the camera's selector on the given colour.
    double Ratio(const std::string& colour)
    {
        Feature("BalanceRatioSelector").SetEntryName(colour);
        return Feature("BalanceRatio").GetFloatValue();
    }
    void SetRatio(const std::string& colour, double value)
    {
        Feature("BalanceRatioSelector").SetEntryName(colour);
        Feature("BalanceRatio").SetFloatValue(value);
    }

    // The resource strings are keyed by the id as decimal text, so 3030 is looked up as "3030".
    // Tests compare boxes with this text and so do not depend on its wording.
    std::wstring Message(int id) { return manager->GetResourceInnstance()->String(std::to_wstring(id)); }
};

} // namespace

TEST_F(BaslerSheetTest, TheSheetHasThreePagesAndOnlyOkAndCancel)
{
    Open();
    // Starts as the opposite of what is expected, so the check after RunSheet also proves that the
    // value was written. The result alone says little, as RunSheet returns 1 even when no sheet
    // appears.
    bool shown = false;
    const int result = RunSheet(
        *manager,
        [&](Sheet& sheet) {
            EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Properties"));
            EXPECT_FALSE(sheet.windowFlags() & Qt::WindowContextHelpButtonHint);
            ASSERT_EQ(sheet.GetPageCount(), 3);
            EXPECT_EQ(sheet.Tabs()->tabText(0), QStringLiteral("카메라 컨트롤"));
            EXPECT_EQ(sheet.Tabs()->tabText(1), QStringLiteral("이미지 컨트롤"));
            EXPECT_EQ(sheet.Tabs()->tabText(2), QStringLiteral("설정관리"));
            EXPECT_EQ(sheet.GetActivePage(), sheet.PageCC());
            const auto* buttons = sheet.findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            EXPECT_EQ(buttons->buttons().size(), 2);
            EXPECT_NE(sheet.OkButton(), nullptr);
            EXPECT_NE(sheet.CancelButton(), nullptr);
            // A page builds its controls once it is shown.
            EXPECT_TRUE(sheet.PageCC()->IsCreated());
            EXPECT_FALSE(sheet.PageIC()->IsCreated());
            EXPECT_FALSE(sheet.PageSetting()->IsCreated());
            // Asking an unbuilt page for a control gives null, so tests must activate the page
            // before they use its controls.
            EXPECT_EQ(sheet.PageIC()->Control(PageIC::kHueSlider), nullptr);
            // The camera grabs while the sheet is open; what cancel goes back to is on disk.
            EXPECT_TRUE(bus->IsStreaming(kSerial));
            EXPECT_TRUE(fs::is_regular_file(PropsFolder(kSerial) / "lastProp"));
        },
        true, &shown);
    EXPECT_TRUE(shown);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(GrabFrame(*manager));
}

TEST_F(BaslerSheetTest, CameraControlsShowTheCameraAndChangeItAtOnce)
{
    Open();
    // Set before the sheet opens, so the first checks below show that the page takes its positions
    // from the camera and not from defaults.
    Feature("Gain").SetFloatValue(2.25);
    Feature("ExposureTime").SetFloatValue(12000);
    SetRatio("Red", 1.5);
    SetRatio("Green", 1.25);
    SetRatio("Blue", 2);
    RunSheet(
        *manager,
        [&](Sheet& sheet) {
            PageCC* page = sheet.PageCC();
            auto* gain = ControlOf<QSlider>(page, PageCC::kGainSlider);
            // A slider position is the feature's value times the slider's scale. Gain uses 1000,
            // so 2.25 sits at 2250 and the maximum of 36000 stands for a gain of 36.
            EXPECT_EQ(gain->minimum(), 0);
            EXPECT_EQ(gain->maximum(), 36000);
            EXPECT_EQ(gain->value(), 2250);
            EXPECT_EQ(TextOf(page, PageCC::kGainText), QStringLiteral("2.25"));
            // 10 000 000 us times 1000 would not fit a slider.
            auto* exposure = ControlOf<QSlider>(page, PageCC::kExposureSlider);
            // At 1000 the maximum would be 10 000 000 000, beyond the 2 147 483 647 an int holds.
            // At 100 it is 1 000 000 000, and the exposure of 12000 sits at 1 200 000.
            EXPECT_EQ(page->SliderScaleOf(PageCC::kExposureSlider), 100);
            EXPECT_EQ(exposure->maximum(), 1000000000);
            EXPECT_EQ(exposure->value(), 1200000);
            EXPECT_EQ(TextOf(page, PageCC::kExposureText), QStringLiteral("12000.00"));
            const struct
            {
                int slider;
                int text;
                const char* colour;
                int position;
                QString shown;
            } colours[] = {{PageCC::kRedSlider, PageCC::kRedText, "Red", 1500, "1.50"},
                           {PageCC::kGreenSlider, PageCC::kGreenText, "Green", 1250, "1.25"},
                           {PageCC::kBlueSlider, PageCC::kBlueText, "Blue", 2000, "2.00"}};
            for (const auto& c : colours) {
                EXPECT_EQ(ControlOf<QSlider>(page, c.slider)->value(), c.position) << c.colour;
                EXPECT_EQ(TextOf(page, c.text), c.shown) << c.colour;
            }

            // Setting a QSlider from code emits valueChanged just as dragging does, so this takes
            // the user's path. 5500 divided by 1000 must be in the camera at once, without OK.
            gain->setValue(5500);
            EXPECT_DOUBLE_EQ(Feature("Gain").GetFloatValue(), 5.5);
            EXPECT_EQ(TextOf(page, PageCC::kGainText), QStringLiteral("5.50"));
            exposure->setValue(500000);
            EXPECT_DOUBLE_EQ(Feature("ExposureTime").GetFloatValue(), 5000);
            ControlOf<QSlider>(page, PageCC::kRedSlider)->setValue(2750);
            ControlOf<QSlider>(page, PageCC::kBlueSlider)->setValue(500);
            EXPECT_EQ(TextOf(page, PageCC::kRedText), QStringLiteral("2.75"));
            EXPECT_DOUBLE_EQ(Ratio("Red"), 2.75);
            // Green was not moved. All three ratios go through the one selector, so a write under
            // the wrong colour would show up here.
            EXPECT_DOUBLE_EQ(Ratio("Green"), 1.25);
            EXPECT_DOUBLE_EQ(Ratio("Blue"), 0.5);
        },
        true);
    // Kept with OK: the picture shows the new settings.
    const double factor = 0.5 * std::pow(10.0, 5.5 / 20);
    // Limits to 255 before the cast, which would otherwise wrap. Red is 200 * 0.942 * 2.75, about
    // 518, and becomes 255; green comes to 141 and blue to 19.
    const auto level = [&](double scene, double ratio) {
        return static_cast<uint8_t>(std::lround(std::min(255.0, scene * factor * ratio)));
    };
    const Rgb expected{level(200, 2.75), level(120, 1.25), level(40, 0.5)};
    EXPECT_TRUE(GrabFrameWhere(*manager, [&](const Frame& f) { return f.At(16, 12) == expected; }));
}

TEST_F(BaslerSheetTest, AutomaticModesTickTheirBoxAndLockTheirControls)
{
    Open();
    // Switched on before the sheet opens, so the box has to be ticked and the gain controls locked
    // from the camera's state, with no click.
    Feature("GainAuto").SetEntryName("Continuous");
    Feature("Gain").SetFloatValue(0);
    RunSheet(
        *manager,
        [&](Sheet& sheet) {
            PageCC* page = sheet.PageCC();
            auto* gainAuto = ControlOf<QCheckBox>(page, PageCC::kGainAuto);
            EXPECT_TRUE(gainAuto->isChecked());
            EXPECT_FALSE(page->Control(PageCC::kGainSlider)->isEnabled());
            EXPECT_FALSE(page->Control(PageCC::kGainText)->isEnabled());
            EXPECT_TRUE(page->Control(PageCC::kExposureSlider)->isEnabled());
            EXPECT_FALSE(ControlOf<QCheckBox>(page, PageCC::kExposureAuto)->isChecked());
            // The camera refuses the locked gain: the text shows what it kept.
            ControlOf<QSlider>(page, PageCC::kGainSlider)->setValue(9000);
            // Being disabled only keeps the user's input from a QSlider; setValue still moves it
            // and emits its signal. That is how the test gets a write to the camera while the gain
            // is locked.
            EXPECT_DOUBLE_EQ(Feature("Gain").GetFloatValue(), 0);
            EXPECT_EQ(TextOf(page, PageCC::kGainText), QStringLiteral("0.00"));

            // A click on a disabled box would do nothing, so this also needs the automatic box
            // itself to stay enabled while it locks the slider and the text.
            gainAuto->click();
            EXPECT_EQ(Feature("GainAuto").GetEntryName(), "Off");
            EXPECT_TRUE(page->Control(PageCC::kGainSlider)->isEnabled());
            ControlOf<QCheckBox>(page, PageCC::kExposureAuto)->click();
            EXPECT_EQ(Feature("ExposureAuto").GetEntryName(), "Continuous");
            EXPECT_FALSE(page->Control(PageCC::kExposureText)->isEnabled());
            ControlOf<QCheckBox>(page, PageCC::kWhiteBalanceAuto)->click();
            EXPECT_EQ(Feature("BalanceWhiteAuto").GetEntryName(), "Continuous");
            // White balance has a single switch, so one click must lock the sliders and texts of
            // all three colours.
            for (int id : {PageCC::kRedSlider, PageCC::kRedText, PageCC::kGreenSlider, PageCC::kGreenText,
                           PageCC::kBlueSlider, PageCC::kBlueText})
                EXPECT_FALSE(page->Control(id)->isEnabled()) << id;
        },
        true);
}

TEST_F(BaslerSheetTest, PixelFormatsAreTheCamerasByTheirLabels)
{
    auto description = Camera(kSerial);
    // Listed in another order than the combo box shows: the items below come sorted by their data,
    // not by their place in the camera's list.
    description.PixelFormats = {"Mono8", "BayerBG8", "BayerBG12", "RGB8", "BayerRG10p"};
    description.PixelFormat = "BayerBG8";
    Open(description);
    RunSheet(
        *manager,
        [&](Sheet& sheet) {
            auto* formats = ControlOf<QComboBox>(sheet.PageCC(), PageCC::kPixelFormat);
            std::vector<std::pair<QString, int>> items;
            for (int i = 0; i < formats->count(); ++i)
                items.emplace_back(formats->itemText(i), formats->itemData(i).toInt());
            // Not every format has a label of its own: BayerBG8 appears as "Bayer 8Bits", while
            // BayerRG10p keeps the camera's name.
            const std::vector<std::pair<QString, int>> expected{
                {"Mono8", 0}, {"Bayer 8Bits", 8}, {"BayerRG10p", 12}, {"Bayer 16Bits", 23}, {"RGB8", 25}};
            EXPECT_EQ(items, expected);
            EXPECT_EQ(formats->currentData().toInt(), 8);

            // Looks the entry up by its data, which does not depend on label or position. The
            // camera must be streaming again once the change is made.
            formats->setCurrentIndex(formats->findData(0));
            EXPECT_EQ(Feature("PixelFormat").GetEntryName(), "Mono8");
            EXPECT_TRUE(bus->IsStreaming(kSerial));
        },
        true);
    const auto frame = GrabFrameWhere(*manager, [](const Frame& f) {
        // This point lies in the top left quadrant, whose colour 200, 120, 40 has three different
        // channels. They can only be equal once the frame comes from Mono8, where each is 135.
        const Rgb c = f.At(16, 12);
        return c.r == c.g && c.g == c.b;
    });
    EXPECT_TRUE(frame);
}

TEST_F(BaslerSheetTest, FlipBoxesTurnThePicture)
{
    Open();
    RunSheet(
        *manager,
        [&](Sheet& sheet) {
            auto* reverseX = ControlOf<QCheckBox>(sheet.PageCC(), PageCC::kReverseX);
            auto* reverseY = ControlOf<QCheckBox>(sheet.PageCC(), PageCC::kReverseY);
            EXPECT_EQ(reverseX->text(), QStringLiteral("좌우"));
            EXPECT_EQ(reverseY->text(), QStringLiteral("상하"));
            reverseX->click();
            EXPECT_TRUE(Feature("ReverseX").GetBoolValue());
            // The second click takes the horizontal flip back, so only the vertical one is left in
            // the picture checked at the end.
            reverseX->click();
            EXPECT_FALSE(Feature("ReverseX").GetBoolValue());
            reverseY->click();
            EXPECT_TRUE(Feature("ReverseY").GetBoolValue());
            EXPECT_TRUE(reverseY->isChecked());
        },
        true);
    // With the rows reversed, the scene's bottom left quadrant, index 2, lies at the top left of
    // the picture.
    const Rgb bottomLeft = ToRgb(BaslerSdk::kSimulatedQuadrants[2]);
    EXPECT_TRUE(GrabFrameWhere(*manager, [&](const Frame& f) { return f.At(16, 12) == bottomLeft; }));
}

TEST_F(BaslerSheetTest, ImageControlsReadAndWriteTheirFeatures)
{
    Open();
    Feature("BslHueValue").SetIntValue(25);
    Feature("GammaRaw").SetIntValue(150);
    RunSheet(
        *manager,
        [&](Sheet& sheet) {
            // The page builds its controls on being shown, so without this call there would be no
            // sliders to look up.
            sheet.SetActivePage(1);
            PageIC* page = sheet.PageIC();
            ASSERT_TRUE(page->IsCreated());
            const struct
            {
                int slider;
                int text;
                const char* feature;
                int minimum, maximum, value;
                // Zero means that the row's tick interval is not checked.
                int tick;
            } rows[] = {
                {PageIC::kHueSlider, PageIC::kHueText, "BslHueValue", -180, 180, 25, 1},
                {PageIC::kSaturationSlider, PageIC::kSaturationText, "BslSaturationValueRaw", 0, 255, 128, 1},
                {PageIC::kGammaSlider, PageIC::kGammaText, "GammaRaw", 25, 400, 150, 0},
                {PageIC::kContrastSlider, PageIC::kContrastText, "BslContrastRaw", -128, 127, 0, 0},
                {PageIC::kBrightnessSlider, PageIC::kBrightnessText, "BslBrightnessRaw", -128, 127, 0, 0},
            };
            // These features are whole numbers and their sliders have no scale: position, text and
            // feature carry the same number.
            for (const auto& row : rows) {
                auto* slider = ControlOf<QSlider>(page, row.slider);
                EXPECT_EQ(slider->minimum(), row.minimum) << row.feature;
                EXPECT_EQ(slider->maximum(), row.maximum) << row.feature;
                EXPECT_EQ(slider->value(), row.value) << row.feature;
                EXPECT_EQ(TextOf(page, row.text), QString::number(row.value)) << row.feature;
                if (row.tick) {
                    EXPECT_EQ(slider->tickInterval(), row.tick) << row.feature;
                }
                // Lies inside each row's range and differs from each starting value: hue goes from
                // 25 to -173, gamma from 150 to 32. That matters because a QSlider set to the
                // value it already has emits nothing.
                slider->setValue(row.minimum + 7);
                EXPECT_EQ(Feature(row.feature).GetIntValue(), row.minimum + 7) << row.feature;
                EXPECT_EQ(TextOf(page, row.text), QString::number(row.minimum + 7)) << row.feature;
            }
        },
        true);
}

TEST_F(BaslerSheetTest, FeaturesTheCameraLacksLeaveTheirControlsAlone)
{
    auto description = Camera(kSerial);
    description.PixelFormats = {"Mono8"};
    description.PixelFormat = "Mono8";
    description.MissingFeatures = {"BalanceRatio", "BalanceRatioSelector", "BalanceWhiteAuto", "BslHueValue",
                            "BslSaturationValueRaw"};
    Open(description);
    RunSheet(
        *manager,
        [&](Sheet& sheet) {
            PageCC* cc = sheet.PageCC();
            auto* red = ControlOf<QSlider>(cc, PageCC::kRedSlider);
            // A newly built QSlider serves as the yardstick: the same maximum means that the page
            // gave this slider no range, since there was no feature to take one from.
            EXPECT_EQ(red->maximum(), QSlider().maximum());
            EXPECT_EQ(TextOf(cc, PageCC::kRedText), QString());
            EXPECT_FALSE(ControlOf<QCheckBox>(cc, PageCC::kWhiteBalanceAuto)->isChecked());
            // Moving a slider and clicking a box that have no feature behind them must not upset
            // the page: the gain slider moved right after them still reaches the camera.
            red->setValue(50);
            ControlOf<QCheckBox>(cc, PageCC::kWhiteBalanceAuto)->click();
            ControlOf<QSlider>(cc, PageCC::kGainSlider)->setValue(3000);
            EXPECT_DOUBLE_EQ(Feature("Gain").GetFloatValue(), 3);

            sheet.SetActivePage(1);
            PageIC* ic = sheet.PageIC();
            EXPECT_EQ(ControlOf<QSlider>(ic, PageIC::kHueSlider)->maximum(), QSlider().maximum());
            EXPECT_EQ(ControlOf<QSlider>(ic, PageIC::kGammaSlider)->maximum(), 400);
            ControlOf<QSlider>(ic, PageIC::kGammaSlider)->setValue(99);
            EXPECT_EQ(Feature("GammaRaw").GetIntValue(), 99);
        },
        true);
    EXPECT_TRUE(GrabFrame(*manager));
}

TEST_F(BaslerSheetTest, CancelGoesBackToTheSettingsOfTheOpeningAndOkKeeps)
{
    Open();
    // The value that Cancel has to bring back; it was set before the sheet opened and is not the
    // camera's default of 0.
    Feature("Gain").SetFloatValue(1);
    const fs::path archive = ArchiveFile(*manager, "Basler USB Camera_S1_0");
    // Run twice. The click toggles ReverseX, so the second run ends with it on only because Cancel
    // had put it back to off.
    auto change = [&](Sheet& sheet) {
        ControlOf<QSlider>(sheet.PageCC(), PageCC::kGainSlider)->setValue(4000);
        ControlOf<QCheckBox>(sheet.PageCC(), PageCC::kReverseX)->click();
        EXPECT_DOUBLE_EQ(Feature("Gain").GetFloatValue(), 4);
    };
    // Cancel returns 1 just as OK does, so the difference has to be read from the features and
    // from the archive file, which only the run with OK leaves behind.
    EXPECT_EQ(RunSheet(*manager, change, false), 1);
    EXPECT_DOUBLE_EQ(Feature("Gain").GetFloatValue(), 1);
    EXPECT_FALSE(Feature("ReverseX").GetBoolValue());
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_TRUE(GrabFrame(*manager));

    EXPECT_EQ(RunSheet(*manager, change, true), 1);
    EXPECT_DOUBLE_EQ(Feature("Gain").GetFloatValue(), 4);
    EXPECT_TRUE(Feature("ReverseX").GetBoolValue());
    EXPECT_TRUE(fs::exists(archive));
}

TEST_F(BaslerSheetTest, ConfigurationNamesAreCheckedBeforeAnythingIsWritten)
{
    Open();
    RunSheet(
        *manager,
        [&](Sheet& sheet) {
            sheet.SetActivePage(2);
            PageSetting* page = sheet.PageSetting();
            EXPECT_FALSE(page->SaveButton()->isEnabled());
            EXPECT_FALSE(page->OpenButton()->isEnabled());
            EXPECT_FALSE(page->DeleteButton()->isEnabled());
            EXPECT_EQ(page->SaveButton()->text(), QStringLiteral("저 장"));
            EXPECT_EQ(page->OpenButton()->text(), QStringLiteral("열 기"));
            EXPECT_EQ(page->DeleteButton()->text(), QStringLiteral("삭 제"));

            for (const char* name : {"a\\b", "a/b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b"}) {
                // Emptied for each name, so the comparison below proves exactly one message per
                // refused save and the checks after the loop see only the last box.
                KyTest::ClearMessageBoxes();
                page->NameEdit()->setText(QString::fromUtf8(name));
                EXPECT_TRUE(page->SaveButton()->isEnabled());
                page->SaveButton()->click();
                EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{Message(3030)}) << name;
            }
            EXPECT_EQ(Message(3030), L"설정 이름에는 다음 문자를 사용할 수 없습니다.\r\n / : * ? \" < > |");
            ASSERT_EQ(KyTest::MessageBoxes().size(), 1u);
            const auto box = KyTest::MessageBoxes().front();
            EXPECT_EQ(box.caption, QApplication::applicationName().toStdWString());
            // The icon is a number held in these four bits, not a flag of its own, so they are cut
            // out and compared as a whole. The two flags below can be tested bit by bit.
            EXPECT_EQ(box.type & 0xF0, KyUi::MB_ICONEXCLAMATION);
            EXPECT_TRUE(box.type & KyUi::MB_SYSTEMMODAL);
            EXPECT_TRUE(box.type & KyUi::MB_TOPMOST);

            KyTest::ClearMessageBoxes();
            page->NameEdit()->clear();
            EXPECT_FALSE(page->SaveButton()->isEnabled());
            // Called directly because the button is disabled for an empty name and its click would
            // do nothing. The handler has to refuse the empty name by itself as well.
            page->OnSave();
            EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{Message(3031)});
            EXPECT_TRUE(ListedNames(page).empty());

            KyTest::ClearMessageBoxes();
            page->NameEdit()->setText("day");
            page->SaveButton()->click();
            page->SaveButton()->click();
            // The first click saves without a message; the second finds the name taken. One
            // message for two clicks is therefore the whole expected list.
            EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{Message(3032)});
            page->NameEdit()->setText("Day");
            page->SaveButton()->click();
            // The boxes were not cleared, so this is still the one from "day". Names that differ
            // only in case are two configurations, each with a file of its own.
            EXPECT_EQ(KyTest::MessageBoxes().size(), 1u);
            EXPECT_EQ(ListedNames(page), (std::set<QString>{"day", "Day"}));
            EXPECT_TRUE(bus->IsStreaming(kSerial));
        },
        true);
    for (const char* file : {"day.cfg", "Day.cfg"})
        EXPECT_NE(KyTest::ReadFile(PropsFolder(kSerial) / file).find("\nGain\t"), std::string::npos) << file;
    // The two saved files and the "lastProp" written for Cancel. A file left by any of the refused
    // names would raise the count.
    EXPECT_EQ(std::distance(fs::directory_iterator(PropsFolder(kSerial)), fs::directory_iterator()), 3);
}

TEST_F(BaslerSheetTest, SavedConfigurationsAreListedOpenedAndDeleted)
{
    bus->AddCamera(Camera(kSerial));
    // Only "bright" and "broken" may be listed. The others each miss one condition: another
    // extension, no name before the extension, and a folder instead of a file.
    KyTest::WriteFile(PropsFolder(kSerial) / "bright.cfg", "# Camera feature set\nGain\t6\nBslHueValue\t42\n");
    // Its second line has a name but no value. Listing does not look into the files, so the fault
    // shows only when the file is opened.
    KyTest::WriteFile(PropsFolder(kSerial) / "broken.cfg", "Gain\t6\nGain\n");
    KyTest::WriteFile(PropsFolder(kSerial) / "notes.txt", "Gain\t6\n");
    KyTest::WriteFile(PropsFolder(kSerial) / ".cfg", "Gain\t6\n");
    fs::create_directories(PropsFolder(kSerial) / "folder.cfg");
    ASSERT_EQ(Activate(L"S1"), 1);
    RunSheet(
        *manager,
        [&](Sheet& sheet) {
            sheet.SetActivePage(2);
            PageSetting* page = sheet.PageSetting();
            EXPECT_EQ(ListedNames(page), (std::set<QString>{"bright", "broken"}));
            auto select = [&](const QString& name) {
                // The index needs a match, so select only names that are in the list.
                page->ConfigurationList()->setCurrentItem(page->ConfigurationList()->findItems(name, Qt::MatchExactly)[0]);
            };

            select("broken");
            EXPECT_TRUE(page->OpenButton()->isEnabled());
            EXPECT_TRUE(page->DeleteButton()->isEnabled());
            page->OpenButton()->click();
            EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{Message(3034)});
            // The file's first line sets the gain to 6, yet the camera still has 0: a file with
            // one bad line changes nothing at all.
            EXPECT_DOUBLE_EQ(Feature("Gain").GetFloatValue(), 0);
            EXPECT_TRUE(bus->IsStreaming(kSerial));

            KyTest::ClearMessageBoxes();
            select("bright");
            page->OpenButton()->click();
            EXPECT_TRUE(KyTest::MessageBoxes().empty());
            EXPECT_DOUBLE_EQ(Feature("Gain").GetFloatValue(), 6);
            EXPECT_TRUE(bus->IsStreaming(kSerial));
            // The camera-control page was shown, so it reads the camera again;
            // the image-control page was not, and reads it when it is shown.
            EXPECT_EQ(ControlOf<QSlider>(sheet.PageCC(), PageCC::kGainSlider)->value(), 6000);
            EXPECT_FALSE(sheet.PageIC()->IsCreated());
            sheet.SetActivePage(1);
            EXPECT_EQ(ControlOf<QSlider>(sheet.PageIC(), PageIC::kHueSlider)->value(), 42);

            sheet.SetActivePage(2);
            select("broken");
            page->DeleteButton()->click();
            EXPECT_EQ(ListedNames(page), (std::set<QString>{"bright"}));
            EXPECT_FALSE(fs::exists(PropsFolder(kSerial) / "broken.cfg"));
            // None since the boxes were last cleared: deleting asks for no confirmation.
            EXPECT_EQ(KyTest::MessageBoxes().size(), 0u);
        },
        true);
}

TEST_F(BaslerSheetTest, AConfigurationTheCameraCannotWriteShowsItsMessage)
{
    Open();
    RunSheet(
        *manager,
        [&](Sheet& sheet) {
            sheet.SetActivePage(2);
            PageSetting* page = sheet.PageSetting();
            // Set only once the sheet is open. Opening it writes a feature file too, and with this
            // fault already in place no sheet would appear.
            bus->SetFaults(kSerial, {.RefuseFeatureFiles = true});
            page->NameEdit()->setText("night");
            page->SaveButton()->click();
            EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{Message(3033)});
            EXPECT_TRUE(ListedNames(page).empty());
            EXPECT_FALSE(fs::exists(PropsFolder(kSerial) / "night.cfg"));
            EXPECT_TRUE(bus->IsStreaming(kSerial));
            // Taken back before the sheet and the camera close, because closing the camera saves
            // its features to "lastProp".
            bus->SetFaults(kSerial, {});
        },
        true);
}

TEST_F(BaslerSheetTest, ACameraThatRefusesFeatureFilesGetsNoSheet)
{
    Open();
    bus->SetFaults(kSerial, {.RefuseFeatureFiles = true});
    // Starts as true, so the false expected below must come from RunSheet. Its result is 1 all the
    // same, and the camera has to go on streaming.
    bool shown = true;
    EXPECT_EQ(RunSheet(*manager, [](Sheet&) {}, true, &shown), 1);
    EXPECT_FALSE(shown);
    EXPECT_TRUE(bus->IsStreaming(kSerial));
    EXPECT_TRUE(GrabFrame(*manager));
}

TEST_F(BaslerSheetTest, WithoutAManagerNoMessageIsShown)
{
    bus->AddCamera(Camera("N1"));
    CVideoDeviceBaslerUSB device;
    ASSERT_EQ(device.Open(0, L"N1", 0), 1);
    // Built straight on a device that no manager created, so there is no resource to take message
    // texts from. The sheet holds the device's address and is declared after it, so it is
    // destroyed first.
    Sheet sheet(&device, &BaslerSdk::BaslerUsbCamera());
    sheet.show();
    sheet.SetActivePage(2);
    sheet.PageSetting()->NameEdit()->setText("a/b");
    sheet.PageSetting()->SaveButton()->click();
    // The name is still the refused "a/b". The handler is called once by the button and once
    // directly, and neither call may put up a box.
    sheet.PageSetting()->OnSave();
    EXPECT_TRUE(KyTest::MessageBoxes().empty());
}

// The counter setup sheet on the offscreen platform: the sheet and its
// headers, the serial page and the counter page, alone and as the counter
// manager runs them, with what OK, Cancel, Apply and Default store.

#include "Dantrel/Counter/CounterDevicePropPage.h"
#include "Dantrel/CounterSourceManager.h"
#include "Dantrel/SerialDevicePropPage.h"
#include "Dantrel/SerialPropertySheet.h"
#include "Dantrel/SpinButton.h"
#include "tests/Dantrel/CounterTestSupport.h"
#include "tests/Engine/Draw/DialogTestSupport.h"
#include "tests/Support/TestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The expected values below rest on this model's defaults: 4800 baud, 7 data bits, even parity, 1
// stop bit, unit 2 and a period of 100 ms.
constexpr const wchar_t* kModel = L"Mitutoyo KA";

// The dialog driver hands out a plain QDialog; the cast gives the tests the sheet's own pages and
// buttons.
CSerialPropertySheet& Sheet(QDialog& dialog)
{
    auto* sheet = qobject_cast<CSerialPropertySheet*>(&dialog);
    EXPECT_NE(sheet, nullptr);
    return *sheet;
}

template <class Page> Page& PageOf(CSerialPropertySheet& sheet, int index)
{
    auto* page = dynamic_cast<Page*>(sheet.GetPage(index));
    EXPECT_NE(page, nullptr) << index;
    return *page;
}

// Goes through the page list as a user would. A page gets its window only when first shown, so its
// controls must not be used before this, except on page 0, which the sheet opens with.
void ShowPage(CSerialPropertySheet& sheet, int index)
{
    sheet.PageList()->setCurrentRow(index);
    ASSERT_EQ(sheet.GetActiveIndex(), index);
}

// Real key events, so the edit's own input rules apply: characters it does not accept are dropped,
// which setText would not show.
void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void Click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

class SerialPropertySheetTest : public testing::Test
{
protected:
    // A model whose archive holds these settings, active without an open port.
    void ActivateWith(const wchar_t* name, const std::function<void(CCounterDevicePropertiesBase&)>& change)
    {
        // The port is set before the caller's change, so a test can still name another one.
        manager.StoreSettings(name, [&](auto& p) {
            p.SetCOMPort("COM250");
            change(p);
        });
        KyTest::ClearMessageBoxes();
        manager.ActivateDevice(name);
        // Checks for an active device and not the result of ActivateDevice: the device has to stay
        // active for setup even when its port cannot be opened.
        ASSERT_NE(manager.GetActiveDevice(), nullptr);
    }

    // The settings the model's archive holds now.
    std::unique_ptr<CCounterDeviceBase> Stored(const wchar_t* name)
    {
        // A fresh device read from disk, so a test can tell what was stored from what only the
        // active device in memory holds.
        auto device = manager.MakeModel(name);
        DantrelTest::TestOwner owner(manager.GetAppDataPath());
        device->SetOwner(&owner);
        device->LoadProperties((std::wstring(L"Counter\\") + name).c_str());
        // The owner is a local and ends with this function, while the device is returned; without
        // this the device would keep a dangling pointer.
        device->SetOwner(nullptr);
        return device;
    }

    CounterTest::Manager manager;
};

} // namespace

TEST_F(SerialPropertySheetTest, TheSheetShowsItsPagesWithHeadersAndStoresTheirSettingsOnOK)
{
    ActivateWith(kModel, [](auto& p) {
        p.SetCOMPort("COM12");
        p.SetUnit(4);
    });
    // Has to be in place before SetupDevice, which runs the dialog and returns only after it
    // closes: 1 for OK, 0 for Cancel.
    auto driver = DialogTest::WhenDialogOpens([](QDialog& dialog) {
        CSerialPropertySheet& sheet = Sheet(dialog);
        EXPECT_EQ(sheet.windowTitle(), QString::fromUtf8("카운터 설정"));
        ASSERT_EQ(sheet.GetPageCount(), 2);
        EXPECT_EQ(sheet.PageList()->item(0)->text(), QStringLiteral("Mitutoyo KA"));
        EXPECT_EQ(sheet.PageList()->item(1)->text(), QString::fromUtf8("시리얼 통신"));
        EXPECT_EQ(sheet.GetPageDescription(0), QString::fromUtf8("카운터의 단위와 위치 갱신 주기 설정입니다."));
        EXPECT_EQ(sheet.GetPageDescription(1), QString::fromUtf8("시리얼 통신 포트의 설정입니다."));
        EXPECT_EQ(sheet.GetPageIcon(0).size(), QSize(48, 48));
        EXPECT_EQ(sheet.GetPageIcon(1).size(), QSize(48, 48));
        // One past the last page gives an empty icon.
        EXPECT_TRUE(sheet.GetPageIcon(2).isNull());
        EXPECT_GT(sheet.GetHeaderHeight(), 48);
        EXPECT_EQ(sheet.DefaultButton()->text(), QString::fromUtf8("기본값"));
        // Apply stays off until a page is modified.
        EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
        // The Default button stands level with OK, of its size.
        EXPECT_EQ(sheet.DefaultButton()->mapToGlobal(QPoint()).y(), sheet.OkButton()->mapToGlobal(QPoint()).y());
        EXPECT_EQ(sheet.DefaultButton()->size(), sheet.OkButton()->size());
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_TRUE(sheet.GetPage(0)->HasWindow());
        // The serial page has not been shown, so it has no window yet; the Default button depends
        // on this difference.
        EXPECT_FALSE(sheet.GetPage(1)->HasWindow());

        auto& counter = PageOf<CCounterDevicePropPage>(sheet, 0);
        // The list index is the unit number itself.
        EXPECT_EQ(counter.UnitCombo()->currentIndex(), 4);
        EXPECT_EQ(counter.UnitCombo()->count(), 11);
        EXPECT_EQ(counter.UnitCombo()->itemText(10), QStringLiteral("mile"));
        // The period is kept in milliseconds and shown in seconds: 100 becomes 0.100.
        EXPECT_EQ(counter.PeriodEdit()->text(), QStringLiteral("0.100"));
        // Down moves the unit from 4 to 5, and the spin button the period from 100 to 101; both
        // are looked for in the stored settings below.
        QTest::keyClick(counter.UnitCombo(), Qt::Key_Down);
        Click(counter.PeriodSpin()->UpButton());

        ShowPage(sheet, 1);
        auto& serial = PageOf<CSerialDevicePropPage>(sheet, 1);
        // The edit shows the number only; "COM" is taken off here and put back on OK.
        EXPECT_EQ(serial.PortEdit()->text(), QStringLiteral("12"));
        // Only the port and the unit were changed before, so the serial values from here on are
        // the model's defaults.
        EXPECT_EQ(serial.BaudCombo()->currentText(), QStringLiteral("4800"));
        EXPECT_EQ(serial.DataBitsCombo()->currentText(), QStringLiteral("7"));
        EXPECT_EQ(serial.ParityCombo()->currentText(), QStringLiteral("Even"));
        EXPECT_EQ(serial.StopBitsCombo()->currentText(), QStringLiteral("1"));
        EXPECT_EQ(serial.FlowControlCombo()->currentText(), QStringLiteral("None"));
        TypeInto(serial.PortEdit(), QStringLiteral("3"));
        // Chosen by text, because a place in the rate list says nothing about the rate.
        serial.BaudCombo()->setCurrentIndex(serial.BaudCombo()->findText(QStringLiteral("9600")));
        // The list starts at 4 data bits, so index 4 means 8. For the next three combos the index
        // is the stored value.
        serial.DataBitsCombo()->setCurrentIndex(4);
        serial.ParityCombo()->setCurrentIndex(0);
        serial.StopBitsCombo()->setCurrentIndex(2);
        serial.FlowControlCombo()->setCurrentIndex(2);
        Click(sheet.OkButton());
    });
    EXPECT_EQ(manager.SetupDevice(), 1);

    const auto stored = Stored(kModel);
    // OK has to reach both the active device and its archive, so both go through the same checks.
    for (CCounterDeviceBase* device : {manager.GetActiveDevice(), stored.get()}) {
        const CCounterDevicePropertiesBase& p = *device->GetCounterProperties();
        EXPECT_EQ(p.GetCOMPort(), "COM3");
        EXPECT_EQ(p.GetBaudRate(), 9600u);
        EXPECT_EQ(p.GetDataBitsValue(), 8u);
        EXPECT_EQ(p.GetParityValue(), 0);
        EXPECT_EQ(p.GetStopBitsValue(), 2);
        EXPECT_EQ(p.GetFlowControlValue(), 2);
        EXPECT_EQ(p.GetUnit(), 5);
        EXPECT_EQ(p.GetUpdatePeriod(), 101);
    }
}

TEST_F(SerialPropertySheetTest, CancelStoresNothingButDefaultsAlreadyTakenStay)
{
    // Both values differ from the defaults, 4800 and 100, so that taking the defaults shows.
    ActivateWith(kModel, [](auto& p) {
        p.SetBaudRate(115200);
        p.SetUpdatePeriod(777);
    });
    auto driver = DialogTest::WhenDialogOpens([](QDialog& dialog) {
        CSerialPropertySheet& sheet = Sheet(dialog);
        ShowPage(sheet, 1);
        auto& serial = PageOf<CSerialDevicePropPage>(sheet, 1);
        EXPECT_EQ(serial.BaudCombo()->currentText(), QStringLiteral("115200"));
        // Both pages have been shown by now, page 0 on opening and page 1 just above, so the
        // button resets both.
        Click(sheet.DefaultButton());
        EXPECT_EQ(serial.BaudCombo()->currentText(), QStringLiteral("4800"));
        EXPECT_EQ(PageOf<CCounterDevicePropPage>(sheet, 0).PeriodEdit()->text(), QStringLiteral("0.100"));
        Click(sheet.CancelButton());
    });
    EXPECT_EQ(manager.SetupDevice(), 0);
    // The defaults went to the model at once; the archive is as it was.
    EXPECT_EQ(manager.GetActiveDevice()->GetCounterProperties()->GetBaudRate(), 4800u);
    EXPECT_EQ(manager.GetActiveDevice()->GetCounterProperties()->GetUpdatePeriod(), 100);
    // Cancel skips the write, so the archive still has the values from before the sheet opened.
    EXPECT_EQ(Stored(kModel)->GetCounterProperties()->GetBaudRate(), 115200u);
    EXPECT_EQ(Stored(kModel)->GetCounterProperties()->GetUpdatePeriod(), 777);
}

TEST_F(SerialPropertySheetTest, DefaultReachesOnlyThePagesThatWereShown)
{
    ActivateWith(kModel, [](auto& p) { p.SetBaudRate(115200); });
    auto driver = DialogTest::WhenDialogOpens([](QDialog& dialog) {
        CSerialPropertySheet& sheet = Sheet(dialog);
        // Pressed while the serial page has no window, so only the counter page takes its
        // defaults.
        Click(sheet.DefaultButton());
        EXPECT_FALSE(sheet.GetPage(1)->HasWindow());
        // Shown later, the serial page has the values it was given.
        ShowPage(sheet, 1);
        EXPECT_EQ(PageOf<CSerialDevicePropPage>(sheet, 1).BaudCombo()->currentText(), QStringLiteral("115200"));
        Click(sheet.OkButton());
    });
    // OK stores the serial page too, with the 115200 it was given, because Default passed it by.
    EXPECT_EQ(manager.SetupDevice(), 1);
    EXPECT_EQ(Stored(kModel)->GetCounterProperties()->GetBaudRate(), 115200u);
}

TEST_F(SerialPropertySheetTest, ApplyTakesThePagesButOnlyOKStores)
{
    ActivateWith(kModel, [](auto&) {});
    auto driver = DialogTest::WhenDialogOpens([](QDialog& dialog) {
        CSerialPropertySheet& sheet = Sheet(dialog);
        auto& counter = PageOf<CCounterDevicePropPage>(sheet, 0);
        EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
        // Moves the unit from its default 2 to 3 and marks the page, which in turn enables Apply.
        QTest::keyClick(counter.UnitCombo(), Qt::Key_Down);
        EXPECT_TRUE(counter.IsModified());
        EXPECT_TRUE(sheet.ApplyButton()->isEnabled());
        Click(sheet.ApplyButton());
        // Apply moves the control's value into the page's member only. The device gets it when the
        // sheet closes with OK.
        EXPECT_EQ(counter.m_nUnit, 3);
        EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
        Click(sheet.CancelButton());
    });
    EXPECT_EQ(manager.SetupDevice(), 0);
    // Cancel after Apply therefore leaves both the device and the archive at unit 2.
    EXPECT_EQ(manager.GetActiveDevice()->GetCounterProperties()->GetUnit(), 2);
    EXPECT_EQ(Stored(kModel)->GetCounterProperties()->GetUnit(), 2);
}

TEST_F(SerialPropertySheetTest, ABaudRateOffTheListKeepsItsValueAndFourDataBitsFailAtActivation)
{
    ActivateWith(kModel, [](auto& p) { p.SetBaudRate(12345); });
    auto driver = DialogTest::WhenDialogOpens([](QDialog& dialog) {
        CSerialPropertySheet& sheet = Sheet(dialog);
        ShowPage(sheet, 1);
        auto& serial = PageOf<CSerialDevicePropPage>(sheet, 1);
        // No item matches 12345, so nothing is selected. On OK an empty selection leaves the
        // page's value alone, which is how the odd rate survives.
        EXPECT_EQ(serial.BaudCombo()->currentIndex(), -1);
        EXPECT_EQ(serial.BaudCombo()->count(), 18);
        ASSERT_EQ(serial.DataBitsCombo()->itemText(0), QStringLiteral("4"));
        // The page offers 4 data bits and OK stores them unchecked; the range is first checked
        // when the device is activated.
        serial.DataBitsCombo()->setCurrentIndex(0);
        Click(sheet.OkButton());
    });
    EXPECT_EQ(manager.SetupDevice(), 1);
    EXPECT_EQ(Stored(kModel)->GetCounterProperties()->GetBaudRate(), 12345u);
    EXPECT_EQ(Stored(kModel)->GetCounterProperties()->GetDataBitsValue(), 4u);
    // Activation in the setup may have reported something already; cleared so that exactly one
    // message can be expected.
    KyTest::ClearMessageBoxes();
    EXPECT_EQ(manager.ActivateDevice(kModel), 0);
    ASSERT_EQ(KyTest::MessageBoxes().size(), 1u);
    // The part after the prefix is the text of the exception GetDataBits throws for 4.
    EXPECT_EQ(KyTest::MessageBoxes()[0].text, L"RS-232C Error : invalid character_size value");
}

TEST_F(SerialPropertySheetTest, TheSC113SheetHasASecondSerialPageForTheSecondPort)
{
    // This model keeps a second set of serial values for its other port, and each set has its own
    // page.
    ActivateWith(L"Nikon SC113", [](auto& p) {
        p.SetCOMPort("COM21");
        p.SetSecondCOMPort("COM22");
        p.SetSecondBaudRate(2400);
    });
    auto driver = DialogTest::WhenDialogOpens([](QDialog& dialog) {
        CSerialPropertySheet& sheet = Sheet(dialog);
        ASSERT_EQ(sheet.GetPageCount(), 3);
        // Both serial pages share one header text, so only their order tells them apart.
        EXPECT_EQ(sheet.GetPageDescription(2), sheet.GetPageDescription(1));
        // Both have to be shown first, or Default would skip the one without a window.
        ShowPage(sheet, 1);
        ShowPage(sheet, 2);
        auto& first = PageOf<CSerialDevicePropPage>(sheet, 1);
        auto& second = PageOf<CSerialDevicePropPage>(sheet, 2);
        EXPECT_EQ(second.PortEdit()->text(), QStringLiteral("22"));
        EXPECT_EQ(second.BaudCombo()->currentText(), QStringLiteral("2400"));
        Click(sheet.DefaultButton());
        // Each page has its own port's defaults.
        EXPECT_EQ(first.PortEdit()->text(), QStringLiteral("21"));
        // Default leaves the port number alone, here 22, while the baud rate goes from 2400 back
        // to 4800.
        EXPECT_EQ(second.PortEdit()->text(), QStringLiteral("22"));
        EXPECT_EQ(second.BaudCombo()->currentText(), QStringLiteral("4800"));
        EXPECT_EQ(second.StopBitsCombo()->currentText(), QStringLiteral("2"));
        TypeInto(second.PortEdit(), QStringLiteral("23"));
        Click(sheet.OkButton());
    });
    EXPECT_EQ(manager.SetupDevice(), 1);
    const auto stored = Stored(L"Nikon SC113");
    EXPECT_EQ(stored->GetCounterProperties()->GetCOMPort(), "COM21");
    EXPECT_EQ(stored->GetCounterProperties()->GetSecondCOMPort(), "COM23");
    // This 4800 comes from Default, taken before OK; the first port keeps COM21 and does not
    // receive the 23 typed on the other page.
    EXPECT_EQ(stored->GetCounterProperties()->GetSecondBaudRate(), 4800u);
}

TEST_F(SerialPropertySheetTest, TheSheetTakesItsTextsFromTheManagersLanguage)
{
    ActivateWith(kModel, [](auto&) {});
    // Set before SetupDevice, because the sheet gets its texts when it is built. With 0 they are
    // English; the other tests see the Korean ones.
    manager.SetLanguage(0);
    ASSERT_EQ(manager.GetLanguage(), 0);
    auto driver = DialogTest::WhenDialogOpens([](QDialog& dialog) {
        CSerialPropertySheet& sheet = Sheet(dialog);
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Counter settings"));
        EXPECT_EQ(sheet.DefaultButton()->text(), QStringLiteral("Default"));
        EXPECT_EQ(sheet.PageList()->item(1)->text(), QStringLiteral("Serial communication"));
        Click(sheet.CancelButton());
    });
    EXPECT_EQ(manager.SetupDevice(), 0);
}

TEST_F(SerialPropertySheetTest, TheHeaderShowsThePageIcon)
{
    // Needs no active device: the page takes the model directly and the sheet is shown without
    // running as a modal dialog.
    auto device = manager.MakeModel(kModel);
    CSerialPropertySheet sheet(QStringLiteral("Test"), 48, 48);
    CCounterDevicePropPage page(QString(), device.get());
    sheet.AddPage(&page);
    // Descriptions are matched to pages by order, so this follows its AddPage.
    sheet.AddPageDescription(QStringLiteral("Header"));
    sheet.ApplySheetLook();
    sheet.show();
    sheet.SetActivePage(0);
    const QImage header = sheet.PageHeader()->grab().toImage();
    ASSERT_GT(header.height(), 48);
    // One known format with an alpha channel, so transparency can be read for each pixel.
    const QImage icon = sheet.GetPageIcon(0).toImage().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0, same = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            // Pixels that are not fully opaque blend with the header's background and cannot be
            // compared.
            if (qAlpha(icon.pixel(x, y)) < 255)
                continue;
            ++opaque;
            // The icon stands 5 pixels from the left and is centred vertically: in a header 60
            // high it would begin at y = 6.
            same += header.pixel(5 + x, (header.height() - 48) / 2 + y) == icon.pixel(x, y) ? 1 : 0;
        }
    }
    // Without this an empty icon would pass, with 0 equal pixels out of 0.
    ASSERT_GT(opaque, 100);
    EXPECT_EQ(same, opaque);
}

TEST(SerialDevicePropPageTest, ThePortNumberStandsWithoutComAndOKPutsItBack)
{
    // No device: the members are filled by hand, and Create then loads them into the controls.
    CSerialDevicePropPage page(nullptr);
    page.m_strCOMPort = "COM12";
    page.m_nBaudRate = 19200;
    page.m_nDataBits = 8;
    page.m_nParity = 9; // no item: the selection stays as it is
    page.m_nStopBits = 1;
    page.m_nFlowControl = 1;
    page.Create();
    EXPECT_EQ(page.PortEdit()->text(), QStringLiteral("12"));
    EXPECT_EQ(page.ParityCombo()->currentIndex(), -1);
    EXPECT_EQ(page.StopBitsCombo()->currentText(), QStringLiteral("1.5"));
    EXPECT_EQ(page.FlowControlCombo()->currentText(), QStringLiteral("Software"));
    // Digits only; the spin steps within 1 to 256 and marks the page.
    TypeInto(page.PortEdit(), QStringLiteral("2a5x6"));
    // The letters were dropped and 2, 5 and 6 kept.
    EXPECT_EQ(page.PortEdit()->text(), QStringLiteral("256"));
    Click(page.PortSpin()->UpButton());
    // 256 is the upper limit, so stepping up changes nothing.
    EXPECT_EQ(page.PortEdit()->text(), QStringLiteral("256"));
    Click(page.PortSpin()->DownButton());
    EXPECT_EQ(page.PortEdit()->text(), QStringLiteral("255"));
    EXPECT_TRUE(page.IsModified());
    page.OnOK();
    // OnOK puts "COM" in front of the number again.
    EXPECT_EQ(page.m_strCOMPort, "COM255");
    EXPECT_EQ(page.m_nBaudRate, 19200);
    // Nothing was selected for parity 9, so the member keeps its number and is not set to -1.
    EXPECT_EQ(page.m_nParity, 9);
    EXPECT_EQ(page.m_nStopBits, 1);
    // A page without a device ignores Default.
    EXPECT_EQ(KyUi::SendMessage(&page, CSerialPropertySheet::kRestoreDefaultsMessage, 0, 0), 1);
    // The message is answered with 1 although there is nothing to take defaults from, and the
    // members stay as they are.
    EXPECT_EQ(page.m_strCOMPort, "COM255");
}

TEST(CounterDevicePropPageTest, ThePeriodStepsByAMillisecondWithinItsLimitsAndTypedValuesRound)
{
    CounterTest::Manager manager;
    auto device = manager.MakeModel(kModel);
    CCounterDevicePropPage page(QStringLiteral("KA"), device.get());
    struct Case
    {
        int period;
        bool up;
        const char* shown;
    };
    // Steps stay within 50 to 9999 ms: 9999 cannot go up, 51 down gives 50, and 20, already below
    // the limit, is brought up to 0.050.
    const Case steps[] = {{100, true, "0.101"}, {9999, true, "9.999"}, {9998, true, "9.999"},
                          {50, false, "0.050"}, {51, false, "0.050"}, {20, false, "0.050"}};
    page.Create();
    for (const Case& c : steps) {
        page.m_nPeriod = c.period;
        // Setting the member alone does not change the edit; LoadControls carries it over before
        // the click.
        page.LoadControls();
        Click(c.up ? page.PeriodSpin()->UpButton() : page.PeriodSpin()->DownButton());
        EXPECT_EQ(page.PeriodEdit()->text(), QString::fromLatin1(c.shown)) << c.period;
    }
    // One digit, the point and three digits, which is why the typed keys below hold no point.
    EXPECT_TRUE(page.PeriodEdit()->inputMask().startsWith(QStringLiteral("9.999")));
    // Typed values are not held to the spin limits: "0000" gives 0. They are rounded, because
    // 1.001 times 1000 can fall just below 1001 in floating point, and cutting off the fraction
    // would lose a millisecond.
    const std::pair<const char*, int> typed[] = {{"1001", 1001}, {"0000", 0}, {"9999", 9999}, {"0101", 101}};
    for (const auto& [keys, period] : typed) {
        page.PeriodEdit()->setFocus();
        // The mask overwrites digits from the cursor on, so typing has to begin at the first one.
        page.PeriodEdit()->home(false);
        QTest::keyClicks(page.PeriodEdit(), QString::fromLatin1(keys));
        page.OnOK();
        EXPECT_EQ(page.m_nPeriod, period) << page.PeriodEdit()->text().toStdString();
    }
}

TEST(CounterDevicePropPageTest, DefaultsResetThePeriodButKeepTheUnit)
{
    CounterTest::Manager manager;
    auto device = manager.MakeModel(kModel);
    device->GetCounterProperties()->SetUnit(5);
    device->GetCounterProperties()->SetUpdatePeriod(777);
    CCounterDevicePropPage page(QString(), device.get());
    EXPECT_EQ(page.GetTitle(), QString::fromUtf8("카운터"));
    // The page works on its own members and not on the device's settings, so the same values are
    // given to both.
    page.m_nUnit = 5;
    page.m_nPeriod = 777;
    page.Create();
    EXPECT_EQ(page.PeriodEdit()->text(), QStringLiteral("0.777"));
    // Marked by hand to see that taking the defaults clears the mark again.
    page.SetModified();
    // Sent directly to the page, without a sheet around it.
    EXPECT_EQ(KyUi::SendMessage(&page, CSerialPropertySheet::kRestoreDefaultsMessage, 0, 0), 1);
    EXPECT_FALSE(page.IsModified());
    EXPECT_EQ(page.m_nPeriod, 100);
    // The unit is the user's choice of display and not reset, unlike the period, which goes from
    // 777 to 100.
    EXPECT_EQ(page.m_nUnit, 5);
    EXPECT_EQ(page.PeriodEdit()->text(), QStringLiteral("0.100"));
    EXPECT_EQ(page.UnitCombo()->currentIndex(), 5);
    // The device takes the default at once, without waiting for OK, so a later Cancel does not
    // bring 777 back.
    EXPECT_EQ(device->GetCounterProperties()->GetUpdatePeriod(), 100);
}

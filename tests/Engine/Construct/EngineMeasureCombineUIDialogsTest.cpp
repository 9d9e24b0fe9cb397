// The construction option dialogs as a user meets them on the offscreen
// platform: first-use values, range checks at OK, the offset's move check,
// what is stored and shown again, cancelling, the up-downs, and the
// manager's inquiry through them.

#include "Engine/Construct/EngineMeasureCombineManager.h"
#include "Engine/Construct/EngineMeasureCombineUIAlignKeyDlg.h"
#include "Engine/Construct/EngineMeasureCombineUICircleTangentDlg.h"
#include "Engine/Construct/EngineMeasureCombineUIOffsetDlg.h"
#include "Engine/Construct/EngineMeasureCombineUISegmentpointAngleDlg.h"
#include "Engine/Construct/EngineMeasureCombineUISegmentpointEvenDlg.h"
#include "Engine/Construct/EngineMeasureCombineUISegmentpointPercentDlg.h"
#include "Engine/Draw/RegistryDouble.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "Platform/Registry/KyRegistry.h"
#include "tests/Engine/Construct/CombineManagerTestSupport.h"
#include "tests/Engine/Construct/CombineTestSupport.h"
#include "tests/Support/TestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using CombineManagerTest::Calibrate;
using CombineManagerTest::WithModal;

namespace {

using MakeDialog = std::function<std::unique_ptr<CombineOptionDialog>()>;

// Turns a dialog type into a function that builds one, so that tables can list different dialogs
// side by side. No widget is created while a table is filled. Each call gives a new dialog, which
// then takes its first values from whatever is stored at that moment.
template <typename Dialog> MakeDialog Maker()
{
    return [] { return std::make_unique<Dialog>(); };
}

// Fixture for dialogs that keep their entries in the registry. It sets the names that the storage
// path is made of, and its helpers find controls by object name, which is the control's id as
// text, and read back what a dialog has stored.
class DialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Key() builds its path from the same two names. If they differed, the checks that nothing
        // was stored would pass without looking in the right place.
        EngineApplicationManager()->SetSolutionName(L"Tolm", L"Corvane");
        // The recorded message boxes outlast a test, so they are emptied before the boxes are
        // counted.
        KyTest::ClearMessageBoxes();
    }

    // Shows the dialog without a modal loop, so the test goes on and can work the controls itself.
    // The ASSERT leaves just this helper, not the test that called it.
    static void Open(QDialog& dialog)
    {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
    // Gives null when the dialog has no edit field of that id.
    static QLineEdit* Edit(QDialog& dialog, const char* id) { return dialog.findChild<QLineEdit*>(id); }
    // The OK button carries the object name "1". The click goes through the real button, so the
    // dialog's own checks run before it closes.
    static void ClickOk(QDialog& dialog) { QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton); }
    // Without create a key that does not exist gives null, and the tests use that as proof that a
    // dialog has written nothing.
    static std::unique_ptr<CKyRegistryKey> Key(const wchar_t* subKey, bool create = false)
    {
        return CKyRegistryKey::Open(std::wstring(L"SOFTWARE\\Corvane\\Tolm\\") + subKey, create);
    }
    // Gives no value when the key or the entry is missing or its bytes are not a stored double, so
    // these cases stay distinct from a stored 0.
    static std::optional<double> StoredDouble(const wchar_t* subKey, const wchar_t* name)
    {
        auto key = Key(subKey);
        if (!key)
            return std::nullopt;
        auto bytes = key->ReadBinary(name);
        return bytes ? RegistryDouble::FromBytes(*bytes) : std::nullopt;
    }
};

TEST_F(DialogTest, FirstUseShowsTheDefaultsUnderTheirIdsAndTexts)
{
    struct Case
    {
        MakeDialog make;
        const char* caption;
        // Pairs of an edit field's id and the text it must show on first use.
        std::vector<std::pair<const char*, const char*>> fields;
    };
    const Case cases[] = {
        {Maker<CEngineMeasureCombineUISegmentpointEvenDlg>(), "분할점 옵션", {{"8025", "2"}}},
        {Maker<CEngineMeasureCombineUISegmentpointPercentDlg>(), "분할점 옵션", {{"8025", "50"}}},
        {Maker<CEngineMeasureCombineUISegmentpointAngleDlg>(), "분할점 옵션", {{"8025", "0"}}},
        {Maker<CEngineMeasureCombineUICircleTangentDlg>(), "접선 옵션", {}},
        {Maker<CEngineMeasureCombineUIOffsetDlg>(), "오프셋 옵션", {{"8081", "0"}, {"8083", "0"}, {"8085", "0"}}},
        {Maker<CEngineMeasureCombineUIAlignKeyDlg>(), "키입력 정렬 옵션",
         {{"8081", "0"}, {"8083", "0"}, {"8085", "0"}, {"8088", "0"}}},
    };
    for (const Case& c : cases) {
        auto dialog = c.make();
        SCOPED_TRACE(dialog->GetTemplateId());
        Open(*dialog);
        EXPECT_EQ(dialog->objectName(), QString::number(dialog->GetTemplateId()));
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(dialog->findChild<QPushButton*>("1")->text(), QString::fromUtf8("확인"));
        // OK is the sole push button. There is no Cancel button, so a dialog is left without
        // storing by Escape or by closing its window.
        EXPECT_EQ(dialog->findChildren<QPushButton*>().size(), 1);
        for (const auto& [id, text] : c.fields) {
            ASSERT_NE(Edit(*dialog, id), nullptr) << id;
            EXPECT_EQ(Edit(*dialog, id)->text(), text) << id;
            // Each edit field is paired with an up-down whose id is one higher, for example 8025
            // with 8026.
            EXPECT_NE(dialog->findChild<CombineUpDown*>(QString::number(QString(id).toInt() + 1)), nullptr) << id;
        }
    }
    // The tangent dialog has two radio buttons and no edit fields, so the table leaves its
    // contents to these checks. The inner tangent, 8114, is the first choice.
    CEngineMeasureCombineUICircleTangentDlg tangent;
    Open(tangent);
    EXPECT_TRUE(tangent.findChild<QRadioButton*>("8114")->isChecked());
    EXPECT_EQ(tangent.findChild<QRadioButton*>("8114")->text(), QString::fromUtf8("공통내접선"));
    EXPECT_FALSE(tangent.findChild<QRadioButton*>("8115")->isChecked());
}

TEST_F(DialogTest, UnitListOpensOnTheCurrentUnit)
{
    struct Case
    {
        bool calibrate;
        int unit;
        int shown;
    };
    // Uncalibrated first: the fresh process has no node and shows pixels.
    const Case cases[] = {{false, 0, 2}, {true, 7, 7}, {true, 0, 0}, {true, -1, 2}, {true, 11, 2}};
    // The calibration set in one round stays in force for the next, so the order of the cases
    // matters. The list has the indexes 0 to 10. The units −1 and 11 lie just outside and fall
    // back to index 2, as does the case without a calibration.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        if (c.calibrate)
            Calibrate(2.0, c.unit);
        for (const MakeDialog& make :
             {Maker<CEngineMeasureCombineUIOffsetDlg>(), Maker<CEngineMeasureCombineUIAlignKeyDlg>()}) {
            auto dialog = make();
            Open(*dialog);
            QComboBox* units = dialog->findChild<QComboBox*>("8087");
            ASSERT_NE(units, nullptr);
            EXPECT_EQ(units->currentIndex(), c.shown);
            ASSERT_EQ(units->count(), 11);
            EXPECT_EQ(units->itemText(0), "NanoMeter");
            EXPECT_EQ(units->itemText(2), "MilliMeter");
            EXPECT_EQ(units->itemText(6), "Mil");
            EXPECT_EQ(units->itemText(10), "Mile");
        }
    }
}

// One text typed into one field of a dialog, and whether OK must accept it.
struct RangeCase
{
    // Also becomes the last part of the test's name, so it has to be unique and made of letters
    // and digits.
    const char* name;
    MakeDialog make;
    const char* field;
    const char* text;
    bool accepted;
};

// GoogleTest finds this overload by the argument's type and uses it in its messages. Without it,
// the parameter would be printed as raw bytes.
void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << c.name;
}

// Joins the dialog fixture with the parameter interface, so that SetUp and the helpers serve each
// range case too.
class DialogRange : public DialogTest, public testing::WithParamInterface<RangeCase>
{
};

TEST_P(DialogRange, OkChecksTheFieldsRange)
{
    const RangeCase& c = GetParam();
    auto dialog = c.make();
    Open(*dialog);
    // The offset needs a move in the plane to pass beyond the range check.
    if (dialog->GetTemplateId() == CEngineMeasureCombineUIOffsetDlg::IDD && std::string(c.field) != "8081")
        Edit(*dialog, "8081")->setText("1");
    // Set after the move above, so the text under test is the last entry made. When the field is
    // 8081 itself, nothing else has been entered.
    Edit(*dialog, c.field)->setText(c.text);
    ClickOk(*dialog);
    const auto boxes = KyTest::MessageBoxes();
    if (c.accepted) {
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_FALSE(dialog->isVisible());
    } else {
        ASSERT_EQ(boxes.size(), 1u);
        // The resource key is made of the dialog's and the field's numbers. For dialog 8003 and
        // field 8025 it is dlg8003.8025.range.
        const std::wstring key = L"dlg" + std::to_wstring(dialog->GetTemplateId()) + L"." +
                                 QString(c.field).toStdWString() + L".range";
        EXPECT_EQ(boxes[0].text, EngineResourceManager()->GetResourceText(key));
        // Guards the comparison before it: a resource that is missing could give an empty text on
        // both sides, and they would then agree.
        EXPECT_FALSE(boxes[0].text.empty());
        // A refused entry leaves the dialog open, so the user can correct it.
        EXPECT_TRUE(dialog->isVisible());
        // Nothing is written.
        for (const wchar_t* subKey : {L"CombineOption", L"OffsetOption", L"AlignKeyOption"})
            EXPECT_EQ(Key(subKey), nullptr);
    }
}

// The cases sit on and just beyond the limits: whole numbers from 2 to 1000 for the even division,
// at most 100 for the percentage, at most 360 for the angle, ±100000 for offsets and −360 as the
// lowest angle of the key alignment. The texts "nan" and "inf" can pass as numbers when parsed, so
// they must be caught by the range check.
INSTANTIATE_TEST_SUITE_P(
    Fields, DialogRange,
    testing::Values(
        RangeCase{"EvenOne", Maker<CEngineMeasureCombineUISegmentpointEvenDlg>(), "8025", "1", false},
        RangeCase{"EvenTwo", Maker<CEngineMeasureCombineUISegmentpointEvenDlg>(), "8025", "2", true},
        RangeCase{"EvenThousand", Maker<CEngineMeasureCombineUISegmentpointEvenDlg>(), "8025", "1000", true},
        RangeCase{"EvenThousandOne", Maker<CEngineMeasureCombineUISegmentpointEvenDlg>(), "8025", "1001", false},
        RangeCase{"EvenFraction", Maker<CEngineMeasureCombineUISegmentpointEvenDlg>(), "8025", "2.5", false},
        RangeCase{"EvenText", Maker<CEngineMeasureCombineUISegmentpointEvenDlg>(), "8025", "abc", false},
        RangeCase{"PercentBelow", Maker<CEngineMeasureCombineUISegmentpointPercentDlg>(), "8025", "-0.5", false},
        RangeCase{"PercentTop", Maker<CEngineMeasureCombineUISegmentpointPercentDlg>(), "8025", "100", true},
        RangeCase{"PercentNaN", Maker<CEngineMeasureCombineUISegmentpointPercentDlg>(), "8025", "nan", false},
        RangeCase{"Angle360", Maker<CEngineMeasureCombineUISegmentpointAngleDlg>(), "8025", "360", true},
        RangeCase{"Angle361", Maker<CEngineMeasureCombineUISegmentpointAngleDlg>(), "8025", "361", false},
        RangeCase{"AngleInfinite", Maker<CEngineMeasureCombineUISegmentpointAngleDlg>(), "8025", "inf", false},
        RangeCase{"AngleEmpty", Maker<CEngineMeasureCombineUISegmentpointAngleDlg>(), "8025", "", false},
        RangeCase{"OffsetX", Maker<CEngineMeasureCombineUIOffsetDlg>(), "8081", "100000.5", false},
        RangeCase{"OffsetYLowest", Maker<CEngineMeasureCombineUIOffsetDlg>(), "8083", "-100000", true},
        RangeCase{"OffsetZ", Maker<CEngineMeasureCombineUIOffsetDlg>(), "8085", "1e6", false},
        RangeCase{"KeyAngle", Maker<CEngineMeasureCombineUIAlignKeyDlg>(), "8088", "-361", false},
        RangeCase{"KeyAngleLowest", Maker<CEngineMeasureCombineUIAlignKeyDlg>(), "8088", "-360", true},
        RangeCase{"KeyY", Maker<CEngineMeasureCombineUIAlignKeyDlg>(), "8083", "x1", false}),
    [](const testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

TEST_F(DialogTest, OffsetMustMoveInThePlane)
{
    // The message box takes its caption from the application's name, which is compared below.
    QCoreApplication::setApplicationName("Velkaro");
    struct Case
    {
        const char* x;
        const char* y;
        const char* z;
        bool accepted;
    };
    // A move in z alone does not count, and neither do 1e-8 in x or 1e-9 in y, although they are
    // not zero. The accepted case has to come last because it creates the OffsetOption key, which
    // the refused cases expect to be missing.
    const Case cases[] = {{"0", "0", "5", false}, {"0.00000001", "0", "0", false}, {"0", "-1e-9", "0", false},
                          {"0.001", "0", "0", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // Emptied for each case, since the check below expects exactly one box from the current
        // click.
        KyTest::ClearMessageBoxes();
        CEngineMeasureCombineUIOffsetDlg dialog;
        Open(dialog);
        Edit(dialog, "8081")->setText(c.x);
        Edit(dialog, "8083")->setText(c.y);
        Edit(dialog, "8085")->setText(c.z);
        ClickOk(dialog);
        const auto boxes = KyTest::MessageBoxes();
        if (c.accepted) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_DOUBLE_EQ(*StoredDouble(L"OffsetOption", L"X"), 0.001);
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, QString::fromUtf8("오프셋 생성은 반드시 좌표 이동을 해야만 합니다.").toStdWString());
            EXPECT_EQ(boxes[0].caption, L"Velkaro");
            // The low four bits of the type hold the set of buttons. The mask leaves out the icon
            // and other flags.
            EXPECT_EQ(boxes[0].type & 0xF, KyUi::MB_OK);
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(Key(L"OffsetOption"), nullptr);
        }
    }
}

TEST_F(DialogTest, AcceptedEntriesAreStoredAndShownOnReopening)
{
    // Makes micrometres the current unit, index 1 in the unit list. The last check of this test
    // depends on it.
    Calibrate(2.0, CEngineCalibrationManager::kMicrometre);
    {
        CEngineMeasureCombineUISegmentpointEvenDlg even;
        Open(even);
        // The blanks around the number must be ignored: the value becomes 7.
        Edit(even, "8025")->setText(" 7 ");
        ClickOk(even);
        EXPECT_EQ(even.m_nNumOfPt, 7);
        CEngineMeasureCombineUISegmentpointPercentDlg percent;
        Open(percent);
        Edit(percent, "8025")->setText("12.5");
        ClickOk(percent);
        CEngineMeasureCombineUICircleTangentDlg tangent;
        Open(tangent);
        // The second radio button stands for the option value 1, which is what is kept in the
        // member and in the store.
        tangent.findChild<QRadioButton*>("8115")->click();
        ClickOk(tangent);
        EXPECT_EQ(tangent.m_nTangentOption, 1);
        CEngineMeasureCombineUIAlignKeyDlg key;
        Open(key);
        Edit(key, "8081")->setText("-3.25");
        Edit(key, "8085")->setText("4");
        Edit(key, "8088")->setText("45");
        // Differs from the calibrated unit on purpose, so that the reopened dialog shows whether
        // the choice was stored.
        key.findChild<QComboBox*>("8087")->setCurrentIndex(7);
        ClickOk(key);
        EXPECT_EQ(key.m_nUnit, 7);
    }
    auto combine = Key(L"CombineOption");
    ASSERT_TRUE(combine);
    EXPECT_EQ(combine->ReadInt(L"SegmentPointEvelyNumOfPt"), 7u);
    EXPECT_EQ(combine->ReadInt(L"LineCircleTangentOption"), 1u);
    EXPECT_DOUBLE_EQ(*StoredDouble(L"CombineOption", L"SegmentPointPercentOfPt"), 12.5);
    // The angle dialog was not opened here. A dialog writes its own entry and must not create
    // those of the others under the shared key.
    EXPECT_FALSE(combine->HasValue(L"SegmentPointAngleOfPt"));
    EXPECT_DOUBLE_EQ(*StoredDouble(L"AlignKeyOption", L"ANGLE"), 45.0);
    EXPECT_EQ(Key(L"AlignKeyOption")->ValueNames().size(), 4u);  // the unit is not kept

    // The dialogs of the block above are destroyed by now, so the new ones can get these values
    // from the store alone.
    CEngineMeasureCombineUISegmentpointEvenDlg even;
    Open(even);
    EXPECT_EQ(Edit(even, "8025")->text(), "7");
    CEngineMeasureCombineUISegmentpointPercentDlg percent;
    Open(percent);
    EXPECT_EQ(Edit(percent, "8025")->text(), "12.5");
    CEngineMeasureCombineUICircleTangentDlg tangent;
    Open(tangent);
    EXPECT_TRUE(tangent.findChild<QRadioButton*>("8115")->isChecked());
    CEngineMeasureCombineUIAlignKeyDlg key;
    Open(key);
    EXPECT_EQ(Edit(key, "8081")->text(), "-3.25");
    EXPECT_EQ(Edit(key, "8085")->text(), "4");
    EXPECT_EQ(Edit(key, "8088")->text(), "45");
    // The list is back at index 1, the calibrated micrometres, although 7 was chosen and accepted
    // before.
    EXPECT_EQ(key.findChild<QComboBox*>("8087")->currentIndex(), 1);
}

TEST_F(DialogTest, EscapeAndClosingCancelAndStoreNothing)
{
    for (bool escape : {true, false}) {
        CEngineMeasureCombineUISegmentpointAngleDlg dialog;
        int answer = 0;
        // DoModal does not return until the dialog closes, so the typing and cancelling are passed
        // in as a function that is run while the dialog is up.
        WithModal(
            [&](QWidget* modal) {
                // 90 is a valid angle and OK would have stored it. The empty store can therefore
                // be put down to the cancelling.
                Edit(dialog, "8025")->setText("90");
                if (escape)
                    QTest::keyClick(modal, Qt::Key_Escape);
                else
                    modal->close();
            },
            [&] { answer = dialog.DoModal(); });
        EXPECT_EQ(answer, KyUi::IDCANCEL);
        // The typed text must not reach the member either, which keeps its first value of 0.
        EXPECT_DOUBLE_EQ(dialog.m_dAngle, 0.0);
        EXPECT_EQ(Key(L"CombineOption"), nullptr);
    }
}

TEST_F(DialogTest, StoredValuesOfTheWrongKindKeepTheDefaults)
{
    // The key is created by the test itself, as no dialog has stored anything yet.
    auto key = Key(L"CombineOption", true);
    ASSERT_TRUE(key);
    // The store keeps numbers as text, so a text that is no number is the wrong kind.
    key->WriteString(L"SegmentPointEvelyNumOfPt", L"seven");
    // Has the right size for a double but is not a number, so checking the length alone would let
    // it through.
    key->WriteBinary(L"SegmentPointPercentOfPt", RegistryDouble::ToBytes(std::nan("")));
    // Three bytes are too few for a double.
    key->WriteBinary(L"SegmentPointAngleOfPt", {1, 2, 3});
    // The two radio buttons stand for 0 and 1, so 2 names neither and the first one stays chosen.
    key->WriteInt(L"LineCircleTangentOption", 2);
    auto offset = Key(L"OffsetOption", true);
    // X is a proper double beyond the limit of 100000, Y is an integer where bytes are expected,
    // and Z is good. Each entry is judged by itself: X and Y fall back to 0 while Z still shows
    // −2.5.
    offset->WriteBinary(L"X", RegistryDouble::ToBytes(200000.0));
    offset->WriteInt(L"Y", 4);
    offset->WriteBinary(L"Z", RegistryDouble::ToBytes(-2.5));
    CEngineMeasureCombineUISegmentpointEvenDlg even;
    Open(even);
    EXPECT_EQ(Edit(even, "8025")->text(), "2");
    CEngineMeasureCombineUISegmentpointPercentDlg percent;
    Open(percent);
    EXPECT_EQ(Edit(percent, "8025")->text(), "50");
    CEngineMeasureCombineUISegmentpointAngleDlg angle;
    Open(angle);
    EXPECT_EQ(Edit(angle, "8025")->text(), "0");
    CEngineMeasureCombineUICircleTangentDlg tangent;
    Open(tangent);
    EXPECT_TRUE(tangent.findChild<QRadioButton*>("8114")->isChecked());
    CEngineMeasureCombineUIOffsetDlg offsetDialog;
    Open(offsetDialog);
    EXPECT_EQ(Edit(offsetDialog, "8081")->text(), "0");
    EXPECT_EQ(Edit(offsetDialog, "8083")->text(), "0");
    EXPECT_EQ(Edit(offsetDialog, "8085")->text(), "-2.5");
}

TEST_F(DialogTest, UpDownStepsByOneAndStopsAtItsRange)
{
    CEngineMeasureCombineUISegmentpointAngleDlg dialog;
    Open(dialog);
    QLineEdit* edit = Edit(dialog, "8025");
    auto* upDown = dialog.findChild<CombineUpDown*>("8026");
    ASSERT_TRUE(edit && upDown);
    EXPECT_EQ(upDown->GetLower(), 0.0);
    EXPECT_EQ(upDown->GetUpper(), 360.0);
    // Steps are of 1 and are cut off at the limit: 358.5 goes to 359.5, then to 360 and not 360.5,
    // and a third click changes nothing.
    edit->setText("358.5");
    QTest::mouseClick(upDown->UpButton(), Qt::LeftButton);
    EXPECT_EQ(edit->text(), "359.5");
    QTest::mouseClick(upDown->UpButton(), Qt::LeftButton);
    EXPECT_EQ(edit->text(), "360");
    QTest::mouseClick(upDown->UpButton(), Qt::LeftButton);
    EXPECT_EQ(edit->text(), "360");
    edit->setText("0.5");
    edit->setFocus();
    // The arrow keys pressed in the edit field work the up-down as its buttons do. From 0.5 a step
    // down would give −0.5 and stops at 0.
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(edit->text(), "0");
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(edit->text(), "0");
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->text(), "1");
    // Text that is no number steps from the bottom of the range.
    edit->setText("abc");
    QTest::mouseClick(upDown->UpButton(), Qt::LeftButton);
    EXPECT_EQ(edit->text(), "1");

    // The range of the even division starts at 2, its first value, so a step down has no effect.
    // From 999 two steps up end at 1000.
    CEngineMeasureCombineUISegmentpointEvenDlg even;
    Open(even);
    auto* evenUpDown = even.findChild<CombineUpDown*>("8026");
    QTest::mouseClick(evenUpDown->DownButton(), Qt::LeftButton);
    EXPECT_EQ(Edit(even, "8025")->text(), "2");
    Edit(even, "8025")->setText("999");
    QTest::mouseClick(evenUpDown->UpButton(), Qt::LeftButton);
    QTest::mouseClick(evenUpDown->UpButton(), Qt::LeftButton);
    EXPECT_EQ(Edit(even, "8025")->text(), "1000");
}

// The manager's inquiry answers what the dialogs give.
TEST_F(DialogTest, InquiryFillsTheOptionFromTheDialogs)
{
    // Makes millimetres the current unit, so the offset dialog opens on them and the lengths typed
    // below are read as millimetres.
    Calibrate(2.0, CEngineCalibrationManager::kMillimetre);
    CEngineMeasureCombineManager manager;
    struct Case
    {
        const char* name;
        CEngineMeasureCombineOption option;
        const char* dialog;  // null: none shown
        // Left empty where no dialog is expected. It is called from within a shown dialog, so an
        // empty one is not reached in those cases.
        std::function<void(QWidget*)> fill;
        bool accept;
        int answer;
        std::function<void(const CEngineMeasureCombineOption&)> check;
    };
    // The function that is returned captures the two pointers by value. They point to string
    // literals, which last as long as the program does.
    auto setText = [](const char* id, const char* text) {
        return [=](QWidget* d) { d->findChild<QLineEdit*>(id)->setText(text); };
    };
    // The second number is the set of option bits and the third the mask passed along with them.
    // Bits 6 are 2 and 4 together, both sides of the tangent.
    auto tangentOption = [](uint32_t bits, uint32_t mask) { return CombineTest::Option(10006, bits, mask); };
    // With both tangent bits set the dialog decides, and the answer is 2 for the inner or 4 for
    // the outer one. With one bit there is nothing to ask. For 10005 the bits 1, 2 and 4 choose
    // the even, percentage and angle dialogs, and with no bit set the inquiry answers 0 without
    // showing one.
    const Case cases[] = {
        {"even", CombineTest::Option(10005, 1), "8003", setText("8025", "6"), true, 1,
         [](const auto& o) { EXPECT_DOUBLE_EQ(o.GetDoubleValue(), 6.0); }},
        {"percent", CombineTest::Option(10005, 2), "8004", setText("8025", "33"), true, 1,
         [](const auto& o) { EXPECT_DOUBLE_EQ(o.GetDoubleValue(), 33.0); }},
        {"angle", CombineTest::Option(10005, 4), "8005", setText("8025", "90"), true, 1,
         [](const auto& o) { EXPECT_DOUBLE_EQ(o.GetDoubleValue(), 90.0); }},
        {"angle cancelled", CombineTest::Option(10005, 4), "8005", setText("8025", "90"), false, 0,
         [](const auto& o) { EXPECT_DOUBLE_EQ(o.GetDoubleValue(), 0.0); }},
        {"segment without bits", CombineTest::Option(10005, 0), nullptr, {}, true, 0, [](const auto&) {}},
        {"outer tangent", tangentOption(6, 4), "8163",
         [](QWidget* d) { d->findChild<QRadioButton*>("8115")->click(); }, true, 1,
         [](const auto& o) { EXPECT_EQ(o.GetOption(), 4u); }},
        {"inner tangent", tangentOption(6, 4), "8163",
         [](QWidget* d) { d->findChild<QRadioButton*>("8114")->click(); }, true, 1,
         [](const auto& o) { EXPECT_EQ(o.GetOption(), 2u); }},
        {"one tangent side", tangentOption(4, 4), nullptr, {}, true, 1,
         [](const auto& o) { EXPECT_EQ(o.GetOption(), 4u); }},
        {"line through points", tangentOption(6, 1), nullptr, {}, true, 1, [](const auto&) {}},
        {"offset in mm", CombineTest::Option(11000, 0), "8141",
         [](QWidget* d) {
             d->findChild<QLineEdit*>("8081")->setText("0.5");
             d->findChild<QLineEdit*>("8085")->setText("-2");
         },
         true, 1,
         [](const auto& o) {
             // The vector is kept in micrometres: 0.5 mm becomes 500 and −2 mm becomes −2000,
             // while the untouched y stays 0. The pixel size of 2 does not enter into it.
             ASSERT_EQ(o.GetPointArray()->GetCount(), 1);
             EXPECT_TRUE(CombineTest::Near((*o.GetPointArray())[0], CombineTest::P(500, 0, -2000), 1e-9));
         }},
        {"offset cancelled keeps the vector", CombineTest::Option(11000, 0), "8141", setText("8083", "0.25"), false,
         0, [](const auto& o) { EXPECT_EQ(o.GetPointArray()->GetCount(), 1); }},
        {"distance", CombineTest::Option(10003, 2), nullptr, {}, true, 1, [](const auto&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The inquiry writes into the option it is given, and the table is const, so each case
        // works on a copy.
        CEngineMeasureCombineOption option = c.option;
        // Neither of the two possible answers, so a call that did not take place would be noticed.
        int answer = -1;
        const int shown = WithModal(
            [&](QWidget* dialog) {
                // A dialog's object name is its template number. Where none is expected the
                // comparison with "none" fails and names the dialog that turned up.
                EXPECT_EQ(dialog->objectName(), c.dialog ? c.dialog : "none");
                c.fill(dialog);
                if (c.accept)
                    QTest::mouseClick(dialog->findChild<QPushButton*>("1"), Qt::LeftButton);
                else
                    QTest::keyClick(dialog, Qt::Key_Escape);
            },
            [&] { answer = manager.InquiryCombineOption(option); });
        // Counts the dialogs shown, which also catches a case where the expected one did not
        // appear and its checks were therefore not run.
        EXPECT_EQ(shown, c.dialog ? 1 : 0);
        EXPECT_EQ(answer, c.answer);
        c.check(option);
    }
}

} // namespace

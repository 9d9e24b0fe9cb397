/*
 * Drives the scale bar input dialog through its real controls with simulated keys and clicks.
 * Showing the dialog loads the stored registry values over the preset members, and a value that is
 * missing or out of range leaves its preset alone. OK checks the length, then writes length, unit
 * and weight to the members and the registry, while refusal and Escape leave both untouched. The
 * tests observe this through the controls, the public members, the registry key and the recorded
 * message boxes.
 */
#include "tests/Support/TestSupport.h"

#include "Engine/Draw/EngineDrawObjectScalebarInputDlg.h"
#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "Platform/Registry/KyRegistry.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Gives the eight raw bytes of the double in the machine's own order, the form in which the length
// is stored as a binary value.
std::vector<uint8_t> Bytes(double value)
{
    std::vector<uint8_t> bytes(8);
    std::memcpy(bytes.data(), &value, 8);
    return bytes;
}

class ScalebarDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The registry path is built from these two names, so they must be set before a dialog or
        // a key is opened.
        EngineApplicationManager()->SetSolutionName(L"Tolm", L"Corvane");
        // Tests count the recorded boxes, so the list has to start empty.
        KyTest::ClearMessageBoxes();
    }

    // The dialog as it shows itself, with its controls.
    void Open(CEngineDrawObjectScalebarInputDlg& dialog)
    {
        // Presets must be set before this point, since stored values and presets reach the
        // controls when the dialog is shown.
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // Controls are found by object name. findChild gives null for an unknown name, hence the
        // check of all four below.
        length = dialog.findChild<QLineEdit*>("8089");
        unit = dialog.findChild<QComboBox*>("8087");
        weight = dialog.findChild<QSpinBox*>("8112");
        ok = dialog.findChild<QPushButton*>("1");
        ASSERT_TRUE(length && unit && weight && ok);
    }

    // Gives null when the key does not exist and create is false, which is how the tests see that
    // nothing was written.
    static std::unique_ptr<CKyRegistryKey> Key(bool create = false)
    {
        return CEngineDrawObjectScalebarInputDlg::OpenRegistryKey(create);
    }

    // These point to children of the dialog opened last and dangle once it is destroyed, so each
    // new dialog needs its own Open().
    QLineEdit* length = nullptr;
    QComboBox* unit = nullptr;
    QSpinBox* weight = nullptr;
    QPushButton* ok = nullptr;
};

// The second name passed to SetSolutionName comes before the first one in the path.
TEST_F(ScalebarDialogTest, KeyLivesUnderTheEnginesRegistryKey)
{
    EXPECT_EQ(CEngineDrawObjectScalebarInputDlg::RegistryKeyPath(), L"SOFTWARE\\Corvane\\Tolm\\Scalebar");
}

TEST_F(ScalebarDialogTest, WithoutStoredValuesShowsTheDefaults)
{
    CEngineDrawObjectScalebarInputDlg dialog;
    EXPECT_DOUBLE_EQ(dialog.m_dLength, 1.0);
    EXPECT_EQ(dialog.m_nUnit, 2);
    EXPECT_EQ(dialog.m_nWeight, 1);
    Open(dialog);
    EXPECT_EQ(length->text(), "1");
    EXPECT_EQ(unit->currentIndex(), 2);
    // Eleven entries make 0 to 10 the valid unit indices.
    EXPECT_EQ(unit->count(), 11);
    EXPECT_EQ(weight->value(), 1);
    EXPECT_EQ(weight->minimum(), 1);
    EXPECT_EQ(weight->maximum(), 100);
    EXPECT_TRUE(ok->isDefault());
}

// The first dialog is gone before the language changes, so the test makes no demand on one that is
// already open.
TEST_F(ScalebarDialogTest, TextsComeFromTheLanguageLibrary)
{
    {
        CEngineDrawObjectScalebarInputDlg dialog;
        Open(dialog);
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("스케일 바 입력"));
        EXPECT_EQ(unit->itemText(0), QString::fromUtf8("나노미터(nm)"));
        EXPECT_EQ(unit->itemText(7), QString::fromUtf8("인치(in)"));
        EXPECT_EQ(ok->text(), QString::fromUtf8("확인"));
    }
    ASSERT_EQ(EngineResourceManager()->SetLanguage(CEngineResourceManager::kEnglish), 1);
    CEngineDrawObjectScalebarInputDlg dialog;
    Open(dialog);
    EXPECT_EQ(dialog.windowTitle(), "Scale Bar Input");
    EXPECT_EQ(unit->itemText(10), "Mile(mile)");
    EXPECT_EQ(ok->text(), "OK");
}

TEST_F(ScalebarDialogTest, StoredValuesWinOverThePreset)
{
    auto key = Key(true);
    ASSERT_TRUE(key);
    key->WriteInt(L"LastUnit", 7);
    key->WriteBinary(L"LastLength", Bytes(0.25));
    key->WriteInt(L"LastWeight", 12);
    CEngineDrawObjectScalebarInputDlg dialog;
    dialog.m_dLength = 3.0;
    dialog.m_nUnit = 1;
    dialog.m_nWeight = 2;
    Open(dialog);
    EXPECT_EQ(length->text(), "0.25");
    EXPECT_EQ(unit->currentIndex(), 7);
    EXPECT_EQ(weight->value(), 12);
    // Loading also updates the member, not just the control, so the preset unit 1 is lost as soon
    // as the dialog shows.
    EXPECT_EQ(dialog.m_nUnit, 7);
}

// One unusable registry value, written by a function because the cases differ in value type as
// well as in value.
struct StoredCase
{
    // Becomes part of the test name, so it must be unique and hold nothing but letters, digits and
    // underscores.
    const char* name;
    std::function<void(CKyRegistryKey&)> store;
};

class ScalebarDialogStored : public ScalebarDialogTest, public testing::WithParamInterface<StoredCase>
{
};

// Each case stores one bad value and leaves the others out, so all three presets have to survive.
TEST_P(ScalebarDialogStored, ValueOutOfRangeLeavesThePreset)
{
    auto key = Key(true);
    ASSERT_TRUE(key);
    GetParam().store(*key);
    CEngineDrawObjectScalebarInputDlg dialog;
    dialog.m_dLength = 3.0;
    dialog.m_nUnit = 1;
    dialog.m_nWeight = 2;
    Open(dialog);
    EXPECT_EQ(length->text(), "3");
    EXPECT_EQ(unit->currentIndex(), 1);
    EXPECT_EQ(weight->value(), 2);
}

// The cases sit just outside the limits where they can: 11 is one past the last unit index and 101
// one above the largest weight. 0xFFFFFFFF is -1 when read as a signed int, so a check against the
// upper end alone would miss it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScalebarDialogStored,
    testing::Values(
        StoredCase{"UnitBeyondTheList", [](CKyRegistryKey& k) { k.WriteInt(L"LastUnit", 11); }},
        StoredCase{"NegativeUnit", [](CKyRegistryKey& k) { k.WriteInt(L"LastUnit", 0xFFFFFFFFu); }},
        StoredCase{"NegativeLength", [](CKyRegistryKey& k) { k.WriteBinary(L"LastLength", Bytes(-1.0)); }},
        StoredCase{"LengthTooLarge", [](CKyRegistryKey& k) { k.WriteBinary(L"LastLength", Bytes(1e9)); }},
        StoredCase{"LengthNotANumber",
                   [](CKyRegistryKey& k) {
                       // Comparisons with NaN are false, so a check that merely rejects values
                       // below the minimum or above the maximum would let it through.
                       k.WriteBinary(L"LastLength", Bytes(std::numeric_limits<double>::quiet_NaN()));
                   }},
        StoredCase{"LengthOfSevenBytes",
                   [](CKyRegistryKey& k) { k.WriteBinary(L"LastLength", std::vector<uint8_t>(7, 0x40)); }},
        StoredCase{"LengthAsText", [](CKyRegistryKey& k) { k.WriteString(L"LastLength", L"5"); }},
        StoredCase{"WeightZero", [](CKyRegistryKey& k) { k.WriteInt(L"LastWeight", 0); }},
        StoredCase{"WeightTooLarge", [](CKyRegistryKey& k) { k.WriteInt(L"LastWeight", 101); }}),
    [](const testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.name); });

TEST_F(ScalebarDialogTest, OkStoresTheValuesInTheMembersAndTheRegistry)
{
    CEngineDrawObjectScalebarInputDlg dialog;
    Open(dialog);
    // Typing replaces the selection. Without it the digits would be added to the default text 1.
    length->selectAll();
    QTest::keyClicks(length, "12.5");
    unit->setCurrentIndex(3);
    weight->selectAll();
    QTest::keyClicks(weight, "7");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(dialog.m_dLength, 12.5);
    EXPECT_EQ(dialog.m_nUnit, 3);
    EXPECT_EQ(dialog.m_nWeight, 7);
    auto key = Key();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ReadInt(L"LastUnit"), 3u);
    EXPECT_EQ(key->ReadInt(L"LastWeight"), 7u);
    // Compared byte for byte, so the length must be stored as the full double and not as rounded
    // text.
    EXPECT_EQ(key->ReadBinary(L"LastLength"), Bytes(12.5));
    EXPECT_TRUE(KyTest::MessageBoxes().empty());

    // The next dialog starts from them.
    CEngineDrawObjectScalebarInputDlg next;
    Open(next);
    EXPECT_EQ(length->text(), "12.5");
    EXPECT_EQ(unit->currentIndex(), 3);
    EXPECT_EQ(weight->value(), 7);
}

class ScalebarDialogInvalid : public ScalebarDialogTest, public testing::WithParamInterface<const char*>
{
};

// A refused length shows one message box, keeps the dialog open and changes neither the member nor
// the registry. The key is not even created, so the check has to come before the first write.
TEST_P(ScalebarDialogInvalid, LengthIsRefusedAndTheDialogStaysOpen)
{
    CEngineDrawObjectScalebarInputDlg dialog;
    Open(dialog);
    length->clear();
    QTest::keyClicks(length, GetParam());
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(KyTest::MessageBoxes().size(), 1u);
    EXPECT_EQ(KyTest::MessageBoxes()[0].text, L"0에서 99999999.999 사이의 숫자를 입력하십시오.");
    EXPECT_FALSE(Key());
    EXPECT_DOUBLE_EQ(dialog.m_dLength, 1.0);
}

// Covers text, values beyond either limit, a trailing unit and an empty field. The words nan and
// inf are included because number parsers may accept them as valid doubles.
INSTANTIATE_TEST_SUITE_P(Texts, ScalebarDialogInvalid,
                         testing::Values("abc", "-1", "100000000", "1.5mm", "", "nan", "inf"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Numbered by index, since the texts hold characters such as the
                             // minus sign and the dot that test names may not contain.
                             return "Text" + std::to_string(info.index);
                         });

// Both limits are inclusive. The second dialog opens with the 0 stored by the first, and the
// registry finally holds the upper limit.
TEST_F(ScalebarDialogTest, LengthAtTheLimitsIsTaken)
{
    for (const char* text : {"0", "99999999.999"}) {
        CEngineDrawObjectScalebarInputDlg dialog;
        Open(dialog);
        length->selectAll();
        QTest::keyClicks(length, text);
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << text;
    }
    EXPECT_EQ(Key()->ReadBinary(L"LastLength"), Bytes(99999999.999));
}

// Asks for a value in the range 1 to 100 and not for a certain one, because the spin box decides
// which of the typed digits it takes.
TEST_F(ScalebarDialogTest, WeightOutsideItsRangeCannotBeEntered)
{
    CEngineDrawObjectScalebarInputDlg dialog;
    Open(dialog);
    weight->selectAll();
    QTest::keyClicks(weight, "250");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_GE(dialog.m_nWeight, 1);
    EXPECT_LE(dialog.m_nWeight, 100);
}

// The typed 42 stays in the control and is dropped with the dialog.
TEST_F(ScalebarDialogTest, EscapeCancelsAndWritesNothing)
{
    CEngineDrawObjectScalebarInputDlg dialog;
    Open(dialog);
    length->selectAll();
    QTest::keyClicks(length, "42");
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_DOUBLE_EQ(dialog.m_dLength, 1.0);
    EXPECT_FALSE(Key());
}

} // namespace

// The hardness settings page on the offscreen platform: forces in each unit
// and back, a current force the list lacks, the committed force of an
// unsorted list, the test-force and lens dialogs run from the page, the
// indenters, and the sheet's Default.

#include "Dantrel/Hardness/HardnessDevicePropPage.h"

#include "Dantrel/DantrelResource.h"
#include "Dantrel/Hardness/PopupHardnessLensModifyDlg.h"
#include "Dantrel/Hardness/PopupHardnessTestForceModifyDlg.h"
#include "Dantrel/SerialPropertySheet.h"
#include "Platform/Ui/KyWindowMessage.h"
#include "tests/Dantrel/HardnessTestSupport.h"
#include "tests/Engine/Draw/DialogTestSupport.h"
#include "tests/Support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// In gf and ascending. It also has to equal the default forces of the HM-112, which the last test
// expects after Default.
const std::vector<double> kForces{10, 25, 50, 100, 200, 300, 500, 1000};

// Taken from the resources so that the tests do not depend on its wording. It is the last entry in
// both the force and the lens lists.
QString UserDefined()
{
    return DantrelResource::Text(L"1008");
}

// Includes the user-defined entry at the end, so callers add it to the list they expect.
QStringList Entries(const QComboBox* combo)
{
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    return entries;
}

// A choice of the user: the selection and its notification.
void Choose(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// The dialogs' fields open with a number in them, "0" or "1", so the old text is removed first.
// Real key events are used, so the text passes through whatever the edit does with typed input.
void Type(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// The page filled with the forces and the current force in gf, shown.
void Fill(CHardnessDevicePropPage& page, std::vector<double> forces, double current, int unit = 2)
{
    page.m_arrTestForce = std::move(forces);
    page.m_dCurrentTestForce = current;
    page.m_nTestForceUnit = unit;
    page.Create();
}

// Runs the action on the test-force dialog that the user-defined entry opens.
void WithForceDialog(CHardnessDevicePropPage& page,
                     const std::function<void(CPopupHardnessTestForceModifyDlg&)>& action)
{
    bool opened = false;
    auto driver = DialogTest::WhenDialogOpens([&](QDialog& dialog) {
        auto* forces = qobject_cast<CPopupHardnessTestForceModifyDlg*>(&dialog);
        // A failed assertion leaves only this lambda. opened then stays false, and the check after
        // the choice fails as well.
        ASSERT_NE(forces, nullptr);
        opened = true;
        action(*forces);
    });
    Choose(page.TestForceCombo(), page.TestForceCombo()->count() - 1);
    EXPECT_TRUE(opened);
}

// An accepted entry closes the dialog, so one that is still visible means the text was refused. It
// must be the last step of an action.
void Add(QDialog& dialog, QLineEdit* edit, const char* text, QPushButton* add)
{
    Type(edit, QString::fromLatin1(text));
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible()) << text;
}

// Picks the force at the place from the dialog's delete menu.
void Delete(CPopupHardnessTestForceModifyDlg& dialog, int place)
{
    dialog.DeleteMenu()->actions().at(place)->trigger();
    QCoreApplication::processEvents();
}

void Escape(QDialog& dialog)
{
    QTest::keyClick(&dialog, Qt::Key_Escape);
}

} // namespace

TEST(HardnessDevicePropPageTest, ForcesShowInEachUnitAndComeBackAndTheSelectedOneIsCommitted)
{
    CHardnessDevicePropPage page(nullptr, QStringLiteral("HM"));
    Fill(page, kForces, 10);
    QStringList gf{QStringLiteral("10 gf"),  QStringLiteral("25 gf"),  QStringLiteral("50 gf"),
                   QStringLiteral("100 gf"), QStringLiteral("200 gf"), QStringLiteral("300 gf"),
                   QStringLiteral("500 gf"), QStringLiteral("1000 gf")};
    EXPECT_EQ(Entries(page.TestForceCombo()), gf + QStringList{UserDefined()});
    EXPECT_EQ(page.TestForceCombo()->currentIndex(), 0);
    // The position in this list is not the unit number the page stores: gf is at 2 and stored as
    // 2, but mN is at 3 and stored as 1, and kgf is at 0 and stored as 4.
    EXPECT_EQ(Entries(page.UnitCombo()), (QStringList{"kgf", "N", "gf", "mN"}));
    EXPECT_EQ(page.UnitCombo()->currentIndex(), 2);

    // Checks two entries for each unit: the first, 10 gf, and the fourth, 100 gf.
    struct Step
    {
        int unitIndex;
        const char* first;
        const char* fourth;
    };
    // One gf is 9.80665 mN, so 10 gf is 98.0665 mN. The label shows the double's digits unrounded,
    // hence 98.06649999999999. The steps end in gf, to show that the way through the other units
    // gives back the whole numbers.
    const Step steps[] = {{3, "98.06649999999999 mN", "980.66499999999996 mN"},
                          {0, "0.01 kgf", "0.1 kgf"},
                          {1, "0.0980665 N", "0.980665 N"},
                          {2, "10 gf", "100 gf"}};
    for (const Step& step : steps) {
        Choose(page.UnitCombo(), step.unitIndex);
        EXPECT_EQ(page.TestForceCombo()->itemText(0), QString::fromLatin1(step.first));
        EXPECT_EQ(page.TestForceCombo()->itemText(3), QString::fromLatin1(step.fourth));
        EXPECT_EQ(page.TestForceCombo()->currentIndex(), 0);
        // Eight forces and the user-defined entry: changing the unit relabels the list and adds
        // nothing to it.
        EXPECT_EQ(page.TestForceCombo()->count(), 9);
    }
    EXPECT_EQ(Entries(page.TestForceCombo()), gf + QStringList{UserDefined()});
    EXPECT_TRUE(page.IsModified());

    // 25 gf shown in mN is committed as 25 gf, in the unit shown.
    Choose(page.TestForceCombo(), 1);
    // The unit changes after the force is chosen, so the commit has to lead from a label in mN
    // back to 25.
    Choose(page.UnitCombo(), 3);
    page.OnOK();
    // Compared exactly: a force converted back from its rounded label could miss 25 by the last
    // digit.
    EXPECT_EQ(page.m_dCurrentTestForce, 25);
    EXPECT_EQ(page.m_nTestForceUnit, 1);
    EXPECT_EQ(page.m_arrTestForce, kForces);
}

TEST(HardnessDevicePropPageTest, ListsHandedInOutOfOrderOrWithoutTheCurrentForceCommitTheShownForce)
{
    struct Case
    {
        std::vector<double> forces;
        double current;
        // Without the user-defined entry, which the check adds.
        QStringList shown;
        int selected;
        std::vector<double> committed;
    };
    // In the second case the selection is place 2, 25 gf. After sorting, place 2 holds 50, so
    // committing by place would change the force. The third list has 50 twice: four entries are
    // shown and three are committed.
    const Case cases[] = {
        // The current force joins the list in order.
        {{10, 25, 50}, 15, {"10 gf", "15 gf", "25 gf", "50 gf"}, 1, {10, 15, 25, 50}},
        // Shown in its own order; sorted and thinned on OK, the force selected stays.
        {{50, 10, 25}, 25, {"50 gf", "10 gf", "25 gf"}, 2, {10, 25, 50}},
        {{50, 10, 50, 25}, 10, {"50 gf", "10 gf", "50 gf", "25 gf"}, 1, {10, 25, 50}},
    };
    for (const Case& c : cases) {
        CHardnessDevicePropPage page(nullptr, QStringLiteral("HM"));
        Fill(page, c.forces, c.current);
        EXPECT_EQ(Entries(page.TestForceCombo()), c.shown + QStringList{UserDefined()});
        EXPECT_EQ(page.TestForceCombo()->currentIndex(), c.selected);
        page.OnOK();
        EXPECT_EQ(page.m_dCurrentTestForce, c.current);
        EXPECT_EQ(page.m_arrTestForce, c.committed);
    }
}

TEST(HardnessDevicePropPageTest, TheTestForceDialogAddsSelectsAndDeletesForces)
{
    struct Case
    {
        const char* what;
        // Differs from the expected selection where it can, so that a dialog which changes nothing
        // does not pass by chance.
        int selectedBefore;
        std::function<void(CPopupHardnessTestForceModifyDlg&)> action;
        QStringList shown;
        int selected;
        std::vector<double> forces;
    };
    // A force already in the list is selected and not doubled, and 0 adds no entry. The forces
    // stay ascending, so 20 added to 10 and 25 lands at place 1.
    const Case cases[] = {
        {"30 added in order",
         0,
         [](auto& d) { Add(d, d.ForceEdit(), "30", d.AddButton()); },
         {"10 gf", "25 gf", "30 gf", "50 gf"},
         2,
         {10, 25, 30, 50}},
        {"25 selected",
         0,
         [](auto& d) { Add(d, d.ForceEdit(), "25", d.AddButton()); },
         {"10 gf", "25 gf", "50 gf"},
         1,
         {10, 25, 50}},
        {"0 selects the first",
         2,
         [](auto& d) { Add(d, d.ForceEdit(), "0", d.AddButton()); },
         {"10 gf", "25 gf", "50 gf"},
         0,
         {10, 25, 50}},
        {"Esc selects the entry before",
         2,
         [](auto& d) { Escape(d); },
         {"10 gf", "25 gf", "50 gf"},
         2,
         {10, 25, 50}},
        // Deleting counts also when the dialog ends with Esc; the selected
        // entry gone, the first is selected.
        {"25 deleted",
         1,
         [](auto& d) {
             // Place 1 is 25, the force selected before the dialog opened, so the old selection
             // has nothing to go back to.
             Delete(d, 1);
             Escape(d);
         },
         {"10 gf", "50 gf"},
         0,
         {10, 50}},
        {"50 deleted, 20 added",
         2,
         [](auto& d) {
             // 50 is both deleted and the earlier selection. The force added afterwards decides
             // what is selected, not the fallback to the first entry.
             Delete(d, 2);
             Add(d, d.ForceEdit(), "20", d.AddButton());
         },
         {"10 gf", "20 gf", "25 gf"},
         1,
         {10, 20, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CHardnessDevicePropPage page(nullptr, QStringLiteral("HM"));
        Fill(page, {10, 25, 50}, 10);
        // Opening the dialog moves the combo to its user-defined entry. The page has to remember
        // this earlier choice to return to it on Esc.
        Choose(page.TestForceCombo(), c.selectedBefore);
        WithForceDialog(page, [&](CPopupHardnessTestForceModifyDlg& dialog) {
            EXPECT_EQ(dialog.UnitLabel()->text(), QStringLiteral("gf"));
            // The field starts at 0 and not at the selected force, so confirming it untouched is
            // the same as the "0" case above.
            EXPECT_EQ(dialog.ForceEdit()->text(), QStringLiteral("0"));
            c.action(dialog);
        });
        EXPECT_EQ(Entries(page.TestForceCombo()), c.shown + QStringList{UserDefined()});
        EXPECT_EQ(page.TestForceCombo()->currentIndex(), c.selected);
        page.OnOK();
        EXPECT_EQ(page.m_arrTestForce, c.forces);
        // The shown list is in ascending order in these cases, so the selected place is also the
        // force's place in the committed vector.
        EXPECT_EQ(page.m_dCurrentTestForce, c.forces[static_cast<size_t>(c.selected)]);
    }
}

TEST(HardnessDevicePropPageTest, ForcesTypedInAnotherUnitAreKeptInGramsForce)
{
    CHardnessDevicePropPage page(nullptr, QStringLiteral("HM"));
    // Unit 4 is kgf, while the forces handed in are still gf.
    Fill(page, {10, 100, 1000}, 10, 4);
    EXPECT_EQ(Entries(page.TestForceCombo()),
              (QStringList{"0.01 kgf", "0.1 kgf", "1 kgf"} + QStringList{UserDefined()}));
    WithForceDialog(page, [](CPopupHardnessTestForceModifyDlg& dialog) {
        EXPECT_EQ(dialog.UnitLabel()->text(), QStringLiteral("kgf"));
        // 0.5 kgf is 500 gf, which puts it between 100 and 1000 in the committed list.
        Add(dialog, dialog.ForceEdit(), "0.5", dialog.AddButton());
    });
    EXPECT_EQ(page.TestForceCombo()->currentText(), QStringLiteral("0.5 kgf"));
    page.OnOK();
    EXPECT_EQ(page.m_arrTestForce, (std::vector<double>{10, 100, 500, 1000}));
    EXPECT_EQ(page.m_dCurrentTestForce, 500);
    EXPECT_EQ(page.m_nTestForceUnit, 4);
}

TEST(HardnessDevicePropPageTest, WithOnlyTheUserDefinedEntryLeftTheForceStaysAsItWas)
{
    CHardnessDevicePropPage page(nullptr, QStringLiteral("HM"));
    Fill(page, {10, 25}, 25);
    WithForceDialog(page, [](CPopupHardnessTestForceModifyDlg& dialog) {
        Delete(dialog, 0);
        // Place 0 again: with 10 gone, 25 has moved up to it.
        Delete(dialog, 0);
        EXPECT_TRUE(dialog.DeleteMenu()->actions().isEmpty());
        Escape(dialog);
    });
    EXPECT_EQ(Entries(page.TestForceCombo()), QStringList{UserDefined()});
    page.OnOK();
    EXPECT_TRUE(page.m_arrTestForce.empty());
    // No force is left to select, so OK commits an empty list and leaves the current force at the
    // value handed in.
    EXPECT_EQ(page.m_dCurrentTestForce, 25);
}

TEST(HardnessDevicePropPageTest, LensesShowTheirEntryOrJoinInOrderAndTheLensDialogAddsOne)
{
    CHardnessDevicePropPage page(nullptr, QStringLiteral("HM"));
    // One of each sort: 40 is in the table, 0 means no lens, 15 has to join the list, and 1e-9 is
    // so small that it counts as no lens.
    const double lenses[] = {40, 0, 15, 1e-9};
    std::copy(std::begin(lenses), std::end(lenses), page.m_dLensMagnification);
    Fill(page, kForces, 10);
    const QStringList table{"NONE", "X3", "X5", "X10", "X20", "X30", "X40", "X50", "X100"};
    EXPECT_EQ(Entries(page.LensCombo(0)), table + QStringList{UserDefined()});
    EXPECT_EQ(page.LensCombo(0)->currentText(), QStringLiteral("X40"));
    EXPECT_EQ(page.LensCombo(1)->currentText(), QStringLiteral("NONE"));
    // 15 goes in between X10 at 3 and X20, which moves from 4 to 5.
    EXPECT_EQ(page.LensCombo(2)->currentIndex(), 4);
    EXPECT_EQ(page.LensCombo(2)->currentText(), QStringLiteral("X15"));
    EXPECT_EQ(page.LensCombo(2)->itemText(5), QStringLiteral("X20"));
    EXPECT_EQ(page.LensCombo(3)->currentText(), QStringLiteral("NONE"));

    struct Case
    {
        int lens;
        const char* typed; // none: Esc
        const char* selected;
        int index;
    };
    // 12.5 joins ahead of the X15 already added, at 4. 10 is in the table and only gets selected.
    // 0.000001 is kept as a lens, unlike the 1e-9 above, and comes straight after NONE; its label
    // is written without an exponent.
    const Case cases[] = {{2, "12.5", "X12.5", 4},
                          {0, "10", "X10", 3},
                          {1, nullptr, "NONE", 0},
                          {3, "0.000001", "X0.000001", 1}};
    for (const Case& c : cases) {
        QComboBox* combo = page.LensCombo(c.lens);
        bool opened = false;
        auto driver = DialogTest::WhenDialogOpens([&](QDialog& dialog) {
            auto* lens = qobject_cast<CPopupHardnessLensModifyDlg*>(&dialog);
            ASSERT_NE(lens, nullptr);
            opened = true;
            EXPECT_EQ(lens->MagnificationEdit()->text(), QStringLiteral("1"));
            if (c.typed)
                Add(dialog, lens->MagnificationEdit(), c.typed, lens->AddButton());
            else
                Escape(dialog);
        });
        // Counted anew for each combo, since an added magnification moves the user-defined entry
        // down.
        Choose(combo, combo->count() - 1);
        EXPECT_TRUE(opened) << c.lens;
        EXPECT_EQ(combo->currentText(), QString::fromLatin1(c.selected)) << c.lens;
        EXPECT_EQ(combo->currentIndex(), c.index) << c.lens;
    }
    EXPECT_EQ(page.LensCombo(2)->itemText(3), QStringLiteral("X10"));
    // X15 stays in the list after X12.5 has taken over the selection.
    EXPECT_EQ(page.LensCombo(2)->itemText(5), QStringLiteral("X15"));
    page.OnOK();
    EXPECT_EQ(page.m_dLensMagnification[0], 10);
    EXPECT_EQ(page.m_dLensMagnification[1], 0);
    EXPECT_EQ(page.m_dLensMagnification[2], 12.5);
    EXPECT_EQ(page.m_dLensMagnification[3], 0.000001);
}

TEST(HardnessDevicePropPageTest, IndentersShowVickersKnoopOrNone)
{
    struct Case
    {
        int stored[2];
        const char* shown[2];
        int committed[2];
    };
    // 1 is Vickers and 2 is Knoop. A number outside these, such as 7 or -1, shows as NONE and is
    // committed as 0, so the stored number is not carried through.
    const Case cases[] = {{{1, 2}, {"Vickers", "Knoop"}, {1, 2}}, {{7, -1}, {"NONE", "NONE"}, {0, 0}}};
    for (const Case& c : cases) {
        CHardnessDevicePropPage page(nullptr, QStringLiteral("HM"));
        page.m_nIndenterType[0] = c.stored[0];
        page.m_nIndenterType[1] = c.stored[1];
        Fill(page, kForces, 10);
        for (int j = 0; j < 2; ++j) {
            EXPECT_EQ(Entries(page.IndenterCombo(j)), (QStringList{"NONE", "Vickers", "Knoop"}));
            EXPECT_EQ(page.IndenterCombo(j)->currentText(), QString::fromLatin1(c.shown[j])) << c.stored[j];
        }
        page.OnOK();
        EXPECT_EQ(page.m_nIndenterType[0], c.committed[0]);
        EXPECT_EQ(page.m_nIndenterType[1], c.committed[1]);
    }
}

TEST(HardnessDevicePropPageTest, DefaultReloadsTheModelsDefaultsIntoTheTesterAndThePage)
{
    HardnessTest::Manager manager;
    auto device = manager.MakeModel(L"Mitutoyo HM-112");
    CHardnessDevicePropertiesBase& p = *device->GetHardnessProperties();
    // The tester and the page are both moved away from the defaults, and in different fields, so
    // values that come back can only be the model's.
    p.SetTestForceUnit(4);
    p.SetLensMagnification(0, 3);
    p.GetTestForceArrayPtr()->assign({7, 8});

    CHardnessDevicePropPage page(device.get(), QString());
    page.m_nIndenterType[0] = 2;
    page.m_dLensMagnification[3] = 100;
    Fill(page, {7, 8}, 8, 4);
    EXPECT_EQ(page.GetTitle(), DantrelResource::Text(L"dlg1003"));
    // Set on purpose, so that the cleared flag after the message is the work of Default and not
    // the state of a fresh page.
    page.SetModified();
    // Sent straight to the page, so no sheet is needed. The 1 says the message was handled; the
    // page without a tester below returns it too.
    EXPECT_EQ(KyUi::SendMessage(&page, CSerialPropertySheet::kRestoreDefaultsMessage, 0, 0), 1);
    EXPECT_FALSE(page.IsModified());
    EXPECT_EQ(page.m_nTestForceUnit, 2);
    EXPECT_EQ(page.m_dCurrentTestForce, 10);
    EXPECT_EQ(page.m_arrTestForce, kForces);
    EXPECT_EQ(page.TestForceCombo()->currentText(), QStringLiteral("10 gf"));
    EXPECT_EQ(page.UnitCombo()->currentText(), QStringLiteral("gf"));
    // The HM-112 defaults 50, 10, 5 and 0. The fourth had been set to 100 on the page, so NONE
    // shows that an empty place is restored as well.
    const char* lenses[] = {"X50", "X10", "X5", "NONE"};
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(page.LensCombo(j)->currentText(), QString::fromLatin1(lenses[j])) << j;
    EXPECT_EQ(page.IndenterCombo(0)->currentText(), QStringLiteral("Vickers"));
    EXPECT_EQ(page.IndenterCombo(1)->currentText(), QStringLiteral("NONE"));
    // The tester has its defaults at once.
    EXPECT_EQ(p.GetTestForceUnit(), 2);
    // Read without an OnOK on the page: Default writes to the tester directly, not through the
    // commit.
    EXPECT_EQ(p.GetLensMagnification(0), 50);
    EXPECT_EQ(*p.GetTestForceArrayPtr(), kForces);

    // Without a tester Default changes nothing.
    CHardnessDevicePropPage alone(nullptr, QStringLiteral("HM"));
    Fill(alone, {7}, 7);
    EXPECT_EQ(KyUi::SendMessage(&alone, CSerialPropertySheet::kRestoreDefaultsMessage, 0, 0), 1);
    EXPECT_EQ(alone.m_arrTestForce, std::vector<double>{7});
    EXPECT_EQ(alone.TestForceCombo()->currentText(), QStringLiteral("7 gf"));
}

// The lens and test-force dialogs of the hardness settings page on the
// offscreen platform: the delete menu in the unit shown, picks that leave it,
// and the ranges Add accepts.

#include "Dantrel/DantrelResource.h"
#include "Dantrel/Hardness/PopupHardnessLensModifyDlg.h"
#include "Dantrel/Hardness/PopupHardnessTestForceModifyDlg.h"
#include "Platform/Ui/KyMessageBox.h"
#include "tests/Engine/Draw/DialogTestSupport.h"
#include "tests/Support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QStringList MenuTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* item : menu->actions())
        texts << item->text();
    return texts;
}

// The ids come from each item's data, not from its place in the menu. toInt() gives 0 for an item
// without data, so the expected ids, which start at 1, also show that the data was set.
std::vector<int> MenuIds(const QMenu* menu)
{
    std::vector<int> ids;
    for (const QAction* item : menu->actions())
        ids.push_back(item->data().toInt());
    return ids;
}

} // namespace

TEST(PopupHardnessTestForceModifyDlgTest, TheDeleteMenuListsTheForcesInTheUnitShownAndPicksLeaveIt)
{
    CPopupHardnessTestForceModifyDlg dialog;
    // The list holds gf while the menu shows unit 4 as kgf, so 10 must read 10 / 1000 = "0.01
    // kgf".
    dialog.m_nUnit = 4;
    dialog.m_strUnit = QStringLiteral("kgf");
    dialog.m_arrTestForce = {10, 100, 1000};
    // A leftover entry, so that the check after OnInitDialog shows the deleted list being emptied.
    dialog.m_arrDeletedTestForce = {5};
    dialog.OnInitDialog();
    EXPECT_TRUE(dialog.m_arrDeletedTestForce.empty());
    EXPECT_EQ(dialog.DeleteButton()->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(dialog.DeleteButton()->menu(), dialog.DeleteMenu());
    EXPECT_EQ(MenuTexts(dialog.DeleteMenu()), (QStringList{"0.01 kgf", "0.1 kgf", "1 kgf"}));
    EXPECT_EQ(MenuIds(dialog.DeleteMenu()), (std::vector<int>{1, 2, 3}));

    // The menu closed without a pick changes nothing.
    dialog.OnBnClickedButtonDelete();
    EXPECT_EQ(dialog.m_arrTestForce.size(), 3u);
    EXPECT_TRUE(dialog.m_arrDeletedTestForce.empty());

    // Item 1 is the middle one, "0.1 kgf", which stands for the stored 100. Pending events are run
    // before the menu is read, so a rebuild that is queued rather than done inside the trigger is
    // seen as well.
    dialog.DeleteMenu()->actions().at(1)->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(MenuTexts(dialog.DeleteMenu()), (QStringList{"0.01 kgf", "1 kgf"}));
    // The ids are numbered afresh after a deletion: 1000 had id 3 and now has id 2.
    EXPECT_EQ(MenuIds(dialog.DeleteMenu()), (std::vector<int>{1, 2}));
    EXPECT_EQ(dialog.m_arrTestForce, (std::vector<double>{10, 1000}));
    EXPECT_EQ(dialog.m_arrDeletedTestForce, std::vector<double>{100});
    EXPECT_EQ(dialog.DeleteButton()->menu(), dialog.DeleteMenu());

    // The same index now means 1000, since 100 has left the menu. Deleted forces are appended in
    // the order picked and kept in gf.
    dialog.DeleteMenu()->actions().at(1)->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.m_arrDeletedTestForce, (std::vector<double>{100, 1000}));
    EXPECT_EQ(MenuTexts(dialog.DeleteMenu()), QStringList{"0.01 kgf"});
}

TEST(PopupHardnessModifyDlgTest, AddTakesValuesInRangeAndRefusesOthersWithTheDialogOpen)
{
    struct Case
    {
        bool lens;
        const char* typed;
        std::optional<double> taken; // none: refused
        // Stays null in the rows that are accepted, where it isn't read.
        const wchar_t* refusal = nullptr;
    };
    // Both ends of each range are accepted: 0 to 99999.9 for a force, 0.000001 to 99999.9 for a
    // lens. Text that is no number gets a different message from a number out of range.
    const Case cases[] = {
        {false, "0", 0.0},
        {false, "99999.9", 99999.9},
        {false, "25.5", 25.5},
        {false, "100000", std::nullopt, L"afx.parseRealRange"},
        {false, "-1", std::nullopt, L"afx.parseRealRange"},
        {false, "abc", std::nullopt, L"afx.parseReal"},
        {true, "0", std::nullopt, L"afx.parseRealRange"},
        {true, "0.000001", 0.000001},
        {true, "99999.9", 99999.9},
        {true, "100000", std::nullopt, L"afx.parseRealRange"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lens ? "lens " : "force ") + c.typed);
        // Recorded boxes outlive a dialog, so without this the count of one below would include
        // those of earlier rows.
        KyTest::ClearMessageBoxes();
        CPopupHardnessLensModifyDlg lens;
        CPopupHardnessTestForceModifyDlg force;
        // With gf the typed number and the member agree: "25.5" must give 25.5.
        force.m_nUnit = 2;
        force.m_strUnit = QStringLiteral("gf");
        bool refusedWhileOpen = false;
        // Set up before DoModal, which doesn't return until the dialog closes.
        auto driver = DialogTest::WhenDialogOpens([&](QDialog& dialog) {
            QLineEdit* edit = c.lens ? lens.MagnificationEdit() : force.ForceEdit();
            QPushButton* add = c.lens ? lens.AddButton() : force.AddButton();
            EXPECT_TRUE(add->isDefault());
            // Clears the text the dialog opened with, so that the typed characters are the whole
            // input.
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, QString::fromLatin1(c.typed));
            QTest::mouseClick(add, Qt::LeftButton);
            // An accepted value has closed the dialog by now. A refused one leaves it open, and
            // without the Escape DoModal would not return.
            if (dialog.isVisible()) {
                refusedWhileOpen = true;
                QTest::keyClick(&dialog, Qt::Key_Escape);
            }
        });
        const int result = c.lens ? lens.DoModal() : force.DoModal();
        const double member = c.lens ? lens.m_dMagnification : force.m_dTestForce;
        if (c.taken) {
            EXPECT_EQ(result, KyUi::IDOK);
            EXPECT_EQ(member, *c.taken);
            EXPECT_TRUE(KyTest::MessageBoxes().empty());
            continue;
        }
        EXPECT_TRUE(refusedWhileOpen);
        EXPECT_EQ(result, KyUi::IDCANCEL);
        // The member keeps its value.
        EXPECT_EQ(member, c.lens ? 1.0 : 0.0);
        const auto boxes = KyTest::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        // The refusal is compared as a string, by its characters and not by its address. Only the
        // range message has places for the limits, and the lens's lower one appears as "1e-06"
        // although it is typed as 0.000001.
        const QString expected =
            c.refusal == std::wstring(L"afx.parseReal")
                ? DantrelResource::Text(c.refusal)
                : DantrelResource::Text(c.refusal).arg(c.lens ? "1e-06" : "0", "99999.9");
        EXPECT_EQ(QString::fromStdWString(boxes[0].text), expected);
    }
}

// The group manager of the manual count, driven as a user drives it through
// GroupManagement: its layout, editing, adding and removing groups, the two
// ways out, the keys that must not close it, and its remembered grid layout.

#include "Engine/Program/EngineProgramManualCountGroupManagementDlg.h"

#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "Engine/Program/EngineProgramManualCount.h"
#include "Engine/Program/GroupColourBox.h"
#include "Platform/Registry/KyRegistry.h"
#include "tests/Engine/Draw/DialogTestSupport.h"
#include "tests/Engine/EngineSettingsTestSupport.h"

#include <QColorDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

namespace {

using Dialog = CEngineProgramManualCountGroupManagementDlg;

// The bounds 3 and 4 are deliberately not 0, so a test can tell an untouched group from one the
// dialog has saved, whose bounds are 0. The fixed UID replaces whatever the constructor set, so
// identity can be followed through edits.
CEngineProgramBaseGroupNode Group(const wchar_t* name, const wchar_t* description, uint32_t colour,
                                  const wchar_t* uid)
{
    CEngineProgramBaseGroupNode group(name, description, colour, 3.0, 4.0);
    group.SetUID(uid);
    return group;
}

const CEngineProgramBaseGroupNode kFerrite =
    Group(L"페라이트", L"연한 상", 0x000000FF, L"0f8fad5b-d9cb-469f-a165-70867728950e");
// Colours are COLORREF values with red in the lowest byte: 0x00123456 is red 56, green 34, blue 12
// in hexadecimal, which the colour box shows as #563412.
const CEngineProgramBaseGroupNode kPearlite =
    Group(L"Pearlite", L"", 0x00123456, L"7c9e6679-7425-40de-944b-e07fc1f90ae7");

// GroupManagement blocks until its dialog closes, so the tests hand their steps to Run, which arms
// them before the call. What the dialog did to the groups is checked after Run returns.
class GroupManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application data folder is redirected before a test opens the dialog.
        KyTest::UseTemporaryAppData();
        *program.GetGroups() = {kFerrite, kPearlite};
    }

    // Runs the dialog on the program's groups; the action works it and closes it.
    int Run(const std::function<void(Dialog&)>& action)
    {
        // Stays false if no group dialog ever opens. The expectations inside the action would then
        // never run, and the test would pass without checking them.
        bool ran = false;
        // The returned object is held in a local so that it outlives the blocking call below. It
        // has to exist before that call, since nothing after it runs until the dialog is closed.
        const auto timer = DialogTest::WhenDialogOpens([&](QDialog& opened) {
            auto* dialog = qobject_cast<Dialog*>(&opened);
            if (dialog == nullptr)
                return;
            ran = true;
            // A failed ASSERT in the action leaves just the action, with the dialog still open;
            // the check below then closes it.
            action(*dialog);
            // A test that failed to close it must not hang.
            if (dialog->isVisible())
                dialog->reject();
        });
        // Returns how the dialog was left: 1 after saving, 2 after cancelling or closing. The
        // tests compare this number.
        const int result = program.GroupManagement();
        EXPECT_TRUE(ran);
        return result;
    }

    // Controls carry their template number as object name: 8070 adds, 8034 removes, 1 saves and 2
    // cancels. The grid is named "1" too, so the search by the type QPushButton is what finds the
    // save button. It returns null for an unknown number.
    static QPushButton* Button(Dialog& dialog, int id)
    {
        return dialog.findChild<QPushButton*>(QString::number(id));
    }
    static void Click(Dialog& dialog, int id) { QTest::mouseClick(Button(dialog, id), Qt::LeftButton); }
    // Clicks the middle of the name cell. An item view takes mouse events on its viewport, and
    // visualItemRect gives coordinates of that viewport, so the click must go there and not to the
    // grid.
    static void SelectRow(Dialog& dialog, int row)
    {
        QTableWidget* grid = dialog.GetGrid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualItemRect(grid->item(row, Dialog::kColumnName)).center());
    }
    // The colour column is shown by a widget placed in the cell and not by the item's text, so it
    // is reached through cellWidget. The result is null if the cell holds no such box.
    static GroupColourBox* ColourBox(Dialog& dialog, int row)
    {
        return qobject_cast<GroupColourBox*>(dialog.GetGrid()->cellWidget(row, Dialog::kColumnColor));
    }
    // Puts the text into the cell's editor (QTest types ASCII only) and ends
    // the edit with Enter.
    static void EditCell(Dialog& dialog, int row, int column, const QString& text)
    {
        // The editor is created by the grid when editing starts and is not otherwise exposed, so
        // it has to be looked up among the children of the viewport.
        QTableWidget* grid = dialog.GetGrid();
        grid->setCurrentCell(row, column);
        grid->editItem(grid->item(row, column));
        // The editor of an edit that ended is hidden until it is deleted.
        QLineEdit* editor = nullptr;
        for (QLineEdit* open : grid->viewport()->findChildren<QLineEdit*>())
            if (open->isVisible())
                editor = open;
        // A failure here returns from EditCell alone; the calling action carries on with its next
        // step.
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        // The key goes to the editor itself. Until the edit is ended this way, the item still
        // holds the old text.
        QTest::keyClick(editor, Qt::Key_Return);
    }
    static QString Name(Dialog& dialog, int row) { return dialog.GetGrid()->item(row, Dialog::kColumnName)->text(); }

    // For runs that were cancelled: the groups must match completely, including the bounds 3 and 4
    // that a save would have set to 0.
    void ExpectUnchanged() const
    {
        ASSERT_EQ(program.GetGroups()->size(), 2u);
        EXPECT_TRUE((*program.GetGroups())[0] == kFerrite);
        EXPECT_TRUE((*program.GetGroups())[1] == kPearlite);
    }
    // After a save: the same groups, whose bounds the dialog does not keep.
    void ExpectSavedUnchanged() const
    {
        ASSERT_EQ(program.GetGroups()->size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            CEngineProgramBaseGroupNode expected = i == 0 ? kFerrite : kPearlite;
            expected.SetLower(0.0);
            expected.SetUpper(0.0);
            EXPECT_TRUE((*program.GetGroups())[i] == expected) << i;
        }
    }

    // GoogleTest creates a new fixture for each test, so no test sees the groups another one
    // edited.
    CEngineProgramManualCount program;
};

} // namespace

TEST_F(GroupManagerTest, ItOpensWithOneRowPerGroupInTheTemplatesPlaces)
{
    EXPECT_EQ(Run([](Dialog& dialog) {
                  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("그룹 관리자"));
                  EXPECT_EQ(Button(dialog, 8070)->text(), QStringLiteral("그룹 추가"));
                  EXPECT_EQ(Button(dialog, 8034)->text(), QStringLiteral("그룹 삭제"));
                  EXPECT_EQ(Button(dialog, 1)->text(), QStringLiteral("저장 후 닫기"));
                  EXPECT_EQ(Button(dialog, 2)->text(), QStringLiteral("취소"));
                  EXPECT_EQ(dialog.size(), QSize(560, 298));

                  QTableWidget* grid = dialog.GetGrid();
                  EXPECT_EQ(grid->objectName(), QStringLiteral("1"));
                  const QWidget* place = dialog.findChild<QWidget*>(QStringLiteral("8069"));
                  ASSERT_NE(place, nullptr);
                  // The template's placeholder stays in the dialog but hidden; the grid takes over
                  // its rectangle, also when the dialog is resized.
                  EXPECT_FALSE(place->isVisible());
                  EXPECT_EQ(grid->geometry(), QRect(11, 11, 422, 275));
                  EXPECT_EQ(place->geometry(), grid->geometry());
                  // The buttons form a column 5 pixels right of the grid (11 + 422 + 5 = 438) and
                  // end 11 pixels before the edge of the dialog (438 + 111 = 549 of 560).
                  EXPECT_EQ(Button(dialog, 8070)->geometry(), QRect(438, 11, 111, 41));
                  EXPECT_EQ(Button(dialog, 8034)->geometry(), QRect(438, 54, 111, 41));
                  EXPECT_EQ(Button(dialog, 1)->geometry(), QRect(438, 198, 111, 41));
                  EXPECT_EQ(Button(dialog, 2)->geometry(), QRect(438, 245, 111, 41));

                  ASSERT_EQ(grid->columnCount(), 3);
                  const QString titles[] = {QStringLiteral("이름"), QStringLiteral("색상"), QStringLiteral("설명")};
                  const int widths[] = {80, 80, 240};
                  for (int column = 0; column < 3; ++column) {
                      EXPECT_EQ(grid->horizontalHeaderItem(column)->text(), titles[column]);
                      EXPECT_EQ(grid->columnWidth(column), widths[column]);
                  }
                  ASSERT_EQ(grid->rowCount(), 2);
                  EXPECT_EQ(Name(dialog, 0), QStringLiteral("페라이트"));
                  // The UID travels invisibly with the name item. This is what ties a row to its
                  // group when the visible name is edited.
                  EXPECT_EQ(grid->item(0, 0)->data(Qt::UserRole).toString(),
                            QString::fromStdWString(kFerrite.GetUID()));
                  EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("연한 상"));
                  EXPECT_EQ(dialog.GetRowColor(0), 0x000000FFu);
                  EXPECT_EQ(dialog.GetRowColor(1), 0x00123456u);
                  EXPECT_EQ(ColourBox(dialog, 1)->currentText(), QStringLiteral("#563412"));
                  EXPECT_EQ(ColourBox(dialog, 1)->itemText(ColourBox(dialog, 1)->OtherColoursIndex()),
                            QStringLiteral("기타 색상..."));
                  // No row is selected on opening, so there is nothing to remove yet.
                  EXPECT_FALSE(Button(dialog, 8034)->isEnabled());

                  // The grid grows with the dialog; the buttons keep to its right and bottom edges.
                  dialog.resize(700, 400);
                  // The dialog grew by 140 by 102 pixels, and the grid takes all of it: 422 + 140
                  // = 562 and 275 + 102 = 377.
                  EXPECT_EQ(grid->geometry(), QRect(11, 11, 562, 377));
                  // The upper button moves right only, from 438 to 578. The lower two also move
                  // down by 102, from 198 to 300 and from 245 to 347.
                  EXPECT_EQ(Button(dialog, 8070)->geometry().topLeft(), QPoint(578, 11));
                  EXPECT_EQ(Button(dialog, 1)->geometry().topLeft(), QPoint(578, 300));
                  EXPECT_EQ(Button(dialog, 2)->geometry().topLeft(), QPoint(578, 347));
                  Click(dialog, 2);
              }),
              2);
    ExpectUnchanged();
}

TEST_F(GroupManagerTest, TheLastGroupCannotBeRemoved)
{
    // Leaves one group, the fewest the manager allows.
    program.GetGroups()->pop_back();
    EXPECT_EQ(Run([](Dialog& dialog) {
                  SelectRow(dialog, 0);
                  EXPECT_TRUE(dialog.GetGrid()->selectionModel()->isRowSelected(0));
                  EXPECT_FALSE(Button(dialog, 8034)->isEnabled());
                  // Pressed all the same (it is only disabled), it removes nothing.
                  Button(dialog, 8034)->setEnabled(true);
                  // A disabled button ignores the click, so it was enabled by hand to reach the
                  // dialog's own check of the row count.
                  Click(dialog, 8034);
                  EXPECT_EQ(dialog.GetGrid()->rowCount(), 1);
                  Click(dialog, 1);
              }),
              1);
    ASSERT_EQ(program.GetGroups()->size(), 1u);
    // The surviving group keeps its UID through the save.
    EXPECT_EQ(program.GetGroups()->front().GetUID(), kFerrite.GetUID());
}

TEST_F(GroupManagerTest, RenamingRecolouringAndSavingKeepTheUids)
{
    EXPECT_EQ(Run([](Dialog& dialog) {
                  EditCell(dialog, 0, Dialog::kColumnName, QStringLiteral("구상 흑연"));
                  EXPECT_TRUE(dialog.isVisible()) << "Enter ends the edit, not the dialog";
                  // The name of row 1 stays untouched, so this covers a change to the description
                  // alone.
                  EditCell(dialog, 1, Dialog::kColumnDescription, QStringLiteral("layered"));
                  // A standard colour from the list, by keyboard.
                  GroupColourBox* first = ColourBox(dialog, 0);
                  first->setFocus();
                  // Home selects the first entry of the list, which is standard colour 0, without
                  // opening a popup.
                  QTest::keyClick(first, Qt::Key_Home);
                  EXPECT_EQ(dialog.GetRowColor(0), QColorToColorRef(QColorDialog::standardColor(0)));
                  // Any other colour through the colour dialog.
                  const auto chooser = DialogTest::WhenDialogOpens([](QDialog& opened) {
                      // The handler is armed before the key press below, because the colour dialog
                      // runs inside that key press and control comes back only once it is closed.
                      // The cast passes over dialogs of another type.
                      if (auto* colours = qobject_cast<QColorDialog*>(&opened)) {
                          colours->setCurrentColor(QColor(1, 2, 3));
                          colours->accept();
                      }
                  });
                  GroupColourBox* second = ColourBox(dialog, 1);
                  second->setFocus();
                  // End moves to the last entry, the one for other colours, which opens the colour
                  // dialog.
                  QTest::keyClick(second, Qt::Key_End);
                  // QColor(1, 2, 3) packs as 3 << 16 | 2 << 8 | 1 = 0x00030201, while the text
                  // puts red first.
                  EXPECT_EQ(dialog.GetRowColor(1), 0x00030201u);
                  EXPECT_EQ(second->currentText(), QStringLiteral("#010203"));
                  Click(dialog, 1);
              }),
              1);
    const std::vector<CEngineProgramBaseGroupNode>& groups = *program.GetGroups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].GetUID(), kFerrite.GetUID());
    EXPECT_EQ(groups[0].GetName(), L"구상 흑연");
    EXPECT_EQ(groups[0].GetDescription(), L"연한 상");
    EXPECT_EQ(groups[0].GetColor(), QColorToColorRef(QColorDialog::standardColor(0)));
    EXPECT_EQ(groups[1].GetUID(), kPearlite.GetUID());
    EXPECT_EQ(groups[1].GetDescription(), L"layered");
    EXPECT_EQ(groups[1].GetColor(), 0x00030201u);
    // Saved groups have no bounds.
    EXPECT_EQ(groups[0].GetLower(), 0.0);
    EXPECT_EQ(groups[0].GetUpper(), 0.0);
}

TEST_F(GroupManagerTest, ACancelledColourDialogKeepsTheColour)
{
    EXPECT_EQ(Run([](Dialog& dialog) {
                  const auto chooser = DialogTest::WhenDialogOpens([](QDialog& opened) {
                      if (auto* colours = qobject_cast<QColorDialog*>(&opened)) {
                          // The colour is chosen and then rejected. Taking over the current colour
                          // without looking at the result would give 0x00090909.
                          colours->setCurrentColor(QColor(9, 9, 9));
                          colours->reject();
                      }
                  });
                  GroupColourBox* box = ColourBox(dialog, 1);
                  box->setFocus();
                  QTest::keyClick(box, Qt::Key_End);
                  EXPECT_EQ(dialog.GetRowColor(1), 0x00123456u);
                  // The box must also leave the entry for other colours and show its former colour
                  // again.
                  EXPECT_EQ(box->currentText(), QStringLiteral("#563412"));
                  Click(dialog, 1);
              }),
              1);
    ExpectSavedUnchanged();
}

TEST_F(GroupManagerTest, AddingAndRemovingGroups)
{
    // A copy of the application's generator predicts the colour of the next new group. It has to
    // be taken before the dialog runs and draws from the original, and it matches only while
    // nothing else draws in between.
    std::mt19937 expected = EngineApplicationManager()->GetRandomEngineMT19937();
    std::uniform_int_distribution<uint32_t> channel(0, 255);
    // Separate statements fix the order of the draws, red then green then blue; a new row must
    // draw in the same order for the colours to match.
    const uint32_t red = channel(expected);
    const uint32_t green = channel(expected);
    const uint32_t blue = channel(expected);

    EXPECT_EQ(Run([&](Dialog& dialog) {
                  QTableWidget* grid = dialog.GetGrid();
                  // Removing the second group, then adding one of the same name.
                  SelectRow(dialog, 1);
                  EXPECT_TRUE(Button(dialog, 8034)->isEnabled());
                  Click(dialog, 8034);
                  ASSERT_EQ(grid->rowCount(), 1);
                  EXPECT_EQ(Name(dialog, 0), QStringLiteral("페라이트"));
                  // One row is left, so removing is blocked again.
                  EXPECT_FALSE(Button(dialog, 8034)->isEnabled());

                  Click(dialog, 8070);
                  ASSERT_EQ(grid->rowCount(), 2);
                  EXPECT_EQ(Name(dialog, 1), QString::fromStdWString(EngineResourceManager()->GetResourceString(8136)));
                  // A new row has no UID yet; the saved group has one, as the check of its 36
                  // characters below shows.
                  EXPECT_FALSE(grid->item(1, 0)->data(Qt::UserRole).isValid());
                  EXPECT_EQ(grid->item(1, 2)->text(), QString());
                  EXPECT_EQ(dialog.GetRowColor(1), red | (green << 8) | (blue << 16));
                  // The new group takes the name of the removed one, so the UID check after saving
                  // shows that groups are not matched by name.
                  EditCell(dialog, 1, Dialog::kColumnName, QStringLiteral("Pearlite"));
                  // With two rows again, the selected row may go.
                  SelectRow(dialog, 0);
                  EXPECT_TRUE(Button(dialog, 8034)->isEnabled());
                  // The third group shows that two groups added in one session get different UIDs.
                  Click(dialog, 8070);
                  EXPECT_EQ(grid->rowCount(), 3);
                  Click(dialog, 1);
              }),
              1);
    const std::vector<CEngineProgramBaseGroupNode>& groups = *program.GetGroups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].GetUID(), kFerrite.GetUID());
    EXPECT_EQ(groups[0].GetName(), kFerrite.GetName());
    EXPECT_EQ(groups[1].GetName(), L"Pearlite");
    // A UUID in text form has 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(groups[1].GetUID().size(), 36u);
    EXPECT_NE(groups[1].GetUID(), kPearlite.GetUID());
    EXPECT_NE(groups[2].GetUID(), groups[1].GetUID());
}

TEST_F(GroupManagerTest, CancelAndTheCloseButtonKeepTheList)
{
    // Both ways out face the same unsaved work: two added rows, 2 + 2 = 4, and a renamed existing
    // one. An edit written straight through to the program's groups would show in ExpectUnchanged.
    const std::function<void(Dialog&)> addTwo = [](Dialog& dialog) {
        Click(dialog, 8070);
        Click(dialog, 8070);
        EditCell(dialog, 0, Dialog::kColumnName, QStringLiteral("changed"));
        EXPECT_EQ(dialog.GetGrid()->rowCount(), 4);
    };
    EXPECT_EQ(Run([&](Dialog& dialog) {
                  addTwo(dialog);
                  Click(dialog, 2);
              }),
              2);
    ExpectUnchanged();
    EXPECT_EQ(Run([&](Dialog& dialog) {
                  addTwo(dialog);
                  // Closing the window counts as cancelling, so the result is 2 and not the 1 of a
                  // save.
                  dialog.close();
                  EXPECT_FALSE(dialog.isVisible());
              }),
              2);
    ExpectUnchanged();
}

TEST_F(GroupManagerTest, EnterAndEscapeChangeNothing)
{
    EXPECT_EQ(Run([](Dialog& dialog) {
                  // The selection enables the remove button, so an Enter that pressed it would
                  // really take a row away.
                  SelectRow(dialog, 1);
                  QWidget* targets[] = {&dialog,          dialog.GetGrid(),        Button(dialog, 8070),
                                        Button(dialog, 8034), Button(dialog, 1),   Button(dialog, 2),
                                        ColourBox(dialog, 0)};
                  // Focus matters because a focused button or colour box could handle the key
                  // itself before the dialog sees it.
                  for (QWidget* target : targets) {
                      target->setFocus();
                      // Return is the main key and Enter the one on the keypad; Qt reports them as
                      // different keys, so both are tried.
                      for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
                          QTest::keyClick(target, key);
                          EXPECT_TRUE(dialog.isVisible()) << target->objectName().toStdString() << " " << key;
                      }
                  }
                  // The dialog staying open does not prove that add or remove was not pressed; the
                  // row count, name and colour do.
                  EXPECT_EQ(dialog.GetGrid()->rowCount(), 2);
                  EXPECT_EQ(Name(dialog, 1), QStringLiteral("Pearlite"));
                  EXPECT_EQ(dialog.GetRowColor(0), 0x000000FFu);
                  Click(dialog, 2);
              }),
              2);
    ExpectUnchanged();
}

TEST_F(GroupManagerTest, TheGridLayoutSurvivesTheNextOpening)
{
    EXPECT_EQ(Run([](Dialog& dialog) {
                  QHeaderView* header = dialog.GetGrid()->horizontalHeader();
                  header->resizeSection(Dialog::kColumnDescription, 150);
                  // moveSection expects visual positions, so the logical column is converted
                  // first. Moving the name to position 2 shifts the colour to 0 and the
                  // description to 1.
                  header->moveSection(header->visualIndex(Dialog::kColumnName), 2);
                  // The layout is kept even though the dialog is cancelled; cancelling discards
                  // the changes to the groups, not those to the grid.
                  Click(dialog, 2);
              }),
              2);
    // The stored state is looked up after the first run has ended, which shows that closing the
    // dialog wrote it.
    const std::unique_ptr<CKyRegistryKey> key = CKyRegistryKey::Open(Dialog::RegistryKeyPath(), false);
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->HasValue(Dialog::kGridStateName));

    EXPECT_EQ(Run([](Dialog& dialog) {
                  QHeaderView* header = dialog.GetGrid()->horizontalHeader();
                  EXPECT_EQ(header->sectionSize(Dialog::kColumnDescription), 150);
                  EXPECT_EQ(header->visualIndex(Dialog::kColumnName), 2);
                  EXPECT_EQ(header->visualIndex(Dialog::kColumnColor), 0);
                  // This run saves while the columns are still in the moved order, so a mix-up of
                  // visual and logical columns would put texts into the wrong fields.
                  Click(dialog, 1);
              }),
              1);
    // The rows keep their groups whatever the columns' order.
    ExpectSavedUnchanged();
}

TEST_F(GroupManagerTest, AStoredLayoutThatDoesNotRestoreIsIgnored)
{
    // These headers come from throwaway grids, so their states are genuine ones that Qt wrote: one
    // for two columns instead of three, one for three columns with the middle one hidden.
    QTableWidget twoColumns(0, 2);
    twoColumns.setColumnWidth(0, 33);
    const QByteArray otherGrid = twoColumns.horizontalHeader()->saveState();
    QTableWidget hiding(0, 3);
    hiding.horizontalHeader()->hideSection(1);
    const QByteArray hidden = hiding.horizontalHeader()->saveState();
    // Half of a genuine state begins correctly and then breaks off, unlike the plain garbage.
    QByteArray cut = hidden;
    cut.chop(cut.size() / 2);
    // The hidden state fits the grid's three columns, yet it is refused too, as restoring it would
    // leave the group colours out of view.
    for (const QByteArray& stored : {QByteArray("garbage"), cut, otherGrid, hidden}) {
        const std::unique_ptr<CKyRegistryKey> key = CKyRegistryKey::Open(Dialog::RegistryKeyPath(), true);
        ASSERT_TRUE(key);
        // The value is written again in each round, before the dialog opens and reads it, because
        // closing the dialog stores a layout of its own over it.
        ASSERT_TRUE(key->WriteBinary(Dialog::kGridStateName, std::vector<uint8_t>(stored.begin(), stored.end())));
        EXPECT_EQ(Run([](Dialog& dialog) {
                      QHeaderView* header = dialog.GetGrid()->horizontalHeader();
                      // The column count is checked first, since the loop below asks for sections
                      // 0 to 2.
                      ASSERT_EQ(header->count(), 3);
                      const int widths[] = {80, 80, 240};
                      for (int column = 0; column < 3; ++column) {
                          // Visibility, width and position are all compared with the defaults, so
                          // a state that was applied in part is noticed as well.
                          EXPECT_FALSE(header->isSectionHidden(column)) << column;
                          EXPECT_EQ(header->sectionSize(column), widths[column]) << column;
                          EXPECT_EQ(header->visualIndex(column), column) << column;
                      }
                      Click(dialog, 2);
                  }),
                  2);
    }
}

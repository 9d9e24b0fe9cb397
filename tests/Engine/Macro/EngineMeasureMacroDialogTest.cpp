// The macro dialogs driven on the offscreen platform: the load dialog with its
// recently used list in the registry, and the manager dialog's listing,
// import, edit, export and delete, with hostile files and failing file
// operations.

#include "Engine/Macro/EngineMeasureMacroInfoDlg.h"
#include "Engine/Macro/EngineMeasureMacroLoadDlg.h"
#include "Engine/Macro/EngineMeasureMacroManager.h"
#include "Engine/Macro/EngineMeasureMacroManagerDlg.h"

#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "Platform/Registry/KyRegistry.h"
#include "tests/Engine/Macro/MacroTestSupport.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

using MacroTest::Answer;
using MacroTest::Child;
using MacroTest::FilledRecord;
using MacroTest::MacroFolder;
using MacroTest::Row;
using MacroTest::RowsOf;
using MacroTest::SelectRows;
using MacroTest::Stored;

namespace {

using Manager = CEngineMeasureMacroManagerDlg;
using Load = CEngineMeasureMacroLoadDlg;

// Joins the company and solution names from the application manager, so the helpers and the
// LastExportPath check look at the same key the dialogs use under whatever names the test
// application has.
std::wstring RegistryPath()
{
    const CEngineApplicationManager* application = EngineApplicationManager();
    return L"SOFTWARE\\" + application->GetCompanyName() + L"\\" + application->GetSolutionName() + L"\\Macro";
}

// The list is stored as one string value per position, RecentMacro_0, RecentMacro_1 and so on.
// Just the given keys are written: a shorter list does not clear values that already stand behind
// it. A failed assertion leaves this helper, not the test that called it.
void WriteRecent(const std::vector<std::wstring>& keys)
{
    auto key = CKyRegistryKey::Open(RegistryPath(), true);
    ASSERT_TRUE(key);
    for (std::size_t i = 0; i < keys.size(); ++i)
        ASSERT_TRUE(key->WriteString(L"RecentMacro_" + std::to_wstring(i), keys[i]));
}

// An empty result means that the registry key itself could not be opened. Once the key exists the
// result has exactly 15 entries, and a value that is not there reads as "<missing>", which tells
// it apart from one written as an empty string.
std::vector<std::wstring> ReadRecent()
{
    std::vector<std::wstring> keys;
    auto key = CKyRegistryKey::Open(RegistryPath(), false);
    if (!key)
        return keys;
    for (int i = 0; i < 15; ++i)
        keys.push_back(key->ReadString(L"RecentMacro_" + std::to_wstring(i)).value_or(L"<missing>"));
    return keys;
}

// Every file of the folder (recursively) with its bytes.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder)
{
    // The map is keyed by the path relative to the folder, so two snapshots compare equal when
    // names and bytes agree. Directories are not recorded, and a folder that does not exist gives
    // an empty map through the error code instead of an exception.
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(folder).string()] = KyTest::ReadFile(entry.path());
    return files;
}

QString Folder(const std::filesystem::path& folder)
{
    return QString::fromStdString(folder.string());
}

// Runs the manager dialog on the macro folder with the action, which ends it.
void RunManager(const std::function<void(Manager&, QTableWidget*)>& action)
{
    // The grid is handed to the action only while the dialog runs. The dialog is local here, so a
    // test that wants rows afterwards has to copy them out inside its action.
    Manager dialog;
    dialog.m_strFolder = CEngineMeasureMacroRecord::GetMacroFolder();
    // The answer has to be in place before DoModal, which blocks until the dialog closes, and has
    // to stay alive until then.
    const auto answer = Answer<Manager>([&](Manager& shown) {
        action(shown, Child<QTableWidget>(shown, "1000"));
        // Runs even when an assertion in the action fails, because that returns from the action
        // alone. The modal loop therefore ends and DoModal gives IDOK.
        shown.accept();
    });
    EXPECT_EQ(dialog.DoModal(), Manager::IDOK);
}

// Answers the next file dialog with these files of the folder.
[[nodiscard]] std::unique_ptr<QTimer> ChooseFiles(const std::filesystem::path& folder,
                                                  const std::vector<std::string>& names)
{
    // Folder and names are captured by value: the callback runs after this function has returned,
    // when the arguments of the call may be gone.
    return Answer<QFileDialog>([folder, names](QFileDialog& dialog) {
        dialog.setDirectory(Folder(folder));
        // Several files are given to the dialog as one text of quoted names, such as "copy" "path
        // name". The quotes keep a name with a space in one piece.
        QString text;
        for (const std::string& name : names)
            text += QStringLiteral("\"%1\" ").arg(QString::fromStdString(name));
        dialog.selectFile(text.trimmed());
        // QFileDialog makes accept protected while it is public in QDialog, so the call goes
        // through the base class. It is virtual and still runs the file dialog's own version.
        static_cast<QDialog&>(dialog).accept();
    });
}

// The click is delivered synchronously: a modal dialog or message opened by the button has been
// answered by the time this returns, so the grid can be read on the next line. An Answer for that
// dialog must be set up beforehand.
void Click(QWidget& dialog, const char* id)
{
    QTest::mouseClick(Child<QPushButton>(dialog, id), Qt::LeftButton);
}

// The message boxes recorded so far, in the order shown. They add up over several dialogs, so
// tests that count them call ClearMessageBoxes first.
std::vector<std::wstring> MessageTexts()
{
    std::vector<std::wstring> texts;
    for (const KyUi::MessageBoxRequest& box : KyTest::MessageBoxes())
        texts.push_back(box.text);
    return texts;
}

// Expected texts are taken from the resources by number, which keeps the tests independent of the
// wording.
std::wstring String(int id)
{
    return EngineResourceManager()->GetResourceString(id);
}

} // namespace

TEST(EngineMeasureMacroDialogTest, EmptyLoadDialogKeepsOkDisabled)
{
    // The path is needed for the last check: the folder does not exist at the end, so showing the
    // dialog must not create it.
    const auto folder = MacroFolder();
    Load dialog;
    // Goes in as the macro folder and comes out as the key of the chosen macro, as the next test
    // shows.
    dialog.m_strSelection = CEngineMeasureMacroRecord::GetMacroFolder();
    bool stillOpen = false;
    const auto answer = Answer<Load>([&](Load& shown) {
        for (const char* id : {"1000", "1001"}) {
            auto* grid = Child<QTableWidget>(shown, id);
            EXPECT_EQ(grid->rowCount(), 0);
            EXPECT_EQ(grid->columnCount(), 2);
            EXPECT_EQ(grid->horizontalHeaderItem(0)->text().toStdWString(), String(8094));
            EXPECT_EQ(grid->horizontalHeaderItem(1)->text().toStdWString(), String(8095));
            EXPECT_EQ(grid->columnWidth(0), 150);
            EXPECT_EQ(grid->selectionMode(), QAbstractItemView::ExtendedSelection);
        }
        EXPECT_FALSE(Child<QPushButton>(shown, "1")->isEnabled());
        QTest::keyClick(&shown, Qt::Key_Return);
        // Noted before the reject below, after which the dialog is hidden in either case. The
        // reject is what ends the modal loop, since Enter must not have done so.
        stillOpen = shown.isVisible();
        shown.reject();
    });
    EXPECT_EQ(dialog.DoModal(), Load::IDCANCEL);
    EXPECT_TRUE(stillOpen) << "Enter does nothing while OK is disabled";
    // Empty only if the registry key cannot be opened, so this also shows that the dialog did not
    // create the key.
    EXPECT_TRUE(ReadRecent().empty()) << "nothing written";
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(EngineMeasureMacroDialogTest, RecentListTakesTheChosenMacroInFront)
{
    const auto folder = MacroFolder();
    std::vector<std::wstring> keys;
    // Sixteen macros are one more than the list holds, so that a full list can later leave one of
    // them out.
    for (int i = 0; i < 16; ++i)
        keys.push_back(Stored(FilledRecord(1), L"macro " + std::to_wstring(i)));
    // Only readable macros named by a key are listed, in the registry's order.
    const std::wstring missing = L"99999999-4567-4890-a1b2-c3d4e5f60789";
    KyTest::WriteFile(folder / "ffffffff-4567-4890-a1b2-c3d4e5f60789", "22 serialization::archive 12 0 1");
    // Nine entries of which four can be listed: 3, 5, 6 and 7. The others are a path to the
    // existing macro 4, a key without a file, a key whose file is no complete macro, an empty text
    // and an upper-case key. Grid rows and registry positions therefore differ: macro 6 stands at
    // position 6 but in row 2.
    WriteRecent({keys[3], L"../" + keys[4], missing, keys[5], L"ffffffff-4567-4890-a1b2-c3d4e5f60789",
                 L"", keys[6], L"0123ABCD-4567-4890-A1B2-C3D4E5F60789", keys[7]});

    // Unlike RunManager this does not close the dialog itself. The action has to end it, by Enter
    // or a double click, because the way it closes is what is being tested.
    const auto run = [&](const std::function<void(Load&, QTableWidget*, QTableWidget*)>& action) {
        Load dialog;
        dialog.m_strSelection = CEngineMeasureMacroRecord::GetMacroFolder();
        const auto answer = Answer<Load>([&](Load& shown) {
            action(shown, Child<QTableWidget>(shown, "1000"), Child<QTableWidget>(shown, "1001"));
        });
        const int result = dialog.DoModal();
        return std::pair{result, dialog.m_strSelection};
    };

    // The third entry moves to the front.
    auto [result, chosen] = run([&](Load& shown, QTableWidget* all, QTableWidget* recent) {
        EXPECT_EQ(all->rowCount(), 16);
        std::vector<std::wstring> listed;
        for (const Row& row : RowsOf(recent))
            listed.push_back(row.key);
        EXPECT_EQ(listed, (std::vector<std::wstring>{keys[3], keys[5], keys[6], keys[7]}));
        EXPECT_EQ(RowsOf(recent)[0].name, L"macro 3");
        // Row 2 is macro 6, counted among the four listed rows.
        SelectRows(recent, {2});
        EXPECT_TRUE(Child<QPushButton>(shown, "1")->isEnabled());
        QTest::keyClick(&shown, Qt::Key_Return);
    });
    EXPECT_EQ(result, Load::IDOK);
    EXPECT_EQ(chosen, keys[6]);
    std::vector<std::wstring> expected = {keys[6], keys[3], keys[5], keys[7]};
    // Padding with empty strings matters: the dialog writes positions 4 to 14 as empty values,
    // where an unwritten one would read as "<missing>". The entries that could not be listed are
    // gone from the registry as well.
    expected.resize(15);
    EXPECT_EQ(ReadRecent(), expected);

    // A full list: a macro not in it goes in front and the fifteenth drops off.
    WriteRecent(std::vector<std::wstring>(keys.begin(), keys.begin() + 15));
    std::tie(result, chosen) = run([&](Load& shown, QTableWidget* all, QTableWidget* recent) {
        EXPECT_EQ(recent->rowCount(), 15);
        // With several rows selected the last one of the grid wins.
        SelectRows(all, {15, 2});
        // Row 15 was named first and row 2 second, so the winner is decided by the position in the
        // grid and not by the order of selecting. The member follows the selection while the
        // dialog is still open.
        EXPECT_EQ(shown.m_strSelection, MacroTest::RowsOf(all)[15].key);
        SelectRows(all, {});
        EXPECT_FALSE(Child<QPushButton>(shown, "1")->isEnabled());
        // The row is searched by key, so the test does not rely on the order in which the grid
        // lists the files.
        const int row = [&] {
            for (int r = 0; r < all->rowCount(); ++r)
                if (MacroTest::RowsOf(all)[r].key == keys[15])
                    return r;
            return -1;
        }();
        // The signal is emitted directly after the selection was cleared, so the macro has to be
        // taken from the row in the signal, and OK being disabled does not stop it.
        emit all->cellDoubleClicked(row, 1);
    });
    EXPECT_EQ(result, Load::IDOK);
    EXPECT_EQ(chosen, keys[15]);
    expected = {keys[15]};
    // Macro 15 followed by macros 0 to 13 makes 15 entries again; macro 14 was the last and is
    // dropped.
    expected.insert(expected.end(), keys.begin(), keys.begin() + 14);
    EXPECT_EQ(ReadRecent(), expected);
}

// Checks the reordering by itself, without dialog or registry. The result has 15 entries in each
// case, whatever the length of the input.
TEST(EngineMeasureMacroDialogTest, RecentListUpdateTable)
{
    const std::vector<std::wstring> abc = {L"a", L"b", L"c"};
    std::vector<std::wstring> full;
    for (int i = 0; i < 15; ++i)
        full.push_back(std::to_wstring(i));
    // Fills up with empty strings: {c, a, b} becomes those three followed by twelve empty entries.
    const auto padded = [](std::vector<std::wstring> texts) {
        texts.resize(15);
        return texts;
    };
    const struct
    {
        const char* what;
        std::vector<std::wstring> list;
        std::wstring chosen;
        std::vector<std::wstring> expected;
    } cases[] = {
        {"empty list", {}, L"x", padded({L"x"})},
        {"already first", abc, L"a", padded(abc)},
        {"third moves up", abc, L"c", padded({L"c", L"a", L"b"})},
        {"new in front", abc, L"x", padded({L"x", L"a", L"b", L"c"})},
        {"full, new drops the last", full,
         L"x", padded({L"x", L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"10", L"11", L"12", L"13"})},
        {"full, last moves to front", full,
         L"14", padded({L"14", L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"10", L"11", L"12", L"13"})},
    };
    // The two full cases expect the same entries 0 to 13 behind the front one. With "x" the old
    // last entry "14" falls out, with "14" it is taken from its place and nothing is lost.
    for (const auto& c : cases)
        EXPECT_EQ(Load::UpdateRecentList(c.list, c.chosen), c.expected) << c.what;
}

TEST(EngineMeasureMacroDialogTest, ListingLeavesOutHostileFilesAndWritesNothing)
{
    const auto folder = MacroFolder();
    const std::wstring good = Stored(FilledRecord(2), L"good");
    // The bytes of a readable macro are the base for the bad files, so each of those differs from
    // a good one in a single respect.
    const std::string goodBytes = KyTest::ReadFile(folder / KyFolders::ToPath(good));
    KyTest::WriteFile(folder / "11111111-4567-4890-a1b2-c3d4e5f60789", "");
    KyTest::WriteFile(folder / "22222222-4567-4890-a1b2-c3d4e5f60789", goodBytes.substr(0, goodBytes.size() / 2));
    // A complete macro followed by 17 << 20 = 17,825,792 spaces, so that the size is what is wrong
    // with it.
    KyTest::WriteFile(folder / "33333333-4567-4890-a1b2-c3d4e5f60789", goodBytes + std::string(17 << 20, ' '));
    // Here and in the next file the content is good and the name is not: one is no key at all, the
    // other has upper-case letters.
    KyTest::WriteFile(folder / "not-a-key", goodBytes);
    KyTest::WriteFile(folder / "44444444-4567-4890-A1B2-C3D4E5F60789", goodBytes);
    // A directory may carry a valid key as its name too, and must not be taken for a macro.
    std::filesystem::create_directories(folder / "55555555-4567-4890-a1b2-c3d4e5f60789" / "x");
    const auto before = Snapshot(folder);

    RunManager([&](Manager&, QTableWidget* grid) {
        // Comparing the whole list shows that the good macro is the single row, and that the line
        // break in its description survives.
        EXPECT_EQ(RowsOf(grid), (std::vector<Row>{{L"good", L"two words\r\nand a line", good}}));
        EXPECT_EQ(grid->columnWidth(0), 200);
        EXPECT_EQ(grid->objectName(), QStringLiteral("1000"));
    });
    // Files that are left out of the list are also left on disk, unchanged.
    EXPECT_EQ(Snapshot(folder), before);
}

TEST(EngineMeasureMacroDialogTest, ImportGivesEveryMacroAFileNameOfItsOwn)
{
    const auto folder = MacroFolder();
    const auto source = KyTest::MakeTemporaryFolder("import");
    CEngineMeasureMacroRecord colliding = FilledRecord(2);
    colliding.SetName(L"colliding");
    // Stored under the file name it carries inside, so the copy imported below brings a name that
    // is already taken.
    ASSERT_EQ(colliding.WriteProperty(colliding.GetFileName().c_str()), 1);
    // The same macro as a file elsewhere, and hostile files beside it.
    const std::string collidingBytes = KyTest::ReadFile(folder / KyFolders::ToPath(colliding.GetFileName()));
    KyTest::WriteFile(source / "copy", collidingBytes);
    KyTest::WriteFile(source / "empty", "");
    KyTest::WriteFile(source / "cut", collidingBytes.substr(0, collidingBytes.size() - 40));
    KyTest::WriteFile(source / "newer", "22 serialization::archive 12 0 7 0 0 36 0123abcd-4567-4890-a1b2-c3d4e5f60789 0  0  0 0 0 0 0 2\r\n");
    // The archive text holds a path where the macro's key belongs. The space in the file name also
    // tests the quoting in ChooseFiles.
    KyTest::WriteFile(source / "path name",
                      "22 serialization::archive 12 0 1 0 0 36 ../../../../../../../../../../../xyz 0  0  0 0 0 0 0 2\r\n");
    KyTest::WriteFile(source / "huge", collidingBytes + std::string(17 << 20, ' '));
    // A macro whose name is free in the folder gets a new one all the same.
    CEngineMeasureMacroRecord lone = FilledRecord(1);
    lone.SetName(L"lone");
    // WritePropertyFile takes a complete path, which puts this macro outside the macro folder.
    ASSERT_EQ(lone.WritePropertyFile(source / "lone"), 1);

    const auto files = ChooseFiles(source, {"copy", "empty", "cut", "newer", "path name", "huge", "lone"});
    std::vector<Row> rows;
    RunManager([&](Manager& shown, QTableWidget* grid) {
        ASSERT_EQ(grid->rowCount(), 1);
        Click(shown, "8034");
        rows = RowsOf(grid);
    });
    // One row was there and seven files are chosen, of which "copy" and "lone" are readable: 1 + 2
    // = 3. New rows follow the existing one in the order of the files.
    ASSERT_EQ(rows.size(), 3u) << "the hostile files are skipped";
    EXPECT_EQ(rows[1].name, L"colliding");
    EXPECT_EQ(rows[2].name, L"lone");
    EXPECT_NE(rows[2].key, lone.GetFileName());
    EXPECT_TRUE(CEngineMeasureMacroRecord::IsMacroKey(rows[2].key));
    EXPECT_NE(rows[1].key, colliding.GetFileName());
    EXPECT_TRUE(CEngineMeasureMacroRecord::IsMacroKey(rows[1].key));
    // The macro that already had the name keeps its file byte for byte.
    EXPECT_EQ(KyTest::ReadFile(folder / KyFolders::ToPath(colliding.GetFileName())), collidingBytes);
    CEngineMeasureMacroRecord imported;
    ASSERT_EQ(imported.ReadProperty(rows[1].key.c_str()), 1);
    EXPECT_EQ(imported.GetFileName(), rows[1].key) << "the stored name is the new one";
    CEngineMeasureMacroRecord expected = colliding;
    // The file name is the one permitted difference, so everything else is compared with the
    // original record.
    expected.SetFileName(rows[1].key);
    MacroTest::ExpectSameStored(imported, expected);
    EXPECT_EQ(Snapshot(folder).size(), 3u) << "nothing else written";
    // Unreadable files are passed over without telling the user.
    EXPECT_TRUE(KyTest::MessageBoxes().empty());

    // The same file twice gives two more macros, each under a name of its own.
    const auto twice = Answer<QFileDialog>(std::vector<std::function<void(QFileDialog&)>>(2, [&](QFileDialog& dialog) {
        dialog.setDirectory(Folder(source));
        dialog.selectFile(QStringLiteral("copy"));
        static_cast<QDialog&>(dialog).accept();
    }));
    RunManager([&](Manager& shown, QTableWidget* grid) {
        ASSERT_EQ(grid->rowCount(), 3);
        Click(shown, "8034");
        Click(shown, "8034");
        rows = RowsOf(grid);
    });
    ASSERT_EQ(rows.size(), 5u);
    std::set<std::wstring> keys;
    for (const Row& row : rows)
        keys.insert(row.key);
    // A set drops duplicates, so five keys from five rows means that no two are equal.
    EXPECT_EQ(keys.size(), 5u);
    EXPECT_EQ(Snapshot(folder).size(), 5u);
}

TEST(EngineMeasureMacroDialogTest, EditChangesOnlyNameAndDescription)
{
    const auto folder = MacroFolder();
    CEngineMeasureMacroRecord record = FilledRecord(3);
    const std::wstring key = L"0123abcd-4567-4890-a1b2-c3d4e5f60789";
    ASSERT_EQ(record.WriteProperty(key.c_str()), 1);
    const std::wstring other = Stored(FilledRecord(1), L"other");
    const std::string otherBytes = KyTest::ReadFile(folder / KyFolders::ToPath(other));

    std::vector<std::wstring> shownTexts;
    // The callbacks are used up in order: the first answers the dialog opened by the button, the
    // second the one opened by the double click.
    const auto info = Answer<CEngineMeasureMacroInfoDlg>(
        {[&](CEngineMeasureMacroInfoDlg& dialog) {
             shownTexts = {Child<QLineEdit>(dialog, "8028")->text().toStdWString(),
                           Child<QLineEdit>(dialog, "8026")->text().toStdWString()};
             Child<QLineEdit>(dialog, "8028")->setText(QStringLiteral("renamed"));
             Child<QLineEdit>(dialog, "8026")->setText(QStringLiteral("new description"));
             Click(dialog, "1");
         },
         [&](CEngineMeasureMacroInfoDlg& dialog) {
             Child<QLineEdit>(dialog, "8028")->setText(QStringLiteral("cancelled"));
             dialog.reject();
         }});
    std::vector<Row> rows;
    KyTest::ClearMessageBoxes();
    RunManager([&](Manager& shown, QTableWidget* grid) {
        // Without a selection there is a message and no info dialog, so neither of the two answers
        // is spent here.
        Click(shown, "8032");
        EXPECT_EQ(MessageTexts(), (std::vector<std::wstring>{String(8096)})) << "nothing selected";
        // There are just two macros, so the wanted one is in row 1 if it is not in row 0.
        const int row = RowsOf(grid)[0].key == key ? 0 : 1;
        SelectRows(grid, {row});
        Click(shown, "8032");
        // The second way into the same dialog. It is cancelled, so the text "cancelled" must reach
        // neither the row nor the file.
        emit grid->cellDoubleClicked(row, 0);
        rows = RowsOf(grid);
    });
    EXPECT_EQ(shownTexts, (std::vector<std::wstring>{record.GetName(), record.GetDescription()}));
    const std::vector<Row> expectedRows = {{L"renamed", L"new description", key}};
    EXPECT_TRUE(std::find(rows.begin(), rows.end(), expectedRows[0]) != rows.end());
    CEngineMeasureMacroRecord read;
    ASSERT_EQ(read.ReadProperty(key.c_str()), 1);
    EXPECT_EQ(read.GetName(), L"renamed");
    EXPECT_EQ(read.GetDescription(), L"new description");
    // The record in memory gets the same two changes, so the comparison below shows that the steps
    // and the rest were written back as they were.
    record.SetName(L"renamed");
    record.SetDescription(L"new description");
    MacroTest::ExpectSameStored(read, record);
    EXPECT_EQ(KyTest::ReadFile(folder / KyFolders::ToPath(other)), otherBytes);
}

TEST(EngineMeasureMacroDialogTest, ExportReplacesFilesInTheChosenFolder)
{
    const auto folder = MacroFolder();
    const std::wstring first = Stored(FilledRecord(1), L"first");
    const std::wstring second = Stored(FilledRecord(2), L"second");
    Stored(FilledRecord(1), L"not exported");
    const auto target = KyTest::MakeTemporaryFolder("export");
    // Occupies the name of the first macro in the target, which the export has to overwrite
    // without asking.
    KyTest::WriteFile(target / KyFolders::ToPath(first), "an old file of that name");

    KyTest::ClearMessageBoxes();
    QString startFolder;
    // Two answers for the two exports that have a selection. Each one overwrites startFolder, so
    // the check near the end sees where the second dialog started.
    const auto browse = Answer<QFileDialog>(std::vector<std::function<void(QFileDialog&)>>(
        2, [&](QFileDialog& dialog) {
            startFolder = dialog.directory().absolutePath();
            EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
            dialog.setDirectory(Folder(target));
            dialog.selectFile(Folder(target));
            static_cast<QDialog&>(dialog).accept();
        }));
    RunManager([&](Manager& shown, QTableWidget* grid) {
        // Nothing is selected yet: the message comes up and no folder dialog, which leaves both
        // answers unused.
        Click(shown, "8033");
        EXPECT_EQ(MessageTexts(), (std::vector<std::wstring>{String(8096)}));
        std::vector<int> picked;
        for (int row = 0; row < grid->rowCount(); ++row)
            if (RowsOf(grid)[row].key == first || RowsOf(grid)[row].key == second)
                picked.push_back(row);
        SelectRows(grid, picked);
        Click(shown, "8033");
    });
    const auto exported = Snapshot(target);
    EXPECT_EQ(exported.size(), 2u);
    for (const std::wstring& key : {first, second})
        EXPECT_EQ(KyTest::ReadFile(target / KyFolders::ToPath(key)), KyTest::ReadFile(folder / KyFolders::ToPath(key)));
    auto registry = CKyRegistryKey::Open(RegistryPath(), false);
    ASSERT_TRUE(registry);
    EXPECT_EQ(registry->ReadString(L"LastExportPath").value_or(L""), KyFolders::FromPath(target));
    // The one text is the message about the missing selection.
    EXPECT_EQ(MessageTexts().size(), 1u) << "no failure reported";

    // The next export starts there; a copy that fails is reported.
    std::filesystem::remove(target / KyFolders::ToPath(first));
    // A directory with something in it now stands where the first macro's file should go, so that
    // copy cannot succeed.
    std::filesystem::create_directories(target / KyFolders::ToPath(first) / "in the way");
    RunManager([&](Manager& shown, QTableWidget* grid) {
        SelectRows(grid, {0, 1, 2});
        Click(shown, "8033");
    });
    EXPECT_EQ(startFolder.toStdWString(), KyFolders::FromPath(target));
    // The messages were not cleared in between: the first is still the one about the selection,
    // the second names the macro that failed.
    ASSERT_EQ(MessageTexts().size(), 2u);
    EXPECT_NE(MessageTexts()[1].find(first), std::wstring::npos);
    // The directory in the way is not counted as a file, so these are the second and the third
    // macro. One failure does not stop the remaining copies.
    EXPECT_EQ(Snapshot(target).size(), 2u) << "the other two copied";
}

TEST(EngineMeasureMacroDialogTest, DeleteAsksAndKeepsWhatCannotBeDeleted)
{
    const auto folder = MacroFolder();
    const std::wstring a = Stored(FilledRecord(1), L"a");
    const std::wstring b = Stored(FilledRecord(1), L"b");
    const std::wstring c = Stored(FilledRecord(1), L"c");
    WriteRecent({a, b, c});
    const auto rowOf = [](QTableWidget* grid, const std::wstring& key) {
        for (int row = 0; row < grid->rowCount(); ++row)
            if (RowsOf(grid)[row].key == key)
                return row;
        return -1;
    };

    KyTest::ClearMessageBoxes();
    int answer = KyUi::IDNO;
    // The lambda reads the variable by reference, so the test can switch from No to Yes while the
    // dialog is open. Plain messages get OK.
    KyTest::SetMessageBoxAnswer([&](KyUi::MessageBoxRequest& box) {
        return box.type == KyUi::MB_YESNO ? answer : KyUi::IDOK;
    });
    std::vector<Row> rows;
    RunManager([&](Manager& shown, QTableWidget* grid) {
        Click(shown, "8031");
        SelectRows(grid, {rowOf(grid, a)});
        Click(shown, "8031");
        EXPECT_EQ(grid->rowCount(), 3) << "refused";

        answer = KyUi::IDYES;
        // Two rows go in one operation, named in an order of the test's own. Removing one shifts
        // the rows below it, and b must still be the one left.
        SelectRows(grid, {rowOf(grid, c), rowOf(grid, a)});
        Click(shown, "8031");
        rows = RowsOf(grid);
    });
    const auto boxes = KyTest::MessageBoxes();
    // One message for the empty selection, one question answered No and one answered Yes.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, String(8096));
    EXPECT_EQ(boxes[0].type, KyUi::MB_OK);
    EXPECT_EQ(boxes[1].text, String(8097));
    EXPECT_EQ(boxes[1].type, KyUi::MB_YESNO);
    EXPECT_EQ(boxes[1].caption, QCoreApplication::applicationName().toStdWString());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].key, b);
    EXPECT_EQ(Snapshot(folder).size(), 1u);
    // The entry for the deleted macro stays in the registry; the load dialog leaves out keys
    // without a readable macro when it lists them.
    EXPECT_EQ(ReadRecent()[0], a) << "the recently used list is not touched";

    // A macro whose file cannot be deleted keeps its row, and the user is told.
    const std::wstring d = Stored(FilledRecord(1), L"d");
    KyTest::ClearMessageBoxes();
    RunManager([&](Manager& shown, QTableWidget* grid) {
        ASSERT_EQ(grid->rowCount(), 2);
        // Done while the dialog is open, because a directory would not have been listed in the
        // first place. A directory that is not empty cannot be removed like a file.
        std::filesystem::remove(folder / KyFolders::ToPath(d));
        std::filesystem::create_directories(folder / KyFolders::ToPath(d) / "not empty");
        SelectRows(grid, {0, 1});
        Click(shown, "8031");
        rows = RowsOf(grid);
    });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].key, d);
    // The question first, then the failure naming d. The answer is still Yes from above, and b is
    // deleted although d fails.
    ASSERT_EQ(KyTest::MessageBoxes().size(), 2u);
    EXPECT_NE(KyTest::MessageBoxes()[1].text.find(d), std::wstring::npos);
    EXPECT_FALSE(std::filesystem::exists(folder / KyFolders::ToPath(b)));
    // The handler refers to a local variable of this test, so it must not outlive it.
    KyTest::SetMessageBoxAnswer(nullptr);
}

TEST(EngineMeasureMacroDialogTest, ManagerOpensTheDialogOnTheMacroFolder)
{
    MacroFolder();
    const std::wstring key = Stored(FilledRecord(1), L"listed");
    std::vector<Row> rows;
    // Set up before ManagerUI, which returns only after the dialog has closed. The test gives no
    // folder here, so the listed row shows that the manager supplies it.
    const auto answer = Answer<Manager>([&](Manager& shown) {
        rows = RowsOf(Child<QTableWidget>(shown, "1000"));
        shown.accept();
    });
    CEngineMeasureMacroManager manager;
    manager.ManagerUI();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].key, key);
}

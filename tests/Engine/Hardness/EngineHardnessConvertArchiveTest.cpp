// The conversion tables in the folder "ConvertTable": the stored bytes of a
// table, the built-in set written and read back, damaged and hostile files,
// removed tables, names that cannot be file names, and the order of reading.

#include "Engine/Hardness/EngineHardnessConvertManager.h"
#include "tests/Engine/EngineSettingsTestSupport.h"
#include "tests/Engine/Hardness/HardnessTableTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

using HardnessTables::kBlank;
using HardnessTables::Make;

// Runs the manager against a real folder under temporary application data, mostly by writing
// tables, altering the files and reading them back with a manager. ArchiveBytes supplies valid
// archive text that tests store under other names or damage on purpose, and Files and Names show
// the outcome on disk and in memory. WriteProperty also removes table files that no longer belong
// to the set, so the folder's contents before a write matter as much as the tables written.
class EngineHardnessConvertArchiveTest : public testing::Test
{
protected:
    void SetUp() override { m_folder = KyTest::UseTemporaryAppData() / "ConvertTable"; }

    // The file names in the folder.
    std::set<std::string> Files() const
    {
        std::set<std::string> names;
        // With an error code the iterator of a missing folder is simply at its end, so the result
        // is an empty set and not an exception.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(m_folder, error))
            names.insert(entry.path().filename().string());
        return names;
    }

    // The archive bytes of one table, as WriteProperty stores it.
    std::string ArchiveBytes(const CEngineHardnessConvertTable& table) const
    {
        // Creating a folder inside m_folder makes sure that m_folder exists and can be renamed
        // below, even right after a test has removed it.
        const fs::path scratch = m_folder / "scratch";
        fs::create_directories(scratch);
        const fs::path held = m_folder.parent_path() / "held";
        fs::remove_all(held);
        // The test's files are moved aside so that the write below happens in an empty place and
        // can neither remove nor replace any of them.
        fs::rename(m_folder, held);
        CEngineHardnessConvertManager manager;
        manager.GetConvertTable()->push_back(table);
        EXPECT_EQ(manager.WriteProperty(), 1);
        const std::string bytes = KyTest::ReadFile(m_folder / KyFolders::ToPath(table.GetTableName()));
        // The folder made by the write has to go first, since a rename onto a folder with files in
        // it fails.
        fs::remove_all(m_folder);
        fs::rename(held, m_folder);
        // The scratch folder came back with the held files. Afterwards m_folder exists even if it
        // did not before the call.
        fs::remove_all(scratch);
        return bytes;
    }

    fs::path m_folder;
};

std::map<std::wstring, CEngineHardnessConvertTable> ByName(const std::vector<CEngineHardnessConvertTable>& tables)
{
    std::map<std::wstring, CEngineHardnessConvertTable> named;
    // emplace keeps the first table of a name and drops later ones, so a duplicate shows up as a
    // smaller map.
    for (const CEngineHardnessConvertTable& table : tables)
        named.emplace(table.GetTableName(), table);
    return named;
}

std::vector<std::wstring> Names(const CEngineHardnessConvertManager& manager)
{
    std::vector<std::wstring> names;
    // Keeps the order of the manager's list, which after reading is the order in which the files
    // were taken.
    for (const CEngineHardnessConvertTable& table : *manager.GetConvertTable())
        names.push_back(table.GetTableName());
    return names;
}

TEST_F(EngineHardnessConvertArchiveTest, TwoColumnTableIsStoredInTheSettingsForm)
{
    CEngineHardnessConvertManager manager;
    manager.GetConvertTable()->push_back(
        Make(L"Two columns", {{HARDNESS_HV, {238, 243.5}}, {HARDNESS_HRC, {20, kBlank}}}));
    ASSERT_EQ(manager.WriteProperty(), 1);

    // Header, table preamble, the name through its wrapper, then per type the
    // array wrapper (its preamble once), count, element version, figures and
    // the include flag.
    std::string expected = "22 serialization::archive 12 0 1 0 0 11 Two columns"
                           " 0 0 2 0 2.38000000000000000e+002 2.43500000000000000e+002 1";
    // A type without a column still takes its place: count 0, element version 0 and include flag
    // 0. The position in the file is all that tells the types apart.
    for (int type = HARDNESS_HK; type < HARDNESS_HRC; ++type)
        expected += " 0 0 0";
    // The array preamble is not repeated after the first column. The blank is stored as the plain
    // figure -1.
    expected += " 2 0 2.00000000000000000e+001 -1.00000000000000000e+000 1";
    for (int type = HARDNESS_HRD; type < kHardnessValueTypeCount; ++type)
        expected += " 0 0 0";
    expected += "\r\n";
    EXPECT_EQ(KyTest::ReadFile(m_folder / "Two columns"), expected);
    EXPECT_EQ(Files(), std::set<std::string>{"Two columns"});
}

TEST_F(EngineHardnessConvertArchiveTest, BuiltInTablesSurviveWritingAndAFreshReading)
{
    CEngineHardnessConvertManager written;
    written.Default();
    ASSERT_EQ(written.WriteProperty(), 1);
    EXPECT_EQ(Files().size(), 12u);
    EXPECT_TRUE(Files().count("Astm Catridge Brass"));

    CEngineHardnessConvertManager read;
    // The selection is made before anything is loaded, to show that a successful reading leaves it
    // alone.
    read.SetSelectTable(L"DIN");
    read.SetSelectHardnessValue(HARDNESS_HB);
    ASSERT_EQ(read.ReadProperty(), 1);
    EXPECT_EQ(read.GetSelectTable(), L"DIN");
    EXPECT_EQ(read.GetSelectHardnessValue(), HARDNESS_HB);
    // Read in the order of the file names, without case.
    EXPECT_EQ(Names(read), (std::vector<std::wstring>{L"Astm Alloyed White Irons", L"Astm Catridge Brass",
                                                      L"Astm Copper", L"Astm Hard", L"Astm Nickel", L"Astm Soft",
                                                      L"Astm Wrought Aluminum", L"Basic Hard", L"Basic Soft", L"BS",
                                                      L"DIN", L"SAE Steel 1"}));
    // Compared by name, as the written set has the order of Default and the read set that of the
    // file names.
    const auto before = ByName(*written.GetConvertTable());
    const auto after = ByName(*read.GetConvertTable());
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [name, table] : before) {
        const CEngineHardnessConvertTable& back = after.at(name);
        for (int type = 0; type < kHardnessValueTypeCount; ++type) {
            EXPECT_EQ(back.GetColumnInclude(type), table.GetColumnInclude(type));
            EXPECT_EQ(*back.GetHardnessColumnArray(type), *table.GetHardnessColumnArray(type));
        }
    }
    read.SetSelectTable(L"Astm Hard");
    // 50.5 lies midway between two rows and keeps the earlier one, HRC 50 with HV 513. The line
    // from HRC 49 rises 15 per point, which gives 513 + 7.5.
    EXPECT_DOUBLE_EQ(read.GetConvertValue(50.5, HARDNESS_HRC, HARDNESS_HV), 520.5);
}

TEST_F(EngineHardnessConvertArchiveTest, DamagedAndHostileFilesAreDroppedAndTheOthersLoad)
{
    const CEngineHardnessConvertTable good = Make(L"Good", {{HARDNESS_HV, {100, 200}}, {HARDNESS_HRC, {10, 20}}});
    const std::string bytes = ArchiveBytes(good);
    // The edits below rely on this token being found, since replace throws on the position that a
    // failed search returns.
    ASSERT_NE(bytes.find(" 4 Good "), std::string::npos);
    // Works on a copy of the archive. Passing "4 Good" gives the text back unchanged, as a
    // temporary that can be edited further.
    auto renamed = [&](const std::string& token) {
        std::string text = bytes;
        text.replace(text.find(" 4 Good "), 8, " " + token + " ");
        return text;
    };
    // The offsets follow the header: the signature starts at 3, after its length, and the library
    // version at 26. In the HV column the count is the sixth character of the matched text, hence
    // + 5. The bad names carry their correct length, so it is the name itself that must be
    // refused.
    std::map<std::string, std::string> files = {
        {"Good", bytes},
        {"Garbage", "not an archive at all"},
        {"Signature", renamed("4 Good").replace(3, 13, "serialization:")},
        {"Newer library", std::string(bytes).replace(26, 2, "13")},
        {"Huge count", renamed("4 Good").replace(bytes.find(" 0 0 2 0 ") + 5, 1, "99999999999999")},
        {"Negative count", renamed("4 Good").replace(bytes.find(" 0 0 2 0 ") + 5, 1, "-2")},
        {"Long name", renamed("999999 Good")},
        {"Leading out", renamed("9 ../escape")},
        {"Slash", renamed("3 a/b")},
        {"Empty name", renamed("0 ")},
    };
    int cut = 0;
    // Each shortened copy gets its own file name, so that all of them lie beside the good file in
    // one reading.
    for (const std::string& copy : KyTest::TruncatedCopies(bytes))
        files["Truncated " + std::to_string(cut++)] = copy;
    for (const auto& [name, text] : files)
        KyTest::WriteFile(m_folder / name, text);
    // Above the largest settings file: refused before it is read.
    KyTest::WriteFile(m_folder / "Huge file", bytes);
    // Growing the file to 17 MiB leaves the complete archive at its start.
    fs::resize_file(m_folder / "Huge file", 17u << 20);
    // A folder and a temporary file hold good archives, and are no tables.
    KyTest::WriteFile(m_folder / "Folder" / "Inside", renamed("6 Inside"));
    // The archives inside are valid and carry names of their own, so a wrongly read one would
    // appear in the list as Inside or Hidden.
    KyTest::WriteFile(m_folder / ".Good.X1b2c3", renamed("6 Hidden"));

    CEngineHardnessConvertManager manager;
    ASSERT_EQ(manager.ReadProperty(), 1);
    EXPECT_EQ(Names(manager), std::vector<std::wstring>{L"Good"});
    EXPECT_EQ(manager.GetSelectTable(), L"");

    // Nothing readable at all: the built-in tables.
    fs::remove(m_folder / "Good");
    // The same manager still holds the table Good. A count of 12 shows that the built-in set
    // replaces the old tables, and this time the selection is set too.
    ASSERT_EQ(manager.ReadProperty(), 1);
    EXPECT_EQ(manager.GetConvertTable()->size(), 12u);
    EXPECT_EQ(manager.GetSelectTable(), L"Basic Hard");
}

TEST_F(EngineHardnessConvertArchiveTest, RemovedTableStaysRemovedAndOtherFilesStay)
{
    CEngineHardnessConvertManager manager;
    manager.Default();
    ASSERT_EQ(manager.WriteProperty(), 1);
    KyTest::WriteFile(m_folder / "notes.txt", "kept");
    KyTest::WriteFile(m_folder / "Sub" / "DIN", KyTest::ReadFile(m_folder / "DIN"));
    KyTest::WriteFile(m_folder / ".DIN.aB3dE9", KyTest::ReadFile(m_folder / "DIN"));
    // A copy under another file name reads as a table archive too.
    KyTest::WriteFile(m_folder / "DIN copy", KyTest::ReadFile(m_folder / "DIN"));

    auto& tables = *manager.GetConvertTable();
    // Position 10 is DIN in the order that Default uses.
    tables.erase(tables.begin() + 10);
    // Writing the reduced set is what deletes the removed table's file. The copy goes as well,
    // while plain text, subfolders and names starting with a dot are passed over.
    ASSERT_EQ(manager.WriteProperty(), 1);
    const std::set<std::string> files = Files();
    EXPECT_FALSE(files.count("DIN"));
    EXPECT_FALSE(files.count("DIN copy"));
    EXPECT_TRUE(files.count("notes.txt"));
    EXPECT_TRUE(files.count("Sub"));
    EXPECT_TRUE(files.count(".DIN.aB3dE9"));
    // Eleven remaining tables, plus notes.txt, Sub and the dotted file.
    EXPECT_EQ(files.size(), 11u + 3u);

    CEngineHardnessConvertManager fresh;
    ASSERT_EQ(fresh.ReadProperty(), 1);
    // The DIN archives left in the subfolder and under the dotted name must not bring the table
    // back.
    EXPECT_EQ(fresh.GetConvertTable()->size(), 11u);
    for (const std::wstring& name : Names(fresh))
        EXPECT_NE(name, L"DIN");

    // An empty set, as before any reading, removes nothing.
    CEngineHardnessConvertManager empty;
    // Without this exception, a manager that writes before it has read would clear the user's
    // folder.
    ASSERT_EQ(empty.WriteProperty(), 1);
    EXPECT_EQ(Files(), files);
}

TEST_F(EngineHardnessConvertArchiveTest, NamesThatCannotBeFileNamesStopTheWriting)
{
    for (const std::wstring bad : {L"", L".", L"..", L"../escape", L"a/b", L"a\\b", L".hidden",
                                   L"\U0001F600 outside the code page"}) {
        SCOPED_TRACE(testing::Message() << bad.size());
        fs::remove_all(m_folder);
        // The folder was just removed, so this is the one file present before the write. No table
        // of the set bears its name, so a complete write would delete it.
        KyTest::WriteFile(m_folder / "Stale", ArchiveBytes(Make(L"Stale", {{HARDNESS_HV, {1}}})));
        CEngineHardnessConvertManager manager;
        auto& tables = *manager.GetConvertTable();
        tables.push_back(Make(L"First", {{HARDNESS_HV, {1}}}));
        // Placed between two good tables to show where the writing stops: First is on disk, Last
        // is not.
        tables.push_back(Make(bad.c_str(), {{HARDNESS_HV, {2}}}));
        tables.push_back(Make(L"Last", {{HARDNESS_HV, {3}}}));
        EXPECT_EQ(manager.WriteProperty(), 0);
        // The tables before it are written; after an incomplete write nothing
        // is removed.
        EXPECT_EQ(Files(), (std::set<std::string>{"First", "Stale"}));
        // This is where "../escape" would land if the name were joined to the folder unchecked.
        EXPECT_FALSE(fs::exists(m_folder.parent_path() / "escape"));
    }
    // The length is given so that the view includes the null character. Without it the view would
    // end after the letter a, which is a valid name.
    EXPECT_FALSE(CEngineHardnessConvertManager::IsTableFileName(std::wstring_view(L"a\0b", 3)));
    EXPECT_TRUE(CEngineHardnessConvertManager::IsTableFileName(L"Astm Hard (copy) 2"));
    // Dots are refused at the start of a name but allowed inside it, even two in a row, and
    // letters beyond ASCII are accepted.
    EXPECT_TRUE(CEngineHardnessConvertManager::IsTableFileName(L"경도 표..1"));
}

TEST_F(EngineHardnessConvertArchiveTest, FilesAreReadInNameOrderWithoutCase)
{
    for (const char* name : {"beta", "Alpha", "gamma", "ALPHA2", "_under", "Zed"}) {
        // Widening character by character is enough because these names are plain ASCII.
        const std::wstring wide(name, name + std::strlen(name));
        KyTest::WriteFile(m_folder / name, ArchiveBytes(Make(wide.c_str(), {{HARDNESS_HV, {1}}})));
    }
    CEngineHardnessConvertManager manager;
    ASSERT_EQ(manager.ReadProperty(), 1);
    // '_' comes after the letters, as it does in upper case.
    EXPECT_EQ(Names(manager), (std::vector<std::wstring>{L"Alpha", L"ALPHA2", L"beta", L"gamma", L"Zed", L"_under"}));

    // Of two tables with one name, the file listed first wins.
    fs::remove_all(m_folder);
    // A byte-wise order would put the capital B before the small a, so the outcome also depends on
    // comparing without case.
    KyTest::WriteFile(m_folder / "B-second",
                      ArchiveBytes(Make(L"Same", {{HARDNESS_HV, {100, 200}}, {HARDNESS_HRC, {20, 30}}})));
    KyTest::WriteFile(m_folder / "a-first",
                      ArchiveBytes(Make(L"Same", {{HARDNESS_HV, {100, 200}}, {HARDNESS_HRC, {10, 20}}})));
    ASSERT_EQ(manager.ReadProperty(), 1);
    manager.SetSelectTable(L"Same");
    // 160 is nearest the row of HV 200, and the line from HV 100 gives 10 + 0.6 × 10 = 16. The
    // table in the other file would give 26.
    EXPECT_DOUBLE_EQ(manager.GetConvertValue(160, HARDNESS_HV, HARDNESS_HRC), 16);
}

// Uses no fixture, so the test itself sets no application data folder. Writing then reports
// failure, while reading still succeeds by replacing the table in memory with the built-in ones.
TEST(EngineHardnessConvertArchiveNoFolderTest, NothingIsWrittenBeforeTheApplicationDataFolderIsKnown)
{
    CEngineHardnessConvertManager manager;
    manager.GetConvertTable()->push_back(Make(L"Kept", {{HARDNESS_HV, {1}}}));
    EXPECT_EQ(manager.WriteProperty(), 0);
    EXPECT_EQ(manager.ReadProperty(), 1);
    EXPECT_EQ(manager.GetConvertTable()->size(), 12u);
    EXPECT_FALSE(CEngineHardnessConvertManager::GetConvertTableFolder());
}

} // namespace

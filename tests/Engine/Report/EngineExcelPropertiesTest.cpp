// The export options of the Excel reports and their archive.

#include "Engine/Report/EngineExcelProperties.h"

#include "Platform/Folders/KyFolders.h"
#include "tests/Engine/Draw/DrawTestSupport.h"
#include "tests/Engine/EngineSettingsTestSupport.h"
#include "tests/Engine/Program/ProgramTestRecord.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using P = CEngineExcelProperties;

// Builds the object that most tests start from. NewDataOnly, the path, the recent files, the
// filter and two include flags differ from the defaults, so a field that is reset or not read back
// shows up in a comparison. The include flags run 0, 1, 0, so two neighbours exchanged in the
// archive would change its text.
CEngineExcelProperties Sample()
{
    CEngineExcelProperties properties;
    properties.SetNewDataOnly(1);
    properties.SetSelectedOnly(0);
    // Stays 0 because a nonzero value opens the folder chooser, which a test has to answer
    // beforehand.
    properties.SetAutoSave(0);
    // The tests compare and archive this path but do not fetch it, because GetAutoSavePath drops a
    // path under which nothing exists.
    properties.SetAutoSavePath(L"/reports");
    for (int slot = 0; slot < 5; ++slot)
        properties.SetRecentFile(slot, L"r" + std::to_wstring(slot) + L".xlsx");
    properties.SetLastFilter(L"filter.xlsx");
    properties.SetIncludeImage(0);
    properties.SetIncludeDiagram(1);
    properties.SetIncludeImageDiagram(0);
    return properties;
}

TEST(EngineExcelPropertiesTest, VirtualOperationsTakeTheirSlotsInOrder)
{
    // Callers reach these functions through the virtual table, so their order of declaration
    // matters: getter before setter, pair after pair. Inserting or moving a virtual function
    // between them would fail here.
    DrawTest::ExpectSlotsInOrder({DrawTest::VirtualSlot(&P::GetNewDataOnly), DrawTest::VirtualSlot(&P::SetNewDataOnly),
                                  DrawTest::VirtualSlot(&P::GetSelectedOnly), DrawTest::VirtualSlot(&P::SetSelectedOnly),
                                  DrawTest::VirtualSlot(&P::GetAutoSave), DrawTest::VirtualSlot(&P::SetAutoSave),
                                  DrawTest::VirtualSlot(&P::GetAutoSavePath), DrawTest::VirtualSlot(&P::SetAutoSavePath),
                                  DrawTest::VirtualSlot(&P::IsIncludeImage), DrawTest::VirtualSlot(&P::SetIncludeImage),
                                  DrawTest::VirtualSlot(&P::IsIncludeDiagram),
                                  DrawTest::VirtualSlot(&P::SetIncludeDiagram),
                                  DrawTest::VirtualSlot(&P::IsIncludeImageDiagram),
                                  DrawTest::VirtualSlot(&P::SetIncludeImageDiagram)});
    // A slot of -1 stands for a function that is not virtual. Making either of these two virtual
    // would shift the table.
    EXPECT_EQ(DrawTest::VirtualSlot(&P::GetRecentFile), -1);
    EXPECT_EQ(DrawTest::VirtualSlot(&P::DefaultProperty), -1);
}

TEST(EngineExcelPropertiesTest, DefaultsSettersAndRecentFileSlots)
{
    CEngineExcelProperties properties;
    EXPECT_EQ(properties.GetNewDataOnly(), 0);
    EXPECT_EQ(properties.GetSelectedOnly(), 0);
    EXPECT_EQ(properties.GetAutoSave(), 0);
    EXPECT_EQ(properties.GetAutoSavePath(), L"");
    EXPECT_EQ(properties.GetLastFilter(), L"");
    EXPECT_EQ(properties.IsIncludeImage(), 1);
    EXPECT_EQ(properties.IsIncludeDiagram(), 1);
    EXPECT_EQ(properties.IsIncludeImageDiagram(), 1);
    // Runs one step past both ends: -1 and 5 are not slots, yet they read as empty text just as an
    // unused slot does.
    for (int slot = -1; slot <= 5; ++slot)
        EXPECT_EQ(properties.GetRecentFile(slot), L"") << slot;

    // Setters store the value unchanged.
    properties.SetNewDataOnly(7);
    properties.SetSelectedOnly(-2);
    properties.SetIncludeImage(3);
    EXPECT_EQ(properties.GetNewDataOnly(), 7);
    EXPECT_EQ(properties.GetSelectedOnly(), -2);
    EXPECT_EQ(properties.IsIncludeImage(), 3);
    // A null pointer is accepted and stored as empty text.
    properties.SetAutoSavePath(nullptr);
    EXPECT_EQ(properties.GetAutoSavePath(), L"");

    properties.SetRecentFile(0, L"first.xlsx");
    properties.SetRecentFile(4, L"last.xlsx");
    // The copy is taken with slots 0 and 4 filled, so a write that was clamped or wrapped into the
    // valid range would make the comparison below fail.
    const CEngineExcelProperties before = properties;
    properties.SetRecentFile(7, L"seventh.xlsx");
    properties.SetRecentFile(5, L"fifth.xlsx");
    properties.SetRecentFile(-1, L"none.xlsx");
    EXPECT_TRUE(properties == before) << "slots outside 0 to 4 change nothing";
    EXPECT_EQ(properties.GetRecentFile(0), L"first.xlsx");
    EXPECT_EQ(properties.GetRecentFile(4), L"last.xlsx");
    EXPECT_EQ(properties.GetRecentFile(5), L"");
    EXPECT_EQ(properties.GetRecentFile(-1), L"");

    // By now flags hold 7, -2 and 3 and two recent files are set, so equality with a new object
    // needs a reset of flags and slots alike.
    properties.DefaultProperty();
    EXPECT_TRUE(properties == CEngineExcelProperties());
}

TEST(EngineExcelPropertiesTest, EqualityLooksAtEveryField)
{
    // Each entry changes one field of Sample. The entries that alter nothing but upper and lower
    // case, such as /reports to /Reports, require a case-sensitive comparison. AutoSave is missing
    // from the table because setting it needs a prepared chooser answer; it is compared separately
    // below.
    const std::vector<std::pair<const char*, std::function<void(CEngineExcelProperties&)>>> changes = {
        {"NewDataOnly", [](P& p) { p.SetNewDataOnly(0); }},
        {"SelectedOnly", [](P& p) { p.SetSelectedOnly(1); }},
        {"AutoSavePath", [](P& p) { p.SetAutoSavePath(L"/x"); }},
        {"AutoSavePath case", [](P& p) { p.SetAutoSavePath(L"/Reports"); }},
        {"RecentFile 3", [](P& p) { p.SetRecentFile(3, L"R3.xlsx"); }},
        {"LastFilter", [](P& p) { p.SetLastFilter(L"filter.XLSX"); }},
        {"IncludeImage", [](P& p) { p.SetIncludeImage(1); }},
        {"IncludeDiagram", [](P& p) { p.SetIncludeDiagram(0); }},
        {"IncludeImageDiagram", [](P& p) { p.SetIncludeImageDiagram(1); }},
    };
    const CEngineExcelProperties sample = Sample();
    CEngineExcelProperties autoSave = Sample();
    // The answer must be in place before SetAutoSave(1) opens the chooser. An empty answer cancels
    // it and leaves the path alone, so AutoSave is the one field that differs from the sample.
    const auto cancelled = KyTest::AnswerFolderChooser(QString());
    autoSave.SetAutoSave(1);
    EXPECT_EQ(autoSave == sample, 0) << "AutoSave";
    EXPECT_EQ(sample == Sample(), 1);
    EXPECT_EQ(sample != Sample(), 0);
    for (const auto& [what, change] : changes) {
        // A fresh sample for each entry keeps one change from hiding a later one that has no
        // effect.
        CEngineExcelProperties changed = Sample();
        change(changed);
        EXPECT_EQ(changed == sample, 0) << what;
        EXPECT_EQ(changed != sample, 1) << what;
    }
}

TEST(EngineExcelPropertiesTest, TheArchiveHoldsTheFieldsInTheirOrderAtVersionThree)
{
    // Property files now go to a temporary folder, where the key passed to WriteProperty and
    // ReadProperty is the file name.
    const auto folder = KyTest::UseTemporaryAppData();
    ASSERT_EQ(Sample().WriteProperty(L"ExcelProperty"), 1);
    // NewDataOnly, SelectedOnly, AutoSave, AutoSavePath (with the string
    // wrapper's preamble), RecentFile 0 to 4, LastFilter, the three flags.
    EXPECT_EQ(KyTest::ReadFile(folder / "ExcelProperty"),
              "22 serialization::archive 12 0 3 1 0 0 0 0 8 /reports 7 r0.xlsx 7 r1.xlsx 7 r2.xlsx 7 r3.xlsx "
              "7 r4.xlsx 11 filter.xlsx 0 1 0\r\n");
    CEngineExcelProperties read;
    ASSERT_EQ(read.ReadProperty(L"ExcelProperty"), 1);
    EXPECT_TRUE(read == Sample());

    // These names hold spaces as well as Korean letters, so reading must go by the stored length
    // and not stop at the first blank.
    CEngineExcelProperties korean;
    korean.SetLastFilter(L"필터 파일.xlsx");
    korean.SetRecentFile(2, L"보고서 1.xlsx");
    ASSERT_EQ(korean.WriteProperty(L"Korean"), 1);
    // The target still holds the values of Sample, so equality also needs the empty path and the
    // default flags of the file to replace them.
    ASSERT_EQ(read.ReadProperty(L"Korean"), 1);
    EXPECT_TRUE(read == korean);
}

TEST(EngineExcelPropertiesTest, VersionTwoOrLessReadsNothing)
{
    const auto folder = KyTest::UseTemporaryAppData();
    // These files end right after the version number. A version below 3 counts as a successful
    // read that takes no field, so the object keeps what it had and is not reset to the defaults.
    for (const char* stored : {"22 serialization::archive 12 0 2\r\n", "22 serialization::archive 12 0 1\r\n",
                               "22 serialization::archive 12 0 0\r\n"}) {
        KyTest::WriteFile(folder / "Old", stored);
        CEngineExcelProperties properties = Sample();
        EXPECT_EQ(properties.ReadProperty(L"Old"), 1);
        EXPECT_TRUE(properties == Sample()) << stored;
    }
}

TEST(EngineExcelPropertiesTest, AFailedReadRestoresTheDefaultsAndANullKeyDoesNothing)
{
    const auto folder = KyTest::UseTemporaryAppData();
    ASSERT_EQ(Sample().WriteProperty(L"Whole"), 1);
    const std::string whole = KyTest::ReadFile(folder / "Whole");
    // Cutting the file short makes the read fail after some fields have already been taken. The
    // object must then hold the defaults throughout, not a mixture of read and earlier values.
    std::vector<std::string> damaged = KyTest::TruncatedCopies(whole);
    damaged.push_back("not an archive");
    // The path claims 99999999 characters but few follow. NewDataOnly has been read as 1 by then
    // and must go back to 0.
    damaged.push_back("22 serialization::archive 12 0 3 1 0 0 0 0 99999999 short\r\n");
    for (const std::string& bytes : damaged) {
        KyTest::WriteFile(folder / "Damaged", bytes);
        CEngineExcelProperties properties = Sample();
        // A damaged file still returns 1, so the result does not tell a caller whether the stored
        // values were used.
        EXPECT_EQ(properties.ReadProperty(L"Damaged"), 1);
        EXPECT_TRUE(properties == CEngineExcelProperties()) << bytes;
    }
    // A file that does not exist is handled like a damaged one: the result is 1 and the defaults
    // replace the sample.
    CEngineExcelProperties properties = Sample();
    EXPECT_EQ(properties.ReadProperty(L"Missing"), 1);
    EXPECT_TRUE(properties == CEngineExcelProperties());

    properties = Sample();
    // A null key is the case that returns 0, and it leaves the object as it was.
    EXPECT_EQ(properties.ReadProperty(nullptr), 0);
    EXPECT_EQ(properties.WriteProperty(nullptr), 0);
    EXPECT_TRUE(properties == Sample());
}

TEST(EngineExcelPropertiesTest, AFailedWriteReturnsZeroAndKeepsTheOldFile)
{
    const auto folder = KyTest::UseTemporaryAppData();
    ASSERT_EQ(Sample().WriteProperty(L"ExcelProperty"), 1);
    const std::string old = KyTest::ReadFile(folder / "ExcelProperty");

    CEngineExcelProperties unwritable = Sample();
    unwritable.SetLastFilter(L"\U0001F600.xlsx"); // no such character in code page 949
    // The text cannot be converted, and this has to come to light before the existing file is
    // replaced.
    EXPECT_EQ(unwritable.WriteProperty(L"ExcelProperty"), 0);
    EXPECT_EQ(KyTest::ReadFile(folder / "ExcelProperty"), old);

    CEngineExcelProperties large = Sample();
    large.SetLastFilter(std::wstring(5000, L'x'));
    {
        // The filter alone takes 5000 characters, so the write runs into the limit of 1024 bytes.
        // The inner block lifts the limit again before the file is compared.
        const KyTest::ScopedFileSizeLimit limit(1024);
        EXPECT_EQ(large.WriteProperty(L"ExcelProperty"), 0);
    }
    EXPECT_EQ(KyTest::ReadFile(folder / "ExcelProperty"), old);
}

TEST(EngineExcelPropertiesTest, AVanishedAutoSaveFolderIsForgotten)
{
    const auto folder = KyTest::UseTemporaryAppData();
    const std::filesystem::path reports = KyTest::MakeTemporaryFolder("reports");
    CEngineExcelProperties properties;
    properties.SetAutoSavePath(KyFolders::FromPath(reports).c_str());
    EXPECT_EQ(properties.GetAutoSavePath(), KyFolders::FromPath(reports));

    // Anything that exists under the name stays, as its attributes can be read.
    KyTest::WriteFile(reports / "file", "x");
    CEngineExcelProperties file;
    file.SetAutoSavePath(KyFolders::FromPath(reports / "file").c_str());
    EXPECT_EQ(file.GetAutoSavePath(), KyFolders::FromPath(reports / "file"));

    std::filesystem::remove_all(reports);
    // The path was valid when it was set, so the check takes place when it is fetched. The fetch
    // also clears the stored value, which is why the file written next holds an empty path.
    EXPECT_EQ(properties.GetAutoSavePath(), L"");
    ASSERT_EQ(properties.WriteProperty(L"ExcelProperty"), 1);
    // Starting from Sample shows that the defaults compared below come from the file and not from
    // a new object.
    CEngineExcelProperties read = Sample();
    ASSERT_EQ(read.ReadProperty(L"ExcelProperty"), 1);
    EXPECT_EQ(read.GetAutoSavePath(), L"");
    EXPECT_TRUE(read == CEngineExcelProperties());
}

TEST(EngineExcelPropertiesTest, AutoSaveLetsTheUserChooseTheFolder)
{
    // Both folders have to exist, otherwise GetAutoSavePath would return empty text in the checks
    // below.
    const std::wstring first = KyFolders::FromPath(KyTest::MakeTemporaryFolder("first"));
    const std::wstring second = KyFolders::FromPath(KyTest::MakeTemporaryFolder("second"));
    CEngineExcelProperties properties;
    properties.SetAutoSavePath(first.c_str());

    // The answer is prepared first because SetAutoSave shows the chooser and takes its result
    // before it returns.
    const auto seen = KyTest::AnswerFolderChooser(QString::fromStdWString(second));
    properties.SetAutoSave(1);
    ASSERT_TRUE(seen->shown);
    EXPECT_TRUE(seen->onGuiThread);
    EXPECT_FALSE(seen->hasParent);
    EXPECT_TRUE(seen->nonNative);
    EXPECT_TRUE(seen->foldersOnly);
    EXPECT_EQ(seen->title, QString());
    // The chooser opens at the folder stored so far, and the chosen one replaces it afterwards.
    EXPECT_EQ(seen->startFolder.toStdWString(), first);
    EXPECT_EQ(properties.GetAutoSave(), 1);
    EXPECT_EQ(properties.GetAutoSavePath(), second);

    const auto cancelled = KyTest::AnswerFolderChooser(QString());
    // A value other than 1 opens the chooser too and is stored as given. Cancelling does not undo
    // the flag: it becomes 2 while the folder stays the second one.
    properties.SetAutoSave(2);
    EXPECT_TRUE(cancelled->shown);
    EXPECT_EQ(properties.GetAutoSave(), 2);
    EXPECT_EQ(properties.GetAutoSavePath(), second) << "cancelling leaves the folder";

    // Last, as this answer waits for a chooser that must not come.
    const auto none = KyTest::AnswerFolderChooser(QString());
    properties.SetAutoSave(0);
    EXPECT_FALSE(none->shown) << "no chooser when the flag is cleared";
    EXPECT_EQ(properties.GetAutoSave(), 0);
    EXPECT_EQ(properties.GetAutoSavePath(), second);
}

} // namespace

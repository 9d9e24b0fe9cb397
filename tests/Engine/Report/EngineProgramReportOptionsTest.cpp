// The report options of the analysis programs, through small program records:
// registry values under the host's key, and the folder chooser answered here.

#include "Platform/Folders/KyFolders.h"
#include "Platform/Registry/KyRegistry.h"
#include "tests/Engine/Program/ProgramTestRecord.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace {

using KyTest::TestCount;
using KyTest::TestProfile;
using KyTest::TestProgram;
namespace fs = std::filesystem;

// A fresh key for each test, so that no test sees another's values.
std::wstring FreshKey()
{
    // The counter runs on across tests, giving Report1, Report2 and so on, so a test that asks
    // twice also gets two separate keys.
    static int count = 0;
    return L"SOFTWARE\\Corvane\\Velkaro\\Program\\Report" + std::to_wstring(++count);
}

// Reads the registry directly, without the defaults the program's readers fill in. Opening with
// false does not create the key, and a missing key gives nullopt just as a missing value does.
std::optional<uint32_t> StoredInt(const std::wstring& key, const wchar_t* name)
{
    const auto registry = CKyRegistryKey::Open(key, false);
    return registry ? registry->ReadInt(name) : std::nullopt;
}

std::optional<std::wstring> StoredText(const std::wstring& key, const wchar_t* name)
{
    const auto registry = CKyRegistryKey::Open(key, false);
    return registry ? registry->ReadString(name) : std::nullopt;
}

// Opening with true creates a missing key, so a test can put a value in place before any setter
// has run.
void Store(const std::wstring& key, const wchar_t* name, const std::wstring& text)
{
    ASSERT_TRUE(CKyRegistryKey::Open(key, true)->WriteString(name, text));
}

// A folder below the temporary home, as Qt's chooser names it.
std::wstring MakeFolder(const std::string& name)
{
    // The tests compare folders as plain text, so the path takes the absolute form QDir gives it.
    return QDir(QString::fromStdWString(KyFolders::FromPath(KyTest::MakeTemporaryFolder(name))))
        .absolutePath()
        .toStdWString();
}

// Every settings file below the configuration home, with its bytes.
std::map<fs::path, std::string> ConfigurationFiles()
{
    // Keyed by path with the full bytes as value, so comparing two snapshots shows an added, a
    // removed and a changed file alike.
    std::map<fs::path, std::string> files;
    const fs::path home = KyTest::TemporaryHome();
    for (const auto& entry : fs::recursive_directory_iterator(home))
        if (entry.is_regular_file() && entry.path().extension() == ".conf")
            files[entry.path()] = KyTest::ReadFile(entry.path());
    return files;
}

// Ties a flag's registry value name to its reader and setter, so one loop can check the stored
// value and the reader's answer for each flag.
struct Flag
{
    const char* what;
    const wchar_t* valueName;
    std::function<int(TestProgram&, const std::wstring&)> read;
    std::function<void(TestProgram&, const std::wstring&, int)> write;
};

// The four include flags; "AutoSave" is read the same way but set with its folder.
const Flag kIncludeFlags[] = {
    {"image", L"Include Image", [](TestProgram& p, const std::wstring& k) { return p.IsReportIncludeImage(k); },
     [](TestProgram& p, const std::wstring& k, int v) { p.SetReportIncludeImage(k, v); }},
    {"graph", L"Include Graph", [](TestProgram& p, const std::wstring& k) { return p.IsReportIncludeGraph(k); },
     [](TestProgram& p, const std::wstring& k, int v) { p.SetReportIncludeGraph(k, v); }},
    {"data", L"Include Data", [](TestProgram& p, const std::wstring& k) { return p.IsReportIncludeData(k); },
     [](TestProgram& p, const std::wstring& k, int v) { p.SetReportIncludeData(k, v); }},
    {"statistic", L"Include Statistic",
     [](TestProgram& p, const std::wstring& k) { return p.IsReportIncludeStatistic(k); },
     [](TestProgram& p, const std::wstring& k, int v) { p.SetReportIncludeStatistic(k, v); }},
};

} // namespace

TEST(EngineProgramReportOptionsTest, ReadersOfAMissingKeyGiveOneAndAnEmptyFolderAndCreateNothing)
{
    const std::wstring key = FreshKey();
    TestProgram program;
    for (const Flag& flag : kIncludeFlags)
        EXPECT_EQ(flag.read(program, key), 1) << flag.what;
    EXPECT_EQ(program.IsReportAutoSave(key), 1);
    EXPECT_EQ(program.GetReportAutoSavePath(key), L"");
    // The key is still absent after the reads, so the ones above came from defaults and reading
    // did not create it.
    EXPECT_EQ(CKyRegistryKey::Open(key, false), nullptr);

    TestCount count;
    EXPECT_EQ(count.IsReportIncludeImage(key), 1);
    EXPECT_EQ(count.IsReportIncludeGraph(key), 1);
    EXPECT_EQ(count.IsReportAutoSave(key), 1);
    // A profile takes its key once, in the constructor, and its readers need no key argument; the
    // check below shows that constructing it does not create the key either.
    const TestProfile profile(key);
    EXPECT_EQ(profile.IsReportIncludeImage(), 1);
    EXPECT_EQ(profile.IsReportIncludeGraph(), 1);
    EXPECT_EQ(profile.IsReportAutoSave(), 1);
    EXPECT_EQ(CKyRegistryKey::Open(key, false), nullptr);
}

TEST(EngineProgramReportOptionsTest, SettersCreateTheKeyAndEachWritesItsOwnValue)
{
    const std::wstring key = FreshKey();
    TestProgram program;
    // The flags are cleared in table order. After "graph" is written, for example, "data" and
    // "statistic" must still read 1, which would fail if a setter wrote a neighbour's value.
    for (const Flag& flag : kIncludeFlags) {
        flag.write(program, key, 0);
        EXPECT_EQ(StoredInt(key, flag.valueName), 0u) << flag.what;
        EXPECT_EQ(flag.read(program, key), 0) << flag.what;
        // The flags not set yet are still missing.
        for (const Flag* other = &flag + 1; other != std::end(kIncludeFlags); ++other)
            EXPECT_EQ(other->read(program, key), 1) << flag.what << " left " << other->what << " alone";
    }
    // The number is kept as given: 7 reads back as 7 and is not reduced to 1.
    kIncludeFlags[2].write(program, key, 7);
    EXPECT_EQ(program.IsReportIncludeData(key), 7);
    EXPECT_EQ(program.IsReportAutoSave(key), 1);

    // A value that is no number reads as missing.
    Store(key, L"Include Image", L"yes");
    // The loop above left 0 in this value, so a 1 here can only be the default that replaces
    // unreadable text.
    EXPECT_EQ(program.IsReportIncludeImage(key), 1);
}

TEST(EngineProgramReportOptionsTest, AutoSaveOffWritesTheFlagAlone)
{
    const std::wstring key = FreshKey();
    // An empty answer stands for a cancelled chooser. Here it is installed mainly to record
    // whether a chooser appears at all.
    const auto seen = KyTest::AnswerFolderChooser(QString());
    TestProgram program;
    program.SetReportAutoSave(key, 0);
    EXPECT_FALSE(seen->shown);
    EXPECT_EQ(StoredInt(key, L"AutoSave"), 0u);
    EXPECT_EQ(program.IsReportAutoSave(key), 0);
    // Turning the option off must not leave even an empty folder value behind.
    EXPECT_EQ(StoredText(key, L"AutoSavePath"), std::nullopt);
}

TEST(EngineProgramReportOptionsTest, AutoSaveOnStoresTheFolderChosenFromTheStoredOne)
{
    const std::wstring key = FreshKey();
    const std::wstring first = MakeFolder("reports-first");
    const std::wstring second = MakeFolder("reports-second");
    // Only the folder is stored beforehand, so the chooser has a starting point that differs from
    // the folder it will answer with.
    Store(key, L"AutoSavePath", first);

    const auto seen = KyTest::AnswerFolderChooser(QString::fromStdWString(second));
    TestProgram program;
    program.SetReportAutoSave(key, 1);
    // The details recorded below mean something only if the chooser really appeared, so the test
    // stops here otherwise.
    ASSERT_TRUE(seen->shown);
    EXPECT_TRUE(seen->onGuiThread);
    EXPECT_FALSE(seen->hasParent);
    EXPECT_TRUE(seen->nonNative);
    EXPECT_TRUE(seen->foldersOnly);
    EXPECT_EQ(seen->title, QString());
    // The chooser starts in the folder stored before the call, so the setter has to read the old
    // path before it writes the new one.
    EXPECT_EQ(seen->startFolder.toStdWString(), first);

    EXPECT_EQ(StoredInt(key, L"AutoSave"), 1u);
    EXPECT_EQ(StoredText(key, L"AutoSavePath"), second);
    EXPECT_EQ(program.IsReportAutoSave(key), 1);
    EXPECT_EQ(program.GetReportAutoSavePath(key), second);
}

TEST(EngineProgramReportOptionsTest, ACancelledChooserKeepsTheStoredFolder)
{
    const std::wstring key = FreshKey();
    const std::wstring folder = MakeFolder("reports-kept");
    Store(key, L"AutoSavePath", folder);
    // The flag starts at 0, so the 1 expected below must have been written by the setter even
    // though the chooser was cancelled.
    CKyRegistryKey::Open(key, true)->WriteInt(L"AutoSave", 0);

    TestProgram program;
    const auto seen = KyTest::AnswerFolderChooser(QString());
    program.SetReportAutoSave(key, 1);
    EXPECT_TRUE(seen->shown);
    EXPECT_EQ(StoredInt(key, L"AutoSave"), 1u);
    EXPECT_EQ(program.GetReportAutoSavePath(key), folder);

    // Without a stored folder, a cancel leaves it empty.
    const std::wstring fresh = FreshKey();
    const auto again = KyTest::AnswerFolderChooser(QString());
    program.SetReportAutoSave(fresh, 1);
    EXPECT_TRUE(again->shown);
    EXPECT_EQ(StoredInt(fresh, L"AutoSave"), 1u);
    // Either outcome passes: no value stored, or an empty text stored.
    EXPECT_EQ(StoredText(fresh, L"AutoSavePath").value_or(L""), L"");
}

TEST(EngineProgramReportOptionsTest, AFolderThatIsNoLongerADirectoryReadsEmptyAndStaysStored)
{
    const std::wstring key = FreshKey();
    const std::wstring folder = MakeFolder("reports-vanishing");
    Store(key, L"AutoSavePath", folder);
    TestProgram program;
    // Shows that the folder is readable while it exists, so the empty results below come from its
    // removal.
    ASSERT_EQ(program.GetReportAutoSavePath(key), folder);

    fs::remove_all(KyFolders::ToPath(folder));
    EXPECT_EQ(program.GetReportAutoSavePath(key), L"");
    EXPECT_EQ(StoredText(key, L"AutoSavePath"), folder);

    // The path exists again but as a plain file, so a mere existence check in the reader would not
    // be enough. The stored text must stay unchanged in this case too.
    KyTest::WriteFile(KyFolders::ToPath(folder), "now a file");
    EXPECT_EQ(program.GetReportAutoSavePath(key), L"");
    EXPECT_EQ(StoredText(key, L"AutoSavePath"), folder);
}

TEST(EngineProgramReportOptionsTest, KeyPathsTheRegistryRefusesReadAsMissingAndAreWrittenNowhere)
{
    TestProgram program;
    TestCount count;
    // Taken before any write to a refused key, so the comparison at the end covers all the setters
    // called in the loop.
    const std::map<fs::path, std::string> before = ConfigurationFiles();
    // The refused forms are a path with too few parts, one under another root, two with a ".."
    // part in different places, and an empty one.
    for (const wchar_t* key : {L"SOFTWARE\\Corvane", L"HARDWARE\\Corvane\\Velkaro\\Report",
                               L"SOFTWARE\\..\\Velkaro\\Report", L"SOFTWARE\\Corvane\\..\\Report", L""}) {
        // A new record for each key, so a chooser that appears is reported against the key that
        // caused it.
        const auto seen = KyTest::AnswerFolderChooser(QString());
        for (const Flag& flag : kIncludeFlags) {
            flag.write(program, key, 0);
            // The setter has just been given 0, so reading 1 shows that the write was dropped and
            // the default answered.
            EXPECT_EQ(flag.read(program, key), 1) << flag.what;
        }
        // Turning the option on normally asks for a folder; with a refused key the setter must
        // give up before the chooser opens.
        program.SetReportAutoSave(key, 1);
        count.SetReportAutoSave(key, 0);
        TestProfile(key).SetReportIncludeGraph(0);
        EXPECT_FALSE(seen->shown);
        EXPECT_EQ(program.IsReportAutoSave(key), 1);
        // This object was told 0, so the 1 is again the default and not a stored value.
        EXPECT_EQ(count.IsReportAutoSave(key), 1);
        EXPECT_EQ(program.GetReportAutoSavePath(key), L"");
    }
    EXPECT_EQ(ConfigurationFiles(), before);
}

TEST(EngineProgramReportOptionsTest, TheThreeOptionFormsWriteTheAutoSaveFlagAlone)
{
    const std::wstring key = FreshKey();
    const std::wstring folder = MakeFolder("reports-untouched");
    Store(key, L"AutoSavePath", folder);
    // The chooser must stay closed throughout this test; the last check reads this record after
    // the setters of both classes have run.
    const auto seen = KyTest::AnswerFolderChooser(QString());

    TestCount count;
    count.SetReportIncludeImage(key, 0);
    count.SetReportIncludeGraph(key, 2);
    // The same call on a TestProgram would open the chooser. Here only the flag changes, and the
    // folder stored above stays.
    count.SetReportAutoSave(key, 1);
    EXPECT_EQ(count.IsReportIncludeImage(key), 0);
    EXPECT_EQ(count.IsReportIncludeGraph(key), 2);
    EXPECT_EQ(StoredInt(key, L"AutoSave"), 1u);
    EXPECT_EQ(StoredText(key, L"AutoSavePath"), folder);

    const TestProfile made(key);
    // The copy works on the same key as its source. The values live in the registry and not in the
    // object, so what the copy writes is seen through "made" and "count" as well.
    TestProfile profile(made);
    profile.SetReportAutoSave(0);
    profile.SetReportIncludeImage(5);
    EXPECT_EQ(count.IsReportAutoSave(key), 0);
    EXPECT_EQ(made.IsReportIncludeImage(), 5);
    // The 2 was written through "count", so the profile reads what another object stored under the
    // key.
    EXPECT_EQ(profile.IsReportIncludeGraph(), 2);
    EXPECT_EQ(StoredText(key, L"AutoSavePath"), folder);

    // This profile starts on a key without values, where the image flag would read 1. Reading 5
    // after the assignment shows that the key itself was taken over.
    TestProfile other(FreshKey());
    other = made;
    EXPECT_EQ(other.IsReportIncludeImage(), 5);
    EXPECT_FALSE(seen->shown);
}

TEST(EngineProgramReportOptionsTest, AnimationStepsArePerViewAndZeroForAViewNeverSet)
{
    QWidget first;
    QWidget second;
    TestProgram program;
    EXPECT_EQ(program.GetSelectedObjAnimateStep(&first), 0);
    // A null view is accepted and reads 0, like a view that was never set.
    EXPECT_EQ(program.GetSelectedObjAnimateStep(nullptr), 0);
    program.SetSelectedObjAnimateStep(&first, 120);
    program.SetSelectedObjAnimateStep(&second, 510);
    // Setting the first view again replaces its 120 with 7 and must leave the second view's 510
    // alone.
    program.SetSelectedObjAnimateStep(&first, 7);
    EXPECT_EQ(program.GetSelectedObjAnimateStep(&first), 7);
    EXPECT_EQ(program.GetSelectedObjAnimateStep(&second), 510);

    // The steps go with a copy of the program, and the defaults leave them.
    TestProgram copy(program);
    // Changed only after the copy was made: the copy still answers 510, so the two programs do not
    // share their steps.
    program.SetSelectedObjAnimateStep(&second, 1);
    EXPECT_EQ(copy.GetSelectedObjAnimateStep(&second), 510);
    copy.DefaultProperty();
    EXPECT_EQ(copy.GetSelectedObjAnimateStep(&first), 7);
    // Assignment replaces the steps the copy already had, so the second view goes from 510 to 1.
    copy = program;
    EXPECT_EQ(copy.GetSelectedObjAnimateStep(&second), 1);
}

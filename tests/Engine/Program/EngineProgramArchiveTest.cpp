// The program archive through a small program record: where its file lies,
// its exact bytes, and what a refused name, a damaged file or a failed write do.

#include "tests/Engine/EngineSettingsTestSupport.h"
#include "tests/Engine/Program/ProgramTestRecord.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using KyTest::TestProgram;
namespace fs = std::filesystem;

// Two groups, one with a space in its name and an empty description, and shape 2.
TestProgram FilledProgram()
{
    TestProgram program;
    program.groups.clear();
    CEngineProgramBaseGroupNode nodular(L"Nodular", L"form VI", 255, 0.5, 1.0);
    // The constructor gives a random UID. A fixed one makes the archive's bytes the same in each
    // run and lets two calls of this function compare equal.
    nodular.SetUID(L"0f8fad5b-d9cb-469f-a165-70867728950e");
    // The colour is stored in decimal, 0x00FF8000 as 16744448. The empty description is stored as
    // length 0 with no text, which leaves two spaces in a row in the file.
    CEngineProgramBaseGroupNode flake(L"Flake graphite", L"", 0x00FF8000, -2.5, 1000.0);
    flake.SetUID(L"7c9e6679-7425-40de-944b-e07fc1f90ae7");
    program.groups = {nodular, flake};
    program.shape = 2;
    return program;
}

// FilledProgram's archive, written out by hand: the record's preamble, the
// array wrapper and the vector, count and element version 1, the first node
// with its preamble (and the string wrapper's on the first text), the second
// node with its fields only, then the shape.
const std::string kFilledFile = "22 serialization::archive 12 0 1 "
                                "0 0 0 0 2 1 "
                                "0 1 0 0 36 0f8fad5b-d9cb-469f-a165-70867728950e 7 Nodular 7 form VI 255 "
                                "5.00000000000000000e-001 1.00000000000000000e+000 "
                                "36 7c9e6679-7425-40de-944b-e07fc1f90ae7 14 Flake graphite 0  16744448 "
                                "-2.50000000000000000e+000 1.00000000000000000e+003 "
                                "2\r\n";

// The size is asserted first because the next lines index both groups. ASSERT leaves this helper
// only; the calling test goes on.
void ExpectFilled(const TestProgram& program)
{
    const TestProgram expected = FilledProgram();
    ASSERT_EQ(program.groups.size(), 2u);
    EXPECT_TRUE(program.groups[0] == expected.groups[0]);
    EXPECT_TRUE(program.groups[1] == expected.groups[1]);
    EXPECT_EQ(program.shape, 2);
}

} // namespace

TEST(EngineProgramArchiveTest, NullNameReadOnAFreshInstallationMakesTheProgramFolderAndLeavesTheDefaults)
{
    const fs::path appData = KyTest::UseTemporaryAppData();
    // Whatever the folder held before is removed, so the test begins as on a first start.
    fs::remove_all(appData / "Program");
    // The record starts filled, so finding the defaults afterwards proves that reading set them.
    TestProgram program = FilledProgram();
    // A file that does not exist is no failure: the call returns 1 and the record has its
    // defaults. It creates the folder but no file in it.
    EXPECT_EQ(program.ReadProperty(nullptr), 1);
    EXPECT_TRUE(fs::is_directory(appData / "Program"));
    EXPECT_FALSE(fs::exists(appData / "Program" / "TestProgram"));
    EXPECT_TRUE(program.IsDefault());
}

TEST(EngineProgramArchiveTest, NullNameWritesTheDefaultFileByteForByteAndReadsItBack)
{
    const fs::path appData = KyTest::UseTemporaryAppData();
    fs::remove_all(appData / "Program");
    // The folder was just removed, so writing under the null name has to create it. The file is
    // named after the record.
    EXPECT_EQ(FilledProgram().WriteProperty(nullptr), 1);
    EXPECT_EQ(KyTest::ReadFile(appData / "Program" / "TestProgram"), kFilledFile);

    // A fresh record, so the groups can have come from the file alone.
    TestProgram read;
    EXPECT_EQ(read.ReadProperty(nullptr), 1);
    ExpectFilled(read);
}

TEST(EngineProgramArchiveTest, NamedArchivesLieBelowTheFolderAndNeedTheirSubfoldersToExist)
{
    const fs::path appData = KyTest::UseTemporaryAppData();
    fs::remove_all(appData / "Setup");
    // Unlike the null name, a given name does not create folders: without Setup the write returns
    // 0 and leaves nothing behind.
    EXPECT_EQ(FilledProgram().WriteProperty(L"Setup\\A"), 0);
    EXPECT_FALSE(fs::exists(appData / "Setup"));

    fs::create_directories(appData / "Setup" / "Deep");
    // Both slashes separate folders, a name may go several levels deep, and one without a folder
    // lies directly in the application data folder. A named archive may also share the Program
    // folder with the default file.
    const struct
    {
        const wchar_t* name;
        fs::path file;
    } cases[] = {
        {L"Setup\\A", appData / "Setup" / "A"},
        {L"Setup/Deep/B", appData / "Setup" / "Deep" / "B"},
        {L"Program\\Mine", appData / "Program" / "Mine"},
        {L"Plain", appData / "Plain"},
    };
    // Needed for the third case, as a named write expects its folder to exist.
    fs::create_directories(appData / "Program");
    for (const auto& c : cases) {
        EXPECT_EQ(FilledProgram().WriteProperty(c.name), 1) << c.file;
        EXPECT_EQ(KyTest::ReadFile(c.file), kFilledFile) << c.file;
        TestProgram read;
        EXPECT_EQ(read.ReadProperty(c.name), 1);
        ExpectFilled(read);
    }
}

// A refused name behaves like a failed write and like a read of a file that does not exist: 0 for
// the write, 1 and the defaults for the read.
TEST(EngineProgramArchiveTest, NamesLeadingOutOfTheFolderAreRefused)
{
    const fs::path appData = KyTest::UseTemporaryAppData();
    const fs::path outside = appData.parent_path();
    // The plain name has to work first, so that the refusals below are due to the path. It also
    // leaves a filled archive called Escape inside the folder: a name cut down to its last part
    // would read that one and not give the defaults.
    ASSERT_EQ(FilledProgram().WriteProperty(L"Escape"), 1);
    // Steps upwards from the start, steps upwards hidden behind a subfolder, absolute paths, a
    // drive, and two names that end without a file name. In the second, Setup and the first step
    // up cancel out, and the next step leaves the folder.
    for (const wchar_t* name : {L"..\\Escape", L"Setup\\..\\..\\Escape", L"Program/../../Escape", L"/tmp/Escape",
                                L"C:\\Escape", L"", L"Setup\\"}) {
        EXPECT_EQ(FilledProgram().WriteProperty(name), 0);
        EXPECT_FALSE(fs::exists(outside / "Escape"));
        TestProgram read = FilledProgram();
        EXPECT_EQ(read.ReadProperty(name), 1);
        EXPECT_TRUE(read.IsDefault());
    }
}

TEST(EngineProgramArchiveTest, DamagedArchivesRestoreTheDefaults)
{
    const fs::path appData = KyTest::UseTemporaryAppData();
    const fs::path file = appData / "Damaged";
    std::vector<std::string> damaged = KyTest::TruncatedCopies(kFilledFile);
    damaged.push_back("not an archive\r\n");
    // The first 28 characters are the length 22, the signature and the library version 12, with
    // their spaces. These two lines replace them, once with a higher version and once with one
    // wrong letter in the signature, and keep the rest intact.
    damaged.push_back("22 serialization::archive 13" + kFilledFile.substr(28));
    damaged.push_back("22 serialization::archivf 12" + kFilledFile.substr(28));
    // A group count far beyond what the file holds.
    std::string huge = kFilledFile;
    // The first " 2 1 " is the count of groups followed by the element version. 4000000000 still
    // fits an unsigned 32-bit number, so the count itself can be read and the groups that do not
    // follow must lead to the defaults.
    huge.replace(huge.find(" 2 1 "), 5, " 4000000000 1 ");
    damaged.push_back(huge);
    // A well-formed archive the program's own check refuses: no group at all.
    damaged.push_back("22 serialization::archive 12 0 1 0 0 0 0 0 1 2\r\n");
    for (const std::string& bytes : damaged) {
        KyTest::WriteFile(file, bytes);
        // Filled anew for each damaged file, so groups read before the damage and then left in the
        // record would show.
        TestProgram program = FilledProgram();
        EXPECT_EQ(program.ReadProperty(L"Damaged"), 1) << bytes;
        EXPECT_TRUE(program.IsDefault()) << bytes;
    }
}

TEST(EngineProgramArchiveTest, AFailedWriteReturnsZeroAndKeepsTheOldFile)
{
    const fs::path appData = KyTest::UseTemporaryAppData();
    ASSERT_EQ(FilledProgram().WriteProperty(nullptr), 1);
    TestProgram unwritable = FilledProgram();
    // Code page 949 has no emoji.
    unwritable.groups[1].SetName(L"Flake \U0001F600");
    EXPECT_EQ(unwritable.WriteProperty(nullptr), 0);
    EXPECT_EQ(KyTest::ReadFile(appData / "Program" / "TestProgram"), kFilledFile);

    TestProgram read;
    EXPECT_EQ(read.ReadProperty(nullptr), 1);
    ExpectFilled(read);
}

TEST(EngineProgramArchiveTest, BeforeTheApplicationDataFolderIsKnownNothingIsWrittenAnywhere)
{
    // The test depends on the folder not being set yet, so in its process no test that sets one
    // may run before it.
    ASSERT_EQ(EngineApplicationManager()->GetAppDataPath(), L"");
    const fs::path current = fs::current_path();
    const fs::path folder = KyTest::MakeTemporaryFolder("no-app-data");
    // With an empty base path a relative file name would land in the current folder. An empty
    // folder as the current one makes such a file visible at the end.
    fs::current_path(folder);
    EXPECT_EQ(FilledProgram().WriteProperty(nullptr), 0);
    EXPECT_EQ(FilledProgram().WriteProperty(L"Plain"), 0);
    TestProgram read = FilledProgram();
    EXPECT_EQ(read.ReadProperty(nullptr), 1);
    EXPECT_TRUE(read.IsDefault());
    // The checks above are EXPECT and do not leave the test, so a failing one cannot skip this
    // step and leave the process in the temporary folder.
    fs::current_path(current);
    EXPECT_TRUE(fs::is_empty(folder));
}

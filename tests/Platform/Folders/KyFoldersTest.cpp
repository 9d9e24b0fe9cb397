/*
 * Checks module lookup, folder creation and path conversion against the real file system, mostly
 * by comparing the results with what std::filesystem and the environment report. Wide strings from
 * KyFolders pass through ToPath before they are compared with a path or opened, and test paths go
 * the other way through FromPath. Tests that create files work below a folder from
 * MakeTemporaryFolder. The test of the special folders needs XDG_DATA_HOME and HOME to be set for
 * the process before it runs.
 */
#include "Platform/Folders/KyFolders.h"

#include "Platform/Text/KyText.h"
#include "tests/Support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// An unset variable gives an empty path, since a path must not be built from the null that getenv
// returns then.
fs::path Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? fs::path(value) : fs::path();
}

// Its address lies in the test executable itself, not in a shared library, which the lookup of the
// program needs.
int FunctionOfTheTestProgram()
{
    return 7;
}

} // namespace

TEST(KyFoldersTest, SpecialFoldersFollowTheXdgFoldersOfTheUser)
{
    // Stops the test when the variable is unset, as the next comparison would otherwise expect an
    // empty path.
    ASSERT_FALSE(Environment("XDG_DATA_HOME").empty());
    EXPECT_EQ(KyFolders::ToPath(KyFolders::LocalAppData()), Environment("XDG_DATA_HOME"));
    EXPECT_EQ(KyFolders::ToPath(KyFolders::Documents()), Environment("HOME") / "Documents");
    // equivalent compares the folders themselves, not their spelling, so a symbolic link on the
    // way does not matter.
    EXPECT_TRUE(fs::equivalent(Environment("HOME"), KyTest::TemporaryHome()));
}

TEST(KyFoldersTest, ModuleFolderOfALibraryFunctionIsTheFolderOfTheLibrary)
{
    const fs::path library =
        KyFolders::ToPath(KyFolders::ModulePath(reinterpret_cast<const void*>(&KyFolders::Join)));
    EXPECT_EQ(library.filename(), "libKyPlatform.so");
    EXPECT_TRUE(library.is_absolute());
    EXPECT_TRUE(fs::equivalent(library, KyTest::BinaryDir() / "libKyPlatform.so"));
    const fs::path folder =
        KyFolders::ToPath(KyFolders::ModuleFolder(reinterpret_cast<const void*>(&KyText::ToUtf8)));
    EXPECT_TRUE(fs::equivalent(folder, KyTest::BinaryDir()));
}

TEST(KyFoldersTest, ModulePathOfTheProgramIsTheRunningExecutable)
{
    const fs::path program =
        KyFolders::ToPath(KyFolders::ModulePath(reinterpret_cast<const void*>(&FunctionOfTheTestProgram)));
    EXPECT_TRUE(program.is_absolute());
    // /proc/self/exe is the kernel's link to the running executable, an answer independent of
    // KyFolders.
    EXPECT_TRUE(fs::equivalent(program, fs::read_symlink("/proc/self/exe")));
    EXPECT_EQ(FunctionOfTheTestProgram(), 7);
}

TEST(KyFoldersTest, AddressOutsideEveryModuleGivesNothing)
{
    // A local variable lives on the stack, which belongs to no loaded module. Both lookups must
    // answer with an empty string instead of failing.
    int onTheStack = 0;
    EXPECT_EQ(KyFolders::ModulePath(&onTheStack), L"");
    EXPECT_EQ(KyFolders::ModuleFolder(&onTheStack), L"");
    EXPECT_EQ(KyFolders::ModulePath(nullptr), L"");
}

TEST(KyFoldersTest, CreateFoldersMakesEveryMissingParent)
{
    const fs::path base = KyTest::MakeTemporaryFolder("create");
    const std::wstring nested = KyFolders::Join(KyFolders::FromPath(base), L"Corvane/총 경과시간/깊은 폴더");
    EXPECT_TRUE(KyFolders::CreateFolders(nested));
    EXPECT_TRUE(fs::is_directory(KyFolders::ToPath(nested)));
    EXPECT_TRUE(
        fs::is_directory(base / "Corvane" / "\xEC\xB4\x9D \xEA\xB2\xBD\xEA\xB3\xBC\xEC\x8B\x9C\xEA\xB0\x84"));
    // True means that the folder is there afterwards, not that this call made it.
    EXPECT_TRUE(KyFolders::CreateFolders(nested)) << "an existing folder is fine";
}

TEST(KyFoldersTest, CreateFoldersFailsWhereAFolderCannotBe)
{
    const fs::path base = KyTest::MakeTemporaryFolder("blocked");
    KyTest::WriteFile(base / "file", "not a folder");
    EXPECT_FALSE(KyFolders::CreateFolders(KyFolders::FromPath(base / "file")));
    EXPECT_FALSE(KyFolders::CreateFolders(KyFolders::FromPath(base / "file" / "below")));
    EXPECT_FALSE(KyFolders::CreateFolders(L""));
    // A lone surrogate has no UTF-8 form, so no path can be made of it; the caller must get false,
    // not an exception.
    EXPECT_FALSE(KyFolders::CreateFolders(std::wstring(1, static_cast<wchar_t>(0xD800))));
}

TEST(KyFoldersTest, PathsAreUtf8OnDisk)
{
    const fs::path base = KyTest::MakeTemporaryFolder("paths");
    const std::wstring name = KyFolders::Join(KyFolders::FromPath(base), L"측정 결과 \U0001F600.txt");
    KyTest::WriteFile(KyFolders::ToPath(name), "data");
    EXPECT_TRUE(fs::exists(base / "\xEC\xB8\xA1\xEC\xA0\x95 \xEA\xB2\xB0\xEA\xB3\xBC \xF0\x9F\x98\x80.txt"));
    EXPECT_EQ(KyFolders::FromPath(KyFolders::ToPath(name)), name);
    // The byte FF never occurs in UTF-8. Such a name must throw instead of being altered, as an
    // altered name would no longer find the file.
    EXPECT_THROW(KyFolders::FromPath(fs::path("bad\xFFname")), KyText::ConversionError);
}

TEST(KyFoldersTest, JoinPutsOneSlashBetween)
{
    struct Case
    {
        std::wstring folder, name, joined;
    };
    // Slashes on both sides of the joint collapse into one: "/data//" and "//Tolm" give
    // "/data/Tolm". The root keeps its slash, and an empty folder adds none, so that the name
    // stays relative.
    const Case cases[] = {
        {L"/data", L"Tolm", L"/data/Tolm"},
        {L"/data/", L"Tolm", L"/data/Tolm"},
        {L"/data//", L"//Tolm", L"/data/Tolm"},
        {L"/data", L"Corvane/Tolm.conf", L"/data/Corvane/Tolm.conf"},
        {L"/", L"Tolm", L"/Tolm"},
        {L"", L"Tolm", L"Tolm"},
        {L"relative", L"총", L"relative/총"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KyFolders::Join(c.folder, c.name), c.joined);
}

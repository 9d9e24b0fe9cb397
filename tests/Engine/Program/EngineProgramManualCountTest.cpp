// The manual count's settings: its default group, its archive (the bytes, a
// round trip with Korean texts, what a damaged or unwritable archive does)
// and its three report options.

#include "Engine/Program/EngineProgramManualCount.h"

#include "Engine/Foundation/EngineResourceManager.h"
#include "Platform/Registry/KyRegistry.h"
#include "tests/Engine/EngineSettingsTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// The option methods take the registry key as an argument, so the test can open the same key
// itself and look at what they wrote.
constexpr const wchar_t* kReportKey = L"SOFTWARE\\Corvane\\Velkaro\\ManualCountReport";

// Two Korean groups with their UIDs, group 1 selected, shape 2.
CEngineProgramManualCount FilledProgram()
{
    // A state that differs from the defaults in its groups, selection and shape, so a read that
    // leaves something untouched can be told from one that resets it. The UIDs are fixed because
    // the archive's bytes are compared.
    CEngineProgramManualCount program;
    CEngineProgramBaseGroupNode ferrite(L"페라이트", L"연한 상 (α)", 0x0000FF00, 0.0, 0.0);
    ferrite.SetUID(L"0f8fad5b-d9cb-469f-a165-70867728950e");
    CEngineProgramBaseGroupNode pearlite(L"펄라이트 층", L"", 0x00FF8000, 0.0, 0.0);
    pearlite.SetUID(L"7c9e6679-7425-40de-944b-e07fc1f90ae7");
    *program.GetGroups() = {ferrite, pearlite};
    program.SelectGroup(1);
    program.SetObjectShape(2);
    return program;
}

// Checks the groups and leaves selection and shape to the caller. A failed ASSERT here leaves only
// this helper, but it does keep front() from being called on an empty list.
void ExpectDefaultGroupOnly(const CEngineProgramManualCount& program)
{
    ASSERT_EQ(program.GetGroups()->size(), 1u);
    const CEngineProgramBaseGroupNode& group = program.GetGroups()->front();
    EXPECT_EQ(group.GetName(), EngineResourceManager()->GetResourceString(8132));
    EXPECT_EQ(group.GetDescription(), EngineResourceManager()->GetResourceString(8133));
    // 255 is a COLORREF with only the red byte set: pure red.
    EXPECT_EQ(group.GetColor(), 255u);
    EXPECT_EQ(group.GetLower(), 0.0);
    EXPECT_EQ(group.GetUpper(), 0.0);
    // The UID is new each time, so only its length can be checked: 32 hex digits and 4 hyphens.
    EXPECT_EQ(group.GetUID().size(), 36u);
}

} // namespace

TEST(EngineProgramManualCountTest, AFreshProgramHasNoGroupUntilItsDefaultsAreSet)
{
    CEngineProgramManualCount program;
    EXPECT_TRUE(program.GetGroups()->empty());
    EXPECT_EQ(program.GetSelectedGroup(), 0);
    EXPECT_EQ(program.GetObjectShape(), 0);

    // Neither value fits the empty group list or the default 0, so a reset or a clamp by
    // DefaultProperty would show.
    program.SelectGroup(7);
    program.SetObjectShape(5);
    program.DefaultProperty();
    ExpectDefaultGroupOnly(program);
    EXPECT_EQ(EngineResourceManager()->GetResourceString(8132), L"기본 그룹");
    // Selection and shape are the host's and stay, unchecked.
    EXPECT_EQ(program.GetSelectedGroup(), 7);
    EXPECT_EQ(program.GetObjectShape(), 5);

    // Each default group is a new group.
    const std::wstring first = program.GetGroups()->front().GetUID();
    // The first UID was copied as a string, since this call replaces the group it came from.
    program.DefaultProperty();
    EXPECT_NE(program.GetGroups()->front().GetUID(), first);
}

TEST(EngineProgramManualCountTest, WithoutAnArchiveReadingGivesTheOneDefaultGroup)
{
    const fs::path appData = KyTest::UseTemporaryAppData();
    fs::remove_all(appData / "Program");
    // Starting from a filled program shows that a missing file replaces the groups and does not
    // merely leave them as they were.
    CEngineProgramManualCount program = FilledProgram();
    // A missing archive still counts as success, and the read creates the Program folder on its
    // way.
    EXPECT_EQ(program.ReadProperty(nullptr), 1);
    ExpectDefaultGroupOnly(program);
    EXPECT_TRUE(fs::is_directory(appData / "Program"));
}

TEST(EngineProgramManualCountTest, GroupsAndShapeRoundTripButNotTheSelectedGroup)
{
    const fs::path appData = KyTest::UseTemporaryAppData();
    const CEngineProgramManualCount written = FilledProgram();
    ASSERT_EQ(written.WriteProperty(nullptr), 1);
    // Class version 1, the groups in the collection form, then the shape; the
    // texts in code page 949.
    const std::string bytes = KyTest::ReadFile(appData / "Program" / "ManualCount");
    // Texts are stored with their length in front: 22 for "serialization::archive", 36 for the
    // UID. rfind with position 0 tests for a prefix. The 2 after the zeros is the number of
    // groups.
    EXPECT_EQ(bytes.rfind("22 serialization::archive 12 0 1 0 0 0 0 2 1 0 1 0 0 36 0f8fad5b", 0), 0u) << bytes;
    // The exponent has three digits where the C standard's own formatting would print two for
    // zero. The shape, 2, is the last value before the line end.
    EXPECT_TRUE(bytes.ends_with(" 0.00000000000000000e+000 2\r\n")) << bytes;
    EXPECT_NE(bytes.find("\xC6\xE4\xB6\xF3\xC0\xCC\xC6\xAE"), std::string::npos) << "페라이트 in code page 949";

    CEngineProgramManualCount read;
    // The written program had group 1 selected. Should the archive carry the selection, the 0 set
    // here would turn into 1.
    read.SelectGroup(0);
    EXPECT_EQ(read.ReadProperty(nullptr), 1);
    ASSERT_EQ(read.GetGroups()->size(), 2u);
    EXPECT_TRUE((*read.GetGroups())[0] == (*written.GetGroups())[0]);
    EXPECT_TRUE((*read.GetGroups())[1] == (*written.GetGroups())[1]);
    EXPECT_EQ(read.GetObjectShape(), 2);
    EXPECT_EQ(read.GetSelectedGroup(), 0);

    // A name of the host's choosing below the folder.
    ASSERT_EQ(written.WriteProperty(L"MyCount"), 1);
    // A given name is taken relative to the application data folder itself, not to Program, and
    // the content is the same byte for byte.
    EXPECT_EQ(KyTest::ReadFile(appData / "MyCount"), bytes);
    CEngineProgramManualCount named;
    EXPECT_EQ(named.ReadProperty(L"MyCount"), 1);
    EXPECT_EQ(named.GetGroups()->size(), 2u);
}

// Each damaged copy is read into a newly filled program. The read reports success every time and
// falls back to the default group, and no part of the damaged list remains.
TEST(EngineProgramManualCountTest, DamagedArchivesGiveTheOneDefaultGroup)
{
    const fs::path appData = KyTest::UseTemporaryAppData();
    ASSERT_EQ(FilledProgram().WriteProperty(L"Whole"), 1);
    const std::string whole = KyTest::ReadFile(appData / "Whole");
    std::vector<std::string> damaged = KyTest::TruncatedCopies(whole);
    damaged.push_back("");
    damaged.push_back("garbage\r\n");
    // More groups than the file holds.
    std::string counted = whole;
    // The 13 characters replaced are the four zeros, the group count 2 and the value after it.
    // 3000000000 is also beyond a signed 32-bit integer, so the count must not be relied on before
    // the groups have been read.
    counted.replace(counted.find(" 0 0 0 0 2 1 "), 13, " 0 0 0 0 3000000000 1 ");
    damaged.push_back(counted);
    // Well formed, but without a group.
    damaged.push_back("22 serialization::archive 12 0 1 0 0 0 0 0 1 2\r\n");
    for (const std::string& bytes : damaged) {
        KyTest::WriteFile(appData / "Damaged", bytes);
        CEngineProgramManualCount program = FilledProgram();
        EXPECT_EQ(program.ReadProperty(L"Damaged"), 1) << bytes;
        ExpectDefaultGroupOnly(program);
        // The filled program and the undamaged archive both have shape 2, so it stays 2 whether or
        // not the read got as far as the shape.
        EXPECT_EQ(program.GetObjectShape(), 2) << "the defaults are the groups only";
    }
}

// The emoji has no code in page 949, so writing returns 0. The earlier file must survive byte for
// byte, which rules out emptying it before all texts are known to convert.
TEST(EngineProgramManualCountTest, ANameCodePage949CannotHoldKeepsTheOldFile)
{
    const fs::path appData = KyTest::UseTemporaryAppData();
    ASSERT_EQ(FilledProgram().WriteProperty(nullptr), 1);
    const std::string before = KyTest::ReadFile(appData / "Program" / "ManualCount");

    CEngineProgramManualCount unwritable = FilledProgram();
    (*unwritable.GetGroups())[1].SetName(L"Pearlite \U0001F600");
    EXPECT_EQ(unwritable.WriteProperty(nullptr), 0);
    EXPECT_EQ(KyTest::ReadFile(appData / "Program" / "ManualCount"), before);
}

TEST(EngineProgramManualCountTest, SettingAutoSaveWritesTheFlagOnly)
{
    KyTest::UseTemporaryAppData();
    const std::unique_ptr<CKyRegistryKey> key = CKyRegistryKey::Open(kReportKey, true);
    ASSERT_TRUE(key);
    // Stored before any option is set, so the test can show that switching automatic saving leaves
    // the neighbouring path alone.
    ASSERT_TRUE(key->WriteString(L"AutoSavePath", L"/kept/folder"));

    CEngineProgramManualCount program;
    EXPECT_EQ(program.IsReportAutoSave(kReportKey), 1) << "missing reads as 1";
    EXPECT_EQ(program.IsReportIncludeImage(kReportKey), 1);
    EXPECT_EQ(program.IsReportIncludeGraph(kReportKey), 1);
    program.SetReportAutoSave(kReportKey, 1);
    program.SetReportIncludeImage(kReportKey, 0);
    program.SetReportIncludeGraph(kReportKey, 0);
    EXPECT_EQ(program.IsReportIncludeImage(kReportKey), 0);
    EXPECT_EQ(program.IsReportIncludeGraph(kReportKey), 0);

    const std::unique_ptr<CKyRegistryKey> reread = CKyRegistryKey::Open(kReportKey, false);
    ASSERT_TRUE(reread);
    // Read straight from the registry, because IsReportAutoSave also gives 1 when the value is
    // missing and could not show that the 1 was really written.
    EXPECT_EQ(reread->ReadInt(L"AutoSave"), 1u);
    EXPECT_EQ(reread->ReadString(L"AutoSavePath"), L"/kept/folder");
    // Only a stored 0 can turn the option off, since a missing value reads as on.
    program.SetReportAutoSave(kReportKey, 0);
    EXPECT_EQ(program.IsReportAutoSave(kReportKey), 0);
    EXPECT_TRUE(KyTest::MessageBoxes().empty());
}

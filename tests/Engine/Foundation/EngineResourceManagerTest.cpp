/*
 * Tests which language library the resource manager loads and what its strings and pictures then
 * return. Code 1 uses the Ko folder, 0 the En folder, and another code such as 7 the library
 * directly under Resource. Some tests use the manager shared by the process, others build one on a
 * temporary engine folder holding only chosen libraries. The same string, read in either language,
 * shows which library is active.
 */
#include "Engine/Foundation/EngineResourceManager.h"
#include "Platform/Folders/KyFolders.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <filesystem>
#include <tuple>

namespace {

const std::wstring kKoreanText = L"스테이지의 X-Y축 이동변화가 없습니다.";
const std::wstring kEnglishText = L"The stage did not move in X or Y.";
constexpr int kStageDidNotMove = 8099;

std::filesystem::path BuiltLibrary(const char* language)
{
    return KyTest::BinaryDir() / "Resource" / language / "Engine.Resource.rcc";
}

// An engine folder with the chosen language libraries copied from the build;
// the library directly under Resource is a copy of the English one.
std::filesystem::path EngineFolder(const std::string& name, bool korean, bool english, bool root)
{
    const auto folder = KyTest::MakeTemporaryFolder(name);
    // Each entry holds whether to copy, the source language and the target folder. The root copy
    // is English so that its text differs from the Korean library loaded at the start.
    const std::tuple<bool, const char*, std::filesystem::path> copies[] = {
        {korean, "Ko", folder / "Resource" / "Ko"},
        {english, "En", folder / "Resource" / "En"},
        {root, "En", folder / "Resource"},
    };
    for (const auto& [wanted, language, target] : copies) {
        if (!wanted)
            continue;
        // copy_file does not create missing folders, so the target has to exist first.
        std::filesystem::create_directories(target);
        std::filesystem::copy_file(BuiltLibrary(language), target / "Engine.Resource.rcc");
    }
    return folder;
}

} // namespace

TEST(EngineResourceManagerTest, LibraryStartLoadsTheKoreanLibraryBesideTheEngine)
{
    // Stops here if the build made no Korean library, since the checks below depend on it.
    ASSERT_TRUE(std::filesystem::exists(BuiltLibrary("Ko")));
    const CEngineResourceManager* resources = EngineResourceManager();
    EXPECT_EQ(resources->GetLanguage(), 1);
    EXPECT_NE(resources->GetResourceInstance(), nullptr);
    EXPECT_EQ(resources->GetResourceRoot(), QStringLiteral(":/Engine/Ko"));
    EXPECT_EQ(resources->GetResourceString(kStageDidNotMove), kKoreanText);
    // An unknown string number gives an empty text, not an error.
    EXPECT_EQ(resources->GetResourceString(1), L"");
    EXPECT_EQ(KyFolders::ToPath(resources->LibraryPath(1)), BuiltLibrary("Ko"));
}

TEST(EngineResourceManagerTest, SwitchingToEnglishAndBack)
{
    // This manager is shared by the whole process, so the test has to end in Korean again; other
    // tests expect that language.
    CEngineResourceManager* resources = EngineResourceManager();
    EXPECT_EQ(resources->SetLanguage(0), 1);
    EXPECT_EQ(resources->GetLanguage(), 0);
    EXPECT_EQ(resources->GetResourceString(kStageDidNotMove), kEnglishText);
    EXPECT_EQ(resources->GetResourceRoot(), QStringLiteral(":/Engine/En"));
    // The Korean library is released with the switch.
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/Engine/Ko/strings.tsv")));
    EXPECT_EQ(resources->SetLanguage(1), 1);
    EXPECT_EQ(resources->GetResourceString(kStageDidNotMove), kKoreanText);
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/Engine/En/strings.tsv")));
}

TEST(EngineResourceManagerTest, MissingLibrariesGiveEmptyStringsAndChangeNothing)
{
    CEngineResourceManager none(KyFolders::FromPath(EngineFolder("none", false, false, false)));
    // 0 is also the code for English, so only the null instance shows that nothing was loaded.
    EXPECT_EQ(none.GetLanguage(), 0);
    EXPECT_EQ(none.GetResourceInstance(), nullptr);
    EXPECT_EQ(none.GetResourceString(kStageDidNotMove), L"");
    EXPECT_EQ(none.SetLanguage(0), 0);
    EXPECT_EQ(none.GetResourceInstance(), nullptr);

    CEngineResourceManager koreanOnly(KyFolders::FromPath(EngineFolder("korean", true, false, false)));
    EXPECT_EQ(koreanOnly.GetLanguage(), 1);
    // The English library is absent, so the switch fails and the Korean one stays loaded and
    // usable. Code 7 fails below for the same reason, as nothing lies directly under Resource.
    EXPECT_EQ(koreanOnly.SetLanguage(0), 0);
    EXPECT_EQ(koreanOnly.GetLanguage(), 1);
    EXPECT_EQ(koreanOnly.GetResourceString(kStageDidNotMove), kKoreanText);
    EXPECT_EQ(koreanOnly.SetLanguage(7), 0);
    EXPECT_EQ(koreanOnly.GetLanguage(), 1);
}

TEST(EngineResourceManagerTest, OtherCodesLoadTheLibraryDirectlyUnderResource)
{
    CEngineResourceManager resources(KyFolders::FromPath(EngineFolder("root", true, false, true)));
    // The manager starts in Korean, so the English text below can only come from the library
    // directly under Resource.
    EXPECT_EQ(resources.SetLanguage(7), 1);
    EXPECT_EQ(resources.GetLanguage(), 7);
    EXPECT_EQ(resources.GetResourceString(kStageDidNotMove), kEnglishText);
    // Reloading the same code replaces the library under the same root.
    EXPECT_EQ(resources.SetLanguage(7), 1);
    EXPECT_EQ(resources.GetResourceString(kStageDidNotMove), kEnglishText);
    // The process's manager is untouched by a second one.
    EXPECT_EQ(EngineResourceManager()->GetResourceString(kStageDidNotMove), kKoreanText);
}

TEST(EngineResourceManagerTest, FolderWithNonAsciiCharacters)
{
    // Hangul and a blank in the path check that it survives the conversions between filesystem
    // paths and Qt strings, both at the start and on a switch.
    CEngineResourceManager resources(KyFolders::FromPath(EngineFolder("측정 엔진", true, true, false)));
    EXPECT_EQ(resources.GetLanguage(), 1);
    EXPECT_EQ(resources.SetLanguage(0), 1);
    EXPECT_EQ(resources.GetResourceString(kStageDidNotMove), kEnglishText);
}

TEST(EngineResourceManagerTest, PicturesComeFromTheLibraryOrTheEngineItself)
{
    const QImage splash = EngineResourceManager()->GetResourcePicture(8268);
    EXPECT_EQ(splash.size(), QSize(447, 236));
    CEngineResourceManager none(KyFolders::FromPath(EngineFolder("pictures", false, false, false)));
    // No library is loaded here, so picture 8143 must come from the engine itself. A number known
    // to neither source gives a null image.
    EXPECT_EQ(none.GetResourcePicture(8143).size(), QSize(48, 48));
    EXPECT_TRUE(none.GetResourcePicture(1).isNull());
}

// The library's start, its language libraries and its error box.

#include "Dantrel/DantrelErrorBox.h"
#include "Dantrel/DantrelLanguageLibrary.h"
#include "Dantrel/DantrelResource.h"
#include "Platform/Folders/KyFolders.h"
#include "Platform/Ui/KyMessageBox.h"
#include "Platform/Ui/ModuleResources.h"
#include "Platform/Ui/ScopedResourceModule.h"
#include "tests/Support/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <boost/system/system_error.hpp>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

// The same id, 1001, has a different text in each language, so reading it tells which library is
// really in use.
constexpr wchar_t kCounterSettingsKo[] = L"카운터 설정";
constexpr wchar_t kCounterSettingsEn[] = L"Counter settings";

// The subfolder brings its own trailing slash; an empty one gives the root library directly under
// "Resource".
std::wstring LanguageFile(const wchar_t* subfolder)
{
    return DantrelResource::Resources().LibraryFolder() + L"/Resource/" + subfolder + L"Dantrel.Resource.rcc";
}

// Runs the current test again in a child process whose library lies alone in
// a folder, with the language files the setup puts beside it.
void RunInChildWithLibraryCopy(const std::string& name, void (*setup)(const fs::path& copy))
{
    // The folder has to be filled before the child starts, since the child looks for its language
    // files there. The setup is a plain function pointer, so a lambda passed for it cannot capture
    // anything.
    const fs::path copy = KyTest::MakeTemporaryFolder(name);
    setup(copy);
    KyTest::RunCurrentTestWithLibraryCopy("libDantrel.so", copy, "KY_DANTREL_LIBRARY_COPY");
}

// In the child: the folder of the copied library.
const char* LibraryCopy()
{
    // Null in the parent, which makes one test body serve both processes: with a folder it runs
    // the checks, without one it prepares the folder and starts the child. The variable's name
    // must match the one given to the child.
    return std::getenv("KY_DANTREL_LIBRARY_COPY");
}

} // namespace

TEST(DantrelLibraryStartTest, LoadingTheLibraryLoadsNoLanguageLibraryAndGivesTheHostTheLook)
{
    // Qt resource paths are shared by the whole process, so these two checks hold only while no
    // language object keeps its library loaded.
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/Dantrel/Ko/strings.tsv")));
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/Dantrel/En/strings.tsv")));
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/Dantrel/Builtin/strings.tsv")));
    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), QColor(0, 122, 204));
}

TEST(DantrelLanguageLibraryTest, AManagersStartLoadsTheKoreanLibraryBesideTheLibrary)
{
    KyTest::ClearMessageBoxes();
    DantrelLanguageLibrary language;
    EXPECT_EQ(language.GetLanguage(), 1);
    // The language code is 1 even before anything is loaded, so it does not prove that a library
    // is there; only the resource instance does.
    EXPECT_EQ(language.GetResourceInstance(), nullptr);
    language.LoadKorean();
    EXPECT_TRUE(KyTest::MessageBoxes().empty());
    EXPECT_EQ(language.GetLanguage(), 1);
    const ScopedResourceModule* module = language.GetResourceInstance();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->File(), LanguageFile(L"Ko/"));
    EXPECT_EQ(module->String(L"1001"), kCounterSettingsKo);
}

TEST(DantrelLanguageLibraryTest, SetLanguageSwitchesOnlyToALibraryThatLoads)
{
    DantrelLanguageLibrary language;
    language.LoadKorean();
    struct Case
    {
        int code;
        int language;
        const wchar_t* text;
    };
    // Code 2 looks directly in "Resource", where there is none here.
    const Case cases[] = {
        {0, 0, kCounterSettingsEn},
        {2, 0, kCounterSettingsEn},
        {1, 1, kCounterSettingsKo},
        {5, 1, kCounterSettingsKo},
    };
    for (const Case& c : cases) {
        // Success is expected just where the resulting language equals the requested code: for
        // code 2 the language stays 0, so the call has to return false.
        EXPECT_EQ(language.SetLanguage(c.code), c.language == c.code) << c.code;
        EXPECT_EQ(language.GetLanguage(), c.language) << c.code;
        ASSERT_NE(language.GetResourceInstance(), nullptr);
        EXPECT_EQ(language.GetResourceInstance()->String(L"1001"), c.text) << c.code;
    }
    // Shows why code 5 failed above: it leads to the root library, which this folder does not
    // have.
    EXPECT_EQ(DantrelResource::Resources().LanguageLibraryPath(5), LanguageFile(L""));
}

TEST(DantrelLanguageLibraryTest, TwoManagersHoldTheirOwnLibrariesAndOutliveEachOther)
{
    auto first = std::make_unique<DantrelLanguageLibrary>();
    DantrelLanguageLibrary second;
    first->LoadKorean();
    second.LoadKorean();
    // Both loaded the same file, yet each holds a module of its own, so destroying one must not
    // take the other's texts away.
    EXPECT_NE(first->GetResourceInstance(), second.GetResourceInstance());
    first.reset();
    ASSERT_NE(second.GetResourceInstance(), nullptr);
    EXPECT_EQ(second.GetResourceInstance()->String(L"1027"), L"카운터의 단위와 위치 갱신 주기 설정입니다.");
    // The shared resource path has to survive the first owner's end as long as the second still
    // holds the library.
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/Dantrel/Ko/strings.tsv")));
    QImage icons(second.GetResourceInstance()->Picture(QStringLiteral("1025.png")));
    EXPECT_EQ(icons.size(), QSize(96, 48));
}

TEST(DantrelLanguageLibraryTest, TextsComeFromTheCurrentModuleElseFromTheBuiltInKoreanTable)
{
    EXPECT_EQ(DantrelResource::Text(L"1001"), QString::fromWCharArray(kCounterSettingsKo));
    EXPECT_EQ(DantrelResource::Text(L"dlg1002"), QStringLiteral("시리얼 통신"));
    EXPECT_EQ(DantrelResource::Text(L"no such id"), QString());
    const QImage builtin(DantrelResource::Resources().Picture(QStringLiteral("1025.png")));
    EXPECT_EQ(builtin.size(), QSize(96, 48));
    // The point (24, 24) is the middle of the left 48-pixel square of the picture. Going up 17
    // pixels to (24, 7) meets the rim, which must be visible, while the middle must be fully
    // transparent.
    EXPECT_GT(qAlpha(builtin.pixel(24, 24 - 17)), 0) << "the gear's rim";
    EXPECT_EQ(qAlpha(builtin.pixel(24, 24)), 0) << "the gear's hole";

    DantrelLanguageLibrary english;
    ASSERT_TRUE(english.SetLanguage(0));
    {
        // Makes the English module current only until this block ends. Having loaded the library
        // is not enough to change what Text returns.
        ModuleResources::ScopedCurrent running(DantrelResource::Resources(), english.GetResourceInstance());
        EXPECT_EQ(DantrelResource::Text(L"1001"), QString::fromWCharArray(kCounterSettingsEn));
        EXPECT_EQ(DantrelResource::Text(L"1015"), QStringLiteral("mm"));
        EXPECT_TRUE(DantrelResource::Resources()
                        .Picture(QStringLiteral("1025.png"))
                        .startsWith(QStringLiteral(":/Dantrel/En/")));
    }
    // The English library is still loaded here, so the return to Korean comes from the end of the
    // scope alone.
    EXPECT_EQ(DantrelResource::Resources().CurrentModule(), nullptr);
    EXPECT_EQ(DantrelResource::Text(L"1001"), QString::fromWCharArray(kCounterSettingsKo));
}

TEST(DantrelLanguageLibraryTest, WithoutLanguageLibrariesTheBoxComesOnceAndTheBuiltInTextsServe)
{
    if (const char* copy = LibraryCopy()) {
        // Makes sure that the child really runs the copied library; with the one from the build
        // folder, the language files would be found and the test would prove nothing.
        ASSERT_EQ(KyFolders::ToPath(DantrelResource::Resources().LibraryFolder()), fs::path(copy));
        KyTest::ClearMessageBoxes();
        DantrelLanguageLibrary language;
        language.LoadKorean();
        const auto boxes = KyTest::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, L"Err : Dantrel Resource is broken.");
        EXPECT_EQ(boxes[0].caption, QCoreApplication::applicationName().toStdWString());
        // The same flags that the error box test names: 0x30 for the icon, 0x1000 for system
        // modal, 0x10000 for foreground and 0x40000 for topmost add up to 0x51030.
        EXPECT_EQ(boxes[0].type, 0x51030u);
        EXPECT_EQ(language.GetResourceInstance(), nullptr);
        EXPECT_EQ(language.GetLanguage(), 1);
        // A failed switch leaves the language code at 1 and, unlike LoadKorean, adds no second
        // box.
        EXPECT_FALSE(language.SetLanguage(0));
        EXPECT_EQ(language.GetLanguage(), 1);
        EXPECT_EQ(KyTest::MessageBoxes().size(), 1u) << "SetLanguage fails silently";
        EXPECT_EQ(DantrelResource::Text(L"1001"), QString::fromWCharArray(kCounterSettingsKo));
        EXPECT_EQ(QImage(DantrelResource::Resources().Picture(QStringLiteral("1025.png"))).size(),
                  QSize(96, 48));
        return;
    }
    // The empty setup leaves the library without a "Resource" folder, so every language file is
    // missing.
    RunInChildWithLibraryCopy("dantrel-without-resources", [](const fs::path&) {});
}

TEST(DantrelLanguageLibraryTest, WithTheKoreanLibraryOnlyEnglishFailsAndCodeFiveTakesTheRootLibrary)
{
    if (LibraryCopy()) {
        DantrelLanguageLibrary language;
        KyTest::ClearMessageBoxes();
        language.LoadKorean();
        EXPECT_TRUE(KyTest::MessageBoxes().empty());
        EXPECT_FALSE(language.SetLanguage(0));
        EXPECT_EQ(language.GetLanguage(), 1);
        ASSERT_NE(language.GetResourceInstance(), nullptr);
        EXPECT_EQ(language.GetResourceInstance()->String(L"1001"), kCounterSettingsKo);
        // The Korean library is current before this call, so the English text read afterwards can
        // only come from the root library.
        EXPECT_TRUE(language.SetLanguage(5));
        EXPECT_EQ(language.GetLanguage(), 5);
        // The root library of this folder is the English one.
        EXPECT_EQ(language.GetResourceInstance()->String(L"1001"), kCounterSettingsEn);
        return;
    }
    RunInChildWithLibraryCopy("dantrel-korean-only", [](const fs::path& copy) {
        const fs::path resources = KyTest::BinaryDir() / "Resource";
        // Copying a file does not create its folders, so both levels have to exist first.
        fs::create_directories(copy / "Resource" / "Ko");
        fs::copy_file(resources / "Ko" / "Dantrel.Resource.rcc",
                      copy / "Resource" / "Ko" / "Dantrel.Resource.rcc");
        // The English file is placed as the root library so that its text differs from the Korean
        // one; a Korean copy could not show which of the two was loaded.
        fs::copy_file(resources / "En" / "Dantrel.Resource.rcc", copy / "Resource" / "Dantrel.Resource.rcc");
    });
}

TEST(DantrelErrorBoxTest, TheBoxIsTopmostSystemModalWithTheExclamationIcon)
{
    KyTest::ClearMessageBoxes();
    DantrelErrorBox::Show(L"Text");
    // The exception's own text joins the given "open" and the system's message for ENOENT with a
    // colon; the error box only puts its "RS-232C Error : " in front.
    DantrelErrorBox::ShowSerialError(boost::system::system_error(
        boost::system::error_code(ENOENT, boost::system::system_category()), "open"));
    const auto boxes = KyTest::MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    using namespace KyUi;
    for (const auto& box : boxes) {
        EXPECT_EQ(box.type, MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL | MB_SETFOREGROUND | MB_TOPMOST);
        EXPECT_EQ(box.caption, QCoreApplication::applicationName().toStdWString());
    }
    EXPECT_EQ(boxes[0].text, L"Text");
    EXPECT_EQ(boxes[1].text, L"RS-232C Error : open: No such file or directory");
}

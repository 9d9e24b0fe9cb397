// The main of every test program: a fresh temporary home and XDG folders, the
// offscreen platform, one QApplication, and a hook that answers message boxes.

#include "tests/Support/TestSupport.h"

#include <QApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace KyTest {
int AnswerMessageBox(KyUi::MessageBoxRequest& request);
}

namespace {

// An empty TMPDIR counts as unset. mkdtemp replaces the six X's in place, so pattern afterwards
// holds the path of the created folder: TMPDIR=/var/tmp gives /var/tmp/kytest- and six characters.
std::filesystem::path MakeHome()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kytest-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary home in " + pattern);
    const std::filesystem::path home = pattern;
    const std::pair<const char*, const char*> folders[] = {
        {"XDG_CONFIG_HOME", ".config"},
        {"XDG_DATA_HOME", ".local/share"},
        {"XDG_CACHE_HOME", ".cache"},
        {"XDG_RUNTIME_DIR", "runtime"},
    };
    setenv("HOME", home.c_str(), 1);
    setenv("KY_TEST_HOME", home.c_str(), 1);
    for (const auto& [variable, leaf] : folders) {
        const std::filesystem::path folder = home / leaf;
        std::filesystem::create_directories(folder);
        setenv(variable, folder.c_str(), 1);
    }
    // The XDG rules ask for a runtime folder that only its owner can enter, so the rights left by
    // the umask are replaced.
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    std::filesystem::create_directories(home / "Documents");
    return home;
}

} // namespace

int main(int argc, char** argv)
{
    // This runs before QApplication exists, so that Qt and the tests find HOME and the XDG folders
    // already pointing into the new home.
    const std::filesystem::path home = MakeHome();
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    testing::InitGoogleMock(&argc, argv);
    int result = 0;
    {
        QApplication app(argc, argv);
        // The hook is set only while the application lives; the block ends both before the home is
        // removed.
        KyUi::SetMessageBoxHook(&KyTest::AnswerMessageBox);
        result = RUN_ALL_TESTS();
        KyUi::SetMessageBoxHook({});
    }
    // With an error code remove_all does not throw, so a leftover file cannot replace the result
    // of the tests.
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}

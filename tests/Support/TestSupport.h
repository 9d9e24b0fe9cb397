#pragma once
// Helpers shared by the test programs.

#include "Platform/Ui/KyMessageBox.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace KyTest {

// The fresh temporary home of this test process (HOME and the XDG folders lie
// below it).
std::filesystem::path TemporaryHome();

// A new empty folder below the temporary home.
std::filesystem::path MakeTemporaryFolder(const std::string& name);

// tests/data of the source tree (KY_TEST_DATA_DIR).
std::filesystem::path TestDataDir();

// The folder of the built binaries (KY_BIN_DIR).
std::filesystem::path BinaryDir();

// Every message box asked for since the last ClearMessageBoxes.
std::vector<KyUi::MessageBoxRequest> MessageBoxes();
void ClearMessageBoxes();

// How boxes are answered; by default with the first button of each box. The
// answer may set the request's check-box state.
void SetMessageBoxAnswer(std::function<int(KyUi::MessageBoxRequest&)> answer);

// Writes bytes to a file, creating its folder.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);
// The unpacked bytes of a gzip file (hostile inputs are kept packed).
std::string ReadGzipFile(const std::filesystem::path& path);

// Lowers the largest file this process may write while it lives, so that a
// write fails the way a full disk makes it fail (root is bound by it too).
// Nothing may be printed to a file meanwhile.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(uint64_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    void (*m_handler)(int) = nullptr;
};

// Processor time and the peak of resident memory, of this process and of its
// children that have ended (the largest child's peak), for bounds on what a
// hostile input may cost.
struct ResourceUse
{
    double seconds = 0;
    uint64_t peakBytes = 0;
    double childSeconds = 0;
    uint64_t childPeakBytes = 0;
};
ResourceUse CurrentResourceUse();

// Runs the current test again in a child process whose library `file` (from
// the binary folder) is a copy in `copyFolder`, found before the original, and
// expects the child to pass. The child finds the folder in the environment
// variable `variable`, which tells it that it is the child.
void RunCurrentTestWithLibraryCopy(const std::string& file, const std::filesystem::path& copyFolder,
                                   const std::string& variable);

} // namespace KyTest

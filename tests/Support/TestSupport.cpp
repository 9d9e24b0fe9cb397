/*
 * Gives the test programs their folders, files, message-box answers, resource limits and child
 * runs. The folders come from environment variables, and a missing one throws instead of falling
 * back to a guess. Message boxes pass through AnswerMessageBox, which records the request and then
 * asks the answer set by the test; the record and the answer share one mutex. Failures of the file
 * helpers are exceptions, while the child run reports through gtest expectations and so needs a
 * running test.
 */
#include "tests/Support/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <zlib.h>

namespace KyTest {

namespace {

// Guards both g_boxes and g_answer, as boxes may be asked for on another thread than the one that
// reads the record.
std::mutex g_boxMutex;
std::vector<KyUi::MessageBoxRequest> g_boxes;
std::function<int(KyUi::MessageBoxRequest&)> g_answer;

std::filesystem::path FromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        throw std::runtime_error(std::string(name) + " is not set; run the tests through ctest");
    return value;
}

} // namespace

std::filesystem::path TemporaryHome()
{
    return FromEnvironment("KY_TEST_HOME");
}

std::filesystem::path MakeTemporaryFolder(const std::string& name)
{
    // A folder of the same name from an earlier call is emptied first, so a test that still needs
    // its contents must use another name.
    std::filesystem::path folder = TemporaryHome() / "work" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

std::filesystem::path TestDataDir()
{
    return FromEnvironment("KY_TEST_DATA_DIR");
}

std::filesystem::path BinaryDir()
{
    return FromEnvironment("KY_BIN_DIR");
}

std::vector<KyUi::MessageBoxRequest> MessageBoxes()
{
    std::lock_guard lock(g_boxMutex);
    return g_boxes;
}

void ClearMessageBoxes()
{
    std::lock_guard lock(g_boxMutex);
    g_boxes.clear();
}

void SetMessageBoxAnswer(std::function<int(KyUi::MessageBoxRequest&)> answer)
{
    std::lock_guard lock(g_boxMutex);
    g_answer = std::move(answer);
}

int AnswerMessageBox(KyUi::MessageBoxRequest& request)
{
    // The answer is copied under the lock but called outside it: the mutex is not recursive, and
    // an answer that calls MessageBoxes or ClearMessageBoxes would otherwise deadlock. The request
    // is recorded before the answer runs, so the record shows it as asked, without changes the
    // answer makes.
    std::function<int(KyUi::MessageBoxRequest&)> answer;
    {
        std::lock_guard lock(g_boxMutex);
        g_boxes.push_back(request);
        answer = g_answer;
    }
    return answer ? answer(request) : KyUi::FirstButton(request.type);
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    // A bare file name has no parent, and create_directories would fail on an empty path.
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadGzipFile(const std::filesystem::path& path)
{
    const gzFile file = gzopen(path.c_str(), "rb");
    if (!file)
        throw std::runtime_error("cannot read " + path.string());
    std::string bytes;
    char buffer[1 << 16];
    int read = 0;
    while ((read = gzread(file, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<size_t>(read));
    // Reading 0 bytes is not proof of a complete file: for a stream cut off in the middle, it is
    // gzclose that reports the error.
    const bool whole = read == 0 && gzclose(file) == Z_OK;
    if (!whole)
        throw std::runtime_error("cannot unpack " + path.string());
    return bytes;
}

ScopedFileSizeLimit::ScopedFileSizeLimit(uint64_t bytes)
{
    getrlimit(RLIMIT_FSIZE, &m_previous);
    // A write beyond the limit then fails with EFBIG instead of ending the process.
    m_handler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard one keeps its value, so that the destructor can
    // raise the soft limit again without privileges.
    rlimit limit = m_previous;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error("cannot lower the file size limit");
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    // The limit goes back before the handler, so that no write meets the low limit while SIGXFSZ
    // can end the process.
    setrlimit(RLIMIT_FSIZE, &m_previous);
    std::signal(SIGXFSZ, m_handler);
}

ResourceUse CurrentResourceUse()
{
    // User and system time together: 1 s 500000 us and 0 s 250000 us give 1.75.
    const auto seconds = [](const rusage& use) {
        return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
    };
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    // ru_maxrss is in kilobytes.
    return ResourceUse{seconds(self), uint64_t(self.ru_maxrss) * 1024, seconds(children),
                       uint64_t(children.ru_maxrss) * 1024};
}

void RunCurrentTestWithLibraryCopy(const std::string& file, const std::filesystem::path& copyFolder,
                                   const std::string& variable)
{
    // copy_file throws when the target exists, so copyFolder must exist and not yet hold the file.
    std::filesystem::copy_file(BinaryDir() / file, copyFolder / file);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The copy comes first; the libraries it needs stay beside the tests.
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"),
                       QString::fromStdString(copyFolder.string() + ":" + BinaryDir().string()));
    environment.insert(QString::fromStdString(variable), QString::fromStdString(copyFolder.string()));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const testing::TestInfo* self = testing::UnitTest::GetInstance()->current_test_info();
    child.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()),
                {QStringLiteral("--gtest_filter=%1.%2").arg(self->test_suite_name(), self->name())});
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // The exit code is also 0 when the filter matches nothing or the test is skipped, so the
    // summary must count one passed test.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

} // namespace KyTest

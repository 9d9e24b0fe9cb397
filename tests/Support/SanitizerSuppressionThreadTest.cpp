// The ThreadSanitizer suppressions leave out only what Qt's own code does: a
// race in our code is still reported when Qt's event loop runs it.

#include "tests/Support/TestSupport.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr char kChildVariable[] = "KY_RACE_IN_A_TIMER_CALLBACK";
int g_shared = 0;

// A plain int written by a worker and by a timer's callback on the window
// thread, with nothing between the two writes.
void RaceInATimerCallback()
{
    std::thread worker([] { g_shared = 1; });
    QEventLoop loop;
    QTimer::singleShot(100, &loop, [&] {
        g_shared = 2;
        loop.quit();
    });
    loop.exec();
    worker.join();
    EXPECT_EQ(g_shared, 2);
}

} // namespace

TEST(SanitizerSuppressionThreadTest, ARaceInOurCodeCalledFromTheEventLoopIsReported)
{
    if (std::getenv(kChildVariable) != nullptr) {
        RaceInATimerCallback();
        return;
    }
#if !defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "only a ThreadSanitizer build reports races";
#endif
    // The same test in a child process, with the suppressions of the suite.
    const std::string report = (KyTest::MakeTemporaryFolder("race") / "report.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=SanitizerSuppressionThreadTest.ARaceInOurCodeCalledFromTheEventLoopIsReported";
    char* argv[] = {self.data(), filter.data(), nullptr};
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable)
        variables.emplace_back(*variable);
    variables.push_back(std::string(kChildVariable) + "=1");
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const std::string text = KyTest::ReadFile(report);
    EXPECT_NE(text.find("ThreadSanitizer: data race"), std::string::npos) << text;
    EXPECT_NE(text.find("RaceInATimerCallback"), std::string::npos) << text;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
}

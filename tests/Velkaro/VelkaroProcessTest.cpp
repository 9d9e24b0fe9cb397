// The real Velkaro program on the offscreen platform: it starts, re-activates
// the stored camera, runs for a while and shuts down cleanly on a signal.

#include "Velkaro/VelkaroProfile.h"
#include "tests/Velkaro/ViewerTestSupport.h"

#include <QElapsedTimer>
#include <QProcess>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace ViewerTest;

namespace {

// Whether the process catches the signal (its SigCgt mask in /proc), which
// the viewer arranges first thing in main.
bool Catches(qint64 pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

bool WaitUntilCaught(QProcess& process, int signal)
{
    QElapsedTimer waited;
    waited.start();
    while (!Catches(process.processId(), signal)) {
        if (process.waitForFinished(20) || waited.elapsed() > 60000)
            return false;
    }
    return true;
}

TEST(VelkaroProcess, RunsAndEndsCleanlyOnATerminationSignal)
{
    const char* program = std::getenv("KY_VELKARO");
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    PlayTestPicture();
    ASSERT_TRUE(VelkaroProfile::WriteLastCamera(L"KorSettings_1_0_2", {L"Emulator", 3, L"", L"Emulator", 0}));

    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        QProcess viewer;
        viewer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        viewer.start(QString::fromLocal8Bit(program), {});
        ASSERT_TRUE(viewer.waitForStarted(10000));
        // A slow start (a sanitizer build on a busy machine) must not meet the
        // signal before the viewer handles it.
        ASSERT_TRUE(WaitUntilCaught(viewer, signal));
        // Long enough to come up, list the cameras and open the emulator.
        EXPECT_FALSE(viewer.waitForFinished(2000)) << "the viewer ended by itself";
        ASSERT_EQ(viewer.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(viewer.processId()), signal);
        ASSERT_TRUE(viewer.waitForFinished(20000));
        EXPECT_EQ(viewer.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(viewer.exitCode(), 0);
    }
}

} // namespace

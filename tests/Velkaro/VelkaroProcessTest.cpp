// The real Velkaro program on the offscreen platform: it starts, re-activates
// the stored camera, runs for a while and shuts down cleanly on a signal.

#include "Velkaro/VelkaroProfile.h"
#include "tests/Velkaro/ViewerTestSupport.h"

#include <QProcess>

#include <csignal>
#include <cstdlib>

using namespace ViewerTest;

namespace {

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

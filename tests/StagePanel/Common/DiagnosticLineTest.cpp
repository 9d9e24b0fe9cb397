/*
 * Checks that WriteDiagnosticLine puts one line on standard error, and returns instead of waiting
 * when the stream is full. A StandardErrorPipe must be made before the call, and its destructor
 * puts the real stream back.
 */
#include "StagePanel/Common/DiagnosticLine.h"

#include "tests/StagePanel/Simulator/StagePanelTestSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

using namespace std::chrono_literals;

namespace {

// Points standard error at a pipe for the life of the object.
class StandardErrorPipe
{
public:
    StandardErrorPipe()
    {
        EXPECT_EQ(pipe(m_pipe), 0);
        m_saved = dup(STDERR_FILENO);
        dup2(m_pipe[1], STDERR_FILENO);
    }
    ~StandardErrorPipe()
    {
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        close(m_pipe[0]);
        close(m_pipe[1]);
    }
    std::string Read()
    {
        // The write end stays open, so a blocking read of the emptied pipe would never return.
        fcntl(m_pipe[0], F_SETFL, O_NONBLOCK);
        std::string text;
        char chunk[4096];
        for (ssize_t n; (n = read(m_pipe[0], chunk, sizeof chunk)) > 0;)
            text.append(chunk, static_cast<size_t>(n));
        return text;
    }
    // Fills the pipe until it takes no more.
    void Fill()
    {
        fcntl(m_pipe[1], F_SETFL, O_NONBLOCK);
        const std::string block(4096, 'x');
        while (write(m_pipe[1], block.data(), block.size()) > 0) {
        }
        // The flag belongs to the open pipe, which standard error shares, so a plain write there
        // would block from now on.
        fcntl(m_pipe[1], F_SETFL, 0);
    }

private:
    int m_pipe[2] = {-1, -1};
    int m_saved = -1;
};

} // namespace

// A newline is added only to the text that has none.
TEST(DiagnosticLineTest, WritesOneLineToStandardError)
{
    StandardErrorPipe pipe;
    WriteDiagnosticLine("m_QueueRead FULL!");
    WriteDiagnosticLine("Brastow : Create Thread Failure!!!\n");
    EXPECT_EQ(pipe.Read(), "m_QueueRead FULL!\nBrastow : Create Thread Failure!!!\n");
}

TEST(DiagnosticLineTest, DropsTheLineWhenStandardErrorCannotTakeIt)
{
    StandardErrorPipe pipe;
    pipe.Fill();
    const StagePanelTest::Stopwatch watch;
    WriteDiagnosticLine("m_QueueRead FULL!");
    EXPECT_LT(watch.Elapsed(), 1s);
}

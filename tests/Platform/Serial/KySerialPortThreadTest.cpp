/*
 * Tests timed reads and writes while a second thread acts as the remote device, so that bytes
 * arrive, or room appears, in the middle of a call. Each test starts one peer thread, through
 * SendLater or directly, and makes the blocking call on the main thread. Both work on the same
 * pseudo-terminal, which therefore has to outlive the peer thread.
 */
#include "Platform/Serial/KySerialPort.h"

#include "tests/Platform/Serial/PseudoTerminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace KySerial;
using namespace std::chrono_literals;

namespace {

class SerialPortPeerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_fd = OpenDevice(m_pty.SlavePath());
        ASSERT_GE(m_fd, 0);
        m_pty.CloseSpareSlave();
    }
    void TearDown() override
    {
        // The thread uses m_pty through this, so it must end before the fixture goes. Destroying a
        // std::thread that is still joinable would also terminate the process, for instance after
        // a failed assertion.
        if (m_peer.joinable())
            m_peer.join();
        CloseDevice(m_fd);
    }

    // Sends the pieces from another thread, pausing before each.
    void SendLater(std::vector<std::pair<std::chrono::milliseconds, std::string>> pieces)
    {
        // The pieces move into the thread because the parameter ends with this call. Pauses add
        // up: {5ms, "ab"}, {300ms, "late"} sends "late" about 305 ms after the start. Call it once
        // per test, as assigning to a running m_peer terminates.
        m_peer = std::thread([this, pieces = std::move(pieces)] {
            for (const auto& [pause, bytes] : pieces) {
                std::this_thread::sleep_for(pause);
                m_pty.Send(bytes);
            }
        });
    }

    PseudoTerminal m_pty;
    int m_fd = -1;
    std::thread m_peer;
};

} // namespace

TEST_F(SerialPortPeerTest, PiecesWithinTheGapAreAssembled)
{
    SendLater({{5ms, "ab"}, {10ms, "cd"}, {10ms, "ef"}});
    char data[16] = {};
    // The gap starts anew with each piece: 10 ms pauses stay below 100 ms, and the read ends one
    // gap after "ef".
    EXPECT_EQ(ReadGap(m_fd, data, sizeof data, 100, 5000), 6);
    EXPECT_EQ(std::string(data, 6), "abcdef");
}

TEST_F(SerialPortPeerTest, APauseLongerThanTheGapEndsTheRead)
{
    SendLater({{5ms, "ab"}, {300ms, "late"}});
    char data[16] = {};
    EXPECT_EQ(ReadGap(m_fd, data, sizeof data, 30, 5000), 2);
    EXPECT_EQ(std::string(data, 2), "ab");
    // This read starts about 270 ms before "late" comes. The gap of 30 ms does not end it, since
    // no byte has arrived yet and only the total applies.
    EXPECT_EQ(ReadGap(m_fd, data, sizeof data, 30, 5000), 4);
    EXPECT_EQ(std::string(data, 4), "late");
}

TEST_F(SerialPortPeerTest, TheFirstByteMayComeLateWithinTheTotal)
{
    SendLater({{50ms, "x"}});
    char data[4] = {};
    // One byte is enough; ReadSome does not wait for the other three.
    EXPECT_EQ(ReadSome(m_fd, data, sizeof data, 5000), 1);
    EXPECT_EQ(data[0], 'x');
}

TEST_F(SerialPortPeerTest, WriteWaitsForRoomWhileThePeerReads)
{
    // More than the pty buffers: the write completes only because the peer
    // reads on, and Drain returns once everything has left.
    const std::string block(256 * 1024, 'z');
    std::string received;
    m_peer = std::thread([this, &received, size = block.size()] {
        // Bounds the loop, so that a write that falls short fails the test instead of hanging the
        // join.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (received.size() < size && std::chrono::steady_clock::now() < deadline) {
            received += m_pty.Received();
            std::this_thread::sleep_for(1ms);
        }
    });
    EXPECT_EQ(Write(m_fd, block.data(), block.size(), 10000), block.size());
    EXPECT_TRUE(Drain(m_fd));
    // The string has no lock, so it may be compared only after its writer has ended.
    m_peer.join();
    EXPECT_EQ(received, block);
}

TEST_F(SerialPortPeerTest, ACompleteMessageEndsTheReadBeforeTheGap)
{
    SendLater({{5ms, "ab"}, {5ms, "c"}, {300ms, "late"}});
    char data[16] = {};
    // Complete once the buffer ends with 'c'.
    const auto complete = [](const void* context, size_t count) {
        // The context is the read buffer itself and count the bytes in it so far; the check for 0
        // keeps the index from going below the start.
        return count > 0 && static_cast<const char*>(context)[count - 1] == 'c';
    };
    // Without the check the gap would let "late" in as well.
    EXPECT_EQ(ReadGapUntil(m_fd, data, sizeof data, 1000, 5000, complete, data), 3);
    EXPECT_EQ(std::string(data, 3), "abc");
}

/*
 * Checks how BufferedAsyncSerial gathers received bytes and hands them out as lines, with a
 * simulated instrument sending from the far end. Lines are taken in two ways: by a collector
 * inside the port's receive notification, or by the test thread polling TakeLine. The fixture
 * opens one port on the instrument, and tests that need a fresh port for each case close that one
 * first because the device has one holder at a time. The later tests cover the bound of the buffer
 * and the clearing and destruction of ports while bytes stream in.
 */
#include "Dantrel/BufferedAsyncSerial.h"
#include "tests/Dantrel/DantrelTestSupport.h"
#include "tests/Dantrel/Simulator/LineInstrumentSimulator.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using DantrelTest::WaitUntil;

namespace {

constexpr auto kWait = 5s;

// Takes every complete line from inside the port's notification, as the device
// parsers do, and counts the notifications.
class LineCollector
{
public:
    // Keeps references to the port and to itself in the notification, so it is declared after the
    // port and destroyed before it.
    LineCollector(BufferedAsyncSerial& port, std::string delimiter)
        : m_port(port), m_delimiter(std::move(delimiter))
    {
        port.SetReceiveNotify([this, &port] {
            // Counted before the lines are stored, so a test that sees the count rise may still
            // have to wait for the line itself.
            ++m_notifications;
            std::lock_guard lock(m_mutex);
            // One notification can bring several lines or none, so it takes lines until the result
            // is empty. An empty line would look the same as none, and the tests send no empty
            // lines.
            for (std::string line = port.TakeLine(m_delimiter); !line.empty();
                 line = port.TakeLine(m_delimiter))
                m_lines.push_back(line);
        });
    }
    std::vector<std::string> Lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    bool WaitForLines(size_t count) const
    {
        return WaitUntil([&] { return Lines().size() >= count; }, kWait);
    }
    int Notifications() const { return m_notifications; }
    // Once the clearing returns no notification runs any more, so the members can be destroyed
    // without a callback still using them.
    ~LineCollector() { m_port.ClearReceiveNotify(); }

private:
    BufferedAsyncSerial& m_port;
    const std::string m_delimiter;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    std::atomic<int> m_notifications = 0;
};

// The next line the test thread can take; empty when none comes in time.
std::string NextLine(BufferedAsyncSerial& port, const std::string& delimiter)
{
    std::string line;
    // The result of the wait is not needed: after a timeout the line is still empty, which tells
    // the caller the same.
    WaitUntil(
        [&] {
            line = port.TakeLine(delimiter);
            return !line.empty();
        },
        kWait);
    return line;
}

class BufferedAsyncSerialThreadTest : public testing::Test
{
protected:
    void SetUp() override { port.Open(instrument.PortName(), 115200); }

    // Declared before the port, so the device exists when SetUp opens it and outlives the port at
    // the end.
    LineInstrumentSimulator instrument{3};
    BufferedAsyncSerial port;
};

} // namespace

TEST_F(BufferedAsyncSerialThreadTest, LinesComeOutWithoutTheirDelimiterWhateverTheReadsWere)
{
    struct Case
    {
        std::string bytes;
        std::string delimiter;
        std::vector<std::string> lines;
    };
    // In the second case the CR after the 2 is followed by another CR, so the match fails there
    // and starts again at that next CR. A search that skipped both would miss the delimiter.
    const Case cases[] = {
        {"12\r\n34\r\n", "\r\n", {"12", "34"}},
        // A lone CR is no delimiter; the match starts at every CR.
        {"1\r2\r\r\n", "\r\n", {"1\r2\r"}},
        {"A\rB\r", "\r", {"A", "B"}},
        {"QXY\r\n+1.5,-2\r\nDONE\r\n", "\r\n", {"QXY", "+1.5,-2", "DONE"}},
    };
    // Frees the device for the port that each case opens.
    port.Close();
    for (const Case& c : cases) {
        BufferedAsyncSerial line;
        line.Open(instrument.PortName(), 115200);
        LineCollector collector(line, c.delimiter);
        instrument.Send(c.bytes);
        ASSERT_TRUE(collector.WaitForLines(c.lines.size())) << c.bytes;
        EXPECT_EQ(collector.Lines(), c.lines) << c.bytes;
    }
}

TEST_F(BufferedAsyncSerialThreadTest, TakeLineRemovesOneLineAtATimeAndKeepsAnUnfinishedDelimiter)
{
    instrument.Send("12\r\n34\r\n");
    EXPECT_EQ(NextLine(port, "\r\n"), "12");
    EXPECT_EQ(NextLine(port, "\r\n"), "34");
    EXPECT_EQ(port.TakeLine("\r\n"), "");

    // The CR at the end stays until its LF comes.
    instrument.Send("56\r");
    ASSERT_TRUE(instrument.WaitUntilSent(kWait));
    // The wait above covers only the sending; the pause gives the port time to read the bytes, so
    // the empty result is not merely due to an early look.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(port.TakeLine("\r\n"), "");
    // An empty delimiter takes nothing.
    EXPECT_EQ(port.TakeLine(""), "");
    instrument.Send("\n");
    // The CR from the earlier read and the LF from this one must join into one delimiter.
    EXPECT_EQ(NextLine(port, "\r\n"), "56");
}

TEST_F(BufferedAsyncSerialThreadTest, AReplySplitOverReadsComesOutOnceItsDelimiterArrived)
{
    LineCollector collector(port, "\r\n");
    // Each piece goes out once the one before was read and notified.
    const char* pieces[] = {"+1.2", "34,-5.6", "78\r\n"};
    for (int i = 0; i < 3; ++i) {
        // Neither of the first two pieces holds a delimiter, so no part of the reply may have come
        // out before the last one is sent.
        EXPECT_TRUE(collector.Lines().empty()) << i;
        instrument.Send(pieces[i]);
        ASSERT_TRUE(WaitUntil([&] { return collector.Notifications() > i; }, kWait)) << i;
    }
    ASSERT_TRUE(collector.WaitForLines(1));
    EXPECT_EQ(collector.Lines(), std::vector<std::string>{"+1.234,-5.678"});
}

TEST_F(BufferedAsyncSerialThreadTest, AFloodBeyondTheBufferBoundIsDroppedAndTheNextLineComesWhole)
{
    struct Case
    {
        size_t floodBytes;
        // Whether the flood itself is expected as a line ahead of GOOD.
        bool floodKept;
    };
    // Below the bound a long line is still a line; beyond it the buffer is
    // discarded and the cut-off line dropped up to its delimiter.
    const Case cases[] = {
        {10 * 1024, true}, {BufferedAsyncSerial::kReceiveLimit - 1024, true}, {300 * 1024, false}};
    port.Close();
    for (const Case& c : cases) {
        BufferedAsyncSerial line;
        line.Open(instrument.PortName(), 115200);
        LineCollector collector(line, "\r\n");
        // The middle case stays 1024 bytes under the limit, which leaves room for the delimiter
        // and the GOOD line behind it.
        const std::string flood(c.floodBytes, 'A');
        instrument.Send(flood + "\r\n");
        instrument.Send("GOOD\r\n");
        ASSERT_TRUE(WaitUntil(
            [&] {
                auto lines = collector.Lines();
                return !lines.empty() && lines.back() == "GOOD";
            },
            kWait))
            << c.floodBytes;
        // Compares the full list, so a remainder of the discarded flood handed out as a line would
        // fail the test.
        const std::vector<std::string> expected =
            c.floodKept ? std::vector<std::string>{flood, "GOOD"} : std::vector<std::string>{"GOOD"};
        EXPECT_EQ(collector.Lines(), expected) << c.floodBytes;
    }
}

TEST_F(BufferedAsyncSerialThreadTest, AnUnreadBufferStaysBoundedAndNeverHandsOutACutLine)
{
    // Nothing takes lines while they come: beyond the bound the buffer is
    // discarded, and the line cut by the discard is dropped.
    constexpr int kLines = 30000;
    // The numbers run from 10000 to 39999, so every line is "LINE" and five digits. At 11 bytes
    // with its delimiter, 30000 lines make 330,000 bytes.
    std::string lines;
    for (int i = 0; i < kLines; ++i)
        lines += "LINE" + std::to_string(10000 + i % 90000) + "\r\n";
    instrument.Send(lines + "END\r\n");
    // No line is taken before all has been sent; taking earlier would keep the buffer small and it
    // might never reach its bound.
    ASSERT_TRUE(instrument.WaitUntilSent(kWait));
    std::vector<std::string> taken;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (std::string line = port.TakeLine("\r\n"); !line.empty(); line = port.TakeLine("\r\n"))
                taken.push_back(line);
            return !taken.empty() && taken.back() == "END";
        },
        kWait));
    // The discards must have thrown away more than half of the lines, or the bound was not
    // applied.
    EXPECT_LT(taken.size(), static_cast<size_t>(kLines) / 2);
    // Leaves out the END at the back. A line cut by a discard, such as "E10005", would fail on its
    // length or its first four letters.
    for (size_t i = 0; i + 1 < taken.size(); ++i) {
        ASSERT_EQ(taken[i].size(), 9u) << taken[i];
        ASSERT_EQ(taken[i].substr(0, 4), "LINE") << taken[i];
    }
    // Dropping the cut line must be over by now, so the next whole line comes through.
    instrument.Send("AGAIN\r\n");
    EXPECT_EQ(NextLine(port, "\r\n"), "AGAIN");
}

TEST_F(BufferedAsyncSerialThreadTest, NoNotificationRunsAfterClearReceiveNotifyReturns)
{
    std::atomic<int> calls = 0;
    std::atomic<bool> cleared = false;
    std::atomic<bool> calledAfterClear = false;
    port.SetReceiveNotify([&] {
        if (cleared)
            calledAfterClear = true;
        ++calls;
        port.TakeLine("\r\n");
        // Makes each notification last longer, so that the clearing is likely to meet one still
        // running and has to wait for it.
        std::this_thread::sleep_for(1ms);
    });
    for (int i = 0; i < 200; ++i)
        instrument.Send("x\r\n", i);
    // Ensures that notifications are in full flow when they are cleared.
    ASSERT_TRUE(WaitUntil([&] { return calls > 10; }, kWait));
    port.ClearReceiveNotify();
    // Set only after the clearing has returned, so a notification that began earlier is not
    // counted as late.
    cleared = true;
    // Lets the remaining bytes arrive, which gives a late notification its chance to show.
    ASSERT_TRUE(instrument.WaitUntilSent(kWait));
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(calledAfterClear);
}

TEST_F(BufferedAsyncSerialThreadTest, PortsDestroyedWhileBytesStreamInGoQuietly)
{
    for (int i = 0; i < 2000; ++i)
        instrument.Send("+1.234,-5.678\r\n", i / 10);
    port.Close();
    for (int round = 0; round < 20; ++round) {
        BufferedAsyncSerial line;
        // Attached before Open, so it is notified from the first bytes on. At the end of each
        // round it goes first, and then the port is destroyed while still open.
        LineCollector collector(line, "\r\n");
        line.Open(instrument.PortName(), 115200);
        std::this_thread::sleep_for(5ms);
    }
    // There is nothing to compare: getting here without a crash or a hang is the result.
    SUCCEED();
}

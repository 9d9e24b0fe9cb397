/*
 * Runs read and write transactions of CCommessage through a comm port against a simulated panel
 * and checks result codes, timing, frames sent and caller memory. A test puts values in the
 * panel's memory and queues scripts that spoil the next replies, then makes a call. The request
 * crosses a pseudo-terminal line and the simulator records it before it answers, so the frame
 * count shows resends. Connections have their own ports, while the lock that keeps transactions
 * apart may be shared. The lost-link mark outlives a call, so a test that causes it must call
 * Reconnect before it expects an answer again.
 */
#include "StagePanel/Common/Commessage.h"

#include "StagePanel/Common/comm.h"
#include "tests/StagePanel/Simulator/StagePanelSimulator.h"
#include "tests/StagePanel/Simulator/StagePanelTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Area = StagePanelSimulator::Area;
using Fault = StagePanelSimulator::Fault;
using Script = StagePanelSimulator::Script;
using StagePanelTest::Stopwatch;

namespace {

// One wait for a reply. With kRetries resends a request makes up to four waits, 4 * 150 = 600 ms
// in all, which together with kSlack gives the limit of 1200 ms used below.
constexpr int kTimeoutMs = 150;
constexpr int kRetries = 3;
// Room for scheduling and sanitizers on top of the waits a transaction may make.
constexpr auto kSlack = 600ms;

constexpr uint32_t kWordAddress = 1498;
constexpr uint32_t kLongAddress = 0x1A14;

// One connection: a port and its transaction object on a simulated panel.
class Connection
{
public:
    // The port is given its transaction object before it opens, since bytes can arrive from then
    // on. The result of Open is kept in opened for the test to assert, as a constructor cannot
    // return it.
    Connection(StagePanelSimulator& panel, CCommessage::Variant variant, CKyFairMutex* sharedLock = nullptr)
        : message(&port, variant, sharedLock)
    {
        port.SetTransaction(&message);
        port.SetBaudRate(38400);
        opened = port.Open(panel.SlavePath());
        message.SetTimeout(kTimeoutMs, kRetries);
    }
    // Closes the port while message still exists: the members are destroyed only after this body,
    // message first and then port.
    ~Connection() { port.Close(); }

    comm port;
    CCommessage message;
    int opened = -1;
};

// Waits until bytes sent to the port have arrived in its input queue and the
// receive thread has read them all, seen through a second descriptor of the
// line (the queue is the line's, whoever reads it).
bool WaitUntilReadFromThePort(const std::string& path)
{
    // O_NOCTTY keeps the line from becoming the test's controlling terminal. This descriptor only
    // asks for the queue length and never reads, so it takes no bytes from the receive thread.
    const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    // A failed ioctl counts as an empty queue: the first loop then runs its full 200 ms and the
    // second ends at once.
    auto queued = [fd] {
        int count = 0;
        return ioctl(fd, TIOCINQ, &count) == 0 ? count : 0;
    };
    // A thread quicker than this look leaves nothing to see: the pause then
    // only gives it time.
    const Stopwatch arrival;
    while (queued() == 0 && arrival.Elapsed() < 200ms)
        std::this_thread::sleep_for(1ms);
    const Stopwatch reading;
    while (queued() > 0 && reading.Elapsed() < 10s)
        std::this_thread::sleep_for(1ms);
    // False if bytes are still queued after 10 s, so the caller can stop instead of testing with a
    // reply that was not yet taken in.
    const bool read = queued() == 0;
    close(fd);
    return read;
}

// Gives each test a fresh panel and an open two-axis connection. The order of the members matters:
// the panel must exist before the link opens its slave path, and m_message refers into m_link.
class TransactionThreadTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(m_link.opened, MCU_OK); }

    StagePanelSimulator m_panel{41};
    Connection m_link{m_panel, CCommessage::kTwoAxis};
    CCommessage& m_message = m_link.message;
};

} // namespace

// One scripted reply and what a read must make of it. result is the code the call returns, and
// frames is the number of requests the panel must have seen, so 2 means one resend.
struct FaultCase
{
    const char* name;
    StagePanelSimulator::Script script;
    int result;
    size_t frames;
};

class TransactionFaultThreadTest : public TransactionThreadTest, public testing::WithParamInterface<FaultCase>
{
};

// The script spoils only the reply to the first frame; a resend finds the queue empty and gets the
// normal reply. value starts at -7, which the panel does not hold, so a failed read that wrote to
// it would show.
TEST_P(TransactionFaultThreadTest, GivesItsCodeWithinTheTimeOutAndResends)
{
    const FaultCase& c = GetParam();
    m_panel.SetWord(Area::Z, kWordAddress, 0x00FF);
    m_panel.Queue(c.script);
    int32_t value = -7;
    const Stopwatch watch;
    const int result = m_message.ReadZWord(kWordAddress, &value);
    EXPECT_EQ(result, c.result);
    EXPECT_LE(watch.Elapsed(), std::chrono::milliseconds(kTimeoutMs * (kRetries + 1)) + kSlack);
    EXPECT_EQ(m_panel.RequestCount(), c.frames);
    EXPECT_EQ(value, result == MCU_OK ? 0xFF : -7);
    // One bad reply, or one timeout that a resend makes good, must not set the lost mark.
    EXPECT_FALSE(m_message.IsLinkLost());
    // The connection works again at once.
    m_panel.ClearRequests();
    value = 0;
    EXPECT_EQ(m_message.ReadZWord(kWordAddress, &value), MCU_OK);
    EXPECT_EQ(value, 0xFF);
}

// Replies that arrive complete but wrong are reported after one frame, while a reply that is
// missing or lacks its EOT runs out the 150 ms wait and costs a second frame. The late one comes
// after 150 * 3 / 2 = 225 ms, inside the second wait, with the same value as the reply to the
// resend. The NUL case gives its length of 10 because the text holds a NUL, and writes its digits
// as hex escapes because a plain 0 after the NUL would join the octal escape.
INSTANTIATE_TEST_SUITE_P(
    Faults, TransactionFaultThreadTest,
    testing::Values(
        FaultCase{"Normal", Script::Of(Fault::None), MCU_OK, 1},
        FaultCase{"BadChecksum", Script::Of(Fault::BadChecksum), MCU_ERR_REPLY, 1},
        FaultCase{"LowerCaseChecksum", Script::Of(Fault::LowerCaseChecksum), MCU_ERR_REPLY, 1},
        FaultCase{"Nak", Script::Of(Fault::Nak), MCU_ERR_NAK, 1},
        FaultCase{"NakWithoutLetter", Script::Of(Fault::NakNoLetter), MCU_ERR_NAK, 1},
        FaultCase{"WrongLetter", Script::Letter('w'), MCU_ERR_ANSWER, 1},
        FaultCase{"ShortData", Script::Of(Fault::ShortData), MCU_ERR_REPLY, 1},
        FaultCase{"StrayPrefix", Script::Of(Fault::StrayPrefix), MCU_ERR_REPLY, 1},
        FaultCase{"SplitReply", Script::Of(Fault::Split, 10), MCU_OK, 1},
        FaultCase{"OneNoReply", Script::Of(Fault::NoReply), MCU_OK, 2},
        FaultCase{"OneWithoutEot", Script::Of(Fault::NoEot), MCU_OK, 2},
        FaultCase{"OneLate", Script::Of(Fault::Late, kTimeoutMs * 3 / 2), MCU_OK, 2},
        FaultCase{"NulBytesAreDropped", Script::RawReply(std::string("\x06r\0\x30\x30\x46\x46\x35\x45\x04", 10)),
                  MCU_OK, 1}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// Four frames are the first send and three resends, each followed by a full wait of 150 ms, so the
// call takes at least 600 ms.
TEST_F(TransactionThreadTest, ASilentPanelGetsFourFramesThenTheLinkIsMarkedLost)
{
    m_panel.SetSilent(true);
    int32_t value = -7;
    const Stopwatch watch;
    EXPECT_EQ(m_message.ReadZWord(kWordAddress, &value), MCU_ERR_REPLY);
    EXPECT_GE(watch.Elapsed(), std::chrono::milliseconds(kTimeoutMs * (kRetries + 1)));
    EXPECT_LE(watch.Elapsed(), std::chrono::milliseconds(kTimeoutMs * (kRetries + 1)) + kSlack);
    EXPECT_EQ(m_panel.RequestCount(), 4u);
    EXPECT_TRUE(m_message.IsLinkLost());
    EXPECT_EQ(value, -7);

    // Nothing is sent while the mark stands.
    m_panel.SetSilent(false);
    // The panel would answer again by now, so these refusals come from the mark alone. Reads,
    // writes and CheckLink give the same code.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m_message.ReadZWord(kWordAddress, &value), MCU_ERR_LINK_LOST);
        EXPECT_EQ(m_message.WriteZWord(1558, CCommessage::kWordWrite, 4), MCU_ERR_LINK_LOST);
        EXPECT_EQ(m_message.CheckLink(), MCU_ERR_LINK_LOST);
    }
    // Leaves time for a frame sent by mistake to reach the simulator before the count is compared.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(m_panel.RequestCount(), 4u);

    // Takes the mark away, after which CheckLink and the read succeed on the same open port.
    m_message.Reconnect();
    EXPECT_EQ(m_message.CheckLink(), MCU_OK);
    m_panel.SetWord(Area::Z, kWordAddress, 0x1234);
    EXPECT_EQ(m_message.ReadZWord(kWordAddress, &value), MCU_OK);
    EXPECT_EQ(value, 0x1234);
}

// With zero retries a timed-out read gives MCU_ERR_REPLY after one frame and the link stays
// usable, so each pass sends again. Three reads make three frames, which also shows that CheckLink
// sends nothing here.
TEST_F(TransactionThreadTest, WithoutResendsASilentPanelNeverMarksTheLinkLost)
{
    m_message.SetTimeout(kTimeoutMs, 0);
    m_panel.SetSilent(true);
    int32_t value = 0;
    for (int i = 0; i < 3; ++i) {
        const Stopwatch watch;
        EXPECT_EQ(m_message.ReadZWord(kWordAddress, &value), MCU_ERR_REPLY);
        EXPECT_LE(watch.Elapsed(), std::chrono::milliseconds(3 * kTimeoutMs) + kSlack);
        EXPECT_EQ(m_message.CheckLink(), MCU_OK);
    }
    EXPECT_EQ(m_panel.RequestCount(), 3u);
}

// The first read gives up after 150 ms, and its reply, carrying 111, is due at 225 ms, inside the
// wait of the second read. The two addresses hold different values so that 222 proves which reply
// was taken. Retries are off because a resend would let the first read succeed.
TEST_F(TransactionThreadTest, ALateReplyIsNotTakenAsTheReplyToTheNextRequest)
{
    m_message.SetTimeout(kTimeoutMs, 0);
    m_panel.SetLong(Area::F, kLongAddress, 111);
    m_panel.SetLong(Area::F, kLongAddress + 4, 222);
    m_panel.Queue(Script::Of(Fault::Late, kTimeoutMs * 3 / 2));
    int32_t first = 0;
    EXPECT_EQ(m_message.ReadFLong(kLongAddress, &first), MCU_ERR_REPLY);
    EXPECT_EQ(first, 0);
    // Sent at once, while the late reply is still on its way.
    int32_t second = 0;
    EXPECT_EQ(m_message.ReadFLong(kLongAddress + 4, &second), MCU_OK);
    EXPECT_EQ(second, 222);
}

// The stray reply has a valid checksum and the right letter, so only its timing tells it apart. It
// would decode to 0xFF, while the panel holds 0x42.
TEST_F(TransactionThreadTest, AReplyThatCameBeforeTheRequestIsDropped)
{
    m_panel.SetWord(Area::Z, kWordAddress, 0x0042);
    // An unasked-for reply that looks like the answer to a word read, taken
    // in by the receive thread before the request goes out, however late that
    // thread runs.
    m_panel.Send("\x06r00FF5E\x04");
    ASSERT_TRUE(WaitUntilReadFromThePort(m_panel.SlavePath()));
    int32_t value = 0;
    EXPECT_EQ(m_message.ReadZWord(kWordAddress, &value), MCU_OK);
    EXPECT_EQ(value, 0x42);
}

// A flood is an ACK and 30000 letters without an EOT, so it never completes a reply, and bytes
// that keep coming must not stretch the waits.
TEST_F(TransactionThreadTest, AFloodFailsTheRequestWithinItsWaitsAndLeavesTheLinkUsable)
{
    // Every send of the request is answered with a flood.
    for (int i = 0; i <= kRetries; ++i)
        m_panel.Queue(Script::FloodOf(30000));
    int32_t value = -7;
    const Stopwatch watch;
    EXPECT_EQ(m_message.ReadZWord(kWordAddress, &value), MCU_ERR_REPLY);
    EXPECT_LE(watch.Elapsed(), std::chrono::milliseconds(kTimeoutMs * (kRetries + 1)) + kSlack);
    EXPECT_EQ(value, -7);
    // Once the flood has drained the link works again.
    m_panel.ClearScripts();
    EXPECT_TRUE(m_panel.WaitUntilSent(5s));
    std::this_thread::sleep_for(100ms);
    // Needed if the failed request has set the lost mark, which would refuse the next read without
    // sending it.
    m_message.Reconnect();
    m_panel.SetWord(Area::Z, kWordAddress, 0x0101);
    EXPECT_EQ(m_message.ReadZWord(kWordAddress, &value), MCU_OK);
    EXPECT_EQ(value, 0x0101);
}

// The reply is 9005 bytes: ACK, the letter, 9000 digits, two more and EOT. Retries are 0, so there
// is one request and one such reply. The read at the end shows that nothing left of it gets into
// the next reply.
TEST_F(TransactionThreadTest, AReplyLongerThanTheBufferIsAnErrorAndTheBufferStartsAfresh)
{
    // 9000 bytes in one reply, then its EOT: more than the reply buffer holds.
    // The wait is long enough for all of it to arrive.
    m_message.SetTimeout(3000, 0);
    m_panel.Queue(Script::RawReply("\x06r" + std::string(9000, '0') + "00\x04"));
    int32_t value = -7;
    EXPECT_EQ(m_message.ReadZWord(kWordAddress, &value), MCU_ERR_REPLY);
    EXPECT_EQ(value, -7);
    std::this_thread::sleep_for(100ms);
    m_message.Reconnect();
    m_panel.SetWord(Area::Z, kWordAddress, 0x0033);
    EXPECT_EQ(m_message.ReadZWord(kWordAddress, &value), MCU_OK);
    EXPECT_EQ(value, 0x33);
}

// The second argument counts bytes: 20 bytes are five longs and 6 bytes are three words. The extra
// last element stays -1, which shows that nothing is written past the range. Words from 0xA000 up
// must come back positive, not sign-extended to 32 bits. A successful range read on this two-axis
// link returns 1 rather than MCU_OK.
TEST_F(TransactionThreadTest, ARangeReadFillsExactlyItsValuesAndReturnsOne)
{
    for (uint32_t i = 0; i < 5; ++i)
        m_panel.SetLong(Area::F, 0x1A00 + 4 * i, 0x10000 * i + i);
    int32_t values[6] = {-1, -1, -1, -1, -1, -1};
    EXPECT_EQ(m_message.ReadFLongs(0x1A00, 20, values), 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(values[i], 0x10000 * i + i);
    EXPECT_EQ(values[5], -1);

    for (uint32_t i = 0; i < 3; ++i)
        m_panel.SetWord(Area::Z, 1398 + 2 * i, static_cast<uint16_t>(0xA000 + i));
    int32_t words[4] = {-1, -1, -1, -1};
    EXPECT_EQ(m_message.ReadZWords(1398, 6, words), 1);
    EXPECT_EQ(words[0], 0xA000);
    EXPECT_EQ(words[2], 0xA002);
    EXPECT_EQ(words[3], -1);
}

// The simulator cuts one word from the 32 digits asked for and sums the remaining 28 correctly, so
// the length alone gives the error away. Those 28 digits hold three complete longs, yet none of
// them may be written.
TEST_F(TransactionThreadTest, ARangeReplyWithTooFewValuesLeavesTheCallerMemoryAlone)
{
    m_panel.Queue(Fault::ShortData);
    int32_t values[4] = {-1, -1, -1, -1};
    EXPECT_EQ(m_message.ReadFLongs(0x1A00, 16, values), MCU_ERR_REPLY);
    for (int32_t v : values)
        EXPECT_EQ(v, -1);
}

// 256 does not fit the two-digit byte count, 0 asks for nothing, 0x100000 lies past the highest
// address of 0xFFFFF, and 4 is not an accepted word operation.
TEST_F(TransactionThreadTest, RequestsThatCannotBeFramedAreRefusedWithoutSending)
{
    int32_t values[200] = {};
    EXPECT_EQ(m_message.ReadFLongs(0x1A00, 256, values), MCU_ERR_INDEX);
    EXPECT_EQ(m_message.ReadZWords(1398, 0, values), MCU_ERR_INDEX);
    EXPECT_EQ(m_message.ReadFLong(0x100000, values), MCU_ERR_INDEX);
    EXPECT_EQ(m_message.WriteZWord(1558, 4, 0), MCU_ERR_INDEX);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(m_panel.RequestCount(), 0u);
}

// Or and And each change the word in one frame, worked out by the panel: 0x0F0F | 0x3000 = 0x3F0F,
// then 0x3F0F & 0xEFFF = 0x2F0F. Four calls therefore make four requests, with no read before a
// write.
TEST_F(TransactionThreadTest, WritesReachThePanelMemory)
{
    EXPECT_EQ(m_message.WriteFLong(0x1A00, 0x00012345), MCU_OK);
    EXPECT_EQ(m_panel.Long(Area::F, 0x1A00), 0x00012345u);
    EXPECT_EQ(m_message.WriteZLong(1568, -2), MCU_OK);
    EXPECT_EQ(m_panel.Long(Area::Z, 1568), 0xFFFFFFFEu);
    m_panel.SetWord(Area::Z, 1586, 0x0F0F);
    EXPECT_EQ(m_message.WriteZWord(1586, CCommessage::kWordOr, 0x3000), MCU_OK);
    EXPECT_EQ(m_panel.Word(Area::Z, 1586), 0x3F0F);
    EXPECT_EQ(m_message.WriteZWord(1586, CCommessage::kWordAnd, 0xEFFF), MCU_OK);
    EXPECT_EQ(m_panel.Word(Area::Z, 1586), 0x2F0F);
    const auto requests = m_panel.Requests();
    ASSERT_EQ(requests.size(), 4u);
    // Address 0x1A00 travels as 001A00, and the long 0x00012345 as its low word 2345 and then
    // 0001. In the next two frames 1586 is 0x632 and travels as 320600.
    EXPECT_EQ(requests[0].bytes, StagePanelSimulator::FrameOf("wF001A000423450001"));
    EXPECT_EQ(requests[2].bytes, StagePanelSimulator::FrameOf("oZ320600023000"));
    EXPECT_EQ(requests[3].bytes, StagePanelSimulator::FrameOf("nZ32060002efff"));
}

// The panel carries out each write but answers with the letter o under a valid checksum, so only
// the check of the letter decides the result.
TEST_F(TransactionThreadTest, AWordWriteAcceptsAnyWriteLetterButALongWriteOnlyW)
{
    m_panel.Queue(Script::Letter('o'));
    EXPECT_EQ(m_message.WriteZWord(1558, CCommessage::kWordWrite, 0x100), MCU_OK);
    m_panel.Queue(Script::Letter('o'));
    EXPECT_EQ(m_message.WriteZLong(1568, 5), MCU_ERR_ANSWER);
    m_panel.Queue(Script::Letter('o'));
    EXPECT_EQ(m_message.WriteFLong(0x1A00, 5), MCU_ERR_ANSWER);
}

// Each thread reads its own address, whose value 1000 + t tells whose reply it got. The count must
// be exactly 4 * 15 = 60, so the timeout is raised to 1000 ms to keep a slow machine from causing
// resends. The threads count errors in an atomic, which is checked after the join.
TEST_F(TransactionThreadTest, TransactionsFromManyThreadsEachGetTheirOwnReply)
{
    constexpr int kThreads = 4;
    constexpr int kReads = 15;
    for (int t = 0; t < kThreads; ++t)
        m_panel.SetLong(Area::F, 0x1A00 + 4 * static_cast<uint32_t>(t), 1000u + static_cast<uint32_t>(t));
    m_message.SetTimeout(1000, kRetries);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kReads; ++i) {
                int32_t value = 0;
                if (m_message.ReadFLong(0x1A00 + 4 * static_cast<uint32_t>(t), &value) != MCU_OK || value != 1000 + t)
                    ++wrong;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(m_panel.RequestCount(), static_cast<size_t>(kThreads * kReads));
}

TEST_F(TransactionThreadTest, AThreadThatTransactsInALoopDoesNotHoldOutAnother)
{
    // A polling thread takes the transaction lock again as soon as it has let
    // go of it; the other thread's requests must still get their turn.
    constexpr int kWrites = 5;
    m_panel.SetLong(Area::F, 0x1A00, 77);
    m_message.SetTimeout(1000, kRetries);
    std::atomic<bool> polling{true};
    std::atomic<int> polls{0};
    std::atomic<int> wrongPolls{0};
    std::thread poller([&] {
        while (polling) {
            int32_t value = 0;
            if (m_message.ReadFLong(0x1A00, &value) != MCU_OK || value != 77)
                ++wrongPolls;
            ++polls;
        }
    });
    // Waits until the poller is well into its loop, so that the writes below have to compete with
    // it.
    for (const Stopwatch started; polls < 3 && started.Elapsed() < 10s;)
        std::this_thread::sleep_for(1ms);
    for (int i = 0; i < kWrites; ++i) {
        const Stopwatch watch;
        // The writes start at 0x1A04, just past the polled long at 0x1A00, so the polls must go on
        // reading 77.
        EXPECT_EQ(m_message.WriteFLong(0x1A04 + 4 * static_cast<uint32_t>(i), 100 + i), MCU_OK) << i;
        EXPECT_LT(watch.Elapsed(), 3s) << i;
    }
    polling = false;
    poller.join();
    for (int i = 0; i < kWrites; ++i)
        EXPECT_EQ(m_panel.Long(Area::F, 0x1A04 + 4 * static_cast<uint32_t>(i)), 100u + i) << i;
    EXPECT_GT(polls.load(), 3);
    EXPECT_EQ(wrongPolls.load(), 0);
}

// The first panel holds back its reply for 150 ms, during which the first connection keeps the
// shared lock. The lock is declared before the connections so that it outlives them.
TEST(TransactionLockThreadTest, ASharedLockSerialisesTwoConnections)
{
    StagePanelSimulator first(42);
    StagePanelSimulator second(43);
    CKyFairMutex processLock;
    Connection a(first, CCommessage::kOneAxis, &processLock);
    Connection b(second, CCommessage::kOneAxis, &processLock);
    ASSERT_EQ(a.opened, MCU_OK);
    ASSERT_EQ(b.opened, MCU_OK);
    a.message.SetTimeout(1000, 0);
    b.message.SetTimeout(1000, 0);
    first.Queue(Script::Of(Fault::Late, 150));
    std::thread slow([&] {
        int32_t value = 0;
        EXPECT_EQ(a.message.ReadZWord(kWordAddress, &value), MCU_OK);
    });
    // The second read may start only when the first request has reached its panel; otherwise it
    // could win the lock and there would be no wait to measure.
    ASSERT_TRUE(first.WaitForRequests(1, 2s));
    int32_t value = 0;
    EXPECT_EQ(b.message.ReadZWord(kWordAddress, &value), MCU_OK);
    slow.join();
    // The second connection's request went out only after the first one's reply.
    const auto sent = first.Requests().at(0).received;
    const auto waited = second.Requests().at(0).received;
    // Both stamps come from the steady clock, so they can be compared across the two panels. 140
    // ms allows 10 ms of tolerance on the delay of 150 ms.
    EXPECT_GE(waited - sent, 140ms);
}

// The same stray byte makes the two-axis variant fail with MCU_ERR_REPLY in the fault table above,
// so the variant decides whether such bytes are an error.
TEST(TransactionVariantThreadTest, TheOneAxisAssemblerDropsBytesBeforeTheStartOfAReply)
{
    StagePanelSimulator panel(44);
    Connection link(panel, CCommessage::kOneAxis);
    ASSERT_EQ(link.opened, MCU_OK);
    panel.SetWord(Area::Z, 1342, 0x1000);
    panel.Queue(Fault::StrayPrefix);
    int32_t value = 0;
    EXPECT_EQ(link.message.ReadZWord(1342, &value), MCU_OK);
    EXPECT_EQ(value, 0x1000);
    // Range reads of the one-axis panel return 0.
    int32_t values[2] = {};
    EXPECT_EQ(link.message.ReadZWords(1282, 4, values), MCU_OK);
}

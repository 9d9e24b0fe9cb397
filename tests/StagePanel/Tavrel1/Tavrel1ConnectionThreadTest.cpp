/*
 * Drives the mcu1 exports against a simulated panel to pin down how the connection behaves when
 * replies fail, when several threads share it, and when it is terminated and made again. The
 * fixture tests start connected, with a 150 ms time-out and three resends; the plain tests make
 * and end the connection themselves. Faults are queued on the simulator before the call that is to
 * meet them, and the request count then shows whether frames were sent, resent or held back. A
 * lost link outlasts the call that lost it, so mcu1_re_connect has to come before data is expected
 * again.
 */
#include "tests/StagePanel/Tavrel1/Tavrel1Fixture.h"

#include "Platform/Serial/KySerialPort.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace Tavrel1Test;
using namespace std::chrono_literals;
using StagePanelTest::Stopwatch;

// When the first frame and its resends all go unanswered, the link counts as lost, and later calls
// fail without sending anything until mcu1_re_connect.
TEST_F(OneAxisPanelTest, ALostLinkStopsEveryExportUntilReConnect)
{
    m_panel.SetSilent(true);
    int value = 3;
    const Stopwatch watch;
    EXPECT_EQ(mcu1_get_p_variable(1, &value), MCU_ERR_REPLY);
    // Four waits of 150 ms make 600 ms, and the bound adds 600 ms of slack, so the limit is 1200
    // ms.
    EXPECT_LE(watch.Elapsed(), kTransactionBound);
    // The first frame plus kRetries resends; a silent panel still records what it reads.
    EXPECT_EQ(m_panel.RequestCount(), 4u);
    m_panel.SetSilent(false);
    m_panel.ClearRequests();

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mcu1_connect_check(), MCU_ERR_LINK_LOST);
    EXPECT_EQ(mcu1_get_l_variable(1, &value), MCU_ERR_LINK_LOST);
    EXPECT_EQ(mcu1_set_y_point(1, &value), MCU_ERR_LINK_LOST);
    EXPECT_EQ(mcu1_set_auto_mode(), MCU_ERR_LINK_LOST);
    EXPECT_EQ(mcu1_read_velocity(&value), MCU_ERR_LINK_LOST);
    // These exports do not pass MCU_ERR_LINK_LOST on: the pulses and the step report a sequence
    // error, the origin check looks merely pending, and a jog start even returns MCU_OK.
    EXPECT_EQ(mcu1_reset(), MCU_ERR_SEQUENCE);
    EXPECT_EQ(mcu1_operation(), MCU_ERR_SEQUENCE);
    EXPECT_EQ(mcu1_step_option(1, 2, 1), MCU_ERR_SEQUENCE);
    EXPECT_EQ(mcu1_origin_complete(), MCU_ORIGIN_PENDING);
    EXPECT_EQ(mcu1_jog_origin_move(1, 1), MCU_OK);
    EXPECT_EQ(mcu1_jog_origin_move(1, 0), 1);
    EXPECT_EQ(value, 3);
    // A frame sent by mistake needs time to reach the simulator thread, or the zero count would
    // prove nothing.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(m_panel.RequestCount(), 0u);

    EXPECT_EQ(mcu1_re_connect(), MCU_OK);
    EXPECT_EQ(mcu1_connect_check(), MCU_OK);
    m_panel.SetLong(Area::F, 4100, 88);
    EXPECT_EQ(mcu1_get_p_variable(1, &value), MCU_OK);
    EXPECT_EQ(value, 88);
}

TEST_F(OneAxisPanelTest, AFloodGivesReplyErrorWithinItsWaitsAndTheLinkRecovers)
{
    // The bound is inclusive: four floods, one for the first attempt and one for each possible
    // resend.
    for (int i = 0; i <= kRetries; ++i)
        m_panel.Queue(Script::FloodOf(30000));
    int value = -7;
    const Stopwatch watch;
    EXPECT_EQ(mcu1_get_d_variable(3, &value), MCU_ERR_REPLY);
    EXPECT_LE(watch.Elapsed(), kTransactionBound);
    EXPECT_EQ(value, -7);
    // Floods the call did not use up would otherwise answer the read after mcu1_re_connect.
    m_panel.ClearScripts();
    EXPECT_TRUE(m_panel.WaitUntilSent(5s));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(mcu1_re_connect(), MCU_OK);
    m_panel.SetLong(Area::F, 7168 + 12, 31);
    EXPECT_EQ(mcu1_get_d_variable(3, &value), MCU_OK);
    EXPECT_EQ(value, 31);
}

// With zero resends a time-out fails only its own call: the next read sends its frame again
// instead of returning MCU_ERR_LINK_LOST.
TEST_F(OneAxisPanelTest, WithoutResendsASilentPanelNeverLosesTheLink)
{
    EXPECT_EQ(mcu1_timeout_set(50, 0), 0);
    m_panel.SetSilent(true);
    int value = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mcu1_get_t_point(&value), MCU_ERR_REPLY);
        EXPECT_EQ(mcu1_connect_check(), MCU_OK);
    }
    // One frame for each read; mcu1_connect_check sends none.
    EXPECT_EQ(m_panel.RequestCount(), 3u);
}

TEST_F(OneAxisPanelTest, FaultsGiveTheirCodesThroughTheExports)
{
    struct Case
    {
        std::string name;
        Script script;
        std::function<int(int*)> call;
        int result;
    };
    // Each script spoils one frame only, so the result also tells whether the call sent again. A
    // bad checksum ends in MCU_ERR_REPLY although a second frame would have been answered
    // normally. The late reply comes after 225 ms, past the first time-out at 150 ms but before a
    // second would end at 300 ms, and the call still succeeds.
    const std::vector<Case> cases = {
        {"StrayByteBeforeTheReply", Script::Of(Fault::StrayPrefix), [](int* v) { return mcu1_get_m_point(3, v); }, MCU_OK},
        {"Nak", Script::Of(Fault::Nak), [](int* v) { return mcu1_set_l_variable(3, v); }, MCU_ERR_NAK},
        {"BadChecksum", Script::Of(Fault::BadChecksum), [](int* v) { return mcu1_get_c_point(v); }, MCU_ERR_REPLY},
        {"LowerCaseChecksum", Script::Of(Fault::LowerCaseChecksum), [](int* v) { return mcu1_get_x_point(1, v); }, MCU_ERR_REPLY},
        {"LetterOOnAnFWrite", Script::Letter('o'), [](int* v) { return mcu1_set_f_variable(1, v); }, MCU_ERR_ANSWER},
        {"LetterNOnAWordWrite", Script::Letter('n'), [](int* v) { return mcu1_set_m_point(1, 0, v); }, MCU_OK},
        {"ShortRangeReply", Script::Of(Fault::ShortData), [](int* v) { return mcu1_get_m_points(0, 1, v); }, MCU_ERR_REPLY},
        {"NoEotOnce", Script::Of(Fault::NoEot), [](int* v) { return mcu1_get_y_point(2, v); }, MCU_OK},
        {"LateOnce", Script::Of(Fault::Late, kTimeoutMs * 3 / 2), [](int* v) { return mcu1_read_motor_position(v); }, MCU_OK},
        {"SplitReply", Script::Of(Fault::Split, 10), [](int* v) { return mcu1_read_current_position(v); }, MCU_OK},
    };
    // X1 reads "00FF", whose checksum "5E" has a letter digit.
    m_panel.SetWord(Area::Z, 1186, 0x00FF);
    for (const Case& c : cases) {
        m_panel.Queue(c.script);
        int value = 0;
        const Stopwatch watch;
        EXPECT_EQ(c.call(&value), c.result) << c.name;
        EXPECT_LE(watch.Elapsed(), kTransactionBound) << c.name;
        // Lets bytes still under way arrive before the next case, and the reconnect keeps a link
        // lost in one case from failing the others.
        std::this_thread::sleep_for(50ms);
        mcu1_re_connect();
    }
}

// Every variable holds its own value, 300 to 303, so a thread that got another thread's reply
// would see the wrong number.
TEST_F(OneAxisPanelTest, OneLockSerialisesTheTransactionsOfEveryThread)
{
    for (uint32_t i = 0; i < 4; ++i)
        m_panel.SetLong(Area::F, 6144 + 4 * i, 300 + i);
    // The long time-out keeps a slow machine from causing resends, which would break the exact
    // count of 4 * 10 = 40 requests.
    mcu1_timeout_set(1000, 3);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                int value = 0;
                if (mcu1_get_f_variable(t, &value) != MCU_OK || value != 300 + t)
                    ++wrong;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(m_panel.RequestCount(), 40u);
}

// Three rounds on one panel show that mcu1_terminate leaves nothing behind that stops the next
// connection, and that a repeated mcu1_initialization is accepted.
TEST(Tavrel1ConnectionThreadTest, TheConnectionCanBeMadeAgainAfterTerminate)
{
    StagePanelSimulator panel(72);
    for (int cycle = 0; cycle < 3; ++cycle) {
        ASSERT_EQ(mcu1_initialization(), 0);
        EXPECT_EQ(mcu1_initialization(), 0);
        ASSERT_EQ(mcu1_serial_connect(72), MCU_OK);
        // Gives 0x0000, 0x1000 and 0x2000 in turn; only cycle 1 sets bit 12, so each round must
        // read fresh data from the panel.
        panel.SetWord(Area::Z, 1342, static_cast<uint16_t>(0x1000 * cycle));
        EXPECT_EQ(mcu1_origin_complete(), cycle == 1 ? MCU_OK : MCU_ORIGIN_PENDING);
        const Stopwatch watch;
        EXPECT_EQ(mcu1_terminate(), MCU_OK);
        EXPECT_LT(watch.Elapsed(), 1s);
        // The port is closed once terminate returns.
        const int fd = KySerial::OpenDevice(panel.SlavePath());
        EXPECT_GE(fd, 0);
        KySerial::CloseDevice(fd);
    }
    // Terminating with no connection left also succeeds.
    EXPECT_EQ(mcu1_terminate(), MCU_OK);
}

TEST(Tavrel1ConnectionThreadTest, PortErrorsAndCallsBeforeTheConnection)
{
    int value = 6;
    // Nothing initialised: nothing is sent.
    EXPECT_EQ(mcu1_get_l_variable(1, &value), MCU_ERR_LINK_LOST);
    // Without mcu1_initialization the connect fails at the setup stage, before the port number
    // matters; after it, a bad port gives MCU_ERR_PORT_OPEN instead.
    EXPECT_EQ(mcu1_serial_connect(1), MCU_ERR_PORT_SETUP);
    EXPECT_EQ(mcu1_connect_check(), MCU_ERR_LINK_LOST);
    EXPECT_EQ(mcu1_re_connect(), MCU_OK);
    EXPECT_EQ(mcu1_timeout_set(10, 4), 4);

    ASSERT_EQ(mcu1_initialization(), 0);
    // The port number is resolved through the COM73 environment variable, which here names a
    // device that does not exist.
    setenv("COM73", "/dev/no-such-stage-panel", 1);
    EXPECT_EQ(mcu1_serial_connect(73), MCU_ERR_PORT_OPEN);
    EXPECT_EQ(mcu1_serial_connect(0), MCU_ERR_PORT_OPEN);

    // Initialised but not connected: the first transaction times out and loses the link.
    EXPECT_EQ(mcu1_timeout_set(40, 1), 1);
    EXPECT_EQ(mcu1_get_l_variable(1, &value), MCU_ERR_REPLY);
    EXPECT_EQ(mcu1_get_l_variable(1, &value), MCU_ERR_LINK_LOST);
    EXPECT_EQ(value, 6);

    // A port held by another program is refused; a free one connects.
    StagePanelSimulator held(74);
    const int fd = KySerial::OpenDevice(held.SlavePath());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(mcu1_serial_connect(74), MCU_ERR_PORT_OPEN);
    KySerial::CloseDevice(fd);
    EXPECT_EQ(mcu1_serial_connect(74), MCU_OK);
    // A second connect while the port is open is refused.
    EXPECT_EQ(mcu1_serial_connect(74), MCU_ERR_PORT_OPEN);
    EXPECT_EQ(mcu1_re_connect(), MCU_OK);
    EXPECT_EQ(mcu1_get_l_variable(1, &value), MCU_OK);
    EXPECT_EQ(mcu1_terminate(), MCU_OK);
}

// Termination must cut a waiting transaction short and return only when the port is free for the
// next connection.
TEST(Tavrel1ConnectionThreadTest, TerminateWakesATransactionInFlightAndWaitsItOut)
{
    // Unanswered, the transaction would wait four time-outs of 2 s.
    constexpr int kLongTimeoutMs = 2000;
    StagePanelSimulator panel(75);
    ASSERT_EQ(mcu1_initialization(), 0);
    mcu1_timeout_set(kLongTimeoutMs, 3);
    ASSERT_EQ(mcu1_serial_connect(75), MCU_OK);
    panel.SetSilent(true);
    std::atomic<int> result{-1};
    // A plain variable is enough: the thread writes it and the test reads it only after join.
    std::chrono::milliseconds took{};
    std::thread transaction([&] {
        const Stopwatch watch;
        int value = 0;
        result = mcu1_get_p_variable(1, &value);
        took = watch.Elapsed();
    });
    // Makes sure the frame is out and the transaction is waiting for its reply before
    // mcu1_terminate is called.
    ASSERT_TRUE(panel.WaitForRequests(1, 5s));
    const Stopwatch watch;
    EXPECT_EQ(mcu1_terminate(), MCU_OK);
    EXPECT_LT(watch.Elapsed(), 1s);
    transaction.join();
    EXPECT_EQ(result.load(), MCU_ERR_LINK_LOST);
    // Less than a single time-out, so the wait was woken and did not simply expire; the single
    // request below shows that no resend followed.
    EXPECT_LT(took, std::chrono::milliseconds(kLongTimeoutMs));
    EXPECT_EQ(panel.RequestCount(), 1u);

    // The port is closed, and a new connection works.
    const int fd = KySerial::OpenDevice(panel.SlavePath());
    EXPECT_GE(fd, 0);
    KySerial::CloseDevice(fd);
    panel.SetSilent(false);
    panel.SetLong(Area::F, 4100, 9);
    ASSERT_EQ(mcu1_initialization(), 0);
    ASSERT_EQ(mcu1_serial_connect(75), MCU_OK);
    int value = 0;
    EXPECT_EQ(mcu1_get_p_variable(1, &value), MCU_OK);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(mcu1_terminate(), MCU_OK);
}

TEST(Tavrel1ConnectionThreadTest, AThreadMayTransactWhileTheConnectionIsTerminatedAndMadeAgain)
{
    // The sanitizers see any use of a connection object that terminate took away.
    StagePanelSimulator panel(76);
    panel.SetLong(Area::F, 4100, 77);
    auto connect = [] {
        ASSERT_EQ(mcu1_initialization(), 0);
        mcu1_timeout_set(kTimeoutMs, 1);
        ASSERT_EQ(mcu1_serial_connect(76), MCU_OK);
        // The poller may run between initialisation and connect, time out there and lose the link,
        // so the link state is cleared once the port is open.
        mcu1_re_connect();
    };
    connect();
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::atomic<int> wrong{0};
    std::thread poller([&] {
        while (!stop) {
            int value = 0;
            const int result = mcu1_get_p_variable(1, &value);
            // A call that meets the termination may fail with a lost link or a missing reply;
            // other errors, or MCU_OK with a value other than 77, count as wrong.
            if (result == MCU_OK && value == 77)
                ++answered;
            else if (result != MCU_ERR_LINK_LOST && result != MCU_ERR_REPLY)
                ++wrong;
            if (result != MCU_OK)
                mcu1_re_connect();
        }
    });
    for (int cycle = 0; cycle < 10; ++cycle) {
        SCOPED_TRACE(testing::Message() << "cycle " << cycle);
        const int before = answered;
        const Stopwatch watch;
        // Three new answers prove that the poller is really transacting again before the
        // connection is taken away; the 10 s limit keeps a dead link from hanging the test.
        while (answered < before + 3 && watch.Elapsed() < 10s)
            std::this_thread::sleep_for(1ms);
        EXPECT_GE(answered, before + 3);
        EXPECT_EQ(mcu1_terminate(), MCU_OK);
        connect();
    }
    stop = true;
    poller.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(mcu1_terminate(), MCU_OK);
}

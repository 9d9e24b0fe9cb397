/*
 * Exercises the life of a two-axis connection: opening, initialising, connecting, timing out,
 * losing the link, recovering and terminating. A transaction that gets no reply is resent up to
 * the configured number of times; when the resends are used up the link counts as lost, and later
 * calls fail without sending until re_connect. Tests that need special handles or ports build
 * their own simulator and Handle, while the others start from the connected m_handle of PanelTest.
 * Several tests run calls from more than one thread or measure how long a call may block.
 */
#include "tests/StagePanel/Tavrel2/Tavrel2Fixture.h"

#include "Platform/Serial/KySerialPort.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace Tavrel2Test;
using namespace std::chrono_literals;
using StagePanelTest::Stopwatch;

namespace {

// A handle that is opened and initialised but not necessarily connected.
class Handle
{
public:
    // The handle is opened before the body runs, and initialized keeps its -1 when there was
    // nothing to initialise. The object owns the handle and must not be copied, since both copies
    // would terminate it.
    Handle() : handle(OpenMCUstd())
    {
        if (handle)
            initialized = initialization(handle);
    }
    ~Handle()
    {
        // Terminating here also covers tests that leave early through a failed ASSERT.
        if (handle)
            mcu_terminate(handle);
    }
    MCU_HANDLE handle;
    int initialized = -1;
};

} // namespace

TEST(Tavrel2ConnectionThreadTest, InitializationTwiceCreatesNothingNewAndSucceeds)
{
    StagePanelSimulator panel(62);
    Handle h;
    ASSERT_NE(h.handle, nullptr);
    EXPECT_EQ(h.initialized, 0);
    // Repeated once before and once after connecting; the second repeat must not disturb the open
    // connection, which the M80 read then proves.
    EXPECT_EQ(initialization(h.handle), 0);
    ASSERT_EQ(serial_connect(h.handle, 62), MCU_OK);
    EXPECT_EQ(initialization(h.handle), 0);
    // Z 1558 is the word behind M80.
    panel.SetWord(Area::Z, 1558, 0x0800);
    int value = 0;
    EXPECT_EQ(mcu_get_m_point(h.handle, 80, &value), MCU_OK);
    EXPECT_EQ(value, 0x800);
}

TEST(Tavrel2ConnectionThreadTest, PortsThatCannotBeOpenedGivePortOpen)
{
    Handle h;
    // Points port 63 at a device path that does not exist, replacing any earlier setting of the
    // variable.
    setenv("COM63", "/dev/no-such-stage-panel", 1);
    EXPECT_EQ(serial_connect(h.handle, 63), MCU_ERR_PORT_OPEN);
    EXPECT_EQ(serial_connect(h.handle, 0), MCU_ERR_PORT_OPEN);
    EXPECT_EQ(serial_connect(h.handle, -4), MCU_ERR_PORT_OPEN);
    // The handle can still be connected afterwards.
    StagePanelSimulator panel(64);
    EXPECT_EQ(serial_connect(h.handle, 64), MCU_OK);
}

TEST(Tavrel2ConnectionThreadTest, APortHeldByAnotherHandleGivesPortOpenAndIsFreeAfterTerminate)
{
    StagePanelSimulator panel(65);
    // A plain handle instead of a Handle, because it is terminated halfway through and a
    // destructor would terminate it a second time.
    MCU_HANDLE first = OpenMCUstd();
    ASSERT_EQ(initialization(first), 0);
    ASSERT_EQ(serial_connect(first, 65), MCU_OK);
    Handle second;
    // The failed attempt must leave the second handle usable, since the same handle connects to
    // the same port a few lines later.
    EXPECT_EQ(serial_connect(second.handle, 65), MCU_ERR_PORT_OPEN);
    EXPECT_EQ(mcu_terminate(first), MCU_OK);
    // The receive thread has ended and the port is closed.
    EXPECT_EQ(serial_connect(second.handle, 65), MCU_OK);
    int value = 0;
    EXPECT_EQ(mcu_get_t_point(second.handle, &value), MCU_OK);
}

TEST(Tavrel2ConnectionThreadTest, BeforeSerialConnectTheFirstTransactionTimesOutAndMarksTheLinkLost)
{
    Handle h;
    // Returns the number of resends it was given, not a status code.
    EXPECT_EQ(mcu_timeout_set(h.handle, 40, 2), 2);
    int value = 5;
    const Stopwatch watch;
    EXPECT_EQ(mcu_get_l_variable(h.handle, 1, &value), MCU_ERR_REPLY);
    // One send and two resends, each waiting 40 ms, make 120 ms. The upper limit adds 600 ms for
    // scheduling.
    EXPECT_GE(watch.Elapsed(), 120ms);
    EXPECT_LE(watch.Elapsed(), 120ms + 600ms);
    // The first call used up its resends and reported a reply error; from here on the lost link is
    // reported instead. The caller's value stays 5 throughout.
    EXPECT_EQ(mcu_get_l_variable(h.handle, 1, &value), MCU_ERR_LINK_LOST);
    EXPECT_EQ(connect_check(h.handle), MCU_ERR_LINK_LOST);
    EXPECT_EQ(value, 5);
}

TEST(Tavrel2ConnectionThreadTest, AHandleWithoutItsObjectsSendsNothing)
{
    // Opened but deliberately not initialised, so the exports have to cope with a handle that
    // holds nothing to work with.
    MCU_HANDLE bare = OpenMCUstd();
    ASSERT_NE(bare, nullptr);
    int value = 5;
    EXPECT_EQ(serial_connect(bare, 1), MCU_ERR_PORT_SETUP);
    EXPECT_EQ(mcu_get_l_variable(bare, 1, &value), MCU_ERR_LINK_LOST);
    EXPECT_EQ(mcu_reset(bare), MCU_ERR_SEQUENCE);
    // Success here does not mean that anything was sent: on this handle the commit returns MCU_OK,
    // while on an initialised handle with a lost link it returns MCU_ERR_LINK_LOST.
    EXPECT_EQ(mcu_set_variable_data(bare), MCU_OK);
    EXPECT_EQ(mcu_timeout_set(bare, 10, 7), 7);
    EXPECT_EQ(connect_check(bare), MCU_ERR_LINK_LOST);
    // re_connect also returns MCU_OK without a connection, so its result alone does not show that
    // the link is up.
    EXPECT_EQ(re_connect(bare), MCU_OK);
    EXPECT_EQ(mcu_get_l_variable(nullptr, 1, &value), MCU_ERR_LINK_LOST);
    EXPECT_EQ(initialization(nullptr), 1);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(mcu_terminate(bare), MCU_OK);
    EXPECT_EQ(mcu_terminate(nullptr), MCU_OK);
}

TEST_F(PanelTest, ALostLinkStopsEveryExportUntilReConnect)
{
    m_panel.SetSilent(true);
    int value = 3;
    const Stopwatch watch;
    EXPECT_EQ(mcu_get_f_variable(m_handle, 1, &value), MCU_ERR_REPLY);
    EXPECT_LE(watch.Elapsed(), kTransactionBound);
    // The first send plus kRetries resends, 1 + 3.
    EXPECT_EQ(m_panel.RequestCount(), 4u);
    // The panel answers again from here on, so the zero requests counted later come from the
    // library holding back and not from a mute panel.
    m_panel.SetSilent(false);
    m_panel.ClearRequests();

    // Asking several times shows that the check itself does not clear the lost state.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(connect_check(m_handle), MCU_ERR_LINK_LOST);
    int amounts[2] = {1, 2};
    int points[3] = {};
    const std::vector<std::pair<std::string, std::function<int()>>> calls = {
        {"get", [&] { return mcu_get_l_variable(m_handle, 1, &value); }},
        {"set", [&] { return mcu_set_y_point(m_handle, 1, &value); }},
        {"range", [&] { return mcu_get_m_points(m_handle, 1, 3, points); }},
        {"mode", [&] { return mcu_set_jog_mode(m_handle); }},
        {"parameter", [&] { return mcu_read_decelerate_para(m_handle, &value, 0); }},
        {"commit", [&] { return mcu_set_variable_data(m_handle); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ(call(), MCU_ERR_LINK_LOST) << name;
    // Calls made of several steps translate the lost link into their own results: a sequence
    // error, a pending origin, or 1 for a jog stop. A jog start and an override still return
    // MCU_OK, so their callers do not learn of the loss.
    EXPECT_EQ(mcu_reset(m_handle), MCU_ERR_SEQUENCE);
    EXPECT_EQ(mcu_operation(m_handle), MCU_ERR_SEQUENCE);
    EXPECT_EQ(mcu_step_option(m_handle, amounts, 1, 0, 0), MCU_ERR_SEQUENCE);
    EXPECT_EQ(mcu_origin_complete(m_handle, 0), MCU_ORIGIN_PENDING);
    EXPECT_EQ(mcu_jog_origin_move(m_handle, 0, 1, 0), MCU_OK);
    EXPECT_EQ(mcu_jog_origin_move(m_handle, 0, 0, 0), 1);
    EXPECT_EQ(mcu_auto_override(m_handle, 1, 1), MCU_OK);
    EXPECT_EQ(mcu_servo_control(m_handle, 1, 0), MCU_ERR_LINK_LOST);
    EXPECT_EQ(value, 3);
    // Gives a request that was sent by mistake time to arrive before the count.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(m_panel.RequestCount(), 0u);

    EXPECT_EQ(re_connect(m_handle), MCU_OK);
    EXPECT_EQ(connect_check(m_handle), MCU_OK);
    m_panel.SetWord(Area::Z, 1498, 0x1000);
    EXPECT_EQ(mcu_origin_complete(m_handle, 0), MCU_OK);
    m_panel.SetLong(Area::F, 0x1804, 77);
    EXPECT_EQ(mcu_get_f_variable(m_handle, 1, &value), MCU_OK);
    EXPECT_EQ(value, 77);
}

TEST_F(PanelTest, AFloodGivesReplyErrorWithinItsWaitsAndTheLinkRecovers)
{
    // One flood for the first send and one for each resend, hence the <= in the loop.
    for (int i = 0; i <= kRetries; ++i)
        m_panel.Queue(Script::FloodOf(30000));
    int value = -7;
    const Stopwatch watch;
    EXPECT_EQ(mcu_get_p_variable(m_handle, 3, &value, 0), MCU_ERR_REPLY);
    EXPECT_LE(watch.Elapsed(), kTransactionBound);
    EXPECT_EQ(value, -7);
    // The remaining flood must drain before reconnecting, or its bytes could be taken for the
    // reply to the next read.
    m_panel.ClearScripts();
    EXPECT_TRUE(m_panel.WaitUntilSent(5s));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(re_connect(m_handle), MCU_OK);
    m_panel.SetLong(Area::F, 0x1000 + 24, 31);
    EXPECT_EQ(mcu_get_p_variable(m_handle, 3, &value, 0), MCU_OK);
    EXPECT_EQ(value, 31);
}

TEST_F(PanelTest, WithoutResendsASilentPanelNeverLosesTheLink)
{
    // With zero resends a timeout still gives a reply error, but the link is not marked lost, so
    // three calls send exactly one request each.
    EXPECT_EQ(mcu_timeout_set(m_handle, 50, 0), 0);
    m_panel.SetSilent(true);
    int value = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mcu_get_c_point(m_handle, &value), MCU_ERR_REPLY);
        EXPECT_EQ(connect_check(m_handle), MCU_OK);
    }
    EXPECT_EQ(m_panel.RequestCount(), 3u);
}

TEST_F(PanelTest, TheHealthyLinkCheckChangesNothing)
{
    EXPECT_EQ(connect_check(m_handle), MCU_OK);
    EXPECT_EQ(re_connect(m_handle), MCU_OK);
    int value = 0;
    EXPECT_EQ(mcu_get_t_point(m_handle, &value), MCU_OK);
}

TEST_F(PanelTest, FaultsGiveTheirCodesThroughTheExports)
{
    struct Case
    {
        std::string name;
        Script script;
        std::function<int(MCU_HANDLE, int*)> call;
        int result;
    };
    // Each script spoils one reply. Errors such as a bad checksum come back at once, since a
    // resend would have met a healthy panel and succeeded. A missing end byte or a late reply is
    // cured by a resend: the late one takes 225 ms against a wait of 150 ms. The letter 'o' is
    // accepted as the answer to a word write but not to a write in F.
    const std::vector<Case> cases = {
        {"NakOnAWrite", Script::Of(Fault::Nak), [](MCU_HANDLE h, int* v) { return mcu_set_l_variable(h, 3, v); }, MCU_ERR_NAK},
        {"ChecksumOnARead", Script::Of(Fault::BadChecksum), [](MCU_HANDLE h, int* v) { return mcu_get_m_point(h, 3, v); }, MCU_ERR_REPLY},
        {"LetterOOnAWordWrite", Script::Letter('o'), [](MCU_HANDLE h, int* v) { return mcu_set_y_point(h, 3, v); }, MCU_OK},
        {"LetterOOnAnFWrite", Script::Letter('o'), [](MCU_HANDLE h, int* v) { return mcu_set_d_variable(h, 3, v); }, MCU_ERR_ANSWER},
        {"LetterWOnARead", Script::Letter('w'), [](MCU_HANDLE h, int* v) { return mcu_read_velocity(h, v); }, MCU_ERR_ANSWER},
        {"ShortRangeReply", Script::Of(Fault::ShortData), [](MCU_HANDLE h, int* v) { return mcu_get_l_variables(h, 0, 1, v); }, MCU_ERR_REPLY},
        {"NoEotOnce", Script::Of(Fault::NoEot), [](MCU_HANDLE h, int* v) { return mcu_get_x_point(h, 3, v); }, MCU_OK},
        {"LateOnce", Script::Of(Fault::Late, kTimeoutMs * 3 / 2), [](MCU_HANDLE h, int* v) { return mcu_read_acc_dec_para(h, v, 1); }, MCU_OK},
    };
    for (const Case& c : cases) {
        m_panel.Queue(c.script);
        int value = 0;
        const Stopwatch watch;
        EXPECT_EQ(c.call(m_handle, &value), c.result) << c.name;
        EXPECT_LE(watch.Elapsed(), kTransactionBound) << c.name;
        // None of these faults may cost the link; otherwise the following cases would fail with a
        // lost link.
        EXPECT_EQ(connect_check(m_handle), MCU_OK) << c.name;
        // Let stray bytes settle before the next case.
        std::this_thread::sleep_for(50ms);
    }
}

TEST(Tavrel2ConnectionThreadTest, HandlesShareNothing)
{
    StagePanelSimulator panelA(66);
    StagePanelSimulator panelB(67);
    Handle a;
    Handle b;
    ASSERT_EQ(serial_connect(a.handle, 66), MCU_OK);
    ASSERT_EQ(serial_connect(b.handle, 67), MCU_OK);
    // Handle a gives up after two waits of 40 ms, while b may wait a full second. If the settings
    // were shared, one of the two would behave like the other.
    mcu_timeout_set(a.handle, 40, 1);
    mcu_timeout_set(b.handle, 1000, 3);
    panelA.SetSilent(true);
    panelB.SetLong(Area::F, 0x1A00, 4242);

    // The two handles run their transactions in parallel from several threads.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        // All three threads use the same handle, so its transactions must not mix up their
        // replies.
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                int value = 0;
                if (mcu_get_l_variable(b.handle, 0, &value) != MCU_OK || value != 4242)
                    ++wrong;
            }
        });
    }
    int value = 0;
    EXPECT_EQ(mcu_get_l_variable(a.handle, 0, &value), MCU_ERR_REPLY);
    // The threads refer to local variables, so they must end before the count is read and the test
    // returns.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(connect_check(a.handle), MCU_ERR_LINK_LOST);
    EXPECT_EQ(connect_check(b.handle), MCU_OK);
}

TEST_F(PanelTest, TimeoutSetFromAnotherThreadTakesEffect)
{
    std::atomic<bool> stop{false};
    std::thread setter([&] {
        int retries = 0;
        while (!stop.load()) {
            // The resends cycle through 1, 2 and 3 and are never 0, while the wait stays at 200
            // ms.
            mcu_timeout_set(m_handle, 200, 1 + retries % 3);
            ++retries;
            std::this_thread::sleep_for(1ms);
        }
    });
    int value = 0;
    // EXPECT rather than ASSERT matters here: returning early would destroy a thread that has not
    // been joined and end the whole program.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(mcu_get_c_point(m_handle, &value), MCU_OK);
    stop.store(true);
    setter.join();
}

TEST_F(PanelTest, TerminateEndsTheReceiveThreadAndReleasesThePort)
{
    int value = 0;
    EXPECT_EQ(mcu_get_t_point(m_handle, &value), MCU_OK);
    const Stopwatch watch;
    EXPECT_EQ(mcu_terminate(m_handle), MCU_OK);
    // Keeps TearDown from terminating the same handle again.
    m_handle = nullptr;
    EXPECT_LT(watch.Elapsed(), 1s);
    // Opening the device directly shows that the port was released, without going through another
    // handle.
    const int fd = KySerial::OpenDevice(m_panel.SlavePath());
    EXPECT_GE(fd, 0);
    KySerial::CloseDevice(fd);
}

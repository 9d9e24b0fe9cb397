// A host's grab thread calling GrabSource without pause while the user
// thread lists cameras, restarts grabbing with another pixel format or size,
// unplugs the camera and opens cameras again. Every frame copied must be
// whole: one format, one size, all four quadrants. (A call that hung would
// run into the test's time-out.)

#include "tests/Optiren/DeviceSource/BaslerUSB/BaslerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace BaslerTest;
using namespace std::chrono_literals;

namespace {

constexpr auto kBound = 10s;

// The consumer: GrabSource in a loop, each frame checked whole.
class GrabLoop
{
public:
    explicit GrabLoop(COptirenManager& manager) : m_manager(manager), m_thread([this](std::stop_token stop) { Run(stop); })
    {
    }
    ~GrabLoop() { Stop(); }

    // May be called twice: after the join the thread is no longer joinable, so the destructor's
    // call does nothing. Call it before reading the final count of broken frames, since the loop
    // may still be checking one.
    void Stop()
    {
        if (m_thread.joinable()) {
            m_thread.request_stop();
            m_thread.join();
        }
    }
    int Colour() const { return m_colour; }
    int Grey() const { return m_grey; }
    int Broken() const { return m_broken; }
    int ZerosInARow() const { return m_zeros; }

private:
    void Run(const std::stop_token& stop)
    {
        Frame frame;
        frame.order = OptirenTest::RowOrder::TopDown;
        while (!stop.stop_requested()) {
            // Size and frame come from two separate calls, so a restart with another width can
            // fall between them. That is why Check compares the buffer with the geometry
            // GrabSource reported.
            const int size = m_manager.GetBufferSize();
            frame.bytes.resize(size > 0 ? size : 0);
            const int result =
                m_manager.GrabSource(frame.bytes.data(), size, &frame.width, &frame.height, &frame.bpp);
            // A -1, the report of new geometry, breaks the row just as a copied frame does; only
            // results of 0 add up.
            m_zeros = result == 0 ? m_zeros + 1 : 0;
            if (result == 1)
                Check(frame);
            else if (size < 0)
                std::this_thread::yield();
        }
    }

    // Puts each copied frame into exactly one of the three counts. Four samples must agree on one
    // kind: two colour and two grey quadrants reach neither four, so a frame mixed from two
    // formats is broken.
    void Check(const Frame& frame)
    {
        if (frame.bytes.size() != frame.Stride() * frame.height || frame.bpp != 24) {
            ++m_broken;
            return;
        }
        int colour = 0;
        int grey = 0;
        for (int q = 0; q < 4; ++q) {
            // The middle of quadrant q: at 64 x 48 the points are (16,12), (48,12), (16,36) and
            // (48,36), and at width 80 x becomes 20 or 60.
            const int x = frame.width / 4 + (q % 2) * frame.width / 2;
            const int y = frame.height / 4 + (q / 2) * frame.height / 2;
            const Rgb pixel = frame.At(x, y);
            const BaslerSdk::SimulatedRgb scene = BaslerSdk::kSimulatedQuadrants[q];
            // The grey Mono8 gives for a scene colour: 200, 120, 40 becomes 134.8, rounded to 135.
            const auto level = static_cast<uint8_t>(std::lround(0.299 * scene.r + 0.587 * scene.g + 0.114 * scene.b));
            // The white quadrant is both.
            colour += pixel == ToRgb(scene);
            grey += pixel == Rgb{level, level, level};
        }
        if (colour == 4)
            ++m_colour;
        else if (grey == 4)
            ++m_grey;
        else
            ++m_broken;
    }

    COptirenManager& m_manager;
    // Written by the loop's thread and read by the test's while the loop runs, hence atomic.
    std::atomic<int> m_colour = 0;
    std::atomic<int> m_grey = 0;
    std::atomic<int> m_broken = 0;
    std::atomic<int> m_zeros = 0;
    // Must stay the last member: the thread starts in the initialiser list and uses the counters
    // at once, so they have to be built before it.
    std::jthread m_thread;
};

// Tests the condition before the clock, so one that already holds returns without a wait.
// Otherwise it polls every millisecond until the bound has passed.
template <class Condition>
bool Eventually(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class BaslerGrabThreadTest : public BaslerTestBase
{
protected:
    BaslerSdk::SimulatedCameraDescription FastCamera(const std::string& serial)
    {
        auto description = Camera(serial);
        description.FramePeriod = 2ms;
        return description;
    }
};

} // namespace

TEST_F(BaslerGrabThreadTest, ListingAndRestartingWhileAGrabLoopRuns)
{
    bus->AddCamera(FastCamera("G1"));
    bus->AddCamera(FastCamera("G2"));
    ASSERT_EQ(Activate(L"G1"), 1);
    GrabLoop loop(*manager);
    ASSERT_TRUE(Eventually([&] { return loop.Colour() > 0; }));

    // Even rounds set Mono8 and odd ones BayerRG8, while every third round from 0 is 80 wide.
    // Rounds 0 to 3 thus already cover all four pairs of format and width.
    for (int round = 0; round < 30; ++round) {
        std::vector<__OptirenModuleInfo> list;
        manager->GetEnumConnectedDeviceList(list);
        EXPECT_EQ(list.size(), 3u);
        // What the pixel-format page and the settings page do.
        EXPECT_EQ(Device()->StopGrab(), 1);
        Feature("G1", "PixelFormat").SetEntryName(round % 2 ? "BayerRG8" : "Mono8");
        Feature("G1", "Width").SetIntValue(round % 3 ? 64 : 80);
        EXPECT_EQ(Device()->StartGrab(), 1);
        // The counts carry over from earlier rounds, so the wait below asks for an increase and
        // not just for a count above zero.
        const int grey = loop.Grey();
        const int colour = loop.Colour();
        ASSERT_TRUE(Eventually([&] { return round % 2 ? loop.Colour() > colour : loop.Grey() > grey; }))
            << round << ": " << loop.Colour() << " colour, " << loop.Grey() << " grey, " << loop.Broken() << " broken";
    }
    loop.Stop();
    EXPECT_EQ(loop.Broken(), 0);
    EXPECT_TRUE(bus->IsStreaming("G1"));
    EXPECT_FALSE(bus->IsOpen("G2"));
}

TEST_F(BaslerGrabThreadTest, AnUnplugWhileTheLoopRunsEndsInNothingAndTheNextCameraDelivers)
{
    bus->AddCamera(FastCamera("R1"));
    ASSERT_EQ(Activate(L"R1"), 1);
    GrabLoop loop(*manager);
    ASSERT_TRUE(Eventually([&] { return loop.Colour() > 0; }));
    ASSERT_TRUE(bus->Unplug("R1"));
    // A frame signalled before the unplug may still be copied, so one result alone would not show
    // that delivery has ended.
    ASSERT_TRUE(Eventually([&] { return loop.ZerosInARow() >= 2; }));
    EXPECT_EQ(manager->UnactivateDevice(), 1);

    bus->AddCamera(FastCamera("R2"));
    const int before = loop.Colour();
    EXPECT_EQ(Activate(L"R2"), 1);
    EXPECT_TRUE(Eventually([&] { return loop.Colour() > before; }));
    loop.Stop();
    EXPECT_EQ(loop.Broken(), 0);
}

TEST_F(BaslerGrabThreadTest, OpenAndCloseOverAndOverWhileTheLoopRuns)
{
    bus->AddCamera(FastCamera("C1"));
    bus->AddCamera(FastCamera("C2"));
    GrabLoop loop(*manager);
    for (int round = 0; round < 20; ++round) {
        // Read before the activation, because the loop may count the new camera's first frames
        // before Activate returns.
        const int before = loop.Colour();
        EXPECT_EQ(Activate(round % 2 ? L"C2" : L"C1"), 1);
        ASSERT_TRUE(Eventually([&] { return loop.Colour() > before; })) << round;
        // Closing only in every third round gives both kinds of opening: round 1 opens C2 with
        // nothing active, round 2 opens C1 while C2 is still active.
        if (round % 3 == 0) {
            EXPECT_EQ(manager->UnactivateDevice(), 1);
        }
    }
    manager->UnactivateDevice();
    loop.Stop();
    EXPECT_EQ(loop.Broken(), 0);
    EXPECT_FALSE(BaslerSdk::BaslerUsbCamera().IsDeviceAttached());
}

// A grab thread and a producer thread meeting at the manager while the GUI
// thread queries, activates and deactivates: every copied frame must belong to
// the geometry reported with it, and nothing may deadlock.

#include "Optiren/OptirenManager.h"
#include "tests/Optiren/TestVideoDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr wchar_t kSolution[] = L"Tolm";
constexpr wchar_t kMaker[] = L"Corvane";

__OptirenModuleInfo StreamInfo()
{
    return {StreamingTestDevice::kModuleName, 3, L"Stream", L"", 0};
}

// The host's grab loop: re-sizes on -1 and checks every frame it is given.
struct GrabLoop
{
    explicit GrabLoop(COptirenManager& manager) : manager(manager) {}

    void Run(const std::atomic<bool>& running)
    {
        std::vector<uint8_t> buffer;
        while (running) {
            int width = 0, height = 0, bpp = 0;
            const int result = manager.GrabSource(buffer.data(), static_cast<int>(buffer.size()), &width, &height, &bpp);
            if (result == -1) {
                ++formatChanges;
                buffer.assign(std::max(manager.GetBufferSize(), 0), 0);
                continue;
            }
            if (result != 1) {
                std::this_thread::sleep_for(1ms);
                continue;
            }
            ++frames;
            const size_t stride = OptirenRowStride(width, bpp);
            if (buffer.size() != stride * height) {
                ++mismatches;
                continue;
            }
            for (int row = 0; row < height; ++row) {
                if (buffer[row * stride] != static_cast<uint8_t>(width + row))
                    ++mismatches;
            }
        }
    }

    COptirenManager& manager;
    std::atomic<int> frames = 0;
    std::atomic<int> formatChanges = 0;
    std::atomic<int> mismatches = 0;
};

} // namespace

TEST(OptirenGrabThreadTest, ConsumerAndProducerAgreeOnEveryFrameWhileTheGeometryChanges)
{
    TestFamilyManager manager(kSolution, kMaker);
    __OptirenModuleInfo info = StreamInfo();
    ASSERT_EQ(manager.ActivateDevice(info), 1);

    std::atomic<bool> running = true;
    GrabLoop loop(manager);
    std::thread consumer([&] { loop.Run(running); });

    // The GUI thread keeps asking for the geometry meanwhile, until the grab
    // loop has been through a few geometry changes. A change stalls the loop up
    // to one wait for a frame: the producer waits for the manager's lock.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    int queries = 0;
    while (std::chrono::steady_clock::now() < deadline && loop.formatChanges < 4) {
        const int width = manager.GetWidth();
        EXPECT_TRUE(width == 0 || width == 5 || width == 37) << width;
        EXPECT_GE(manager.GetBufferSize(), 0);
        EXPECT_EQ(manager.GetActiveDeviceType(), 3);
        ++queries;
        std::this_thread::sleep_for(2ms);
    }
    running = false;
    consumer.join();

    EXPECT_GT(loop.frames, 0);
    EXPECT_GE(loop.formatChanges, 4);
    EXPECT_EQ(loop.mismatches, 0);
    EXPECT_GT(queries, 0);
}

TEST(OptirenGrabThreadTest, ActivationAndDeactivationNeverWaitOnABlockedProducer)
{
    // A producer that reports a format change waits for the manager's lock; the
    // device it belongs to must be destroyed without holding that lock.
    TestFamilyManager manager(kSolution, kMaker);
    std::atomic<bool> running = true;
    GrabLoop loop(manager);
    std::thread consumer([&] { loop.Run(running); });

    for (int round = 0; round < 4; ++round) {
        __OptirenModuleInfo info = StreamInfo();
        ASSERT_EQ(manager.ActivateDevice(info), 1);
        std::this_thread::sleep_for(50ms);
        if (round % 2) {
            EXPECT_EQ(manager.UnactivateDevice(), 1);
        }
    }
    // Frames still flow after the churn; a loaded machine may need a while.
    __OptirenModuleInfo info = StreamInfo();
    ASSERT_EQ(manager.ActivateDevice(info), 1);
    for (auto deadline = std::chrono::steady_clock::now() + 20s;
         loop.frames == 0 && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(10ms);
    running = false;
    consumer.join();
    EXPECT_EQ(loop.mismatches, 0);
    EXPECT_GT(loop.frames, 0);
}

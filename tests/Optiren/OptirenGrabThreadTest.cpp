// A grab thread and a producer thread meeting at the manager while the GUI
// thread queries, activates and deactivates: every copied frame must belong to
// the geometry reported with it, and nothing may deadlock.

#include "Optiren/OptirenManager.h"
#include "tests/Optiren/TestVideoDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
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
    // loop has been through a few geometry changes and the queries have had
    // their turns too (the producer keeps changing the geometry, so however
    // the threads are scheduled the queries meet changes). A change stalls the
    // loop up to one wait for a frame: the producer waits for the manager's lock.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    int queries = 0;
    while (std::chrono::steady_clock::now() < deadline && (loop.formatChanges < 4 || queries < 20)) {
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
    EXPECT_GE(queries, 20);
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

namespace {

// A change made by the GUI thread while a GrabSource waits for a frame.
struct ChangeCase
{
    const char* name;
    std::function<void(TestFamilyManager&)> change;
    // A frame is delivered by the old device after the change (when it lives).
    bool deliverAfter;
    // What the waiting GrabSource may return: the second value when it had not
    // begun to wait yet (-2: no second value).
    int result;
    int resultIfNotYetWaiting;
    bool destroysTheDevice;
};

void PrintTo(const ChangeCase& change, std::ostream* out)
{
    *out << change.name;
}

class ChangeWhileGrabWaitsThreadTest : public testing::TestWithParam<ChangeCase>
{
};

} // namespace

// Each change returns while the grab still waits, and the grab reports it: a
// query or format change made while the grab waited would otherwise have
// waited out the grab's second (the grab then returns 0 and misses the frame
// delivered after the change).
TEST_P(ChangeWhileGrabWaitsThreadTest, ReturnsWithoutWaitingForTheFrameAndTheGrabReportsIt)
{
    const ChangeCase& change = GetParam();
    TestFamilyManager manager(kSolution, kMaker);
    __OptirenModuleInfo info = TestCameraInfo();
    ASSERT_EQ(manager.ActivateDevice(info), 1);
    TestVideoDevice* device = manager.TestDevice();
    ASSERT_NE(device, nullptr);
    std::atomic<bool> destroyed = false;
    std::thread::id destroyedOn;
    device->onDestroy = [&] {
        destroyedOn = std::this_thread::get_id();
        destroyed = true;
    };
    device->Deliver(5, 3, 10);
    std::vector<uint8_t> buffer(48);
    int width = 0, height = 0, bpp = 0;
    ASSERT_EQ(manager.GrabSource(buffer.data(), 48, &width, &height, &bpp), -1);
    ASSERT_EQ(manager.GrabSource(buffer.data(), 48, &width, &height, &bpp), 1);

    std::atomic<int> result = 2;
    std::thread consumer([&] { result = manager.GrabSource(buffer.data(), 48, &width, &height, &bpp); });
    // Most runs change while the grab waits; the results say what either order gives.
    std::this_thread::sleep_for(50ms);
    const auto started = std::chrono::steady_clock::now();
    change.change(manager);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    if (change.deliverAfter)
        device->Deliver(5, 3, 20);
    consumer.join();

    EXPECT_TRUE(result == change.result || result == change.resultIfNotYetWaiting) << result;
    if (result == 1) {
        EXPECT_EQ(buffer[0], 20);
    }
    EXPECT_EQ(destroyed.load(), change.destroysTheDevice);
    // Destroyed by the change itself, once the grab had let go of it.
    if (change.destroysTheDevice) {
        EXPECT_EQ(destroyedOn, std::this_thread::get_id());
    }
    if (!destroyed)
        device->onDestroy = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangeWhileGrabWaitsThreadTest,
    testing::Values(
        ChangeCase{"GeometryQueries",
                   [](TestFamilyManager& manager) {
                       EXPECT_EQ(manager.GetWidth(), 5);
                       EXPECT_EQ(manager.GetHeight(), 3);
                       EXPECT_EQ(manager.GetBPP(), 24);
                       EXPECT_EQ(manager.GetBufferSize(), 48);
                       EXPECT_EQ(manager.GetActiveDeviceType(), 3);
                       std::vector<__OptirenSetupProp> entries;
                       EXPECT_EQ(manager.GetActiveDevicePropAvailable(entries), 1);
                   },
                   true, 1, 1, false},
        ChangeCase{"FormatChange", [](TestFamilyManager& manager) { manager.NotifyFormatChange(); }, true, -1, -1,
                   false},
        ChangeCase{"Deactivation", [](TestFamilyManager& manager) { EXPECT_EQ(manager.UnactivateDevice(), 1); },
                   false, 0, 0, true},
        // The new camera has no frame yet: a grab that had not begun finds its
        // 0 x 0 geometry and asks for the geometry again.
        ChangeCase{"ActivationOfAnother",
                   [](TestFamilyManager& manager) {
                       __OptirenModuleInfo other = TestCameraInfo();
                       EXPECT_EQ(manager.ActivateDevice(other), 1);
                   },
                   false, 0, -1, true}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

/*
 * Runs the WDM device's capture against a fake V4L2 system while other threads are at work. One
 * test drives the whole path through the manager: a consumer thread grabs frames without pause
 * while the test thread restarts, switches and unplugs cameras, and atomics carry the counts
 * between the two. The other test works directly on the capture device, starting and stopping it
 * many times before the device vanishes. The thread checks wait for a condition with a time limit,
 * not for a fixed delay.
 */
#include "Optiren/DeviceSource/WDM/VideoDeviceWDM.h"

#include "tests/Optiren/DeviceSource/WDM/WdmTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>
#include <thread>

using namespace WdmTest;
using WdmSdk::FakeV4l2Frame;

namespace {

// A GREY frame of one level, whole.
FakeV4l2Frame Level(uint32_t width, uint32_t height, uint8_t level)
{
    return FakeV4l2Frame{std::vector<uint8_t>(static_cast<size_t>(width) * height, level)};
}

class WdmCaptureThreadTest : public WdmTestBase
{
};

} // namespace

// A grab loop without pause checks every frame whole (one size, one level)
// while the test thread stops and starts, switches between two cameras of
// different sizes, and unplugs one while it streams.
TEST_F(WdmCaptureThreadTest, GrabLoopSeesOnlyWholeFramesAcrossRestartsAndUnplugging)
{
    auto small = Camera("/dev/video0", {{V4L2_PIX_FMT_GREY, {{40, 30}}}});
    auto large = Camera("/dev/video1", {{V4L2_PIX_FMT_GREY, {{64, 48}}}});
    fake->AddDevice(small);
    fake->AddDevice(large);
    // Each camera has its own grey level, so a buffer mixing bytes of both cameras fails the pixel
    // check.
    fake->SetFrame(small.node, Level(40, 30, 0x30));
    fake->SetFrame(large.node, Level(64, 48, 0x60));
    const std::wstring smallId = ById(small.byId);
    const std::wstring largeId = ById(large.byId);
    ASSERT_EQ(Activate(smallId), 1);

    std::atomic<bool> running = true;
    std::atomic<int> frames = 0;
    std::atomic<int> torn = 0;
    std::atomic<int> slowest = 0;
    std::thread consumer([&] {
        pthread_setname_np(pthread_self(), "WdmGrab");
        std::vector<uint8_t> buffer;
        while (running) {
            const int size = manager->GetBufferSize();
            // A negative size would turn into a huge unsigned count, so it is clamped to 0.
            buffer.resize(std::max(size, 0));
            int width = 0, height = 0, bpp = 0;
            const auto start = std::chrono::steady_clock::now();
            const int result = manager->GrabSource(buffer.data(), size, &width, &height, &bpp);
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            // Measured before the result is looked at, so failed grabs count too. Only this thread
            // writes the value, so the separate load and store lose no update.
            slowest = std::max<int>(slowest, static_cast<int>(took.count()));
            if (result != 1)
                continue;
            const uint8_t level = width == 40 ? 0x30 : 0x60;
            const bool sizeKnown = (width == 40 && height == 30) || (width == 64 && height == 48);
            // Rows are padded to a multiple of 4 bytes: width 40 gives 123 & ~3 = 120, width 64
            // gives 195 & ~3 = 192.
            const size_t stride = (3 * static_cast<size_t>(width) + 3) & ~size_t{3};
            // The size was asked before the grab, and a switch may fall between the two. A 40x30
            // frame must come with 120 * 30 = 3600 bytes, so one delivered against the other
            // camera's size counts as torn.
            bool whole = sizeKnown && static_cast<size_t>(size) == stride * height;
            for (int y = 0; whole && y < height; ++y) {
                for (int x = 0; x < 3 * width; ++x)
                    whole = whole && buffer[y * stride + x] == level;
            }
            if (!whole)
                ++torn;
            ++frames;
        }
    });

    for (int round = 0; round < 30; ++round) {
        CVideoDeviceWDM* device = Device();
        ASSERT_TRUE(device);
        const int before = frames;
        // A frame newer than the last change proves that the stream came back before the next
        // change.
        ASSERT_TRUE(WaitFor([&] { return frames > before; })) << "round " << round;
        switch (round % 3) {
        case 0:
            device->StopGrab();
            device->StartGrab();
            break;
        case 1:
            // Switches cameras without closing first: round 1 goes to the large one, round 4 back
            // to the small one.
            ASSERT_EQ(Activate(round % 2 ? largeId : smallId), 1);
            break;
        case 2:
            manager->UnactivateDevice();
            // Reopens the camera already in use: round 2 the large one again, round 5 the small
            // one.
            ASSERT_EQ(Activate(round % 2 ? smallId : largeId), 1);
            break;
        }
    }

    // Unplugged while streaming: capture ends, the loop gets nothing, and the
    // device closes without a hang.
    const std::string node = Device()->GetCaptureDevice().Node();
    fake->Unplug(node);
    ASSERT_TRUE(WaitFor([&] { return !Device()->GetCaptureDevice().IsCapturing(); }));
    EXPECT_EQ(manager->UnactivateDevice(), 1);
    // Cleared only after the device is closed, so the closing runs against a loop that still
    // grabs.
    running = false;
    consumer.join();

    EXPECT_EQ(torn, 0);
    EXPECT_GT(frames, 30);
    EXPECT_LT(slowest, 3000);
    EXPECT_TRUE(KyTest::MessageBoxes().empty());
}

// The capture thread stops within its poll bound however often it is started
// and stopped, and ends by itself when the device vanishes.
TEST_F(WdmCaptureThreadTest, CaptureStartsAndStopsOftenAndEndsWhenTheDeviceGoes)
{
    auto description = Camera("/dev/video0", {{V4L2_PIX_FMT_GREY, {{8, 4}}}});
    description.framePeriod = std::chrono::milliseconds(0);
    fake->AddDevice(description);
    WdmSdk::CV4l2Device device;
    ASSERT_EQ(device.Open(description.node), 0);
    WdmSdk::V4l2Format format{V4L2_PIX_FMT_GREY, 8, 4, 0, 0};
    ASSERT_EQ(device.SetFormat(format), 0);
    ASSERT_EQ(device.AllocateBuffers(4), 0);
    std::atomic<int> calls = 0;
    for (int cycle = 0; cycle < 200; ++cycle) {
        ASSERT_EQ(device.StartCapture([&](const uint8_t*, size_t, uint32_t) { ++calls; }), 0);
        // No frame is awaited, so a stop may come before the first callback.
        EXPECT_EQ(device.StopCapture(), 0);
        EXPECT_FALSE(device.IsCapturing());
    }
    ASSERT_EQ(device.StartCapture([&](const uint8_t*, size_t size, uint32_t) {
                  // GREY takes one byte per pixel: 8 * 4 = 32.
                  EXPECT_EQ(size, 32u);
                  ++calls;
              }),
              0);
    ASSERT_TRUE(WaitFor([&] { return calls > 50; }));
    fake->Unplug(description.node);
    ASSERT_TRUE(WaitFor([&] { return !device.IsCapturing(); }));
    EXPECT_TRUE(device.HasVanished());
    // After the loss the stop reports ENODEV, not 0.
    EXPECT_EQ(device.StopCapture(), ENODEV);
    device.Close();
    // Closing must release the mappings and the descriptor even though the device is gone.
    EXPECT_EQ(fake->MappedBuffers(description.node), 0u);
    EXPECT_EQ(fake->OpenDescriptors(description.node), 0);
}

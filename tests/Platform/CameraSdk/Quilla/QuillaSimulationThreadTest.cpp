/*
 * Drives a simulated camera through its C-style pull-mode calls and checks pixels, events, error
 * codes and the call log. The fixture resets the simulation, adds one camera with tiny frames and
 * opens it. Tests that stream pass a Recorder as callback context; it collects events from the SDK
 * thread under a mutex while the test thread waits on the counts. The recorder must therefore stay
 * alive until the camera is stopped or closed, which TearDown ensures by closing it before the
 * fixture's members go.
 */
#include "Platform/CameraSdk/Quilla/QuillaSimulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace QuillaSdk;
using namespace std::chrono_literals;

namespace {

// Records the callbacks of one camera: event codes and the thread they came on.
struct Recorder
{
    // Guards both vectors, which the SDK thread fills while the test thread reads them.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<unsigned> events;
    std::vector<std::thread::id> threads;

    // Static so that it can be passed as a plain function pointer; the Recorder itself travels as
    // the context.
    static void Callback(unsigned event, void* context)
    {
        auto* self = static_cast<Recorder*>(context);
        std::lock_guard lock(self->mutex);
        self->events.push_back(event);
        self->threads.push_back(std::this_thread::get_id());
        self->changed.notify_all();
    }

    // Takes the mutex itself, so a caller that already holds it would deadlock.
    size_t Count(unsigned event)
    {
        std::lock_guard lock(mutex);
        return static_cast<size_t>(std::count(events.begin(), events.end(), event));
    }

    // Waits (bound 5 s) until the condition holds over the counts.
    bool WaitFor(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        // The condition runs without the lock because it calls Count, which takes it. An event may
        // thus arrive between the check and the wait and its notification be lost; the 5 ms limit
        // makes the loop look again anyway.
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::unique_lock lock(mutex);
            changed.wait_for(lock, 5ms);
        }
        return true;
    }
};

class QuillaSimulationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetSimulation();
        SimulatedCameraDescription description;
        // Widths are chosen so that rows need padding: 5 pixels take 15 bytes in a row of 16, and
        // 7 pixels take 21 in a row of 24.
        description.LiveResolutions = {{5, 4}};
        description.StillResolutions = {{7, 3}};
        description.FramePeriod = 2ms;
        AddCamera(description);
        camera = Toupcam_Open(L"quilla-1");
        ASSERT_NE(camera, nullptr);
    }
    void TearDown() override
    {
        Toupcam_Close(camera);
        ResetSimulation();
    }

    HToupcam camera = nullptr;
    Recorder recorder;
};

TEST_F(QuillaSimulationTest, ImagesAreBottomRowFirstAndLeaveThePaddingAlone)
{
    // The corner checks below tell left from right, so the flip is set explicitly.
    Toupcam_put_HFlip(camera, 0);
    ASSERT_EQ(Toupcam_StartPullModeWithCallback(camera, &Recorder::Callback, &recorder), TOUPCAM_S_OK);
    // 5 pixels of 3 bytes, one padding byte per row.
    std::vector<uint8_t> image(4 * 16, 0xEE);
    unsigned width = 0, height = 0;
    ASSERT_EQ(Toupcam_PullImage(camera, image.data(), 24, &width, &height), TOUPCAM_S_OK);
    EXPECT_EQ(width, 5u);
    EXPECT_EQ(height, 4u);
    // Takes a stored row, not a picture row, and turns the B, G, R byte order into RGB. Pixel (3,
    // 4) starts at 3 * 16 + 12 = 60, and byte 63 is that row's padding.
    const auto pixel = [&](int row, int x) {
        const uint8_t* p = &image[row * 16 + 3 * x];
        return SimulatedRgb{p[2], p[1], p[0]};
    };
    // Stored row 0 is the picture's bottom row.
    EXPECT_EQ(pixel(0, 0), kQuillaQuadrants[2]);
    EXPECT_EQ(pixel(0, 4), kQuillaQuadrants[3]);
    EXPECT_EQ(pixel(3, 0), kQuillaQuadrants[0]);
    EXPECT_EQ(pixel(3, 4), kQuillaQuadrants[1]);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(image[row * 16 + 15], 0xEE);
    EXPECT_EQ(Toupcam_PullImage(camera, image.data(), 32, nullptr, nullptr), TOUPCAM_E_INVALIDARG);
    // The live size cannot change under a caller's buffer.
    EXPECT_EQ(Toupcam_put_eSize(camera, 0), TOUPCAM_E_UNEXPECTED);
}

TEST_F(QuillaSimulationTest, EventsComeOnTheSdkThreadUntilStopReturns)
{
    Toupcam_put_AutoExpoEnable(camera, 1);
    SetAutoExposureGoal(L"quilla-1", 40000);
    ASSERT_EQ(Toupcam_StartPullModeWithCallback(camera, &Recorder::Callback, &recorder), TOUPCAM_S_OK);
    // A snap is accepted only while the camera streams, so it has to follow the start.
    ASSERT_EQ(Toupcam_Snap(camera, 0), TOUPCAM_S_OK);
    ASSERT_EQ(Toupcam_AwbOnePush(camera, nullptr, nullptr), TOUPCAM_S_OK);
    // Twenty frames are enough for the exposure to settle: the distance of 5000 us halves with
    // each frame and falls below 1 after 13. The still and the white balance each report once.
    ASSERT_TRUE(recorder.WaitFor([&] {
        return recorder.Count(TOUPCAM_EVENT_IMAGE) >= 20 && recorder.Count(TOUPCAM_EVENT_STILLIMAGE) == 1 &&
               recorder.Count(TOUPCAM_EVENT_TEMPTINT) == 1;
    }));
    unsigned time = 0;
    Toupcam_get_ExpoTime(camera, &time);
    EXPECT_EQ(time, 40000u);
    // Halfway each frame from 45000 us: 42500, 41250, ..., 40000, then no more.
    EXPECT_GE(recorder.Count(TOUPCAM_EVENT_EXPOSURE), 5u);
    // Images keep coming during this check, but a settled exposure sends no more events, so the
    // upper limit holds.
    EXPECT_LT(recorder.Count(TOUPCAM_EVENT_EXPOSURE), 20u);
    int temperature = 0, tint = 0;
    Toupcam_get_TempTint(camera, &temperature, &tint);
    EXPECT_EQ(temperature, 5200);
    EXPECT_EQ(tint, 1100);

    unsigned width = 0, height = 0;
    // A null buffer only asks for the size and does not use up the still, so the next pull can
    // still fetch it.
    ASSERT_EQ(Toupcam_PullStillImage(camera, nullptr, 24, &width, &height), TOUPCAM_S_OK);
    EXPECT_EQ(width, 7u);
    EXPECT_EQ(height, 3u);
    std::vector<uint8_t> still(3 * 24);
    EXPECT_EQ(Toupcam_PullStillImage(camera, still.data(), 24, nullptr, nullptr), TOUPCAM_S_OK);
    // A still is pulled once.
    EXPECT_EQ(Toupcam_PullStillImage(camera, still.data(), 24, nullptr, nullptr), TOUPCAM_E_UNEXPECTED);
    // The camera has a single still resolution, so index 1 is out of range.
    EXPECT_EQ(Toupcam_Snap(camera, 1), TOUPCAM_E_INVALIDARG);

    ASSERT_EQ(Toupcam_Stop(camera), TOUPCAM_S_OK);
    // The count is taken in a scope of its own so that the mutex is free during the sleep. Holding
    // it would block a late callback and hide the very event this looks for; 30 ms is 15 frame
    // periods.
    size_t delivered;
    {
        std::lock_guard lock(recorder.mutex);
        delivered = recorder.events.size();
        for (const auto& thread : recorder.threads)
            EXPECT_NE(thread, std::this_thread::get_id());
    }
    std::this_thread::sleep_for(30ms);
    std::lock_guard lock(recorder.mutex);
    EXPECT_EQ(recorder.events.size(), delivered);
    EXPECT_EQ(Toupcam_Snap(camera, 0), TOUPCAM_E_UNEXPECTED);
}

TEST_F(QuillaSimulationTest, AnUnpluggedCameraReportsOnceAndRefusesEveryCall)
{
    ASSERT_EQ(Toupcam_StartPullModeWithCallback(camera, &Recorder::Callback, &recorder), TOUPCAM_S_OK);
    ASSERT_TRUE(Unplug(L"quilla-1"));
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.Count(TOUPCAM_EVENT_DISCONNECTED) == 1; }));
    // Leaves time for 15 more frames, so an image or a second report after the disconnect would
    // show up.
    std::this_thread::sleep_for(30ms);
    {
        std::lock_guard lock(recorder.mutex);
        EXPECT_EQ(recorder.events.back(), TOUPCAM_EVENT_DISCONNECTED);
    }
    EXPECT_EQ(recorder.Count(TOUPCAM_EVENT_DISCONNECTED), 1u);
    std::vector<uint8_t> image(4 * 16);
    EXPECT_EQ(Toupcam_PullImage(camera, image.data(), 24, nullptr, nullptr), TOUPCAM_E_GONE);
    EXPECT_EQ(Toupcam_put_Hue(camera, 10), TOUPCAM_E_GONE);
    ToupcamInst listed[TOUPCAM_MAX];
    EXPECT_EQ(Toupcam_Enum(listed), 0u);
    EXPECT_EQ(EventsDelivered(L"quilla-1", TOUPCAM_EVENT_DISCONNECTED), 1u);
}

TEST_F(QuillaSimulationTest, EveryCallGoesIntoTheLogAndAClosedHandleIsRefused)
{
    // Drops what SetUp logged, so that the list below holds only this test's calls.
    ClearCallLog();
    EXPECT_EQ(Toupcam_put_TempTint(camera, 5000, 900), TOUPCAM_S_OK);
    EXPECT_EQ(Toupcam_put_Hue(camera, 181), TOUPCAM_E_INVALIDARG);
    // Starts at a value other than the expected 0, so a getter that writes nothing is noticed. The
    // refused 181 has left the hue alone, yet that call is logged too.
    int hue = 5;
    EXPECT_EQ(Toupcam_get_Hue(camera, &hue), TOUPCAM_S_OK);
    EXPECT_EQ(hue, 0);
    EXPECT_EQ(CallLog(), (std::vector<SdkCall>{{"Toupcam_put_TempTint", {5000, 900}},
                                               {"Toupcam_put_Hue", {181}},
                                               {"Toupcam_get_Hue", {}}}));
    // A second open of an open camera finds none.
    EXPECT_EQ(Toupcam_Open(L"quilla-1"), nullptr);
    Toupcam_Close(camera);
    EXPECT_FALSE(IsOpen(L"quilla-1"));
    // A closed handle gives an invalid argument, unlike an unplugged camera, whose handle is still
    // open and gives TOUPCAM_E_GONE.
    EXPECT_EQ(Toupcam_put_Hue(camera, 1), TOUPCAM_E_INVALIDARG);
    EXPECT_EQ(Toupcam_Stop(camera), TOUPCAM_E_INVALIDARG);
    Toupcam_Close(camera);
    // A null id opens the camera again, which also gives TearDown an open handle to close.
    camera = Toupcam_Open(nullptr);
    EXPECT_NE(camera, nullptr);
}

} // namespace

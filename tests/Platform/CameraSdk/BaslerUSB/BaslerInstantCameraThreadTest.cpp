// The process-wide camera's grab thread against a simulated camera: it stops
// only once the handler is left, it ends when the camera goes, and handlers
// change only while it does not run.

#include "Platform/CameraSdk/BaslerUSB/BaslerInstantCamera.h"

#include "Platform/CameraSdk/BaslerUSB/SimulatedTransportLayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace BaslerSdk;
using namespace std::chrono_literals;

namespace {

// Every wait of these tests ends within this.
constexpr auto kBound = 10s;

// Waits for a condition that another thread makes true, with a bound.
class Signal
{
public:
    // The flag changes under the mutex, so a waiter cannot miss it between testing the flag and
    // going to sleep.
    void Set()
    {
        std::lock_guard lock(m_mutex);
        m_set = true;
        m_changed.notify_all();
    }
    // The predicate covers a Set that came before the wait as well as a spurious wake-up. Nothing
    // clears m_set, so later waits return true at once; without a Set the result is false after
    // kBound.
    bool Wait()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kBound, [this] { return m_set; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_set = false;
};

// Sorts images into whole and broken ones on the grab thread while the test thread reads the
// counts, hence the atomics.
class CountingHandler : public CImageEventHandler
{
public:
    // The destructor writes through this pointer, so the flag must outlive the handler; null means
    // that nobody watches the deletion.
    explicit CountingHandler(std::atomic<bool>* deleted = nullptr) : m_deleted(deleted) {}
    ~CountingHandler() override
    {
        if (m_deleted)
            *m_deleted = true;
    }
    void OnImageGrabbed(CBaslerUsbInstantCamera&, const GrabResult& result) override
    {
        if (result.Succeeded && result.BufferSize == ImageBytes(result.PixelType, result.Width, result.Height))
            ++whole;
        else
            ++broken;
        if (whole >= 3)
            threeImages.Set();
    }

    std::atomic<int> whole = 0;
    std::atomic<int> broken = 0;
    Signal threeImages;

private:
    std::atomic<bool>* m_deleted;
};

class InstantCameraThreadTest : public testing::Test
{
protected:
    // The simulated bus and its camera have to be in place before the enumeration, which must find
    // exactly one device. A failed assertion here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        bus = &UseSimulatedTransportLayer();
        SimulatedCameraDescription description;
        description.SerialNumber = "T1";
        description.FramePeriod = 1ms;
        bus->AddCamera(description);
        PylonInitialize();
        DeviceInfoList devices;
        CTlFactory::GetInstance().EnumerateDevices(devices);
        ASSERT_EQ(devices.size(), 1u);
        camera.Attach(CTlFactory::GetInstance().CreateDevice(devices[0]));
    }
    // The camera object outlives each test, so a handler left registered would be called in the
    // next one. The device goes first because handlers cannot be changed during a grab. One test
    // has already destroyed its device when it gets here.
    void TearDown() override
    {
        camera.DestroyDevice();
        // Replacing every handler by one and taking that away leaves none.
        auto* last = new CImageEventHandler;
        camera.RegisterImageEventHandler(last, RegistrationMode::ReplaceAll, Cleanup::Delete);
        camera.DeregisterImageEventHandler(last);
        PylonTerminate();
    }
    void StartGrabbing() { camera.StartGrabbing(GrabStrategy::OneByOne, GrabLoop::ProvidedByInstantCamera); }

    CSimulatedTransportLayer* bus = nullptr;
    CBaslerUsbInstantCamera& camera = BaslerUsbCamera();
};

// Holds the grab thread inside the handler until the test thread has begun
// to stop grabbing, then stays a little longer before it leaves.
class LingeringHandler : public CImageEventHandler
{
public:
    // Only the first image lingers; exchange lets later ones return at once. The sleep gives the
    // test thread time to get into StopGrabbing, and left is set last, so it is still false if
    // StopGrabbing returns too early.
    void OnImageGrabbed(CBaslerUsbInstantCamera&, const GrabResult&) override
    {
        if (entered.exchange(true))
            return;
        entering.Set();
        stopping.Wait();
        std::this_thread::sleep_for(50ms);
        left = true;
    }

    std::atomic<bool> entered = false;
    std::atomic<bool> left = false;
    Signal entering;
    Signal stopping;
};

} // namespace

TEST_F(InstantCameraThreadTest, StopGrabbingReturnsOnlyOnceTheHandlerIsLeft)
{
    for (int round = 0; round < 5; ++round) {
        // The signals work once, so each round needs a new handler. ReplaceAll drops the one from
        // the round before, which the camera owns through Cleanup::Delete.
        auto* handler = new LingeringHandler;
        camera.RegisterImageEventHandler(handler, RegistrationMode::ReplaceAll, Cleanup::Delete);
        camera.Open();
        StartGrabbing();
        ASSERT_TRUE(handler->entering.Wait()) << round;
        // Must come before StopGrabbing: that call waits for the handler, and the handler waits
        // for this signal, so the other order would hold both up until the bound runs out.
        handler->stopping.Set();
        camera.StopGrabbing();
        EXPECT_TRUE(handler->left) << round;
        EXPECT_FALSE(camera.IsGrabbing());
        EXPECT_FALSE(bus->IsStreaming("T1"));
        camera.Close();
    }
}

TEST_F(InstantCameraThreadTest, ManyStartsAndStopsWhileImagesFlow)
{
    auto* handler = new CountingHandler;
    camera.RegisterImageEventHandler(handler, RegistrationMode::Append, Cleanup::Delete);
    camera.Open();
    for (int round = 0; round < 200; ++round) {
        StartGrabbing();
        // The wait in round 0 guarantees the three whole images expected at the end. Most rounds
        // stop right after the start, so the stop can fall at any point of a frame.
        if (round % 50 == 0) {
            ASSERT_TRUE(handler->threeImages.Wait());
        }
        camera.StopGrabbing();
    }
    EXPECT_GE(handler->whole, 3);
    EXPECT_EQ(handler->broken, 0);
}

TEST_F(InstantCameraThreadTest, AnUnpluggedCameraEndsTheGrabLoop)
{
    auto* handler = new CountingHandler;
    camera.RegisterImageEventHandler(handler, RegistrationMode::Append, Cleanup::Delete);
    camera.Open();
    StartGrabbing();
    ASSERT_TRUE(handler->threeImages.Wait());
    ASSERT_TRUE(bus->Unplug("T1"));
    EXPECT_TRUE(camera.IsCameraDeviceRemoved());
    EXPECT_THROW(camera.Gain.GetValue(), SdkError);
    // Stopping is still allowed after the camera is gone. The count is read only afterwards, when
    // no handler call can be under way, so any later change would mean an image from a dead
    // camera.
    camera.StopGrabbing();
    const int seen = handler->whole;
    EXPECT_THROW(StartGrabbing(), SdkError);
    camera.DestroyDevice();
    EXPECT_FALSE(camera.IsDeviceAttached());
    EXPECT_EQ(handler->whole, seen);
}

TEST_F(InstantCameraThreadTest, HandlersChangeOnlyWhileTheCameraIsStill)
{
    std::atomic<bool> deleted = false;
    auto* owned = new CountingHandler(&deleted);
    CountingHandler borrowed;
    camera.RegisterImageEventHandler(owned, RegistrationMode::Append, Cleanup::Delete);
    // This handler lives on the stack, so the camera must not delete it and it has to be
    // deregistered before the test ends.
    camera.RegisterImageEventHandler(&borrowed, RegistrationMode::Append, Cleanup::None);
    EXPECT_EQ(camera.RegisteredImageEventHandlerCount(), 2u);
    camera.Open();
    StartGrabbing();
    ASSERT_TRUE(owned->threeImages.Wait());
    ASSERT_TRUE(borrowed.threeImages.Wait());
    CountingHandler late;
    EXPECT_THROW(camera.RegisterImageEventHandler(&late, RegistrationMode::Append, Cleanup::None), SdkError);
    EXPECT_THROW(camera.DeregisterImageEventHandler(owned), SdkError);
    camera.StopGrabbing();

    // A second removal finds nothing and returns false. Taking away the borrowed handler leaves
    // the owned one alive; removing that one deletes it, so owned must not be used after this.
    EXPECT_TRUE(camera.DeregisterImageEventHandler(&borrowed));
    EXPECT_FALSE(camera.DeregisterImageEventHandler(&borrowed));
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(camera.DeregisterImageEventHandler(owned));
    EXPECT_TRUE(deleted);
    EXPECT_EQ(camera.RegisteredImageEventHandlerCount(), 0u);
}

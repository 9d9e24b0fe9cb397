/*
 * Checks how the Quilla device behaves when SDK events, the GUI thread and a grabbing thread
 * overlap. Camera events arrive outside the GUI thread and are queued to it, so nothing happens to
 * the device or its dialog until a case runs the event loop with one of the ProcessEvents helpers.
 * The cases use that gap to unplug a camera at chosen moments, close the dialog while refreshes
 * are pending, and change resolutions beside a grab loop. Message boxes are answered by a hook
 * that records the asking thread.
 */
#include "Optiren/DeviceSource/Quilla/VideoDeviceQuilla.h"

#include "tests/Optiren/DeviceSource/Quilla/QuillaTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QSlider>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace QuillaTest;
using namespace std::chrono_literals;
using Quilla = CVideoDeviceQuilla;

namespace {

constexpr wchar_t kDisconnectedText[] = L"카메라의 연결이 끊어졌습니다.";

class QuillaThreadTest : public QuillaTestBase
{
protected:
    // The hook captures the fixture and may run on whichever thread asks for a box, so the thread
    // list is guarded by a mutex. Answering at once with IDOK keeps a box from blocking the case.
    void SetUp() override
    {
        QuillaTestBase::SetUp();
        // Boxes are answered where they were asked; remember on which thread.
        KyTest::SetMessageBoxAnswer([this](KyUi::MessageBoxRequest&) {
            std::lock_guard lock(m_boxMutex);
            m_boxThreads.push_back(QThread::currentThread());
            return KyUi::IDOK;
        });
    }

    size_t Boxes() { return KyTest::MessageBoxes().size(); }

    // Exactly one box, the disconnect message, asked for on the GUI thread.
    void ExpectOneDisconnectMessage()
    {
        // A failed ASSERT in this helper leaves only the helper, not the case that called it.
        const auto boxes = KyTest::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, kDisconnectedText);
        EXPECT_EQ(boxes[0].caption, QApplication::applicationName().toStdWString());
        // The mask 0xF0 picks the icon bits out of the type, so the choice of buttons does not
        // matter.
        EXPECT_EQ(boxes[0].type & 0xF0u, KyUi::MB_ICONEXCLAMATION);
        std::lock_guard lock(m_boxMutex);
        ASSERT_EQ(m_boxThreads.size(), 1u);
        EXPECT_EQ(m_boxThreads[0], QApplication::instance()->thread());
    }

    std::mutex m_boxMutex;
    std::vector<QThread*> m_boxThreads;
};

TEST_F(QuillaThreadTest, ADisconnectWhileStreamingClosesTheCameraAndShowsOneMessage)
{
    Open();
    ASSERT_TRUE(GrabFrameWhere([](const Frame&) { return true; }));
    // Changed in the stored properties only. The camera is gone before this value could be pushed,
    // so finding 150 after the second activation proves that it went through the archive.
    Device()->GetProperties()->SetAt(Quilla::kGamma, 150);
    ASSERT_TRUE(QuillaSdk::Unplug(kCameraId));

    // The disconnect is handled when this loop runs the queued event; without it the box would
    // never appear.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Boxes() > 0; }));
    ExpectOneDisconnectMessage();
    EXPECT_EQ(Device()->GetCameraHandle(), nullptr);
    EXPECT_EQ(QuillaSdk::EventsDelivered(kCameraId, TOUPCAM_EVENT_DISCONNECTED), 1u);
    // No frames come now, and nothing waits for ever.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::max(manager->GetBufferSize(), 1)));
    // The buffer above has at least one byte, so its pointer stays usable even if the buffer size
    // is 0 after the disconnect.
    int width = 0, height = 0, bpp = 0;
    EXPECT_NE(manager->GrabSource(buffer.data(), static_cast<int>(buffer.size()), &width, &height, &bpp), 1);
    EXPECT_EQ(Device()->SetupDevice(0), 0);
    EXPECT_EQ(Device()->Snap(), 0);
    // Gives a second, late message time to show itself before the count is checked again.
    ProcessEventsFor(100ms);
    EXPECT_EQ(Boxes(), 1u);

    // Close still saves; the camera plugged in again opens with what was saved.
    manager->UnactivateDevice();
    EXPECT_TRUE(std::filesystem::exists(ArchiveFile(L"Quilla_quilla-1")));
    QuillaSdk::AddCamera(Camera());
    ASSERT_EQ(Activate(), 1);
    EXPECT_EQ(SettingsOf().Gamma, 150);
    EXPECT_TRUE(GrabFrameWhere([](const Frame&) { return true; }));
    EXPECT_EQ(Boxes(), 1u);
}

TEST_F(QuillaThreadTest, ADisconnectWhileTheDialogIsOpenShowsOneMessageAndTheDialogGoesOn)
{
    Open();
    // The body runs while the dialog is open, so the disconnect is handled inside the dialog's own
    // event loop. The setup must still end normally with 1 although its camera has vanished.
    EXPECT_EQ(RunSetup(*manager,
                       [&](Dialog& dialog) {
                           ASSERT_TRUE(QuillaSdk::Unplug(kCameraId));
                           ASSERT_TRUE(ProcessEventsUntil([&] { return Boxes() > 0; }));
                           EXPECT_EQ(Device()->GetCameraHandle(), nullptr);
                           // The dialog's controls now reach no camera, harmlessly.
                           dialog.ControlAs<QSlider>(Dialog::kGainSlider)->setValue(200);
                           dialog.ControlAs<QComboBox>(Dialog::kLiveResolution)->setCurrentIndex(0);
                       },
                       false),
              1);
    ExpectOneDisconnectMessage();
    EXPECT_EQ(Device()->GetSetupDialog(), nullptr);
    ProcessEventsFor(50ms);
    EXPECT_EQ(Boxes(), 1u);
}

TEST_F(QuillaThreadTest, ADisconnectQueuedForADeviceThatIsGoneIsDropped)
{
    Open();
    ASSERT_TRUE(QuillaSdk::Unplug(kCameraId));
    // The SDK has posted the disconnect; the GUI thread has not run it yet.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Sleeps instead of processing events, because running the event loop here would handle the
    // disconnect and the queued call would no longer be pending when the device goes.
    while (QuillaSdk::EventsDelivered(kCameraId, TOUPCAM_EVENT_DISCONNECTED) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(QuillaSdk::EventsDelivered(kCameraId, TOUPCAM_EVENT_DISCONNECTED), 1u);
    manager->UnactivateDevice();
    // Runs the queued call after its device has gone; it must neither touch the device nor show a
    // box.
    ProcessEventsFor(100ms);
    EXPECT_EQ(Boxes(), 0u);
}

TEST_F(QuillaThreadTest, ADeviceWithoutAManagerClosesTheCameraWithoutAMessage)
{
    QuillaSdk::AddCamera(Camera());
    Quilla device;
    ASSERT_EQ(device.Open(0, kCameraId, 0), 1);
    ASSERT_TRUE(QuillaSdk::Unplug(kCameraId));
    // With no manager to report to, the cleared handle is the only sign that the disconnect was
    // handled.
    ASSERT_TRUE(ProcessEventsUntil([&] { return device.GetCameraHandle() == nullptr; }));
    ProcessEventsFor(50ms);
    EXPECT_EQ(Boxes(), 0u);
}

TEST_F(QuillaThreadTest, RefreshesRacingTheDialogsCloseAreDropped)
{
    auto description = Camera();
    description.FramePeriod = 1ms;
    Open(description);
    HToupcam camera = Device()->GetCameraHandle();
    // Set straight through the SDK, so each dialog below opens with automatic exposure on and its
    // exposure slider disabled.
    Toupcam_put_AutoExpoEnable(camera, 1);
    // Automatic exposure keeps moving: its goal swings to and fro.
    std::atomic<bool> stop = false;
    // Alternating between 1000 and 400000 every 2 ms keeps the exposure from settling, which
    // produces a steady stream of exposure events. The loop count bounds the thread even if stop
    // is never set.
    std::thread swing([&] {
        const unsigned goals[] = {1000, 400000};
        for (int i = 0; !stop && i < 100000; ++i) {
            QuillaSdk::SetAutoExposureGoal(kCameraId, goals[i % 2]);
            std::this_thread::sleep_for(2ms);
        }
    });
    const uint64_t exposureBefore = QuillaSdk::EventsDelivered(kCameraId, TOUPCAM_EVENT_EXPOSURE);
    const uint64_t balanceBefore = QuillaSdk::EventsDelivered(kCameraId, TOUPCAM_EVENT_TEMPTINT);
    for (int round = 0; round < 40; ++round) {
        RunSetup(*manager,
                 [&](Dialog& dialog) {
                     Toupcam_AwbOnePush(camera, nullptr, nullptr);
                     // Running events for 0 to 3 ms, depending on the round, makes the close fall
                     // at different points of the pending refreshes.
                     ProcessEventsFor(std::chrono::milliseconds(round % 4));
                     EXPECT_EQ(dialog.ControlAs<QSlider>(Dialog::kExposureSlider)->isEnabled(), false);
                 },
                 round % 2 == 0);
        EXPECT_EQ(Device()->GetSetupDialog(), nullptr);
        // A balance asked for just before the close may end after it.
        Toupcam_AwbOnePush(camera, nullptr, nullptr);
        ProcessEventsFor(std::chrono::milliseconds(round % 3));
    }
    // The thread uses stop by reference, so it has to be joined before that variable goes out of
    // scope.
    stop = true;
    swing.join();
    ProcessEventsFor(20ms);
    EXPECT_GT(QuillaSdk::EventsDelivered(kCameraId, TOUPCAM_EVENT_EXPOSURE), exposureBefore + 40);
    // Two balances are asked for in each of the 40 rounds, 80 in all; half of them ending is
    // enough to show that the race was really exercised.
    EXPECT_GE(QuillaSdk::EventsDelivered(kCameraId, TOUPCAM_EVENT_TEMPTINT), balanceBefore + 40);
    EXPECT_EQ(Boxes(), 0u);
}

TEST_F(QuillaThreadTest, LiveFramesAndStillsStayWholeBesideAGrabLoop)
{
    auto description = Camera();
    // All sizes differ, so a mix-up between live and still geometry shows up as a wrong size or
    // colour. The 50 pixel still also needs padding: 150 bytes in a stride of 152.
    description.LiveResolutions = {{64, 48}, {40, 30}};
    description.StillResolutions = {{80, 60}, {50, 20}};
    description.FramePeriod = 2ms;
    Open(description);
    // Taken once, since the loop changes only resolutions and the expected colours depend on the
    // remaining settings.
    const QuillaSdk::SimulatedSettings settings = SettingsOf();

    std::atomic<bool> stop = false;
    std::atomic<int> frames = 0;
    std::atomic<int> torn = 0;
    std::atomic<int> slowCalls = 0;
    std::thread consumer([&] {
        std::vector<uint8_t> buffer;
        while (!stop) {
            // Read anew for each grab because the other thread changes the resolution; a size of 0
            // or less means there is nothing to grab yet.
            const int size = manager->GetBufferSize();
            if (size <= 0) {
                std::this_thread::sleep_for(1ms);
                continue;
            }
            buffer.resize(static_cast<size_t>(size));
            int width = 0, height = 0, bpp = 0;
            const auto start = std::chrono::steady_clock::now();
            const int result = manager->GrabSource(buffer.data(), size, &width, &height, &bpp);
            // Catches a grab left waiting across a restart, which would otherwise only look like a
            // slow run.
            if (std::chrono::steady_clock::now() - start > 3s)
                ++slowCalls;
            // A grab that meets a resolution change may fail; that is not counted as torn, only a
            // delivered frame with wrong content is.
            if (result != 1)
                continue;
            Frame frame{buffer, width, height, bpp};
            // The size asked for beforehand must match the geometry delivered, and then each pixel
            // must have the colour of that geometry. A frame mixed from two resolutions fails one
            // of the two.
            bool whole = size == height * static_cast<int>(frame.Stride());
            for (int y = 0; whole && y < height; ++y) {
                for (int x = 0; whole && x < width; ++x)
                    whole = frame.At(x, y) == ToRgb(QuillaSdk::ExpectedColour(settings, width, height, x, y));
            }
            if (!whole)
                ++torn;
            ++frames;
        }
    });

    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        Device()->SetLiveResolution(round % 2);
        CVideoDeviceBase* device = Device();
        // Read after the restart, which picks up the still index stored by the round before. Round
        // 0 uses the default 1 (50 x 20) and stores 0, round 1 therefore gets 80 x 60 and stores
        // 1, so the still size alternates along with the live size.
        const int width = device->GetSnapWidth();
        const int height = device->GetSnapHeight();
        std::vector<uint8_t> still(static_cast<size_t>(height) * device->GetSnapEffWidth());
        ASSERT_EQ(device->Snap(), 1);
        ASSERT_EQ(device->GetSnapFrame(still.data()), 1);
        const Frame snapped{still, width, height, 24};
        EXPECT_EQ(snapped.At(0, 0), ToRgb(QuillaSdk::ExpectedColour(settings, width, height, 0, 0)));
        EXPECT_EQ(snapped.At(width - 1, height - 1),
                  ToRgb(QuillaSdk::ExpectedColour(settings, width, height, width - 1, height - 1)));
        // The still resolution follows "RESOLUTION_SNAP" at each restart.
        Device()->GetProperties()->SetAt(Quilla::kResolutionSnap, round % 2);
    }
    // The thirty rounds may finish before the consumer has thirty frames, so it gets up to five
    // more seconds.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (frames < 30 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    stop = true;
    consumer.join();
    EXPECT_GE(frames, 30);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(slowCalls, 0);
}

} // namespace

// A host's grab thread calling GrabSource without pause while the user thread
// flips the picture (which the producer reads at every frame), opens
// configurations that turn it by 90 degrees or not (restarting grabbing with
// another geometry) and opens the camera again. Every frame copied must be
// whole: one of the camera's pictures, mirrored and turned some way, never
// a mix. (A call that hung would run into the test's time-out.)

#include "tests/Optiren/DeviceSource/Sentech/SentechTestSupport.h"

#include "Platform/Registry/KyRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

using namespace SentechTest;
using namespace std::chrono_literals;

namespace {

constexpr auto kBound = 10s;
constexpr int kWidth = 6;
constexpr int kHeight = 4;

uint8_t SceneGrey(int x, int y)
{
    return static_cast<uint8_t>(10 + 40 * y + 5 * x);
}

// The picture's grey at (x, y) of a frame mirrored and turned clockwise.
uint8_t TurnedGrey(int mirror, int rotation, int x, int y)
{
    int mx = x;
    int my = y;
    if (rotation == 1) {
        mx = y;
        my = kHeight - 1 - x;
    } else if (rotation == 2) {
        mx = kWidth - 1 - x;
        my = kHeight - 1 - y;
    } else if (rotation == 3) {
        mx = kWidth - 1 - y;
        my = x;
    }
    return SceneGrey(mirror & 1 ? kWidth - 1 - mx : mx, mirror & 2 ? kHeight - 1 - my : my);
}

// Which of the sixteen ways the frame shows the picture; -1 for none.
int WayOf(const Frame& frame)
{
    for (int way = 0; way < 16; ++way) {
        const int rotation = way / 4;
        const bool swapped = rotation % 2 == 1;
        if (frame.width != (swapped ? kHeight : kWidth) || frame.height != (swapped ? kWidth : kHeight))
            continue;
        bool all = true;
        for (int y = 0; y < frame.height && all; ++y) {
            for (int x = 0; x < frame.width && all; ++x) {
                const uint8_t g = TurnedGrey(way % 4, rotation, x, y);
                all = frame.At(x, y) == Rgb{g, g, g};
            }
        }
        if (all)
            return way;
    }
    return -1;
}

class GrabLoop
{
public:
    explicit GrabLoop(COptirenManager& manager) :
        m_manager(manager), m_thread([this](std::stop_token stop) { Run(stop); })
    {
    }
    ~GrabLoop() { Stop(); }

    void Stop()
    {
        if (m_thread.joinable()) {
            m_thread.request_stop();
            m_thread.join();
        }
    }
    int Frames() const { return m_frames; }
    int Broken() const { return m_broken; }
    bool Seen(int way) const { return m_seen[static_cast<size_t>(way)]; }

private:
    void Run(const std::stop_token& stop)
    {
        Frame frame;
        while (!stop.stop_requested()) {
            const int size = m_manager.GetBufferSize();
            frame.bytes.resize(size > 0 ? size : 0);
            const int result = m_manager.GrabSource(frame.bytes.data(), size, &frame.width, &frame.height, &frame.bpp);
            if (result == 1) {
                const int way =
                    frame.bpp == 24 && frame.bytes.size() == frame.Stride() * frame.height ? WayOf(frame) : -1;
                if (way < 0)
                    ++m_broken;
                else
                    m_seen[static_cast<size_t>(way)] = true;
                ++m_frames;
            } else if (size < 0) {
                std::this_thread::yield();
            }
        }
    }

    COptirenManager& m_manager;
    std::atomic<int> m_frames = 0;
    std::atomic<int> m_broken = 0;
    std::array<std::atomic<bool>, 16> m_seen{};
    std::jthread m_thread;
};

class SentechGrabThread : public SentechTestBase
{
protected:
    // A configuration that turns the picture, or not.
    static std::wstring Configuration(const std::string& name, int rotation)
    {
        const std::wstring file = KyFolders::FromPath(SettingsFile(name + ".cfg"));
        EXPECT_TRUE(KyProfile::WriteString(file, L"Transfer-0A2C", L"Shutter", L"1000"));
        EXPECT_TRUE(KyProfile::WriteString(file, L"Other-0A2C", L"RotationMode", std::to_wstring(rotation)));
        return file;
    }

    template <class Step>
    static void Bounded(const char* what, Step&& step)
    {
        const auto start = std::chrono::steady_clock::now();
        step();
        EXPECT_LT(std::chrono::steady_clock::now() - start, kBound) << what;
    }
};

} // namespace

TEST_F(SentechGrabThread, FramesStayWholeWhileThePictureIsFlippedTurnedAndReopened)
{
    SimulatedCameraDescription description = Camera(L"Cam");
    description.width = kWidth;
    description.height = kHeight;
    description.colourArray = SentechSdk::kMonochrome;
    description.transferBits = SentechSdk::kMono10;
    description.frameInterval = 1ms;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            description.scene.push_back({SceneGrey(x, y), SceneGrey(x, y), SceneGrey(x, y)});
    }
    const int camera = Cameras().AddCamera(description);
    const std::wstring turned = Configuration("turned", 1);
    const std::wstring plain = Configuration("plain", 0);
    ASSERT_EQ(Activate(L"Cam"), 1);

    GrabLoop loop(*manager);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        CVideoDeviceSentechUSB* device = Device();
        ASSERT_NE(device, nullptr);
        // Read by the producer at every frame, without a lock.
        for (uint8_t mirror = 0; mirror < 4; ++mirror) {
            device->SetMirrorMode(mirror);
            ASSERT_TRUE(WaitForFrames(camera, 2));
        }
        Bounded("opening a configuration", [&] {
            ASSERT_EQ(device->StopGrab(), 1);
            ASSERT_EQ(device->LoadSettingsFile(round % 2 ? plain : turned), 1);
            ASSERT_EQ(device->StartGrab(), 1);
        });
        ASSERT_TRUE(WaitForFrames(camera, 3));
        if (round % 10 == 9) {
            Bounded("opening the camera again", [&] {
                manager->UnactivateDevice();
                ASSERT_EQ(Activate(L"Cam"), 1);
            });
        }
    }
    loop.Stop();
    // The last configuration left the picture as it comes.
    const auto frame = GrabFrame(*manager);
    ASSERT_TRUE(frame);
    EXPECT_EQ(WayOf(*frame), 3);
    EXPECT_EQ(loop.Broken(), 0);
    EXPECT_GT(loop.Frames(), 40);
    EXPECT_TRUE(loop.Seen(0) || loop.Seen(1) || loop.Seen(2) || loop.Seen(3));
    EXPECT_TRUE(loop.Seen(4) || loop.Seen(5) || loop.Seen(6) || loop.Seen(7));
}

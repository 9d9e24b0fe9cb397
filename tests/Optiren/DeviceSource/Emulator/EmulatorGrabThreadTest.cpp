// The emulator's slide show feeding a grab thread while the GUI thread changes
// the list and restarts it: each frame is either the cleared picture or the
// solid colour of the list whose geometry it came with.

#include "Optiren/DeviceSource/Emulator/VideoDeviceEmulator.h"
#include "Optiren/OptirenManager.h"
#include "tests/Optiren/TestImages.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using OptirenTest::Rgb;
namespace fs = std::filesystem;

namespace {

struct Picture
{
    int width;
    int height;
    Rgb colour;
};

// The sizes must differ, since Plausible picks the expected colour by size alone and the files are
// named after their widths.
const Picture kPictures[] = {
    {40, 30, {200, 0, 0}},
    {63, 16, {0, 180, 0}},
};

// A frame of one of the pictures, whole: every pixel black (freshly cleared)
// or every pixel the colour of the picture of that size.
bool Plausible(const std::vector<uint8_t>& frame, int width, int height)
{
    for (const Picture& picture : kPictures) {
        if (picture.width != width || picture.height != height)
            continue;
        // Rows are padded to a multiple of four bytes: width 40 gives 120 bytes with no padding,
        // width 63 gives 189 bytes rounded up to 192.
        const size_t stride = (3 * width + 3) & ~3;
        // This has to come before the first read, so that an empty or short buffer is refused and
        // the indexes below stay in range.
        if (frame.size() < stride * height)
            return false;
        // The first pixel, stored blue first, decides which of the two pictures the rest must
        // match.
        const uint8_t b = frame[0], g = frame[1], r = frame[2];
        const bool black = r == 0 && g == 0 && b == 0;
        const bool solid = r == picture.colour.r && g == picture.colour.g && b == picture.colour.b;
        if (!black && !solid)
            return false;
        // A frame mixed from two pictures, or half cleared, fails here. The padding at the end of
        // a row is not compared.
        for (int row = 0; row < height; ++row) {
            for (int x = 0; x < width; ++x) {
                const size_t at = row * stride + 3 * x;
                if (frame[at] != b || frame[at + 1] != g || frame[at + 2] != r)
                    return false;
            }
        }
        return true;
    }
    // A size that belongs to neither picture is a failure too, not something to skip.
    return false;
}

// Returns the paths in the order of kPictures, so one index serves both the file and its expected
// size and colour.
std::vector<fs::path> WritePictures()
{
    std::vector<fs::path> files;
    for (const Picture& picture : kPictures) {
        files.push_back(KyTest::TemporaryHome() / "images" / (std::to_string(picture.width) + ".png"));
        OptirenTest::WriteSolidPng(files.back(), picture.width, picture.height, picture.colour);
    }
    return files;
}

} // namespace

TEST(EmulatorGrabThreadTest, GrabThreadFollowsRestartsWithNewGeometry)
{
    const std::vector<fs::path> files = WritePictures();
    OptirenTest::SetSlideShow(std::vector<fs::path>{files[0]});

    COptirenManager manager(L"Tolm", L"Corvane");
    __OptirenModuleInfo info{L"Emulator", 3, L"Emulator", L"Emulator", 0};
    ASSERT_EQ(manager.ActivateDevice(info), 1);

    std::atomic<bool> running = true;
    // Plain integers are enough: only the consumer thread writes them, and the test reads them
    // after join().
    int frames = 0, changes = 0, implausible = 0;
    std::thread consumer([&] {
        std::vector<uint8_t> buffer;
        while (running) {
            int width = 0, height = 0, bpp = 0;
            const int result = manager.GrabSource(buffer.data(), static_cast<int>(buffer.size()), &width, &height, &bpp);
            if (result == -1) {
                ++changes;
                // The clamp matters because a negative size would turn into a huge unsigned count
                // in assign().
                buffer.assign(std::max(manager.GetBufferSize(), 0), 0);
            } else if (result == 1) {
                ++frames;
                // The buffer must match the reported geometry exactly, for example 16 * 192 = 3072
                // bytes for the 63 x 16 picture; Plausible alone would accept a larger one.
                if (buffer.size() != size_t(height) * OptirenRowStride(width, bpp) || !Plausible(buffer, width, height))
                    ++implausible;
            }
        }
    });

    CVideoDeviceBase* device = manager.GetActiveDevice();
    // Round 1 goes to the 63 x 16 picture and round 2 back to 40 x 30, so the size both grows and
    // shrinks in each direction.
    for (int round = 1; round <= 2; ++round) {
        std::this_thread::sleep_for(150ms);
        // The new list is stored first, so that the restart below finds it; the width is then
        // expected to be new as soon as StartGrab returns.
        OptirenTest::SetSlideShow(std::vector<fs::path>{files[round % 2]});
        device->StopGrab();
        device->StartGrab();
        EXPECT_EQ(manager.GetWidth(), kPictures[round % 2].width);
    }
    std::this_thread::sleep_for(150ms);
    running = false;
    // The counters may be read only after this, when the consumer can no longer change them.
    consumer.join();

    EXPECT_GT(frames, 0);
    EXPECT_GE(changes, 1);
    EXPECT_EQ(implausible, 0);
}

namespace {

// A host's grab loop at full speed: no pause after any result. It re-sizes on
// -1 and checks every frame: whole, of the size it was given, and of a new
// geometry only after a -1.
struct TightGrabLoop
{
    // Keeps a reference, so the manager must outlive the loop and the thread that runs it.
    explicit TightGrabLoop(COptirenManager& manager) : manager(manager) {}

    void Run()
    {
        std::vector<uint8_t> buffer;
        // Set by a -1 and used up by the next good frame, so one announcement covers one change of
        // geometry.
        bool announced = false;
        int lastWidthSeen = 0, lastHeightSeen = 0;
        while (running) {
            int width = 0, height = 0, bpp = 0;
            const int result = manager.GrabSource(buffer.data(), static_cast<int>(buffer.size()), &width, &height, &bpp);
            if (result == -1) {
                ++formatChanges;
                announced = true;
                buffer.assign(std::max(manager.GetBufferSize(), 0), 0);
                continue;
            }
            // Any other result, such as 0 when no frame came, just goes round again without
            // touching the announcement.
            if (result != 1)
                continue;
            ++frames;
            if (buffer.size() != size_t(height) * OptirenRowStride(width, bpp) || !Plausible(buffer, width, height))
                ++wrong;
            // The last size starts at 0 x 0, so even the first frame needs a -1 before it. A 40 x
            // 30 frame straight after a 63 x 16 one, with no -1 between them, is counted here.
            if ((width != lastWidthSeen || height != lastHeightSeen) && !announced)
                ++unannounced;
            announced = false;
            lastWidthSeen = width;
            lastHeightSeen = height;
            // The locals above serve this loop; these atomics publish the same size to the test
            // thread. They are two separate stores, so a reader has to wait for both to match.
            lastWidth = width;
            lastHeight = height;
        }
    }

    COptirenManager& manager;
    std::atomic<bool> running = true;
    std::atomic<int> frames = 0;
    std::atomic<int> formatChanges = 0;
    std::atomic<int> wrong = 0;
    std::atomic<int> unannounced = 0;
    std::atomic<int> lastWidth = 0;
    std::atomic<int> lastHeight = 0;
};

// A change of the camera: it must return within this bound whatever the grab
// loop does (a grab waits at most one second for a frame).
constexpr auto kChangeBound = 3s;

// Runs the change on the calling thread and compares the time once it has returned; the label and
// round only go into the failure message.
template <class Change>
void Timed(const char* what, int round, Change change)
{
    const auto started = std::chrono::steady_clock::now();
    change();
    EXPECT_LT(std::chrono::steady_clock::now() - started, kChangeBound) << what << " in round " << round;
}

} // namespace

TEST(EmulatorGrabThreadTest, ChangesNeverWaitForATightGrabLoop)
{
    // The geometry alternates by two and the road by three, so each road is taken in both
    // directions within any six rounds.
    constexpr int kRounds = 50;
    const std::vector<fs::path> files = WritePictures();
    OptirenTest::SetSlideShow(std::vector<fs::path>{files[0]});
    COptirenManager manager(L"Tolm", L"Corvane");
    __OptirenModuleInfo info{L"Emulator", 3, L"Emulator", L"Emulator", 0};
    ASSERT_EQ(manager.ActivateDevice(info), 1);

    TightGrabLoop loop(manager);
    std::thread consumer([&] {
        pthread_setname_np(pthread_self(), "TightGrab");
        loop.Run();
    });

    // Every round changes the geometry, by one of three roads.
    for (int round = 0; round < kRounds; ++round) {
        // Round 0 must pick index 1, because the device was activated with picture 0; each later
        // round then switches away from the one before.
        const int next = (round + 1) % 2;
        const Picture& picture = kPictures[next];
        OptirenTest::SetSlideShow(std::vector<fs::path>{files[next]});
        // Read before the restart, so that the -1 caused by this round is counted beyond it.
        const int changesBefore = loop.formatChanges;
        switch (round % 3) {
        case 0: {
            // Fetched afresh each time, so that no pointer is carried over from before the other
            // roads activate the device again.
            CVideoDeviceBase* device = manager.GetActiveDevice();
            ASSERT_NE(device, nullptr);
            Timed("StopGrab", round, [&] { EXPECT_EQ(device->StopGrab(), 1); });
            Timed("StartGrab", round, [&] { EXPECT_EQ(device->StartGrab(), 1); });
            break;
        }
        case 1:
            // The loop keeps calling GrabSource between these two calls as well.
            Timed("UnactivateDevice", round, [&] { EXPECT_EQ(manager.UnactivateDevice(), 1); });
            Timed("ActivateDevice", round, [&] { EXPECT_EQ(manager.ActivateDevice(info), 1); });
            break;
        default:
            Timed("ActivateDevice over the active one", round, [&] { EXPECT_EQ(manager.ActivateDevice(info), 1); });
            break;
        }
        Timed("GetWidth", round, [&] { EXPECT_EQ(manager.GetWidth(), picture.width) << round; });
        Timed("GetBufferSize", round, [&] {
            EXPECT_EQ(manager.GetBufferSize(), picture.height * OptirenRowStride(picture.width, 24)) << round;
        });

        // The loop comes to the new geometry, through a -1.
        for (auto deadline = std::chrono::steady_clock::now() + 20s;
             (loop.lastWidth != picture.width || loop.lastHeight != picture.height) &&
             std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(loop.lastWidth, picture.width) << round;
        ASSERT_EQ(loop.lastHeight, picture.height) << round;
        // The -1 is counted before the frame that follows it is published, so the count is already
        // up to date once the sizes match.
        EXPECT_GT(loop.formatChanges, changesBefore) << round;
    }
    loop.running = false;
    consumer.join();

    // Each round waits for a frame of a size different from the last, which makes at least one
    // frame per round.
    EXPECT_GE(loop.frames, kRounds);
    EXPECT_EQ(loop.wrong, 0);
    EXPECT_EQ(loop.unannounced, 0);
}

// The emulator's slide show feeding a grab thread while the GUI thread changes
// the list and restarts it: each frame is either the cleared picture or the
// solid colour of the list whose geometry it came with.

#include "Optiren/DeviceSource/Emulator/VideoDeviceEmulator.h"
#include "Optiren/OptirenManager.h"
#include "tests/Optiren/TestImages.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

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

const Picture kPictures[] = {
    {40, 30, {200, 0, 0}},
    {63, 16, {0, 180, 0}},
};

// The colour a frame of that width must have (black while freshly cleared).
bool Plausible(const std::vector<uint8_t>& frame, int width, int height)
{
    for (const Picture& picture : kPictures) {
        if (picture.width != width || picture.height != height)
            continue;
        const size_t stride = (3 * width + 3) & ~3;
        const uint8_t b = frame[0], g = frame[1], r = frame[2];
        const bool black = r == 0 && g == 0 && b == 0;
        const bool solid = r == picture.colour.r && g == picture.colour.g && b == picture.colour.b;
        if (!black && !solid)
            return false;
        // The last pixel of the top row agrees with the first.
        const size_t last = (height - 1) * stride + 3 * (width - 1);
        return frame[last] == b && frame[last + 1] == g && frame[last + 2] == r;
    }
    return false;
}

} // namespace

TEST(EmulatorGrabThreadTest, GrabThreadFollowsRestartsWithNewGeometry)
{
    std::vector<fs::path> files;
    for (const Picture& picture : kPictures) {
        files.push_back(KyTest::TemporaryHome() / "images" / (std::to_string(picture.width) + ".png"));
        OptirenTest::WriteSolidPng(files.back(), picture.width, picture.height, picture.colour);
    }
    OptirenTest::SetSlideShow(std::vector<fs::path>{files[0]});

    COptirenManager manager(L"Tolm", L"Corvane");
    __OptirenModuleInfo info{L"Emulator", 3, L"Emulator", L"Emulator", 0};
    ASSERT_EQ(manager.ActivateDevice(info), 1);

    std::atomic<bool> running = true;
    int frames = 0, changes = 0, implausible = 0;
    std::thread consumer([&] {
        std::vector<uint8_t> buffer;
        while (running) {
            int width = 0, height = 0, bpp = 0;
            const int result = manager.GrabSource(buffer.data(), static_cast<int>(buffer.size()), &width, &height, &bpp);
            if (result == -1) {
                ++changes;
                buffer.assign(std::max(manager.GetBufferSize(), 0), 0);
            } else if (result == 1) {
                ++frames;
                if (buffer.size() != size_t(height) * OptirenRowStride(width, bpp) || !Plausible(buffer, width, height))
                    ++implausible;
            }
        }
    });

    CVideoDeviceBase* device = manager.GetActiveDevice();
    for (int round = 1; round <= 2; ++round) {
        std::this_thread::sleep_for(150ms);
        OptirenTest::SetSlideShow(std::vector<fs::path>{files[round % 2]});
        device->StopGrab();
        device->StartGrab();
        EXPECT_EQ(manager.GetWidth(), kPictures[round % 2].width);
    }
    std::this_thread::sleep_for(150ms);
    running = false;
    consumer.join();

    EXPECT_GT(frames, 0);
    EXPECT_GE(changes, 1);
    EXPECT_EQ(implausible, 0);
}

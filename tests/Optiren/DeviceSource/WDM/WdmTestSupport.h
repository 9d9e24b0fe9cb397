#pragma once
// What the WDM family's tests share: a manager over a fresh fake V4L2 device
// seam (the capture layer exported by Optiren), activation by device id,
// libswscale's conversion of the same bytes as the oracle of the YUV formats,
// and a modal setup sheet driven from a timer.

#include "Optiren/DeviceSource/WDM/VideoDeviceWDM.h"
#include "Optiren/OptirenManager.h"
#include "Optiren/VideoDevicePropertySheet.h"
#include "Platform/CameraSdk/WDM/FakeV4l2System.h"
#include "tests/Optiren/TestDialogs.h"
#include "tests/Optiren/TestFrames.h"
#include "tests/Support/TestSupport.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace WdmTest {

using OptirenTest::Frame;
using OptirenTest::Rgb;

constexpr wchar_t kSolution[] = L"Tolm";
constexpr wchar_t kMaker[] = L"Corvane";

inline __OptirenModuleInfo WdmInfo(const std::wstring& id)
{
    return {CVideoDeviceWDM::kModuleName, 1, L"", id, 0};
}

// "/dev/v4l/by-id/<name>".
inline std::wstring ById(const std::string& name)
{
    return L"/dev/v4l/by-id/" + std::wstring(name.begin(), name.end());
}

// A capture device at the node, with a by-id link named after it.
inline WdmSdk::FakeV4l2DeviceDescription Camera(const std::string& node, std::vector<WdmSdk::FakeV4l2FormatOffer> formats = {
                                                                            WdmSdk::FakeV4l2FormatOffer{}})
{
    WdmSdk::FakeV4l2DeviceDescription description;
    description.node = node;
    description.byId = "usb-Fake_Camera_" + node.substr(node.rfind('/') + 1) + "-video-index0";
    description.formats = std::move(formats);
    return description;
}

// Random bytes within the nominal video range 16..235, as cameras send them.
inline std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> level(16, 235);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& value : bytes)
        value = static_cast<uint8_t>(level(random));
    return bytes;
}

// libswscale's BGR24 of a frame (rows top first, 3 x width bytes each).
inline std::vector<uint8_t> SwscaleBgr(uint32_t fourcc, int width, int height, int bytesPerLine,
                                       const std::vector<uint8_t>& bytes)
{
    AVPixelFormat source = AV_PIX_FMT_NONE;
    const uint8_t* planes[4] = {bytes.data(), nullptr, nullptr, nullptr};
    int strides[4] = {bytesPerLine, 0, 0, 0};
    switch (fourcc) {
    case V4L2_PIX_FMT_YUYV:
        source = AV_PIX_FMT_YUYV422;
        break;
    case V4L2_PIX_FMT_UYVY:
        source = AV_PIX_FMT_UYVY422;
        break;
    case V4L2_PIX_FMT_NV12:
        source = AV_PIX_FMT_NV12;
        planes[1] = bytes.data() + static_cast<size_t>(bytesPerLine) * height;
        strides[1] = bytesPerLine;
        break;
    case V4L2_PIX_FMT_YUV420:
        source = AV_PIX_FMT_YUV420P;
        planes[1] = bytes.data() + static_cast<size_t>(bytesPerLine) * height;
        planes[2] = planes[1] + static_cast<size_t>(bytesPerLine / 2) * (height / 2);
        strides[1] = strides[2] = bytesPerLine / 2;
        break;
    default:
        ADD_FAILURE() << "no swscale form for that format";
        return {};
    }
    SwsContext* context = sws_getContext(width, height, source, width, height, AV_PIX_FMT_BGR24,
                                         SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    std::vector<uint8_t> bgr(3 * static_cast<size_t>(width) * height);
    uint8_t* target[4] = {bgr.data(), nullptr, nullptr, nullptr};
    int targetStrides[4] = {3 * width, 0, 0, 0};
    sws_scale(context, planes, strides, 0, height, target, targetStrides);
    sws_freeContext(context);
    return bgr;
}

// The largest difference of any channel between a frame and BGR rows (top
// row first), and the padding bytes after each row all zero.
inline int LargestDifference(const Frame& frame, const std::vector<uint8_t>& bgr)
{
    int largest = 0;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const Rgb pixel = frame.At(x, y);
            const uint8_t* expected = bgr.data() + (static_cast<size_t>(y) * frame.width + x) * 3;
            largest = std::max({largest, std::abs(pixel.b - expected[0]), std::abs(pixel.g - expected[1]),
                                std::abs(pixel.r - expected[2])});
        }
    }
    return largest;
}

inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class WdmTestBase : public testing::Test
{
protected:
    void SetUp() override
    {
        KyTest::ClearMessageBoxes();
        fake = &WdmSdk::UseFakeV4l2System();
        manager = std::make_unique<COptirenManager>(kSolution, kMaker);
        KyTest::ClearMessageBoxes();
    }
    void TearDown() override { manager.reset(); }

    int Activate(const std::wstring& id)
    {
        __OptirenModuleInfo info = WdmInfo(id);
        return manager->ActivateDevice(info);
    }

    CVideoDeviceWDM* Device() { return dynamic_cast<CVideoDeviceWDM*>(manager->GetActiveDevice()); }

    // Plugs the device in; returns its id (its by-id link).
    std::wstring AddCamera(const WdmSdk::FakeV4l2DeviceDescription& description)
    {
        fake->AddDevice(description);
        return ById(description.byId);
    }

    std::vector<std::wstring> MessageTexts()
    {
        std::vector<std::wstring> texts;
        for (const auto& box : KyTest::MessageBoxes())
            texts.push_back(box.text);
        return texts;
    }

    WdmSdk::CFakeV4l2System* fake = nullptr;
    std::unique_ptr<COptirenManager> manager;
};

// Runs the body on the setup sheet once SetupDevice shows it, then ends the
// sheet with OK or Cancel; returns whether the sheet was shown.
inline bool RunSheet(COptirenManager& manager, uint32_t setupId,
                     const std::function<void(CVideoDevicePropertySheet&)>& body, bool accept)
{
    bool shown = false;
    OptirenTest::RunModal<CVideoDevicePropertySheet>([&] { return manager.SetupDevice(setupId); }, body, accept, shown);
    return shown;
}

} // namespace WdmTest

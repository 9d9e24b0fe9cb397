#pragma once
// What the Sentech family's tests share: a manager over fresh simulated
// cameras (the transfer library exported by Optiren, so the process has one
// set of them), activation by name or order, the family's settings folder,
// bottom-row-first frames, the per-frame chain of a camera's calls and a
// modal property sheet.

#include "Optiren/DeviceSource/Sentech/VideoDeviceSentechUSB.h"
#include "Optiren/DeviceSource/Sentech/VideoDeviceSentechUSBPropertySheet.h"
#include "Optiren/OptirenManager.h"
#include "Platform/CameraSdk/Sentech/SimulatedSentechCameras.h"
#include "Platform/Folders/KyFolders.h"
#include "tests/Optiren/TestFrames.h"
#include "tests/Optiren/TestSheets.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace SentechTest {

using OptirenTest::Frame;
using OptirenTest::Rgb;
using SentechSdk::SimulatedCameraDescription;
using SentechSdk::SimulatedRgb;

constexpr wchar_t kSolution[] = L"Tolm";
constexpr wchar_t kMaker[] = L"Corvane";

inline SentechSdk::CSimulatedSentechCameras& Cameras()
{
    return SentechSdk::SimulatedSentechCameras();
}

inline __OptirenModuleInfo SentechInfo(const std::wstring& name, int order = 0)
{
    return {CVideoDeviceSentechUSB::kModuleName, 3, L"", name, order};
}

// "<local app data>/Corvane/St_Cam_Props", and a file in it.
inline std::filesystem::path SettingsFolder()
{
    return KyFolders::ToPath(KyFolders::LocalAppData()) / "Corvane" / "St_Cam_Props";
}

inline std::filesystem::path SettingsFile(const std::string& name)
{
    return SettingsFolder() / name;
}

inline Rgb ToRgb(SimulatedRgb c)
{
    return {c.r, c.g, c.b};
}

inline Rgb Grey(SimulatedRgb c)
{
    const uint8_t g = SentechSdk::GreyOf(c);
    return {g, g, g};
}

// The default scene's colour at a picture pixel of a w x h camera.
inline SimulatedRgb QuadrantAt(int x, int y, int width, int height)
{
    return SentechSdk::kQuadrantColours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
}

inline std::optional<Frame> GrabFrame(COptirenManager& manager,
                                      std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
{
    return OptirenTest::GrabFrame(manager, timeout, OptirenTest::RowOrder::BottomUp);
}

inline std::optional<Frame> GrabFrameWhere(COptirenManager& manager, const std::function<bool(const Frame&)>& condition,
                                           std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
{
    return OptirenTest::GrabFrameWhere(manager, condition, timeout, OptirenTest::RowOrder::BottomUp);
}

// The ordinals each whole frame's processing called, for one camera, from
// the transfer-end callbacks (each begins with the transfer bits, 86). Calls
// before the first 86 belong to a frame whose start was cleared from the log.
inline std::vector<std::vector<int>> FrameChains(int camera)
{
    std::vector<std::vector<int>> chains;
    for (const SentechSdk::SimulatedCall& call : Cameras().Calls()) {
        if (!call.inTransfer || call.camera != camera)
            continue;
        if (call.ordinal == 86)
            chains.emplace_back();
        else if (chains.empty())
            continue;
        chains.back().push_back(call.ordinal);
    }
    // The last one may still be under way.
    if (!chains.empty())
        chains.pop_back();
    return chains;
}

// Waits (bounded) until the camera has sent that many more frames.
inline bool WaitForFrames(int camera, uint64_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    const uint64_t target = Cameras().FramesSent(camera) + count;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Cameras().FramesSent(camera) < target) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class SentechTestBase : public testing::Test
{
protected:
    void SetUp() override
    {
        KyTest::ClearMessageBoxes();
        Cameras().Reset();
        manager = std::make_unique<COptirenManager>(kSolution, kMaker);
    }
    void TearDown() override
    {
        manager.reset();
        Cameras().Reset();
    }

    // No cameras, and no settings files from an earlier case.
    static void ResetCameras()
    {
        Cameras().Reset();
        std::error_code error;
        std::filesystem::remove_all(SettingsFolder(), error);
        std::filesystem::create_directories(SettingsFolder(), error);
    }

    static SimulatedCameraDescription Camera(const std::wstring& name)
    {
        SimulatedCameraDescription description;
        description.name = name;
        return description;
    }

    int Activate(const std::wstring& name)
    {
        __OptirenModuleInfo info = SentechInfo(name);
        return manager->ActivateDevice(info);
    }

    CVideoDeviceSentechUSB* Device() { return dynamic_cast<CVideoDeviceSentechUSB*>(manager->GetActiveDevice()); }

    std::unique_ptr<COptirenManager> manager;
};

inline int RunSheet(COptirenManager& manager, const std::function<void(CVideoDeviceSentechUSBPropertySheet&)>& body,
                    bool accept = true)
{
    return OptirenTest::RunSheet<CVideoDeviceSentechUSBPropertySheet>(manager, body, accept);
}

} // namespace SentechTest

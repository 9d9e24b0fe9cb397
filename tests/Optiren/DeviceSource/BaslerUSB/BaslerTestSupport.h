#pragma once
// What the Basler family's tests share: a manager over a fresh simulated bus
// (the SDK layer exported by Optiren, so the process has one camera object),
// activation by serial number, the family's folders, top-row-first frames and
// a modal property sheet driven from a timer.

#include "Optiren/DeviceSource/BaslerUSB/VideoDeviceBaslerUSB.h"
#include "Optiren/DeviceSource/BaslerUSB/VideoDeviceBaslerUSBPropertySheet.h"
#include "Optiren/OptirenManager.h"
#include "Platform/CameraSdk/BaslerUSB/BaslerInstantCamera.h"
#include "Platform/CameraSdk/BaslerUSB/SimulatedTransportLayer.h"
#include "Platform/Folders/KyFolders.h"
#include "tests/Optiren/TestDialogs.h"
#include "tests/Optiren/TestFrames.h"
#include "tests/Support/TestSupport.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace BaslerTest {

using OptirenTest::Frame;
using OptirenTest::Rgb;

constexpr wchar_t kSolution[] = L"Tolm";
constexpr wchar_t kMaker[] = L"Corvane";

inline __OptirenModuleInfo BaslerInfo(const std::wstring& serial, int order = 0)
{
    return {CVideoDeviceBaslerUSB::kModuleName, 3, L"", serial, order};
}

// "<local app data>/Corvane/Basler_Cam_Props", and a camera's folder in it.
inline std::filesystem::path PropsRoot()
{
    return KyFolders::ToPath(KyFolders::LocalAppData()) / "Corvane" / "Basler_Cam_Props";
}

inline std::filesystem::path PropsFolder(const std::string& folder)
{
    return PropsRoot() / folder;
}

inline std::filesystem::path ArchiveFile(COptirenManager& manager, const std::string& name)
{
    return KyFolders::ToPath(manager.GetAppDataPath()) / name;
}

inline std::optional<Frame> GrabFrame(COptirenManager& manager,
                                      std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
{
    return OptirenTest::GrabFrame(manager, timeout, OptirenTest::RowOrder::TopDown);
}

inline std::optional<Frame> GrabFrameWhere(COptirenManager& manager, const std::function<bool(const Frame&)>& condition,
                                           std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
{
    return OptirenTest::GrabFrameWhere(manager, condition, timeout, OptirenTest::RowOrder::TopDown);
}

inline Rgb ToRgb(BaslerSdk::SimulatedRgb c)
{
    return {c.r, c.g, c.b};
}

// The feature of a simulated camera, open or not.
inline BaslerSdk::INode& Feature(BaslerSdk::CSimulatedTransportLayer& bus, const std::string& serial,
                                 const std::string& name)
{
    BaslerSdk::INodeMap* features = bus.Features(serial);
    if (!features || !features->GetNode(name))
        throw std::runtime_error("no feature " + name + " on camera " + serial);
    return *features->GetNode(name);
}

class BaslerTestBase : public testing::Test
{
protected:
    void SetUp() override
    {
        KyTest::ClearMessageBoxes();
        bus = &BaslerSdk::UseSimulatedTransportLayer();
        manager = std::make_unique<COptirenManager>(kSolution, kMaker);
    }
    void TearDown() override { manager.reset(); }

    BaslerSdk::SimulatedCameraDescription Camera(const std::string& serial)
    {
        BaslerSdk::SimulatedCameraDescription description;
        description.SerialNumber = serial;
        return description;
    }

    int Activate(const std::wstring& serial)
    {
        __OptirenModuleInfo info = BaslerInfo(serial);
        return manager->ActivateDevice(info);
    }

    CVideoDeviceBaslerUSB* Device() { return dynamic_cast<CVideoDeviceBaslerUSB*>(manager->GetActiveDevice()); }

    BaslerSdk::INode& Feature(const std::string& serial, const std::string& name)
    {
        return BaslerTest::Feature(*bus, serial, name);
    }

    BaslerSdk::CSimulatedTransportLayer* bus = nullptr;
    std::unique_ptr<COptirenManager> manager;
};

// Runs the body on the sheet once SetupDevice shows it, then ends the sheet
// with OK or Cancel; returns SetupDevice's result. The sheet is ended even
// when an assertion in the body fails. Unless told where to report whether
// the sheet was shown, a sheet that never showed fails the test.
inline int RunSheet(COptirenManager& manager, const std::function<void(CVideoDeviceBaslerUSBPropertySheet&)>& body,
                    bool accept, bool* shown = nullptr)
{
    bool ran = false;
    const int result = OptirenTest::RunModal<CVideoDeviceBaslerUSBPropertySheet>([&] { return manager.SetupDevice(0); },
                                                                                  body, accept, ran);
    if (shown)
        *shown = ran;
    else
        EXPECT_TRUE(ran) << "the property sheet was not shown";
    return result;
}

} // namespace BaslerTest

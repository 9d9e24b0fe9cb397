#pragma once
// What the Quilla family's tests share: a manager over a fresh simulated bus
// (the SDK layer exported by Optiren), activation by camera id, the SDK's
// call log, bottom-row-first frames and the modal setup dialog driven from a
// timer.

#include "Optiren/DeviceSource/Quilla/VideoDeviceQuilla.h"
#include "Optiren/DeviceSource/Quilla/VideoDeviceQuillaSetup.h"
#include "Optiren/OptirenManager.h"
#include "Platform/CameraSdk/Quilla/QuillaSimulation.h"
#include "Platform/Folders/KyFolders.h"
#include "tests/Optiren/TestFrames.h"
#include "tests/Support/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace QuillaTest {

using OptirenTest::Frame;
using OptirenTest::Rgb;
using Dialog = CVideoDeviceQuillaSetup;

constexpr wchar_t kSolution[] = L"Tolm";
constexpr wchar_t kMaker[] = L"Corvane";
constexpr wchar_t kCameraId[] = L"quilla-1";

inline __OptirenModuleInfo QuillaInfo(const std::wstring& id, int order = 0)
{
    return {CVideoDeviceQuilla::kModuleName, CVideoDeviceQuilla::kDeviceType, L"", id, order};
}

inline Rgb ToRgb(QuillaSdk::SimulatedRgb c)
{
    return {c.r, c.g, c.b};
}

inline QuillaSdk::SimulatedSettings SettingsOf(const std::wstring& id = kCameraId)
{
    const auto settings = QuillaSdk::Settings(id);
    if (!settings)
        throw std::runtime_error("no simulated camera of that id");
    return *settings;
}

// The calls of the log whose names start with the prefix, in order.
inline std::vector<QuillaSdk::SdkCall> CallsStartingWith(const std::string& prefix)
{
    std::vector<QuillaSdk::SdkCall> calls;
    for (const auto& call : QuillaSdk::CallLog()) {
        if (call.name.rfind(prefix, 0) == 0)
            calls.push_back(call);
    }
    return calls;
}

// Lets the GUI thread run queued calls until the condition holds (bound 5 s).
inline bool ProcessEventsUntil(const std::function<bool()>& condition,
                               std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

inline void ProcessEventsFor(std::chrono::milliseconds time)
{
    ProcessEventsUntil([] { return false; }, time);
}

class QuillaTestBase : public testing::Test
{
protected:
    void SetUp() override
    {
        KyTest::ClearMessageBoxes();
        QuillaSdk::ResetSimulation();
        manager = std::make_unique<COptirenManager>(kSolution, kMaker);
    }
    void TearDown() override
    {
        manager.reset();
        QuillaSdk::ResetSimulation();
    }

    QuillaSdk::SimulatedCameraDescription Camera(const std::wstring& id = kCameraId)
    {
        QuillaSdk::SimulatedCameraDescription description;
        description.Id = id;
        return description;
    }

    int Activate(const std::wstring& id = kCameraId)
    {
        __OptirenModuleInfo info = QuillaInfo(id);
        return manager->ActivateDevice(info);
    }

    // Adds the camera and activates it.
    void Open(const QuillaSdk::SimulatedCameraDescription& description)
    {
        QuillaSdk::AddCamera(description);
        ASSERT_EQ(Activate(description.Id), 1);
    }
    void Open() { Open(Camera()); }

    // Closes and opens the active camera again (its settings go through the archive).
    void Reopen(const std::wstring& id = kCameraId)
    {
        manager->UnactivateDevice();
        ASSERT_EQ(Activate(id), 1);
    }

    CVideoDeviceQuilla* Device() { return dynamic_cast<CVideoDeviceQuilla*>(manager->GetActiveDevice()); }

    double Stored(const wchar_t* key)
    {
        double value = 0;
        EXPECT_TRUE(Device()->GetProperties()->Lookup(key, value)) << "no key";
        return value;
    }

    std::filesystem::path ArchiveFile(const std::wstring& name)
    {
        return KyFolders::ToPath(manager->GetAppDataPath()) / KyFolders::ToPath(name);
    }

    std::optional<Frame> GrabFrameWhere(const std::function<bool(const Frame&)>& condition)
    {
        return OptirenTest::GrabFrameWhere(*manager, condition);
    }

    std::unique_ptr<COptirenManager> manager;
};

// Runs the body on the dialog once SetupDevice shows it, then ends it with OK
// or Cancel; returns SetupDevice's result. The dialog is ended even when an
// assertion in the body fails; a dialog that never showed fails the test.
inline int RunSetup(COptirenManager& manager, const std::function<void(Dialog&)>& body, bool accept)
{
    QTimer timer;
    timer.setInterval(5);
    bool ran = false;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog || ran)
            return;
        ran = true;
        timer.stop();
        body(*dialog);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    timer.start();
    const int result = manager.SetupDevice(0);
    EXPECT_TRUE(ran) << "the setup dialog was not shown";
    return result;
}

} // namespace QuillaTest

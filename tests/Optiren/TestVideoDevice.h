#pragma once
// A camera family for tests: it goes through the device base like every
// family, and its frames are delivered by the test through the producer
// protocol (lock, geometry, fill, unlock, report the change, set the event).

#include "Optiren/OptirenManager.h"
#include "Optiren/OptirenManagerDummy.h"
#include "Optiren/VideoDeviceBase.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class TestVideoDevice : public CVideoDeviceBase
{
public:
    static constexpr wchar_t kModuleName[] = L"TestCamera";

    struct OpenCall
    {
        std::optional<std::wstring> cameraId;
        int order = 0;
    };

    explicit TestVideoDevice(int openResult = 1)
        : m_openResult(openResult)
    {
        m_strModuleName = kModuleName;
        m_nDeviceType = 3;
        m_nBPP = 24;
    }
    ~TestVideoDevice() override
    {
        if (onDestroy)
            onDestroy();
    }

    int Open(int, const wchar_t* cameraId, int order) override
    {
        lastOpen = OpenCall{cameraId ? std::optional<std::wstring>(cameraId) : std::nullopt, order};
        m_bOpened = m_openResult;
        return m_openResult;
    }
    int StartGrab() override { return 1; }
    int StopGrab() override { return 1; }

    void AddSetupEntry(const std::wstring& name, uint32_t id) { m_setupProps.push_back({name, id}); }

    // One frame of that geometry, every byte of row r set to (fill + r), in the
    // producer protocol's order. With reportLate the event is set before the
    // manager hears of a new geometry, as a careless family might do.
    void Deliver(int width, int height, uint8_t fill, bool reportLate = false)
    {
        bool changed = false;
        {
            std::unique_lock lock(m_mutex);
            if (width != GetWidth() || height != GetHeight() || !GetFrameBuffer()) {
                SetWidth(width);
                SetHeight(height);
                AllocFrameBuffer(GetHeight() * GetEffWidth());
                changed = true;
            }
            for (int row = 0; row < height; ++row)
                std::memset(GetFrameBuffer() + static_cast<size_t>(row) * GetEffWidth(), fill + row, GetEffWidth());
        }
        if (reportLate) {
            m_frameEvent.Set();
            if (changed && GetManager())
                GetManager()->NotifyFormatChange();
            return;
        }
        if (changed && GetManager())
            GetManager()->NotifyFormatChange();
        m_frameEvent.Set();
    }

    std::optional<OpenCall> lastOpen;
    // Called by the destructor, on the thread that destroys the device.
    std::function<void()> onDestroy;

private:
    int m_openResult;
};

// A test family with a producer thread of its own, as an SDK's grab thread:
// it delivers frames without pause, switching between two geometries every
// few frames, and Close (also from the destructor) stops and joins it.
class StreamingTestDevice : public TestVideoDevice
{
public:
    static constexpr wchar_t kModuleName[] = L"StreamCamera";
    static constexpr int kFramesPerGeometry = 7;

    StreamingTestDevice() { m_strModuleName = kModuleName; }
    ~StreamingTestDevice() override { Close(0); }

    int Open(int, const wchar_t*, int) override
    {
        m_bOpened = 1;
        return StartGrab();
    }
    int Close(int) override
    {
        StopGrab();
        m_bOpened = 0;
        return 1;
    }
    int StartGrab() override
    {
        StopGrab();
        m_producer = std::jthread([this](std::stop_token stop) {
            for (unsigned frame = 0; !stop.stop_requested(); ++frame) {
                const bool wide = (frame / kFramesPerGeometry) % 2 != 0;
                const int width = wide ? 37 : 5;
                // Rows start at the width's low byte, so a consumer can check
                // that the bytes belong to the geometry it was told.
                Deliver(width, wide ? 11 : 3, static_cast<uint8_t>(width));
                frames.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        return 1;
    }
    int StopGrab() override
    {
        if (m_producer.joinable()) {
            m_producer.request_stop();
            m_producer.join();
        }
        return 1;
    }

    std::atomic<unsigned> frames = 0;

private:
    std::jthread m_producer;
};

// A manager whose first family slots carry the test families (before the
// emulator, as the real families come before it).
class TestFamilyManager : public COptirenManager
{
public:
    TestFamilyManager(const std::wstring& solution, const std::wstring& maker, int openResult = 1)
        : COptirenManager(solution, maker), m_openResult(openResult)
    {
    }

    // A producer may still call into the manager while the active device goes;
    // it must go before this object stops being a TestFamilyManager.
    ~TestFamilyManager() override { UnactivateDevice(); }

    TestVideoDevice* TestDevice() { return dynamic_cast<TestVideoDevice*>(GetActiveDevice()); }

protected:
    void AllocateDeviceModuleSet(DeviceModuleSet& devices) override
    {
        COptirenManager::AllocateDeviceModuleSet(devices);
        devices[0] = std::make_unique<TestVideoDevice>(m_openResult);
        devices[1] = std::make_unique<StreamingTestDevice>();
    }

private:
    int m_openResult;
};

inline __OptirenModuleInfo TestCameraInfo(const std::wstring& guid = L"", int order = 0)
{
    return {TestVideoDevice::kModuleName, 3, L"Test camera", guid, order};
}

#pragma once
// Helpers of the counter tests: a manager whose model set the test can make,
// the settings archive of a model written as a host's earlier setup left it,
// and a host callback that records every position report.

#include "Dantrel/CounterDevicePropertiesBase.h"
#include "Dantrel/CounterSourceManager.h"
#include "tests/Dantrel/DantrelTestSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace CounterTest {

using DantrelTest::Position;

// Readings of one axis, of X and Y, and of X, Y and Z.
inline Position X(double x)
{
    return {x, 0, 0, 0, 1};
}
inline Position Y(double y)
{
    return {0, y, 0, 0, 2};
}
inline Position Z(double z)
{
    return {0, 0, z, 0, 4};
}
inline Position XY(double x, double y)
{
    return {x, y, 0, 0, 3};
}
inline Position XYZ(double x, double y, double z)
{
    return {x, y, z, 0, 7};
}

// The manager of the tests, under the solution "CounterTest" of the maker.
class Manager : public CCounterSourceManager
{
public:
    Manager() : CCounterSourceManager(L"CounterTest", L"Corvane") {}
    ~Manager() override { ShutDown(); }

    using CCounterSourceManager::AllocateDeviceModuleSet;
    using CCounterSourceManager::DeviceModuleSet;
    using CCounterSourceManager::GetSerialPort;

    std::unique_ptr<CCounterDeviceBase> MakeModel(const std::wstring& name) { return CreateModel(name); }

    // Writes the model's archive: its defaults, changed by the step.
    void StoreSettings(const std::wstring& name, const std::function<void(CCounterDevicePropertiesBase&)>& change)
    {
        auto device = MakeModel(name);
        ASSERT_TRUE(device) << name;
        DantrelTest::TestOwner owner(GetAppDataPath());
        device->SetOwner(&owner);
        change(*device->GetCounterProperties());
        ASSERT_EQ(device->SaveProperties((L"Counter\\" + name).c_str()), 1) << name;
    }
};

// The framing a pseudo-terminal keeps: 8 data bits without parity, the stop
// bits and everything else as the model's defaults have them, and a short
// update period so that polls come often.
inline void PseudoTerminalFraming(CCounterDevicePropertiesBase& p, const std::string& port)
{
    p.SetCOMPort(port);
    p.SetDataBits(8);
    p.SetParity(CSerialDevicePropertiesBase::kParityNone);
    p.SetUpdatePeriod(20);
}

// The host's position callback: records every report.
class PositionRecorder
{
public:
    CCounterSourceManager::PositionCallback Callback()
    {
        return [this](double x, double y, double z, double w, uint32_t mask) {
            std::lock_guard lock(m_mutex);
            m_positions.push_back({x, y, z, w, mask});
            m_changed.notify_all();
        };
    }
    std::vector<Position> Positions() const
    {
        std::lock_guard lock(m_mutex);
        return m_positions;
    }
    size_t Count() const
    {
        std::lock_guard lock(m_mutex);
        return m_positions.size();
    }
    bool WaitFor(size_t count, std::chrono::milliseconds timeout) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_positions.size() >= count; });
    }
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_positions.clear();
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Position> m_positions;
};

} // namespace CounterTest

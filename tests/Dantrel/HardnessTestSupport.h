#pragma once
// Helpers of the hardness tests: a manager whose testers the test can make, a
// tester's archive written as a host's earlier setup left it, the framing a
// pseudo-terminal keeps, and a host callback that records every report.

#include "Dantrel/HardnessDevicePropertiesBase.h"
#include "Dantrel/HardnessSourceManager.h"
#include "tests/Dantrel/DantrelTestSupport.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace HardnessTest {

struct Report
{
    double value = 0;
    int kind = 0;
    uint32_t code = 0;

    bool operator==(const Report&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Report& r)
{
    return out << "(" << r.value << ", " << r.kind << ", code " << r.code << ")";
}

// What a tester's answer gives: value 0.0, kind 0 and the code.
inline Report Code(uint32_t code)
{
    return {0.0, 0, code};
}

// The manager of the tests, under the solution "HardnessTest" of the maker.
class Manager : public CHardnessSourceManager
{
public:
    Manager() : CHardnessSourceManager(L"HardnessTest", L"Corvane") {}
    ~Manager() override { ShutDown(); }

    using CHardnessSourceManager::AllocateDeviceModuleSet;
    using CHardnessSourceManager::DeviceModuleSet;
    using CHardnessSourceManager::GetSerialPort;
    using CHardnessSourceManager::QueuedCommands;

    std::unique_ptr<CHardnessDeviceBase> MakeModel(const std::wstring& name) { return CreateModel(name); }

    // Writes the tester's archive: its defaults, changed by the step.
    void StoreSettings(const std::wstring& name,
                       const std::function<void(CHardnessDevicePropertiesBase&)>& change)
    {
        auto device = MakeModel(name);
        ASSERT_TRUE(device) << KyText::ToUtf8(name);
        DantrelTest::TestOwner owner(GetAppDataPath());
        device->SetOwner(&owner);
        change(*device->GetHardnessProperties());
        ASSERT_EQ(device->SaveProperties((L"Hardness\\" + name).c_str()), 1);
    }

    // The settings the tester's archive holds now.
    std::unique_ptr<CHardnessDeviceBase> Stored(const std::wstring& name)
    {
        auto device = MakeModel(name);
        DantrelTest::TestOwner owner(GetAppDataPath());
        device->SetOwner(&owner);
        device->LoadProperties((L"Hardness\\" + name).c_str());
        device->SetOwner(nullptr);
        return device;
    }
};

// The framing a pseudo-terminal keeps: 8 data bits without parity, one stop
// bit; the port of the test's instrument.
inline void PseudoTerminalFraming(CHardnessDevicePropertiesBase& p, const std::string& port)
{
    p.SetCOMPort(port);
    p.SetDataBits(8);
    p.SetParity(CSerialDevicePropertiesBase::kParityNone);
    p.SetStopBits(CSerialDevicePropertiesBase::kStopOne);
}

// The host's hardness callback: records every report.
class ReportRecorder
{
public:
    CHardnessSourceManager::HardnessCallback Callback()
    {
        return [this](double value, int kind, uint32_t code) {
            std::lock_guard lock(m_mutex);
            m_reports.push_back({value, kind, code});
            m_changed.notify_all();
        };
    }
    std::vector<Report> Reports() const
    {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }
    size_t Count() const
    {
        std::lock_guard lock(m_mutex);
        return m_reports.size();
    }
    size_t CountOf(uint32_t code) const
    {
        std::lock_guard lock(m_mutex);
        size_t count = 0;
        for (const Report& r : m_reports)
            count += r.code == code ? 1 : 0;
        return count;
    }
    bool WaitFor(size_t count, std::chrono::milliseconds timeout) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_reports.size() >= count; });
    }
    bool WaitForCode(uint32_t code, size_t count, std::chrono::milliseconds timeout) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] {
            size_t found = 0;
            for (const Report& r : m_reports)
                found += r.code == code ? 1 : 0;
            return found >= count;
        });
    }
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_reports.clear();
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Report> m_reports;
};

} // namespace HardnessTest

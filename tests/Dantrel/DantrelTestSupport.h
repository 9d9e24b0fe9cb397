#pragma once
// Helpers of the serial-instrument tests: a manager stand-in that records the
// reports of its device, a test counter model, and bounded waits.

#include "Dantrel/BufferedAsyncSerial.h"
#include "Dantrel/CounterDeviceBase.h"
#include "Dantrel/DantrelManagerDummy.h"
#include "Dantrel/ReplyText.h"
#include "Platform/Text/KyText.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace DantrelTest {

// Waits until the condition holds, polling every millisecond; false on time-out.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct Position
{
    double x = 0, y = 0, z = 0, w = 0;
    uint32_t mask = 0;

    bool operator==(const Position&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Position& p)
{
    return out << "(" << p.x << ", " << p.y << ", " << p.z << ", " << p.w << "; mask " << p.mask << ")";
}

// Stands in for a manager: its folder, and every position report it got.
class TestOwner : public CDantrelManagerDummy
{
public:
    explicit TestOwner(std::wstring folder = {}) : m_folder(std::move(folder)) {}

    const ScopedResourceModule* GetResourceInstance() override { return nullptr; }
    std::wstring GetAppDataPath() override { return m_folder; }
    void UpdatePos(double x, double y, double z, double w, uint32_t axisMask) override
    {
        std::lock_guard lock(m_mutex);
        m_positions.push_back({x, y, z, w, axisMask});
        m_changed.notify_all();
    }
    void UpdateHardnessData(double, int, uint32_t) override {}

    std::vector<Position> Positions() const
    {
        std::lock_guard lock(m_mutex);
        return m_positions;
    }
    bool WaitForPositions(size_t count, std::chrono::milliseconds timeout) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_positions.size() >= count; });
    }
    void ClearPositions()
    {
        std::lock_guard lock(m_mutex);
        m_positions.clear();
    }

private:
    std::wstring m_folder;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Position> m_positions;
};

// A counter model of the tests' own in place of an instrument's: a two-axis
// readout at 9600 baud, 8 data bits, no parity, one stop bit (what a
// pseudo-terminal keeps), answering the X, Y and all-axes zeroing and the
// position request. Its position line is "x,y", reported with mask 3.
class CCounterDeviceTestModel : public CCounterDeviceBase
{
public:
    static constexpr const wchar_t* kName = L"Test Counter";
    static constexpr int kMask = 51; // X, Y, all, poll

    CCounterDeviceTestModel()
    {
        SetName(kName);
        CCounterDeviceTestModel::SetDefaultProperties();
        defaultsSet = 0;
    }

    void SetDefaultProperties() override
    {
        CCounterDevicePropertiesBase* p = GetCounterProperties();
        p->SetBaudRate(9600);
        p->SetDataBits(8);
        p->SetParity(CSerialDevicePropertiesBase::kParityNone);
        p->SetStopBits(CSerialDevicePropertiesBase::kStopOne);
        p->SetFlowControl(CSerialDevicePropertiesBase::kFlowNone);
        p->SetUpdatePeriod(100);
        SetAxisFlags(kAxisFlagX | kAxisFlagY);
        SetSignalMask(kMask);
        ++defaultsSet;
    }

    std::wstring GetCommand(uint32_t signal) override
    {
        if ((signal & static_cast<uint32_t>(GetSignalMask())) == 0)
            return {};
        switch (signal) {
        case kSignalX:
            return L"RX\r\n";
        case kSignalY:
            return L"RY\r\n";
        case kSignalAll:
            return L"RXY\r\n";
        case kSignalPoll:
            return L"QXY\r\n";
        default:
            return {};
        }
    }

    void OnReceive(BufferedAsyncSerial* port) override
    {
        if (!port)
            return;
        for (std::string bytes = port->TakeLine(kLineDelimiter); !bytes.empty();
             bytes = port->TakeLine(kLineDelimiter)) {
            const auto line = ReplyText::DecodeLine(bytes);
            if (!line)
                continue;
            const size_t comma = line->find(L',');
            if (comma == std::wstring::npos || comma == 0)
                continue;
            const double x = ReplyText::ReadNumber(std::wstring_view(*line).substr(0, comma));
            const double y = ReplyText::ReadNumber(std::wstring_view(*line).substr(comma + 1));
            if (CDantrelManagerDummy* owner = GetOwner())
                owner->UpdatePos(x, y, 0, 0, CDantrelManagerDummy::kAxisX | CDantrelManagerDummy::kAxisY);
        }
    }

    std::atomic<int> defaultsSet = 0;
};

// Opens the port with the model's settings, as a manager does at activation.
inline void OpenWithProperties(AsyncSerial& port, CSerialDevicePropertiesBase& p)
{
    port.Open(p.GetCOMPort(), p.GetBaudRate(), p.GetParity(), p.GetDataBits(), p.GetFlowControl(),
              p.GetStopBits());
}

// The request text as written to the port.
inline std::string Wire(const std::wstring& text)
{
    return KyText::ToUtf8(text);
}

} // namespace DantrelTest

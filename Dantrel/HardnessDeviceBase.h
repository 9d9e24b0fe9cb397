#pragma once
// CHardnessDeviceBase: the base of every micro-hardness tester. A model fixes
// its display name and defaults, the request text of each signal code, whether
// a request waits for an answer and how long, the codes the manager polls,
// whether and in which range the tester's lamp can be set, and the parser that
// turns the tester's answers into changes of the settings (current force,
// turret position) and reports to its owner
// (CDantrelManagerDummy::UpdateHardnessData with value 0.0, kind 0 and the
// code of what changed). Its settings are a CHardnessDevicePropertiesBase,
// kept in the archive "Hardness\<name>".
//
// Threads: OnReceive runs on the port's I/O thread; GetCommand on the host's
// thread and the manager's polling thread. The device lock (DeviceMutex)
// serialises a parse, GetCommand's turret change and every rewrite of the
// settings the library makes (defaults, the setup's write-back), so that a
// parser never reads the force list while it is rewritten; reports are made
// after it is released. The turret position, the lamp members and the
// current force may be read from any thread.

#include "Dantrel/DantrelExport.h"
#include "Dantrel/HardnessDevicePropertiesBase.h"
#include "Dantrel/SerialDeviceBase.h"

#include <QSize>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class BufferedAsyncSerial;

class DANTREL_API CHardnessDeviceBase : public CSerialDeviceBase
{
public:
    // Signal codes (numbers, not bits): the first argument of GetCommand and of
    // the manager's SendSignal. Codes 8, 9 and 15 have no request in any model.
    static constexpr uint32_t kSignalRemote = 1;
    static constexpr uint32_t kSignalLocal = 2;
    static constexpr uint32_t kSignalIllumination = 3; // the int value
    static constexpr uint32_t kSignalRelease = 4;      // the Matsuzawa X7 testers' "RL"
    static constexpr uint32_t kSignalTableQuery = 5;
    static constexpr uint32_t kSignalTimerQuery = 6;
    static constexpr uint32_t kSignalSetTimer = 7; // the int value
    static constexpr uint32_t kSignalTurretLeft = 10;
    static constexpr uint32_t kSignalTurretRight = 11;
    static constexpr uint32_t kSignalStart = 12;
    static constexpr uint32_t kSignalForceQuery = 13;
    static constexpr uint32_t kSignalSetForce = 14; // the double value
    static constexpr uint32_t kSignalTurretQuery = 16;
    static constexpr uint32_t kSignalLensA = 17; // to 20: lens D
    static constexpr uint32_t kSignalIndenterA = 21;
    static constexpr uint32_t kSignalIndenterB = 22;

    // Report codes: what an answer changed.
    static constexpr uint32_t kReportTestForce = 13;
    static constexpr uint32_t kReportTurret = 16;

    // Turret positions: 0 to 3 lens A to D, 4 and 5 indenter A and B.
    static constexpr int kTurretIndenterA = 4;
    static constexpr int kTurretIndenterB = 5;

    // The answer wait when a model names none, in milliseconds.
    static constexpr int kDefaultReplyTimeout = 5000;

    CHardnessDeviceBase();
    ~CHardnessDeviceBase() override;

    // As in the base, with the hardness properties' archive.
    int SaveProperties(const wchar_t* relativePath) override;
    int LoadProperties(const wchar_t* relativePath) override;
    // Here: port "COM1" and turret position 0. Models override it without
    // calling it, so their defaults never touch the port.
    void SetDefaultProperties() override;
    // The hardness properties.
    CSerialDevicePropertiesBase* GetProperties() override;

    // Bytes arrived on the port. Empty here.
    virtual void OnReceive(BufferedAsyncSerial* port);
    // The request text of a code, with at most one value placeholder ("%d",
    // "%02d", "%/1000f", "%f") that the manager fills; empty for a code the
    // model has no request for. A model whose turret is not driven over the
    // link records the chosen place here. Empty here.
    virtual std::wstring GetCommand(uint32_t code);
    // 1 when the tester answers the request and the sender waits. 0 here.
    virtual int IsWaitReply(uint32_t code);
    // Milliseconds to wait for the answer. 5000 here.
    virtual int GetReplyTimeout(uint32_t code);
    // 1 when the host may set the lamp level (code 3).
    virtual int IsUseIllumination();
    // (lowest, highest) of the lamp levels code 3 accepts.
    virtual QSize GetIlluminationRange();
    virtual int GetTurretPosition();
    // Appends the codes the manager polls every delay; 1 when it appended any.
    virtual int GetPollSignals(std::vector<int>& codes);

    CHardnessDevicePropertiesBase* GetHardnessProperties() { return &m_hardnessProperties; }
    // The device lock; recursive, so that a model's defaults may be set under it.
    std::recursive_mutex& DeviceMutex() { return m_deviceMutex; }

protected:
    void SetTurretPosition(int position) { m_nTurretPosition = position; }
    void SetUseIllumination(int useIllumination) { m_nUseIllumination = useIllumination; }
    void SetIlluminationRange(QSize range);

private:
    CHardnessDevicePropertiesBase m_hardnessProperties;
    std::atomic<int> m_nTurretPosition = 0;
    std::atomic<int> m_nUseIllumination = 0;
    std::atomic<int> m_nIlluminationLowest = 0;
    std::atomic<int> m_nIlluminationHighest = 0;
    std::recursive_mutex m_deviceMutex;
};

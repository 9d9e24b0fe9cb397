#pragma once
// CCounterDeviceBase: the base of every digital readout and stage counter. A
// model fixes its display name and defaults, the signals it answers (a bit set,
// below), the request text of each signal on each of up to two ports, and the
// parser that turns the readout's reply lines into position reports to its
// owner (CDantrelManagerDummy::UpdatePos). Its settings are a
// CCounterDevicePropertiesBase, kept in the archive "Counter\<name>".
//
// Threads: OnReceive runs on the I/O thread of the port that received bytes;
// GetCommand and GetCommandSub run on the manager's polling threads and the
// host's thread and change nothing. The axis flags, the signal mask and the
// parameter ranges may be read and set from any thread.

#include "Dantrel/CounterDevicePropertiesBase.h"
#include "Dantrel/DantrelExport.h"
#include "Dantrel/SerialDeviceBase.h"

#include <QSize>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

class BufferedAsyncSerial;

class DANTREL_API CCounterDeviceBase : public CSerialDeviceBase
{
public:
    // Signal bits (the signal of GetCommand and of the manager's SendSignal).
    static constexpr uint32_t kSignalX = 1; // zero the X count
    static constexpr uint32_t kSignalY = 2;
    static constexpr uint32_t kSignalZ = 4;
    static constexpr uint32_t kSignalW = 8;
    static constexpr uint32_t kSignalAll = 16;         // zero every axis
    static constexpr uint32_t kSignalPoll = 32;        // request the position
    static constexpr uint32_t kSignalParameterA = 64;  // the text holds "%d"
    static constexpr uint32_t kSignalParameterB = 128; // likewise
    static constexpr uint32_t kSignalInitialise = 256; // commands, each ended by '|'

    // Axis flags of a model.
    static constexpr int kAxisFlagX = 0x1;
    static constexpr int kAxisFlagY = 0x10;
    static constexpr int kAxisFlagZ = 0x100;
    static constexpr int kAxisFlagW = 0x1000;

    // The delimiter of the readouts' reply lines.
    static constexpr const char* kLineDelimiter = "\r\n";

    CCounterDeviceBase();
    ~CCounterDeviceBase() override;

    // As in the base, with the counter properties' archive.
    int SaveProperties(const wchar_t* relativePath) override;
    int LoadProperties(const wchar_t* relativePath) override;
    // Here: port "COM1", axis flags, signal mask and parameter ranges 0. Models
    // override it without calling it, so their defaults never touch the port,
    // the unit or the parameters.
    void SetDefaultProperties() override;
    // The counter properties.
    CSerialDevicePropertiesBase* GetProperties() override;

    // Called once after the archive was loaded at activation, before any port
    // is opened. Empty here.
    virtual void OnActivate();
    // Bytes arrived on that port (the manager passes port 1 or port 2). Empty here.
    virtual void OnReceive(BufferedAsyncSerial* port);
    // The request text of a signal for port 1 and port 2; empty unless the
    // signal's bits meet the mask and the model has a text for exactly that
    // value. Empty here.
    virtual std::wstring GetCommand(uint32_t signal);
    virtual std::wstring GetCommandSub(uint32_t signal);
    // (lowest, highest) of parameters A and B; B's width is the lowest.
    virtual std::pair<int, int> GetParameterARange();
    virtual QSize GetParameterBRange();
    virtual void SetAxisFlags(int flags);
    virtual void SetSignalMask(int mask);
    virtual int GetAxisFlags();
    virtual int GetSignalMask();

    CCounterDevicePropertiesBase* GetCounterProperties() { return &m_counterProperties; }

protected:
    void SetParameterARange(int lowest, int highest);
    void SetParameterBRange(QSize range);

private:
    std::atomic<int> m_nAxisFlags = 0;
    std::atomic<int> m_nSignalMask = 0;
    std::atomic<int> m_nParameterALowest = 0;
    std::atomic<int> m_nParameterAHighest = 0;
    std::atomic<int> m_nParameterBLowest = 0;
    std::atomic<int> m_nParameterBHighest = 0;
    CCounterDevicePropertiesBase m_counterProperties;
};

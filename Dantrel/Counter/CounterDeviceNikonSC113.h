#pragma once
// CCounterDeviceNikonSC113: the Nikon SC113 counter, the one model with a
// second unit: X and Y are read on port 1, Z on port 2 (whose port name the
// user sets). It keeps the last X, Y and Z and reports the three together on
// every line of either port; both ports' I/O threads update them.

#include "Dantrel/Counter/CounterReplyParser.h"
#include "Dantrel/CounterDeviceBase.h"
#include "Dantrel/DantrelExport.h"

#include <cstdint>
#include <string>

class BufferedAsyncSerial;

class DANTREL_API CCounterDeviceNikonSC113 : public CCounterDeviceBase
{
public:
    // Second port on, the defaults, the kept positions 0.
    CCounterDeviceNikonSC113();

    void SetDefaultProperties() override;
    void OnReceive(BufferedAsyncSerial* port) override;
    std::wstring GetCommand(uint32_t signal) override;
    std::wstring GetCommandSub(uint32_t signal) override;

private:
    CounterReplyParser::StoredPosition m_position;
};

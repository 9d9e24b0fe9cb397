/*
 * Serves one counter over two ports from a single table row, with separate request texts for each
 * port but one reply rule and one kept position for both.
 */
#include "Dantrel/Counter/CounterDeviceNikonSC113.h"

#include "Dantrel/Counter/CounterModelTable.h"

using CounterModelTable::kNikonSC113;

CCounterDeviceNikonSC113::CCounterDeviceNikonSC113()
{
    SetName(kNikonSC113.name);
    // Set here and not with the defaults, so restoring the defaults leaves this switch as it
    // stands.
    GetCounterProperties()->SetUseSecondPort(1);
    CCounterDeviceNikonSC113::SetDefaultProperties();
}

void CCounterDeviceNikonSC113::SetDefaultProperties()
{
    CounterModelTable::ApplyDefaults(*this, kNikonSC113);
}

void CCounterDeviceNikonSC113::OnReceive(BufferedAsyncSerial* port)
{
    CounterReplyParser::ReceiveLines(*this, port, kNikonSC113.reply, &m_position);
}

std::wstring CCounterDeviceNikonSC113::GetCommand(uint32_t signal)
{
    return CounterModelTable::Request(*this, kNikonSC113.requests, signal);
}

std::wstring CCounterDeviceNikonSC113::GetCommandSub(uint32_t signal)
{
    // Both ports look up the same signal: 32 gives QXY on port 1 and QZ here, while 1 (X) gives an
    // empty text here.
    return CounterModelTable::Request(*this, kNikonSC113.secondRequests, signal);
}

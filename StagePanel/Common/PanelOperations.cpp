/*
 * Computes panel addresses from variable numbers, makes and opens connections, and builds short
 * request sequences out of CCommessage's single transactions. The address functions send nothing.
 * MakeConnection has to come before ConnectPort, which needs the port object; the sequences then
 * run on the message object. No state is kept here between calls.
 */
#include "StagePanel/Common/PanelOperations.h"

#include "Platform/Serial/KySerialPort.h"
#include "StagePanel/Common/comm.h"

#include <new>
#include <thread>

namespace PanelOperations {

namespace {

constexpr uint32_t kBaudRate = 38400;

} // namespace

bool LAddress(const LVariableMap& map, int index, uint32_t& address)
{
    if (InRange(index, map.lowLast)) {
        address = Indexed(map.lowBase, index, 4);
        return true;
    }
    // With lowLast 99 and last 199, index 100 becomes 0 and 199 becomes 99, both accepted, while
    // 200 and any negative index land above 99. last must exceed lowLast, or this subtraction
    // wraps.
    const unsigned highLast = static_cast<unsigned>(map.last - map.lowLast - 1);
    if (static_cast<unsigned>(index) - (map.lowLast + 1u) <= highLast) {
        address = Indexed(map.highBase, index, 4);
        return true;
    }
    return false;
}

bool LRangeAddress(const LVariableMap& map, int first, int count, uint32_t& address)
{
    if (count < 1 || count > StagePanelFrame::kMaxByteCount / StagePanelFrame::kLongBytes)
        return false;
    if (InRange(first, map.lowLast)) {
        // The sum is the index just past the range: with lowLast 99, first 90 passes with count 9
        // but not with 10.
        if (first + count > map.lowLast)
            return false;
        address = Indexed(map.lowBase, first, 4);
        return true;
    }
    if (first > map.lowLast && first <= map.last && first + count <= map.last) {
        address = Indexed(map.highBase, first, 4);
        return true;
    }
    return false;
}

int MakeConnection(std::unique_ptr<comm>& port, std::shared_ptr<CCommessage>& message,
                   CCommessage::Variant variant, CKyFairMutex* transactionLock)
{
    if (!port)
        port.reset(new (std::nothrow) comm);
    // A port made by an earlier call is kept, so a repeated call fills in only what is missing.
    if (port && !message) {
        try {
            message = std::make_shared<CCommessage>(port.get(), variant, transactionLock);
        } catch (const std::bad_alloc&) {
        }
    }
    if (!port || !message)
        return 1;
    port->SetTransaction(message.get());
    return 0;
}

int ConnectPort(comm* port, int portNumber)
{
    if (!port)
        return MCU_ERR_PORT_SETUP;
    port->SetBaudRate(kBaudRate);
    return port->Open(KySerial::DevicePathForPort(portNumber));
}

int Pulse(CCommessage& message, uint32_t commandWord, int32_t code)
{
    if (!Succeeded(message, message.WriteZWord(commandWord, CCommessage::kWordWrite, code)))
        return MCU_ERR_SEQUENCE;
    std::this_thread::sleep_for(kPulsePause);
    if (!Succeeded(message, message.WriteZWord(commandWord, CCommessage::kWordWrite, kCommandClear)))
        return MCU_ERR_SEQUENCE;
    return MCU_OK;
}

int32_t ReadZWordOrZero(CCommessage& message, uint32_t address)
{
    int32_t word = 0;
    return message.ReadZWord(address, &word) == MCU_OK ? word : 0;
}

} // namespace PanelOperations

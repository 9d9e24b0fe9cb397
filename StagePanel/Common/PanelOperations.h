#pragma once
// Steps that the exports of both stage-panel libraries share: the making of a
// connection, argument tests, addresses in the panels' memory maps and the
// request sequences built from single transactions.

#include "StagePanel/Common/Commessage.h"

#include <chrono>
#include <cstdint>
#include <memory>

class comm;

namespace PanelOperations {

// Pause between the two writes of a pulse of the command word.
inline constexpr auto kPulsePause = std::chrono::milliseconds(30);

// Command word codes both panels know.
inline constexpr int32_t kCommandClear = 0;
inline constexpr int32_t kResetPulse = 2;
inline constexpr int32_t kOperationPulse = 4;
inline constexpr int32_t kAutoMode = 0x100;
inline constexpr int32_t kJogMode = 0x200;
inline constexpr int32_t kStepMode = 0x400;
inline constexpr int32_t kOriginMode = 0x800;

// A byte flag counts as set when its low 8 bits are 1.
inline bool IsSet(int byteFlag)
{
    return (byteFlag & 0xFF) == 1;
}

// Indexes are tested as unsigned numbers, so a negative one is out of range.
inline bool InRange(int index, int last)
{
    return static_cast<unsigned>(index) <= static_cast<unsigned>(last);
}

// The address of entry index of a table at base with step bytes an entry.
inline uint32_t Indexed(uint32_t base, int index, uint32_t step)
{
    return base + step * static_cast<uint32_t>(index);
}

// Where a panel keeps its 4-byte L variables: L0 to lowLast from lowBase, and
// the rest up to last at highBase + 4 * index.
struct LVariableMap
{
    uint32_t lowBase;
    int lowLast;
    uint32_t highBase;
    int last;
};

// The address of one L variable; false outside the map.
bool LAddress(const LVariableMap& map, int index, uint32_t& address);

// The address of a range of count L variables from first. A range is one
// request of at most 255 bytes; it never reaches the last variable of its
// block, which is read on its own.
bool LRangeAddress(const LVariableMap& map, int first, int count, uint32_t& address);

// Makes whichever of a connection's port and transaction object is missing
// and ties them together: 0, or 1 when either could not be made. The object
// is shared, so that a caller may hold it across a transaction.
int MakeConnection(std::unique_ptr<comm>& port, std::shared_ptr<CCommessage>& message,
                   CCommessage::Variant variant, CKyFairMutex* transactionLock = nullptr);

// Opens the numbered serial port at the panels' baud rate: comm's result, or
// MCU_ERR_PORT_SETUP without a port object.
int ConnectPort(comm* port, int portNumber);

// A step of a sequence succeeds when its transaction did and the link is not
// marked lost.
inline bool Succeeded(const CCommessage& message, int result)
{
    return result == MCU_OK && !message.IsLinkLost();
}

// Writes code to the command word, pauses, and clears it: MCU_OK, or
// MCU_ERR_SEQUENCE at the first step that fails (the rest is not sent).
int Pulse(CCommessage& message, uint32_t commandWord, int32_t code);

// A 16-bit Z-area word, or 0 when it cannot be read.
int32_t ReadZWordOrZero(CCommessage& message, uint32_t address);

} // namespace PanelOperations

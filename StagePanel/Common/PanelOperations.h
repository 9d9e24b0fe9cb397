#pragma once
// Steps that the exports of both stage-panel libraries share: argument tests
// and the request sequences built from single transactions.

#include "StagePanel/Common/Commessage.h"

#include <chrono>
#include <cstdint>

namespace PanelOperations {

// Pause between the two writes of a pulse of the command word.
inline constexpr auto kPulsePause = std::chrono::milliseconds(30);
inline constexpr int32_t kCommandClear = 0;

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

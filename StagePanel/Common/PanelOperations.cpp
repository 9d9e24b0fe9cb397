#include "StagePanel/Common/PanelOperations.h"

#include <thread>

namespace PanelOperations {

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

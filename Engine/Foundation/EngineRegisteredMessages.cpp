#include "Engine/Foundation/EngineRegisteredMessages.h"

#include "Platform/Ui/KyWindowMessage.h"

namespace {

// Registers every name of the engine as the library loads.
const bool kMessagesRegistered = [] {
    for (const wchar_t* name : kEngineRegisteredMessageNames)
        KyUi::RegisterWindowMessage(name);
    return true;
}();

} // namespace

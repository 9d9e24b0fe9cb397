// Start of the Engine library: what runs when the library is loaded. Loading
// only loads the Korean language library; the look of the UI kit is applied once
// the host's application object exists.

#include "Engine/Foundation/EngineResourceManager.h"
#include "Platform/Ui/KyApplicationLook.h"

#include <QCoreApplication>

namespace {

const bool kLanguageLibraryLoaded = [] {
    EngineResourceManager();
    return true;
}();

void ApplyEngineLook()
{
    KyUi::ApplyApplicationLook();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(ApplyEngineLook)

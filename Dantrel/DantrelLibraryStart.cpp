// Start of the Dantrel library: loading it loads nothing (each manager loads its
// own language library); the look of the UI kit is applied once the host's
// application object exists.

#include "Platform/Ui/KyApplicationLook.h"

#include <QCoreApplication>

namespace {

void ApplyDantrelLook()
{
    KyUi::ApplyApplicationLook();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(ApplyDantrelLook)

#pragma once
// The look the libraries give the host's application once it exists, in place
// of the Windows UI kit's visual manager: the Fusion style with the kit's
// accent colour (RGB 0, 122, 204) for selections and links.

#include "Platform/KyPlatformExport.h"

namespace KyUi {

// Does nothing without a QApplication.
KYPLATFORM_API void ApplyApplicationLook();

} // namespace KyUi

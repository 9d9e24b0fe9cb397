#pragma once
// Running a file chooser (the Windows common file dialog) that its caller has
// set up: modal, on the GUI thread.

#include "Platform/KyPlatformExport.h"

#include <optional>
#include <string>

class QFileDialog;

namespace KyUi {

// Runs the chooser; the first file or folder chosen, none when the chooser was
// cancelled or chose nothing.
KYPLATFORM_API std::optional<std::wstring> RunFileChooser(QFileDialog& dialog);

} // namespace KyUi

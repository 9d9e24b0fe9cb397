#pragma once
// Running a file chooser (the Windows common file dialog) that its caller has
// set up: modal, on the GUI thread; and the picture formats that the choosers
// of pictures offer.

#include "Platform/KyPlatformExport.h"

#include <QStringList>

#include <optional>
#include <span>
#include <string>
#include <vector>

class QFileDialog;

namespace KyUi {

// A picture format of the choosers: its text and its patterns, in capitals and
// separated by blanks, as the file dialog reads them.
struct PictureFormat
{
    const char* text;
    const char* patterns;
};

// The formats in the order the choosers list them.
KYPLATFORM_API std::span<const PictureFormat> PictureFormats();
// The formats as filter entries "<text> (<patterns>)", in order.
KYPLATFORM_API QStringList PictureFormatFilters();

// Runs the chooser; the first file or folder chosen, none when the chooser was
// cancelled or chose nothing.
KYPLATFORM_API std::optional<std::wstring> RunFileChooser(QFileDialog& dialog);
// Runs the chooser; every file chosen, in the chooser's order; none when it
// was cancelled.
KYPLATFORM_API std::vector<std::wstring> RunFileChooserFiles(QFileDialog& dialog);

} // namespace KyUi

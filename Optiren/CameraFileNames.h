#pragma once
// Names that cameras report (serial numbers, device ids, names users give
// them) on their way into file and folder names: the characters that file
// names forbid become character references, and the names of the folder
// itself and of its parent become references too, so that such a name always
// stays one entry inside its folder. Ordinary names keep their spelling.

#include "Optiren/OptirenExport.h"

#include <string>
#include <string_view>

namespace CameraFileNames {

// "\" "&#92;", "/" "&#47;", ":" "&#58;", "*" "&#042;", "?" "&#63;", '"'
// "&quot;", "<" "&lt;", ">" "&gt;", "|" "&#166;", each in turn; "." and ".."
// alone become "&#46;" and "&#46;&#46;".
OPTIREN_API std::wstring Escape(std::wstring_view name);

// "<local app data>/Corvane/<folder>", the settings folder of a camera family;
// empty when the local application-data folder is unknown.
OPTIREN_API std::wstring SettingsFolder(std::wstring_view folder);

} // namespace CameraFileNames

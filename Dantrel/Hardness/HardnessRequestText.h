#pragma once
// The value placeholder of a hardness request text, filled as the manager
// sends it, in the classic locale whatever the process's locale. A text holds
// at most one placeholder, introduced by its first '%':
// - when a 'd' follows anywhere later, the integer value in that conversion
//   ("%d", "%02d");
// - otherwise "%/1000f" holds the double value divided by 1000 with six
//   decimals (as "%f" writes it);
// - otherwise, when an 'f' follows, the double value in that conversion ("%f").
// A text without '%', or whose conversion is not one of these forms (flags,
// width and precision digits only), is sent as it stands.

#include "Dantrel/DantrelExport.h"

#include <string>

namespace HardnessRequestText {

DANTREL_API std::wstring Fill(const std::wstring& text, int value, double doubleValue);

} // namespace HardnessRequestText

#pragma once
// The serial-instrument library's one error box: the text, the application's
// name as caption, the active window as owner, OK only, the exclamation icon,
// system-modal, topmost and brought to the foreground (type 0x51030).

#include "Dantrel/DantrelExport.h"

#include <cstdint>
#include <exception>
#include <string_view>

namespace DantrelErrorBox {

constexpr uint32_t kType = 0x51030;
constexpr wchar_t kResourceBroken[] = L"Err : Dantrel Resource is broken.";

DANTREL_API void Show(std::wstring_view text);
// "RS-232C Error : %s" with the error's text (UTF-8; bytes that are not show
// as replacement characters).
DANTREL_API void ShowSerialError(const std::exception& error);

} // namespace DantrelErrorBox

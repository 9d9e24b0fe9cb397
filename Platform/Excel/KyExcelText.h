#pragma once
// Text of cells and names between the engine's wide text (UTF-32) and the
// UTF-8 of the package. Done here without iconv, since a report converts every
// cell it writes.

#include <optional>
#include <string>
#include <string_view>

namespace KyExcel {

// No value for text holding a surrogate or a value beyond U+10FFFF.
std::optional<std::string> ToUtf8(std::wstring_view text);
// Malformed sequences become U+FFFD.
std::wstring FromUtf8(std::string_view text);

} // namespace KyExcel

namespace KyExcel {

// Cell text in the package writes characters XML cannot hold (controls other
// than tab and line ends) as "_xHHHH_", as libxlsxwriter and Excel do; reading
// turns such escapes back into characters.
std::string EscapeControlCharacters(std::string_view utf8);
std::string UnescapeControlCharacters(std::string_view utf8);

// The length Excel counts (UTF-16 code units); a cell holds at most 32,767.
std::size_t Utf16Length(std::wstring_view text);
inline constexpr std::size_t kLongestCellText = 32767;

} // namespace KyExcel

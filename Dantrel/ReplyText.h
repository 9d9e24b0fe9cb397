#pragma once
// Reading the instruments' reply lines: their bytes as wide text, and numbers
// as the C library's wide-string-to-double conversion reads them in the
// classic locale, whatever the process's locale.

#include "Dantrel/DantrelExport.h"

#include <optional>
#include <string>
#include <string_view>

namespace ReplyText {

// The line as wide text (its bytes are UTF-8); no value for bytes that are not
// UTF-8, so that the parser drops the line.
DANTREL_API std::optional<std::wstring> DecodeLine(std::string_view bytes);

// The number at the start of the text: leading white space skipped, an
// optional sign, digits with an optional decimal point, an optional exponent,
// ending at the first character that cannot continue it. No "inf", "nan" or
// hexadecimal forms; none when there is no number, or it lies beyond the
// range of a double.
DANTREL_API std::optional<double> ParseNumber(std::wstring_view text);
// The same, 0 when there is none.
DANTREL_API double ReadNumber(std::wstring_view text);

// The whole number at the start of the text as the C library's
// wide-string-to-integer conversion reads it: leading white space skipped, an
// optional sign, the digits; clamped to 32 bits. None without a digit.
DANTREL_API std::optional<int> ParseWholeNumber(std::wstring_view text);

// Text steps of the parsers. White space is the blank and TAB to CR.
DANTREL_API void TrimLeft(std::wstring& text);
DANTREL_API void Trim(std::wstring& text);
// Removes every one of the characters.
DANTREL_API void RemoveAll(std::wstring& text, std::wstring_view characters);
// Removes every occurrence of the part.
DANTREL_API void RemoveText(std::wstring& text, std::wstring_view part);

// The field of a number "up to the first blank": its leading blanks skipped,
// the text up to the next blank, or to the end when no blank follows.
DANTREL_API std::wstring_view FieldBeforeBlank(std::wstring_view text);

} // namespace ReplyText

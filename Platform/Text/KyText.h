#pragma once
// Text conversions and locale-independent number text. Wide text is UTF-32;
// 8-bit text is UTF-8, or code page 949 where a stored format asks for it.
// Nothing here reads or changes the process's locale.

#include "Platform/KyPlatformExport.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace KyText {

// Raised for text that cannot be converted (invalid input, or a character the
// target encoding lacks). The message names the encoding.
class KYPLATFORM_API ConversionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

KYPLATFORM_API std::string ToUtf8(std::wstring_view text);
KYPLATFORM_API std::wstring FromUtf8(std::string_view text);

// Code page 949 (Korean; ASCII is unchanged).
KYPLATFORM_API std::string ToCodePage949(std::wstring_view text);
KYPLATFORM_API std::wstring FromCodePage949(std::string_view text);

// Any encoding iconv knows ("CP949", "UTF-16LE", ...).
KYPLATFORM_API std::string Encode(std::wstring_view text, const char* encoding);
KYPLATFORM_API std::wstring Decode(std::string_view bytes, const char* encoding);

// printf-style formatting as in the "C" locale, whatever the process's locale
// (the decimal point is always '.'). In the wide form "%ls" takes a wide
// string and "%s" an 8-bit one, as in the C library.
KYPLATFORM_API std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
KYPLATFORM_API std::wstring FormatW(const wchar_t* format, ...);

// Fixed-point text with the given number of decimals ("%.*f"), with a '+' for
// non-negative values when showSign is set.
KYPLATFORM_API std::string FormatFixed(double value, int decimals, bool showSign = false);
// Shortest text that reads back to the same double.
KYPLATFORM_API std::string FormatShortest(double value);

// Whole-text parsing: leading and trailing blanks are allowed, anything else
// that is not part of the number gives no value.
KYPLATFORM_API std::optional<double> ParseDouble(std::string_view text);
KYPLATFORM_API std::optional<int64_t> ParseInteger(std::string_view text, int base = 10);
KYPLATFORM_API std::optional<double> ParseDouble(std::wstring_view text);
KYPLATFORM_API std::optional<int64_t> ParseInteger(std::wstring_view text, int base = 10);

// ASCII widening and narrowing for texts known to be ASCII (numbers, keys).
KYPLATFORM_API std::wstring Widen(std::string_view ascii);

} // namespace KyText

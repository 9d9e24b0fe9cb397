/*
 * Puts a number into a request text by splicing. Fill takes the first '%', chooses one of three
 * conversions by what follows it, and Replace joins the formatted number to the untouched text on
 * both sides. Since part of the text becomes a printf format, PlainConversion checks it first, and
 * a text that fails the check comes back unchanged.
 */
#include "Dantrel/Hardness/HardnessRequestText.h"

#include "Platform/Text/KyText.h"

#include <string_view>

namespace HardnessRequestText {

namespace {

constexpr std::wstring_view kThousandths = L"%/1000f";

// Whether the characters between '%' and the conversion letter are flags,
// width and precision only, so that the conversion formats one value.
bool PlainConversion(std::wstring_view between, bool precisionAllowed)
{
    // Nothing between '%' and the letter passes too, so a bare "%d" is accepted. Length modifiers
    // and a second '%' fail.
    for (const wchar_t c : between) {
        const bool flagOrDigit = (c >= L'0' && c <= L'9') || c == L'-' || c == L'+' || c == L' ';
        if (!flagOrDigit && !(precisionAllowed && c == L'.'))
            return false;
    }
    return true;
}

std::wstring Replace(const std::wstring& text, size_t start, size_t end, const std::string& formatted)
{
    return text.substr(0, start) + KyText::Widen(formatted) + text.substr(end);
}

} // namespace

std::wstring Fill(const std::wstring& text, int value, double doubleValue)
{
    const size_t percent = text.find(L'%');
    if (percent == std::wstring::npos)
        return text;
    // The search runs to the end of the text, so a later 'd' decides even when an 'f' comes first:
    // "%fd" fails the check and stays unfilled.
    if (const size_t d = text.find(L'd', percent + 1); d != std::wstring::npos) {
        const std::wstring_view between = std::wstring_view(text).substr(percent + 1, d - percent - 1);
        if (!PlainConversion(between, false))
            return text;
        const std::string conversion = "%" + KyText::ToUtf8(between) + "d";
        return Replace(text, percent, d + 1, KyText::Format(conversion.c_str(), value));
    }
    // Tested before the plain 'f' form, where the '/' would be refused. A value of 500 gives
    // "0.500000".
    if (text.compare(percent, kThousandths.size(), kThousandths) == 0)
        return Replace(text, percent, percent + kThousandths.size(), KyText::Format("%f", doubleValue / 1000));
    if (const size_t f = text.find(L'f', percent + 1); f != std::wstring::npos) {
        const std::wstring_view between = std::wstring_view(text).substr(percent + 1, f - percent - 1);
        if (!PlainConversion(between, true))
            return text;
        const std::string conversion = "%" + KyText::ToUtf8(between) + "f";
        return Replace(text, percent, f + 1, KyText::Format(conversion.c_str(), doubleValue));
    }
    return text;
}

} // namespace HardnessRequestText

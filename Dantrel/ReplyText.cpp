/*
 * Turns an instrument's reply bytes into wide text and reads numbers from it, whatever the
 * process's locale. DecodeLine makes the wide text that the other functions take; the trimming,
 * removing and field helpers narrow it, and ParseNumber and ParseWholeNumber read from its front.
 * Both scan with IsSpace and IsDigit and ignore whatever follows the number. No state is kept
 * between calls.
 */
#include "Dantrel/ReplyText.h"

#include "Platform/Text/KyText.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <system_error>

namespace ReplyText {

namespace {

bool IsSpace(wchar_t c)
{
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// Appends the digits at position onwards; returns how many there were.
size_t TakeDigits(std::wstring_view text, size_t& position, std::string& number)
{
    const size_t start = position;
    while (position < text.size() && IsDigit(text[position]))
        number.push_back(static_cast<char>(text[position++]));
    return position - start;
}

} // namespace

std::optional<std::wstring> DecodeLine(std::string_view bytes)
{
    try {
        return KyText::FromUtf8(bytes);
    } catch (const KyText::ConversionError&) {
        return std::nullopt;
    }
}

std::optional<double> ParseNumber(std::wstring_view text)
{
    size_t position = 0;
    while (position < text.size() && IsSpace(text[position]))
        ++position;
    bool negative = false;
    if (position < text.size() && (text[position] == L'+' || text[position] == L'-'))
        negative = text[position++] == L'-';

    // Collects a narrow copy for from_chars, which takes no leading plus; hence the sign stays in
    // its own flag. For "-1.5e+x" the copy is "1.5": the tail "e+" has no digit and is dropped, so
    // the result is -1.5.
    std::string number;
    size_t digits = TakeDigits(text, position, number);
    if (position < text.size() && text[position] == L'.') {
        number.push_back('.');
        ++position;
        digits += TakeDigits(text, position, number);
    }
    if (digits == 0)
        return std::nullopt;
    // An exponent counts only with at least one digit; else the 'e' ends the number.
    if (position < text.size() && (text[position] == L'e' || text[position] == L'E')) {
        size_t exponent = position + 1;
        std::string tail = "e";
        if (exponent < text.size() && (text[exponent] == L'+' || text[exponent] == L'-'))
            tail.push_back(static_cast<char>(text[exponent++]));
        if (TakeDigits(text, exponent, tail) > 0)
            number += tail;
    }

    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // Text such as "1e999" sets the error here and gives no value instead of infinity.
    if (error != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    return negative ? -value : value;
}

double ReadNumber(std::wstring_view text)
{
    return ParseNumber(text).value_or(0.0);
}

std::optional<int> ParseWholeNumber(std::wstring_view text)
{
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    if (i >= text.size() || !IsDigit(text[i]))
        return std::nullopt;
    long long value = 0;
    // Holding the value at 2147483648 keeps the product far inside 64 bits however many digits
    // follow. It is one above INT_MAX so that "-2147483648" negates to exactly INT_MIN; a positive
    // value is clamped to 2147483647 below.
    for (; i < text.size() && IsDigit(text[i]); ++i)
        value = std::min<long long>(value * 10 + (text[i] - L'0'), static_cast<long long>(INT_MAX) + 1);
    if (negative)
        value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

void TrimLeft(std::wstring& text)
{
    size_t start = 0;
    while (start < text.size() && IsSpace(text[start]))
        ++start;
    text.erase(0, start);
}

void Trim(std::wstring& text)
{
    size_t end = text.size();
    while (end > 0 && IsSpace(text[end - 1]))
        --end;
    text.erase(end);
    TrimLeft(text);
}

void RemoveAll(std::wstring& text, std::wstring_view characters)
{
    std::erase_if(text, [characters](wchar_t c) { return characters.find(c) != std::wstring_view::npos; });
}

void RemoveText(std::wstring& text, std::wstring_view part)
{
    // An empty part is found at every position and erases nothing, so the loop below would never
    // end.
    if (part.empty())
        return;
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at))
        text.erase(at, part.size());
}

std::wstring_view FieldBeforeBlank(std::wstring_view text)
{
    const size_t start = text.find_first_not_of(L' ');
    if (start == std::wstring_view::npos)
        return {};
    text.remove_prefix(start);
    // Without a further blank, find gives npos and substr runs to the end; "  12.5 mm" gives
    // "12.5". The view points into the caller's text, which must outlive it.
    return text.substr(0, text.find(L' '));
}

} // namespace ReplyText

/*
 * Turns numbers into archive tokens and back with std::to_chars and std::from_chars, which ignore
 * the locale. Both format functions share one scientific formatter and differ only in the digits
 * they ask for. The parse functions drop a leading plus sign and hand the rest to one template,
 * which takes a token whole or not at all.
 */
#include "Engine/Foundation/Archive/KyArchiveNumbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace KyArchive {
namespace {

// The exponent gets at least three digits, as the files have always had it.
std::string WidenExponent(const char* begin, const char* end)
{
    std::string text(begin, end);
    const std::size_t e = text.find('e');
    if (e == std::string::npos || e + 2 > text.size())
        return text;
    // The 'e' and its sign come before the digits: 1.5e+00 has two digits, so one zero goes in
    // after the sign, giving 1.5e+000.
    const std::size_t digits = text.size() - (e + 2);
    if (digits < 3)
        text.insert(e + 2, 3 - digits, '0');
    return text;
}

template <class Float>
std::string FormatScientific(Float value, int decimals)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                                      decimals);
    if (result.ec != std::errc())
        return "0";
    if (!std::isfinite(value))
        return std::string(buffer, result.ptr);
    return WidenExponent(buffer, result.ptr);
}

std::string_view WithoutPlus(std::string_view token)
{
    // std::from_chars does not accept a plus sign.
    if (!token.empty() && token.front() == '+')
        token.remove_prefix(1);
    return token;
}

template <class T>
std::optional<T> ParseWhole(std::string_view token)
{
    if (token.empty())
        return std::nullopt;
    T value{};
    const char* end = token.data() + token.size();
    const auto result = std::from_chars(token.data(), end, value);
    // In 12x the number ends before the token does, so the token is refused.
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

} // namespace

std::string FormatDouble(double value)
{
    return FormatScientific(value, std::numeric_limits<double>::digits10 + 2);
}

std::string FormatFloat(float value)
{
    // With the digit before the point this makes 9 significant digits, enough to read the same
    // float back.
    return FormatScientific(value, std::numeric_limits<float>::digits10 + 2);
}

std::optional<double> ParseDouble(std::string_view token)
{
    return ParseWhole<double>(WithoutPlus(token));
}

std::optional<float> ParseFloat(std::string_view token)
{
    return ParseWhole<float>(WithoutPlus(token));
}

std::optional<long long> ParseInteger(std::string_view token)
{
    return ParseWhole<long long>(WithoutPlus(token));
}

std::optional<unsigned long long> ParseUnsigned(std::string_view token)
{
    token = WithoutPlus(token);
    if (!token.empty() && token.front() == '-')
        return std::nullopt;
    return ParseWhole<unsigned long long>(token);
}

} // namespace KyArchive

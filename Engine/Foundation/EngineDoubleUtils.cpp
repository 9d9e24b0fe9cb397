#include "Engine/Foundation/EngineDoubleUtils.h"

#include "Engine/Foundation/EngineArithmeticCommon.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Decimals beyond what a double can carry only add zeros; the cap keeps the
// text bounded.
constexpr int kMaxDecimals = 1000;
// Room for the sign, the 309 digits of the largest double and the point.
constexpr int kIntegerDigits = 320;

std::wstring Widen(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

std::string NonFiniteText(double value, bool sign)
{
    if (std::isnan(value))
        return "nan";
    if (value < 0.0)
        return "-inf";
    return sign ? "+inf" : "inf";
}

// Fixed-point text as "%.*f" makes it in the "C" locale. A value that shows as
// zero is written without a minus sign, whatever the sign of the double.
std::string FixedText(double value, int decimals, bool sign)
{
    std::string text(static_cast<size_t>(kIntegerDigits + decimals), '\0');
    const auto result =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return NonFiniteText(value, sign);
    text.resize(static_cast<size_t>(result.ptr - text.data()));
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    if (sign && text[0] != '-')
        text.insert(0, 1, '+');
    return text;
}

// Rounds to the given decimals, halves away from zero, before any text is made.
double RoundToDecimals(double value, int decimals)
{
    if (decimals <= 0)
        return std::round(value);
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    // Beyond 2^53 a double has no fraction left to round.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9007199254740992.0)
        return value;
    return std::round(scaled) / scale;
}

std::string RoundedText(double value, int decimals, bool sign)
{
    if (!std::isfinite(value))
        return NonFiniteText(value, sign);
    const int shown = decimals <= 0 ? 0 : std::min(decimals, kMaxDecimals);
    return FixedText(RoundToDecimals(value, shown), shown, sign);
}

} // namespace

CEngineDoubleUtils::~CEngineDoubleUtils() = default;

std::wstring CEngineDoubleUtils::GetString(int decimals, int sign) const
{
    return Widen(RoundedText(m_value, decimals, sign != 0));
}

std::wstring CEngineDoubleUtils::GetStringRemoveZero(int sign) const
{
    if (!std::isfinite(m_value))
        return Widen(NonFiniteText(m_value, sign != 0));
    std::string text = FixedText(m_value, 6, sign != 0);
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return Widen(text);
}

std::wstring CEngineDoubleUtils::GetDMSAngle(int secondDecimals) const
{
    if (!std::isfinite(m_value))
        return Widen(NonFiniteText(m_value, false));
    int degrees = 0;
    int minutes = 0;
    double seconds = 0.0;
    CEngineArithmeticCommon::ConvertDegreeToDMS(m_value, degrees, minutes, seconds);
    // Seconds that round up to a full minute carry into the minutes, and 60
    // minutes into the degrees, so the text never shows 60″ or 60′.
    double shownSeconds = RoundToDecimals(seconds, secondDecimals);
    long long shownDegrees = degrees;
    if (shownSeconds >= 60.0) {
        shownSeconds = 0.0;
        if (++minutes == 60) {
            minutes = 0;
            ++shownDegrees;
        }
    }
    const std::wstring secondsText = CEngineDoubleUtils(shownSeconds).GetString(secondDecimals, 0);
    return std::to_wstring(shownDegrees) + L"\u00B0 " + std::to_wstring(minutes) + L"\u2032 " + secondsText +
           L"\u2033";
}

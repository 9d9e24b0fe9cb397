#pragma once
// Number tokens of the settings archives, whatever the process's locale: doubles
// with 17 and floats with 8 digits after the point and a three-digit exponent
// (1.50000000000000000e+000), integers in decimal.

#include <optional>
#include <string>
#include <string_view>

namespace KyArchive {

std::string FormatDouble(double value);
std::string FormatFloat(float value);

// Whole-token parsing in the forms a stream reads (a leading '+', any exponent
// width); no value for anything else or for a value out of the type's range.
std::optional<double> ParseDouble(std::string_view token);
std::optional<float> ParseFloat(std::string_view token);
std::optional<long long> ParseInteger(std::string_view token);
std::optional<unsigned long long> ParseUnsigned(std::string_view token);

} // namespace KyArchive

#pragma once
// The zoom rule that the view's wheel and the dialog's buttons share: the
// bounds of the ratio and the rounding of a stepped ratio.

#include <cmath>

namespace VelkaroZoom {

constexpr double kMinRatio = 0.1;
constexpr double kMaxRatio = 10.0;

// Ratios stepped in tenths and hundredths keep to their decimal values, so
// that repeated steps land on 1.0 and on the bounds exactly.
inline double RoundRatio(double ratio)
{
    return std::round(ratio * 1e9) / 1e9;
}

} // namespace VelkaroZoom

#include "Engine/Foundation/EngineArithmeticCommon.h"

#include <climits>
#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTolerance = 1e-8;

// Adds or subtracts whole turns as the arc test does, one turn at a time for
// the usual few turns, in one step for values far outside.
constexpr double kManyTurns = 360.0 * 1024.0;

double RaiseAboveZero(double value)
{
    if (value < -kManyTurns)
        value = std::fmod(value, 360.0);
    while (value < 0.0)
        value += 360.0;
    return value;
}

double LowerToFullTurn(double value)
{
    if (value > kManyTurns)
        value = std::fmod(value, 360.0);
    while (value > 360.0)
        value -= 360.0;
    return value;
}

} // namespace

CEngineArithmeticCommon::~CEngineArithmeticCommon() = default;

double CEngineArithmeticCommon::ConvertRadianToDegree(const double& radians) const
{
    return radians * 180.0 / kPi;
}

double CEngineArithmeticCommon::ConvertDegreeToRadian(const double& degrees) const
{
    return degrees * kPi / 180.0;
}

double CEngineArithmeticCommon::ConvertAngleDirection(double degrees)
{
    const double d = 360.0 - degrees;
    if (d < 0.0)
        return d + 360.0;
    if (d > 360.0)
        return d - 360.0;
    return d;
}

void CEngineArithmeticCommon::ConvertDegreeToDMS(const double& degrees, int& deg, int& min, double& sec)
{
    const double whole = std::floor(degrees);
    // Angles that have no whole degrees in the int range (not finite, or
    // beyond it) keep everything in the seconds, so the parts still add up.
    if (!(whole >= static_cast<double>(INT_MIN) && whole <= static_cast<double>(INT_MAX))) {
        deg = 0;
        min = 0;
        sec = degrees * 3600.0;
        return;
    }
    deg = static_cast<int>(whole);
    const double fraction = degrees - whole;
    const double minutes = fraction * 60.0;
    min = static_cast<int>(std::floor(minutes));
    sec = (minutes - min) * 60.0;
}

int CEngineArithmeticCommon::IsIncludedAngle(const double& start, const double& sweep, const double& angle) const
{
    if (std::fabs(sweep) <= kTolerance)
        return std::fabs(start - angle) <= kTolerance;
    if (!std::isfinite(start) || !std::isfinite(sweep))
        return 0;
    const double end = start + sweep;
    const double lo = RaiseAboveZero(std::fmin(start, end));
    const double hi = LowerToFullTurn(std::fmax(start, end));
    if (lo <= hi)
        return lo <= angle && angle <= hi;
    return angle >= lo || angle <= hi;
}

CKyPoint3D CEngineArithmeticCommon::ConvertToPolarCoordinate(CKyPoint3D cartesian) const
{
    const double planar = std::sqrt(cartesian.x * cartesian.x + cartesian.y * cartesian.y);
    const double r = std::sqrt(planar * planar + cartesian.z * cartesian.z);
    // The two-argument arctangent keeps the quadrant of a negative x and gives
    // 0, not NaN, at the origin.
    const double theta = std::atan2(cartesian.y, cartesian.x);
    const double phi = std::atan2(cartesian.z, planar);
    return CKyPoint3D(r, theta, phi);
}

CKyPoint3D CEngineArithmeticCommon::ConvertPolarToCartesianCoordinate(CKyPoint3D polar) const
{
    const double r = polar.x;
    const double theta = polar.y;
    const double phi = polar.z;
    return CKyPoint3D(r * std::cos(phi) * std::cos(theta), r * std::cos(phi) * std::sin(theta), r * std::sin(phi));
}

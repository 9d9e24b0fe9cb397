/*
 * Computes micro-hardness values and their inverses from the arguments alone, without stored
 * state. Unit conversion passes through grams-force, so each unit needs only one step in and one
 * step out. The hardness formulas turn the force into newtons first, and each inverse is its
 * forward formula solved for the diagonal.
 */
#include "Engine/Hardness/EngineHardnessCommon.h"

#include <cmath>
#include <numbers>

namespace {

// Newtons from grams-force.
double Newtons(double gramsForce)
{
    return gramsForce * CEngineHardnessCommon::kGravity / 1000;
}

// The sine of half the indenter's face angle (degrees).
double HalfAngleSine(double angle)
{
    return std::sin(angle * 0.5 * std::numbers::pi / 180);
}

double ToGramsForce(double value, int unit)
{
    // Dividing by g undoes the weight of one gram: 9.80665 mN gives 1 gf, and 9.80665 N gives 1000
    // gf.
    switch (unit) {
    case CEngineHardnessCommon::kUnitMilliNewton:
        return value / CEngineHardnessCommon::kGravity;
    case CEngineHardnessCommon::kUnitNewton:
        return value / CEngineHardnessCommon::kGravity * 1000;
    case CEngineHardnessCommon::kUnitKilogramForce:
        return value * 1000;
    default:
        return value;
    }
}

double FromGramsForce(double gramsForce, int unit)
{
    switch (unit) {
    case CEngineHardnessCommon::kUnitMilliNewton:
        return gramsForce * CEngineHardnessCommon::kGravity;
    case CEngineHardnessCommon::kUnitNewton:
        return gramsForce / 1000 * CEngineHardnessCommon::kGravity;
    case CEngineHardnessCommon::kUnitKilogramForce:
        return gramsForce / 1000;
    default:
        return gramsForce;
    }
}

} // namespace

CEngineHardnessCommon::~CEngineHardnessCommon() = default;

double CEngineHardnessCommon::GetConvertUnitTestForce(double value, int fromUnit, int toUnit)
{
    // Skips the way through grams-force, whose rounding could change the last digits.
    if (fromUnit == toUnit)
        return value;
    return FromGramsForce(ToGramsForce(value, fromUnit), toUnit);
}

std::wstring CEngineHardnessCommon::GetTestForceUnitString(int unit)
{
    switch (unit) {
    case kUnitMilliNewton:
        return L"mN";
    case kUnitGramForce:
        return L"gf";
    case kUnitNewton:
        return L"N";
    case kUnitKilogramForce:
        return L"kgf";
    default:
        return {};
    }
}

double CEngineHardnessCommon::GetHVFromDistance(double diagonal, double force, double constant, double angle)
{
    if (diagonal == 0)
        return -1;
    // With 1000 gf, a diagonal of 0.1 mm, constant 0.102 and 136 degrees: 2 * 0.102 * 9.80665 *
    // 0.92718 / 0.01 is about 185.5.
    return 2 * constant * Newtons(force) * HalfAngleSine(angle) / (diagonal * diagonal);
}

double CEngineHardnessCommon::GetDistanceFromHV(double hv, double force, double constant, double angle)
{
    if (hv == 0)
        return -1;
    // The root is in millimetres and the factor 1000 makes it micrometres, so a result has to be
    // divided by 1000 before it goes back into GetHVFromDistance.
    return std::sqrt(2 * constant * Newtons(force) * HalfAngleSine(angle) / hv) * 1000;
}

double CEngineHardnessCommon::GetHKFromDistance(double diagonal, double force)
{
    if (diagonal == 0)
        return -1;
    // 1000 gf and 0.1 mm give 9.80665 * 1.451 / 0.01, about 1423.
    return Newtons(force) * kKnoopConstant / (diagonal * diagonal);
}

double CEngineHardnessCommon::GetDistanceFromHK(double hk, double force)
{
    if (hk == 0)
        return -1;
    return std::sqrt(Newtons(force) * kKnoopConstant / hk) * 1000;
}

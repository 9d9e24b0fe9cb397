#pragma once
// CEngineHardnessCommon: the static formulas of micro-hardness work: test-force
// unit conversion, Vickers and Knoop hardness from an indentation diagonal, and
// the diagonal that gives a hardness. The forward formulas take the diagonal in
// millimetres and the force in grams-force; the inverses return micrometres.
//
// Test-force unit codes: 1 "mN", 2 "gf", 3 "N", 4 "kgf"; g = 9.80665, so
// 1 gf = 9.80665 mN and 1 kgf = 1000 gf.

#include "Engine/Foundation/EngineExport.h"

#include <string>

class ENGINE_API CEngineHardnessCommon
{
public:
    static constexpr int kUnitMilliNewton = 1;
    static constexpr int kUnitGramForce = 2;
    static constexpr int kUnitNewton = 3;
    static constexpr int kUnitKilogramForce = 4;
    // Standard acceleration of gravity, m/s².
    static constexpr double kGravity = 9.80665;
    // ISO 4545's Knoop constant, 0.102 / 0.07028.
    static constexpr double kKnoopConstant = 1.451;

    virtual ~CEngineHardnessCommon();

    // The value in the to-unit; the value itself when both codes are equal.
    // Codes other than 1, 3 and 4 count as grams-force.
    static double GetConvertUnitTestForce(double value, int fromUnit, int toUnit);
    // "mN", "gf", "N", "kgf"; empty for other codes.
    static std::wstring GetTestForceUnitString(int unit);

    // Vickers hardness of a diagonal (mm) under a force (gf), with the formula
    // constant and the indenter's face angle in degrees (ISO 6507-1: 0.102, 136);
    // -1 for a diagonal of 0.
    static double GetHVFromDistance(double diagonal, double force, double constant, double angle);
    // The diagonal (µm) of hardness hv; -1 for hv 0.
    static double GetDistanceFromHV(double hv, double force, double constant, double angle);
    // Knoop hardness of the long diagonal (mm) under a force (gf); -1 for a
    // diagonal of 0.
    static double GetHKFromDistance(double diagonal, double force);
    // The long diagonal (µm) of hardness hk; -1 for hk 0.
    static double GetDistanceFromHK(double hk, double force);
};

#pragma once
// CEngineArithmeticCommon: angle arithmetic and coordinate conversions. It holds
// no data; build one on the stack or call the static members. Angles are degrees
// except the radian side of the conversions and the spherical coordinates,
// which travel in a CKyPoint3D as (r, theta, phi) in radians.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3D.h"

class ENGINE_API CEngineArithmeticCommon
{
public:
    CEngineArithmeticCommon() = default;
    CEngineArithmeticCommon(const CEngineArithmeticCommon&) {}
    CEngineArithmeticCommon& operator=(const CEngineArithmeticCommon&) { return *this; }
    virtual ~CEngineArithmeticCommon();

    double ConvertRadianToDegree(const double& radians) const;
    double ConvertDegreeToRadian(const double& degrees) const;

    // The same direction counted the other way round: 360 - a, brought once
    // into 0..360 (0 gives 360, 360 gives 0).
    static double ConvertAngleDirection(double degrees);

    // Whole degrees (floored), whole minutes and the seconds with their full
    // fraction; no rounding or carry between the parts.
    static void ConvertDegreeToDMS(const double& degrees, int& deg, int& min, double& sec);

    // 1 when the direction lies on the arc from start turning by sweep (either
    // sign), bounds included.
    int IsIncludedAngle(const double& start, const double& sweep, const double& angle) const;

    // (x, y, z) to (r, theta, phi): theta the azimuth from the x axis in
    // (-pi, pi], phi the elevation above the x-y plane.
    CKyPoint3D ConvertToPolarCoordinate(CKyPoint3D cartesian) const;
    CKyPoint3D ConvertPolarToCartesianCoordinate(CKyPoint3D polar) const;
};

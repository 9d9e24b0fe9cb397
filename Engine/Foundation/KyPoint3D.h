#pragma once
// CKyPoint3D: one point in image pixels (x to the right, y downward from the
// top row) with a third coordinate z (a height, or 0). A plain value: copy it
// freely. Points compare equal within 1e-8 per coordinate.

#include "Engine/Foundation/EngineExport.h"

#include <type_traits>

class ENGINE_API CKyPoint3D
{
public:
    // Two coordinates closer than this are the same coordinate.
    static constexpr double kTolerance = 1e-8;

    CKyPoint3D() = default;
    CKyPoint3D(int x, int y, int z);
    CKyPoint3D(float x, float y, float z);
    CKyPoint3D(double x, double y, double z);
    // Mixed argument types, such as (x, y, 0) with double x and y.
    template <typename X, typename Y, typename Z>
        requires(std::is_arithmetic_v<X> && std::is_arithmetic_v<Y> && std::is_arithmetic_v<Z>)
    CKyPoint3D(X x, Y y, Z z)
        : x(static_cast<double>(x)), y(static_cast<double>(y)), z(static_cast<double>(z))
    {
    }
    CKyPoint3D(const CKyPoint3D&) = default;
    CKyPoint3D& operator=(const CKyPoint3D&) = default;

    CKyPoint3D operator+(const CKyPoint3D& other) const;
    CKyPoint3D operator-(const CKyPoint3D& other) const;
    CKyPoint3D& operator+=(const CKyPoint3D& other);
    int operator==(const CKyPoint3D& other) const;
    int operator!=(const CKyPoint3D& other) const;

    double GetX() const { return x; }
    double GetY() const { return y; }
    double GetZ() const { return z; }
    void SetX(double value) { x = value; }
    void SetY(double value) { y = value; }
    void SetZ(double value) { z = value; }
    void SetPoint(double newX, double newY, double newZ);

    // Turns the point about the centre by an angle in degrees; a positive angle
    // turns clockwise on the screen (y grows downward). z is kept.
    void RotatePoint(const CKyPoint3D& center, const double& angle);
    CKyPoint3D RotatePointDuplicate(const CKyPoint3D& center, const double& angle) const;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

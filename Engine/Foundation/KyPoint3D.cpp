/*
 * Does coordinate-wise arithmetic, comparison within a tolerance and rotation in the xy plane on
 * points held as three doubles. The inequality test negates the equality test, and the in-place
 * rotation assigns the result of the copying one, so each pair shares a single rule.
 */
#include "Engine/Foundation/KyPoint3D.h"

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

} // namespace

CKyPoint3D::CKyPoint3D(int x, int y, int z) : x(x), y(y), z(z) {}

CKyPoint3D::CKyPoint3D(float x, float y, float z) : x(x), y(y), z(z) {}

CKyPoint3D::CKyPoint3D(double x, double y, double z) : x(x), y(y), z(z) {}

CKyPoint3D CKyPoint3D::operator+(const CKyPoint3D& other) const
{
    return CKyPoint3D(x + other.x, y + other.y, z + other.z);
}

CKyPoint3D CKyPoint3D::operator-(const CKyPoint3D& other) const
{
    return CKyPoint3D(x - other.x, y - other.y, z - other.z);
}

CKyPoint3D& CKyPoint3D::operator+=(const CKyPoint3D& other)
{
    x += other.x;
    y += other.y;
    z += other.z;
    return *this;
}

// Closeness does not chain: x values 0, 0.8e-8 and 1.6e-8 match their neighbours, but the first
// and last differ. A NaN coordinate equals nothing, itself included.
int CKyPoint3D::operator==(const CKyPoint3D& other) const
{
    return std::fabs(x - other.x) <= kTolerance && std::fabs(y - other.y) <= kTolerance &&
           std::fabs(z - other.z) <= kTolerance;
}

int CKyPoint3D::operator!=(const CKyPoint3D& other) const
{
    return !(*this == other);
}

void CKyPoint3D::SetPoint(double newX, double newY, double newZ)
{
    x = newX;
    y = newY;
    z = newZ;
}

// The whole result is computed before the assignment, so center may be this very point.
void CKyPoint3D::RotatePoint(const CKyPoint3D& center, const double& angle)
{
    *this = RotatePointDuplicate(center, angle);
}

CKyPoint3D CKyPoint3D::RotatePointDuplicate(const CKyPoint3D& center, const double& angle) const
{
    const double radians = angle * kPi / 180.0;
    const double s = std::sin(radians);
    const double c = std::cos(radians);
    const double dx = x - center.x;
    const double dy = y - center.y;
    // Turning (10, 0) about the origin by 90 gives s = 1 and c near 0, hence about (0, 10), below
    // the centre on screen.
    return CKyPoint3D(center.x + c * dx - s * dy, center.y + s * dx + c * dy, z);
}

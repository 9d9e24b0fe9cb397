/*
 * Builds, compares, resizes and measures rectangles stored as four independent edges. Edges are
 * never reordered, so a rectangle may be inverted, and the methods differ in how they take that:
 * the size methods use absolute differences, while the point test finds nothing inside.
 */
#include "Engine/Foundation/KyRect.h"

#include <cmath>

CKyRect::CKyRect(int left, int top, int right, int bottom) : left(left), right(right), top(top), bottom(bottom)
{
}

CKyRect::CKyRect(float left, float top, float right, float bottom)
    : left(left), right(right), top(top), bottom(bottom)
{
}

CKyRect::CKyRect(double left, double top, double right, double bottom)
    : left(left), right(right), top(top), bottom(bottom)
{
}

int CKyRect::operator==(const CKyRect& other) const
{
    return left == other.left && right == other.right && top == other.top && bottom == other.bottom;
}

int CKyRect::operator!=(const CKyRect& other) const
{
    return !(*this == other);
}

void CKyRect::SetRect(const double& newLeft, const double& newTop, const double& newRight,
                      const double& newBottom)
{
    left = newLeft;
    top = newTop;
    right = newRight;
    bottom = newBottom;
}

void CKyRect::InflateRect(int d)
{
    // The cast selects the double overload; a plain int would call this method again without end.
    InflateRect(static_cast<double>(d));
}

void CKyRect::InflateRect(double d)
{
    InflateRect(d, d, d, d);
}

void CKyRect::InflateRect(double l, double t, double r, double b)
{
    // Negative amounts shrink the rectangle, and nothing stops edges from crossing: left 0 and
    // right 4 inflated by -3 become 3 and 1.
    left -= l;
    top -= t;
    right += r;
    bottom += b;
}

void CKyRect::DeflateRect(double l, double t, double r, double b)
{
    left += l;
    top += t;
    right -= r;
    bottom -= b;
}

double CKyRect::Width() const
{
    // An inverted rectangle still gives a positive size: left 3 and right 1 yield 2.
    return std::fabs(right - left);
}

double CKyRect::Height() const
{
    return std::fabs(bottom - top);
}

CKyPoint3D CKyRect::CenterPoint() const
{
    return CKyPoint3D((left + right) / 2.0, (top + bottom) / 2.0, 0.0);
}

int CKyRect::PtInRect(const CKyPoint3D& point) const
{
    // Half-open edges let adjoining rectangles share a border without both claiming a point: x =
    // 10 lies outside 0..10 but inside 10..20.
    return left <= point.x && point.x < right && top <= point.y && point.y < bottom;
}

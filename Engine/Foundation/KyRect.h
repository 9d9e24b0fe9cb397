#pragma once
// CKyRect: an axis-parallel rectangle of doubles in image pixels (bounding
// boxes, areas of interest). Constructors take (left, top, right, bottom);
// nothing keeps left <= right or top <= bottom. Rectangles compare exactly.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3D.h"

#include <type_traits>

class ENGINE_API CKyRect
{
public:
    CKyRect() = default;
    CKyRect(int left, int top, int right, int bottom);
    CKyRect(float left, float top, float right, float bottom);
    CKyRect(double left, double top, double right, double bottom);
    // Mixed argument types.
    template <typename L, typename T, typename R, typename B>
        requires(std::is_arithmetic_v<L> && std::is_arithmetic_v<T> && std::is_arithmetic_v<R> &&
                 std::is_arithmetic_v<B>)
    CKyRect(L l, T t, R r, B b)
        : left(static_cast<double>(l)), right(static_cast<double>(r)), top(static_cast<double>(t)),
          bottom(static_cast<double>(b))
    {
    }
    CKyRect(const CKyRect&) = default;
    CKyRect& operator=(const CKyRect&) = default;

    int operator==(const CKyRect& other) const;
    int operator!=(const CKyRect& other) const;

    double GetLeft() const { return left; }
    double GetTop() const { return top; }
    double GetRight() const { return right; }
    double GetBottom() const { return bottom; }
    void SetLeft(const double& value) { left = value; }
    void SetTop(const double& value) { top = value; }
    void SetRight(const double& value) { right = value; }
    void SetBottom(const double& value) { bottom = value; }
    void SetRect(const double& newLeft, const double& newTop, const double& newRight, const double& newBottom);

    void InflateRect(int d);
    void InflateRect(double d);
    void InflateRect(double l, double t, double r, double b);
    void DeflateRect(double l, double t, double r, double b);

    double Width() const;
    double Height() const;
    CKyPoint3D CenterPoint() const;
    // Half-open: the right and bottom edges are outside; z is ignored.
    int PtInRect(const CKyPoint3D& point) const;

    // Storage order.
    double left = 0.0;
    double right = 0.0;
    double top = 0.0;
    double bottom = 0.0;
};

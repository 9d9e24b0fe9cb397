#pragma once
// CEngineDrawObjectRectangle (kind 7): a rectangle of any orientation given by
// five points. The first two give one side (the base line); of the other
// three, the one farthest from the base line gives the opposite side and the
// remaining two the end sides. Completion caches the corners it finds (up to
// four, in order around the rectangle) in the vertex list, which the view
// test and the hit test use; drawing and the bounds derive them again. The
// rectangle measurement builds on it.

#include "Engine/Draw/EngineDrawObjectBase.h"

class ENGINE_API CEngineDrawObjectRectangle : public CEngineDrawObjectBase
{
public:
    static constexpr int kType = 7;

    CEngineDrawObjectRectangle();
    CEngineDrawObjectRectangle(const CEngineDrawObjectRectangle& other) = default;
    CEngineDrawObjectRectangle& operator=(const CEngineDrawObjectRectangle& other) = default;
    ~CEngineDrawObjectRectangle() override;

    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    // Always 1 while the rectangle is entered.
    int IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin, double angle) override;
    int IsValidMultiPoints() override;
    // The corners' extent once complete; all zero before.
    CKyRect GetBoundRect() override;
    int HitTest(CKyPoint3DArray& region, int pointMode) override;
    // Exactly five points fill the vertex list and complete the rectangle,
    // however many corners exist.
    int Completion() override;
    int GetCompletionPoints() override;
    // A copy has the points, and an empty vertex list until its Completion.
    CEngineDrawObjectBase* AllocateObject(int copy) override;

    CKyPoint3DArray GetVertex() const { return m_vertex; }

    // The side lines of five points, each a pair of points: the base line
    // through the first two; the opposite side, parallel to it, through the
    // one of the other three farthest from it (the earliest of equally far
    // ones); the first and second end sides, square to the base, through the
    // remaining two in their order.
    struct Sides
    {
        CKyPoint3DArray base;
        CKyPoint3DArray opposite;
        CKyPoint3DArray first;
        CKyPoint3DArray second;
        CKyPoint3D oppositePoint;
        CKyPoint3D firstPoint;
        CKyPoint3D secondPoint;
    };
    // false, with sides untouched, for any number of points but five.
    static bool SidesOf(const CKyPoint3DArray& points, Sides& sides);
    // The corners of five points, in order: base and first side point,
    // opposite and first side point, opposite and second side point, base and
    // second side point; a pair of lines that does not cross gives none. None
    // for any other number of points.
    static CKyPoint3DArray Corners(const CKyPoint3DArray& points);

private:
    CKyPoint3DArray m_vertex;
};

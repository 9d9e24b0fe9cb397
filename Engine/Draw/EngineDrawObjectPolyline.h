#pragma once
// CEngineDrawObjectPolyline (kind 5): an open chain of straight edges through
// its points in their order. Nothing is fitted; the polygon is its twin. The
// polyline measurements build on it.

#include "Engine/Draw/EngineDrawObjectBase.h"

class ENGINE_API CEngineDrawObjectPolyline : public CEngineDrawObjectBase
{
public:
    static constexpr int kType = 5;

    CEngineDrawObjectPolyline();
    CEngineDrawObjectPolyline(const CEngineDrawObjectPolyline& other) = default;
    CEngineDrawObjectPolyline& operator=(const CEngineDrawObjectPolyline& other) = default;
    ~CEngineDrawObjectPolyline() override;

    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    int IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin, double angle) override;
    int IsValidMultiPoints() override;
    // The points' extent once complete; all zero before.
    CKyRect GetBoundRect() override;
    int HitTest(CKyPoint3DArray& region, int pointMode) override;
    // Complete from two points on; more may be added afterwards.
    int Completion() override;
    int GetCompletionPoints() override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
};

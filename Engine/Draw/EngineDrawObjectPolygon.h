#pragma once
// CEngineDrawObjectPolygon (kind 6): a chain of straight edges through its
// points, closed from the last point back to the first. Nothing is fitted; the
// polyline is its twin. The polygon measurements build on it.

#include "Engine/Draw/EngineDrawObjectBase.h"

class ENGINE_API CEngineDrawObjectPolygon : public CEngineDrawObjectBase
{
public:
    static constexpr int kType = 6;

    CEngineDrawObjectPolygon();
    CEngineDrawObjectPolygon(const CEngineDrawObjectPolygon& other) = default;
    CEngineDrawObjectPolygon& operator=(const CEngineDrawObjectPolygon& other) = default;
    ~CEngineDrawObjectPolygon() override;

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

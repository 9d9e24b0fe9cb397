#pragma once
// CEngineDrawObjectCircle (kind 3): the circle fitted through its points, the
// circle through three of them or the least-squares circle of more. Centre and
// radius are fitted again by every operation. The circle measurements build
// on it.

#include "Engine/Draw/EngineDrawObjectBase.h"

class ENGINE_API CEngineDrawObjectCircle : public CEngineDrawObjectBase
{
public:
    static constexpr int kType = 3;

    CEngineDrawObjectCircle();
    CEngineDrawObjectCircle(const CEngineDrawObjectCircle& other) = default;
    CEngineDrawObjectCircle& operator=(const CEngineDrawObjectCircle& other) = default;
    ~CEngineDrawObjectCircle() override;

    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    int IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin, double angle) override;
    int IsValidMultiPoints() override;
    // The square about the fitted circle once complete; all zero before.
    CKyRect GetBoundRect() override;
    // A point inside the region, or the circle line crossing a side of it; the
    // inside of the circle does not hit.
    int HitTest(CKyPoint3DArray& region, int pointMode) override;
    int Completion() override;
    int GetCompletionPoints() override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
};

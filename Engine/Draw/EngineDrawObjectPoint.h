#pragma once
// CEngineDrawObjectPoint (kind 1): a marked position in the image, drawn as a
// small cross at the mean of its points. One point completes it.

#include "Engine/Draw/EngineDrawObjectBase.h"

class ENGINE_API CEngineDrawObjectPoint : public CEngineDrawObjectBase
{
public:
    static constexpr int kType = 1;
    // Half the length of the cross's arms in target pixels.
    static constexpr double kCrossHalfLength = 4.0;

    CEngineDrawObjectPoint();
    CEngineDrawObjectPoint(const CEngineDrawObjectPoint& other) = default;
    CEngineDrawObjectPoint& operator=(const CEngineDrawObjectPoint& other) = default;
    ~CEngineDrawObjectPoint() override;

    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    int IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin, double angle) override;
    int IsValidMultiPoints() override;
    // Zero size at the mean of the points; all zero without points.
    CKyRect GetBoundRect() override;
    // The first vertex inside the region, else kHitWhole when the mean is inside.
    int HitTest(CKyPoint3DArray& region, int pointMode) override;
    int Completion() override;
    int GetCompletionPoints() override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
};

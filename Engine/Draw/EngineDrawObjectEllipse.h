#pragma once
// CEngineDrawObjectEllipse (kind 4): the ellipse fitted through five or more
// points, drawn turned by its fitted angle (counter-clockwise on the screen).
// Centre, semi-axes and angle are fitted again by every operation. The
// ellipse measurements build on it.

#include "Engine/Draw/EngineDrawObjectBase.h"

class ENGINE_API CEngineDrawObjectEllipse : public CEngineDrawObjectBase
{
public:
    static constexpr int kType = 4;

    CEngineDrawObjectEllipse();
    CEngineDrawObjectEllipse(const CEngineDrawObjectEllipse& other) = default;
    CEngineDrawObjectEllipse& operator=(const CEngineDrawObjectEllipse& other) = default;
    ~CEngineDrawObjectEllipse() override;

    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    int IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin, double angle) override;
    int IsValidMultiPoints() override;
    // The square of half side a + b about the fitted centre, whatever the
    // angle, once complete; all zero before.
    CKyRect GetBoundRect() override;
    int HitTest(CKyPoint3DArray& region, int pointMode) override;
    int Completion() override;
    int GetCompletionPoints() override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
};

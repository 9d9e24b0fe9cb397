#pragma once
// CEngineDrawOverlayObjectCircle (kind 92): an overlay chart drawing concentric circles about its centre, circle k of radius k times the set
// radius.
// It holds only its centre in image pixels; everything it draws, and whether,
// comes from the process-wide overlay chart settings at each draw. Overlays are
// never picked: no bounds, every hit test misses.

#include "Engine/Draw/EngineDrawObjectBase.h"

class ENGINE_API CEngineDrawOverlayObjectCircle : public CEngineDrawObjectBase
{
public:
    static constexpr int kType = 92;

    explicit CEngineDrawOverlayObjectCircle(CKyPoint3D centre);
    CEngineDrawOverlayObjectCircle(const CEngineDrawOverlayObjectCircle& other) = default;
    CEngineDrawOverlayObjectCircle& operator=(const CEngineDrawOverlayObjectCircle& other) = default;
    ~CEngineDrawOverlayObjectCircle() override;

    // The angle and the render type are not used.
    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    // Always inside the view.
    int IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin, double angle) override;
    int IsValidMultiPoints() override;
    CKyRect GetBoundRect() override;
    int HitTest(CKyPoint3DArray& region, int pointMode) override;
    int Completion() override;
    int GetCompletionPoints() override;
    // A new chart of this kind at this one's centre; std::invalid_argument
    // when this one has no point.
    CEngineDrawObjectBase* AllocateObject(int copy) override;
};

#pragma once
// CEngineDrawObjectLine (kind 2): the straight line fitted through its points,
// with the usual two points the segment between them. Either end may carry an
// arrowhead. The line keeps no geometry of its own: every operation fits it
// again from the points. The line-based measurements build on it.

#include "Engine/Draw/EngineDrawObjectBase.h"

class ENGINE_API CEngineDrawObjectLine : public CEngineDrawObjectBase
{
public:
    static constexpr int kType = 2;

    CEngineDrawObjectLine();
    CEngineDrawObjectLine(const CEngineDrawObjectLine& other) = default;
    CEngineDrawObjectLine& operator=(const CEngineDrawObjectLine& other) = default;
    ~CEngineDrawObjectLine() override;

    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    int IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin, double angle) override;
    int IsValidMultiPoints() override;
    // The points' extent once complete; all zero before.
    CKyRect GetBoundRect() override;
    int HitTest(CKyPoint3DArray& region, int pointMode) override;
    // Complete once two distinct points give a line.
    int Completion() override;
    int GetCompletionPoints() override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;

    virtual void SetShowStartCap(int show);
    virtual int GetShowStartCap();
    virtual void SetShowEndCap(int show);
    virtual int GetShowEndCap();

private:
    int m_showStartCap = 0;
    int m_showEndCap = 0;
};

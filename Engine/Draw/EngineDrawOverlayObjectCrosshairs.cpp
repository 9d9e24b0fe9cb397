/*
 * Draws one vertical and one horizontal line through the object's centre, right across the paint
 * target. The object holds a centre point and is complete from construction. Draw takes the show
 * flag, colour and weight from the shared overlay settings at each call, so the object itself
 * stores none of them.
 */
#include "Engine/Draw/EngineDrawOverlayObjectCrosshairs.h"

#include "Engine/Draw/KyDrawTarget.h"
#include "Engine/Draw/OverlayDrawing.h"
#include "Engine/Foundation/EngineDrawOverlayProperties.h"

#include <QPainter>

CEngineDrawOverlayObjectCrosshairs::CEngineDrawOverlayObjectCrosshairs(CKyPoint3D centre)
{
    m_type = kType;
    m_status = kStatusComplete;
    // AllocateObject reads point 0 without a check, so the constructor has to put it there.
    m_points.Add(centre);
}

CEngineDrawOverlayObjectCrosshairs::~CEngineDrawOverlayObjectCrosshairs() = default;

void CEngineDrawOverlayObjectCrosshairs::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double, int)
{
    const CEngineDrawOverlayProperties& settings = OverlayDrawing::Settings();
    if (!settings.IsCrosshairsShow())
        return;
    const QSizeF size = KyDraw::TargetSize(painter);
    QPointF c;
    if (!OverlayDrawing::Centre(*this, zoom, origin, c))
        return;
    OverlayDrawing drawing(painter, settings.GetCrosshairsLineColor(), settings.GetCrosshairsLineWeight());
    // Both lines run from 0 to the full target size, so zoom and origin move the crossing point
    // but do not change the lines' length.
    drawing.ShadowedLine(QPointF(c.x(), 0.0), QPointF(c.x(), size.height()));
    drawing.ShadowedLine(QPointF(0.0, c.y()), QPointF(size.width(), c.y()));
}

int CEngineDrawOverlayObjectCrosshairs::IsValidViewPort(QSizeF&, double, CKyPoint3D, double)
{
    return 1;
}

int CEngineDrawOverlayObjectCrosshairs::IsValidMultiPoints()
{
    return 0;
}

CKyRect CEngineDrawOverlayObjectCrosshairs::GetBoundRect()
{
    return CEngineDrawObjectBase::GetBoundRect();
}

int CEngineDrawOverlayObjectCrosshairs::HitTest(CKyPoint3DArray&, int)
{
    return kHitNone;
}

int CEngineDrawOverlayObjectCrosshairs::Completion()
{
    SetStatus(kStatusComplete);
    return 1;
}

int CEngineDrawOverlayObjectCrosshairs::GetCompletionPoints()
{
    return 0;
}

CEngineDrawObjectBase* CEngineDrawOverlayObjectCrosshairs::AllocateObject(int)
{
    // The new object gets just the centre; type and status are set again by the constructor.
    return new CEngineDrawOverlayObjectCrosshairs(m_points.GetAt(0));
}

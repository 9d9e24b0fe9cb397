/*
 * Draws evenly spaced rings around a single image point. The constructor stores that point and
 * sets the complete status at once, so no entry of points comes before drawing. Draw leaves early
 * when the chart is switched off or its centre cannot be mapped to the view.
 */
#include "Engine/Draw/EngineDrawOverlayObjectCircle.h"

#include "Engine/Draw/OverlayDrawing.h"
#include "Engine/Foundation/EngineDrawOverlayProperties.h"

#include <QPainter>

CEngineDrawOverlayObjectCircle::CEngineDrawOverlayObjectCircle(CKyPoint3D centre)
{
    m_type = kType;
    m_status = kStatusComplete;
    m_points.Add(centre);
}

CEngineDrawOverlayObjectCircle::~CEngineDrawOverlayObjectCircle() = default;

void CEngineDrawOverlayObjectCircle::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double, int)
{
    const CEngineDrawOverlayProperties& settings = OverlayDrawing::Settings();
    if (!settings.IsCircleShow())
        return;
    QPointF c;
    if (!OverlayDrawing::Centre(*this, zoom, origin, c))
        return;
    OverlayDrawing drawing(painter, settings.GetCircleLineColor(), settings.GetCircleLineWeight());
    // The radius is converted from its set unit to image pixels here; the zoom is applied when the
    // rings are drawn.
    const double radius =
        OverlayDrawing::LengthInPixels(*this, settings.GetCircleRadius(), settings.GetCircleRadiusUnit());
    painter.setPen(drawing.LinePen());
    // With a radius of 50 pixels, zoom 2 and count 3 the rings measure 100, 200 and 300; a count
    // of 0 draws none.
    for (int k = 1; k <= settings.GetCircleCount(); ++k)
        painter.drawEllipse(c, k * radius * zoom, k * radius * zoom);
}

int CEngineDrawOverlayObjectCircle::IsValidViewPort(QSizeF&, double, CKyPoint3D, double)
{
    return 1;
}

int CEngineDrawOverlayObjectCircle::IsValidMultiPoints()
{
    return 0;
}

CKyRect CEngineDrawOverlayObjectCircle::GetBoundRect()
{
    return CEngineDrawObjectBase::GetBoundRect();
}

int CEngineDrawOverlayObjectCircle::HitTest(CKyPoint3DArray&, int)
{
    return kHitNone;
}

int CEngineDrawOverlayObjectCircle::Completion()
{
    SetStatus(kStatusComplete);
    return 1;
}

int CEngineDrawOverlayObjectCircle::GetCompletionPoints()
{
    return 0;
}

CEngineDrawObjectBase* CEngineDrawOverlayObjectCircle::AllocateObject(int)
{
    return new CEngineDrawOverlayObjectCircle(m_points.GetAt(0));
}

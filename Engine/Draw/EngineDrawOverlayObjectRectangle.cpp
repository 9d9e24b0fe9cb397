/*
 * Draws a set of nested rectangles around the object's centre, each one step larger than the one
 * before. Step sizes, count, colour and weight come from the shared overlay settings at each Draw;
 * the object supplies the centre.
 */
#include "Engine/Draw/EngineDrawOverlayObjectRectangle.h"

#include "Engine/Draw/OverlayDrawing.h"
#include "Engine/Foundation/EngineDrawOverlayProperties.h"

#include <QPainter>

CEngineDrawOverlayObjectRectangle::CEngineDrawOverlayObjectRectangle(CKyPoint3D centre)
{
    m_type = kType;
    m_status = kStatusComplete;
    m_points.Add(centre);
}

CEngineDrawOverlayObjectRectangle::~CEngineDrawOverlayObjectRectangle() = default;

void CEngineDrawOverlayObjectRectangle::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double, int)
{
    const CEngineDrawOverlayProperties& settings = OverlayDrawing::Settings();
    if (!settings.IsRectangleShow())
        return;
    QPointF c;
    if (!OverlayDrawing::Centre(*this, zoom, origin, c))
        return;
    OverlayDrawing drawing(painter, settings.GetRectangleLineColor(), settings.GetRectangleLineWeight());
    // One unit serves width and height.
    const int unit = settings.GetRectangleHeightUnit();
    const double width = OverlayDrawing::LengthInPixels(*this, settings.GetRectangleWidth(), unit);
    const double height = OverlayDrawing::LengthInPixels(*this, settings.GetRectangleHeight(), unit);
    // Starts at 1, since k = 0 would be a rectangle without size; a count of 0 draws nothing.
    for (int k = 1; k <= settings.GetRectangleCount(); ++k) {
        // The reach is measured from the centre to a side, so the configured width is half of the
        // first rectangle's: 50 by 30 pixels at zoom 2 gives a reach of 100 by 60 and a rectangle
        // of 200 by 120.
        const QPointF reach(k * width * zoom, k * height * zoom);
        // The shadow goes down first, one unit right and below, so that the coloured outline lies
        // on top of it.
        painter.setPen(drawing.ShadowPen());
        painter.drawRect(QRectF(c - reach + QPointF(1, 1), c + reach + QPointF(1, 1)));
        painter.setPen(drawing.LinePen());
        painter.drawRect(QRectF(c - reach, c + reach));
    }
}

int CEngineDrawOverlayObjectRectangle::IsValidViewPort(QSizeF&, double, CKyPoint3D, double)
{
    return 1;
}

int CEngineDrawOverlayObjectRectangle::IsValidMultiPoints()
{
    return 0;
}

CKyRect CEngineDrawOverlayObjectRectangle::GetBoundRect()
{
    return CEngineDrawObjectBase::GetBoundRect();
}

int CEngineDrawOverlayObjectRectangle::HitTest(CKyPoint3DArray&, int)
{
    return kHitNone;
}

int CEngineDrawOverlayObjectRectangle::Completion()
{
    SetStatus(kStatusComplete);
    return 1;
}

int CEngineDrawOverlayObjectRectangle::GetCompletionPoints()
{
    return 0;
}

CEngineDrawObjectBase* CEngineDrawOverlayObjectRectangle::AllocateObject(int)
{
    return new CEngineDrawOverlayObjectRectangle(m_points.GetAt(0));
}

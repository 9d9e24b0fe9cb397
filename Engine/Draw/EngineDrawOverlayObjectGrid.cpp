/*
 * Draws a grid of lines that spreads outwards from the object's centre and spans the whole paint
 * target. Spacing, counts, colour and weight come from the shared overlay settings at each Draw,
 * while the object supplies the centre. Spacings are turned into pixels once, then multiplied by
 * the zoom for each line.
 */
#include "Engine/Draw/EngineDrawOverlayObjectGrid.h"

#include "Engine/Draw/KyDrawTarget.h"
#include "Engine/Draw/OverlayDrawing.h"
#include "Engine/Foundation/EngineDrawOverlayProperties.h"

#include <QPainter>

CEngineDrawOverlayObjectGrid::CEngineDrawOverlayObjectGrid(CKyPoint3D centre)
{
    m_type = kType;
    m_status = kStatusComplete;
    m_points.Add(centre);
}

CEngineDrawOverlayObjectGrid::~CEngineDrawOverlayObjectGrid() = default;

void CEngineDrawOverlayObjectGrid::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double, int)
{
    const CEngineDrawOverlayProperties& settings = OverlayDrawing::Settings();
    if (!settings.IsGridShow())
        return;
    const QSizeF size = KyDraw::TargetSize(painter);
    QPointF c;
    if (!OverlayDrawing::Centre(*this, zoom, origin, c))
        return;
    OverlayDrawing drawing(painter, settings.GetGridLineColor(), settings.GetGridLineWeight());
    // One unit serves both spacings.
    const int unit = settings.GetGridHeightUnit();
    const double width = OverlayDrawing::LengthInPixels(*this, settings.GetGridWidth(), unit);
    const double height = OverlayDrawing::LengthInPixels(*this, settings.GetGridHeight(), unit);
    // The two lambdas fix the far ends of a line, so the loops below have one coordinate to work
    // out.
    const auto vertical = [&](double x) { drawing.ShadowedLine(QPointF(x, 0.0), QPointF(x, size.height())); };
    const auto horizontal = [&](double y) { drawing.ShadowedLine(QPointF(0.0, y), QPointF(size.width(), y)); };
    // A count of 0 leaves out the centre line as well, and the two directions are switched off
    // independently.
    if (settings.GetGridWidthCount() != 0) {
        vertical(c.x());
        for (int k = 1; k <= settings.GetGridWidthCount(); ++k) {
            // The count is per side: with a centre at 400, a width of 50 pixels and zoom 2, k = 1
            // gives lines at 300 and 500, and k = 2 at 200 and 600. A count of 5 makes 11 lines
            // with the centre one.
            vertical(c.x() - k * width * zoom);
            vertical(c.x() + k * width * zoom);
        }
    }
    if (settings.GetGridHeightCount() != 0) {
        horizontal(c.y());
        for (int k = 1; k <= settings.GetGridHeightCount(); ++k) {
            horizontal(c.y() - k * height * zoom);
            horizontal(c.y() + k * height * zoom);
        }
    }
}

int CEngineDrawOverlayObjectGrid::IsValidViewPort(QSizeF&, double, CKyPoint3D, double)
{
    return 1;
}

int CEngineDrawOverlayObjectGrid::IsValidMultiPoints()
{
    return 0;
}

CKyRect CEngineDrawOverlayObjectGrid::GetBoundRect()
{
    return CEngineDrawObjectBase::GetBoundRect();
}

int CEngineDrawOverlayObjectGrid::HitTest(CKyPoint3DArray&, int)
{
    return kHitNone;
}

int CEngineDrawOverlayObjectGrid::Completion()
{
    SetStatus(kStatusComplete);
    return 1;
}

int CEngineDrawOverlayObjectGrid::GetCompletionPoints()
{
    return 0;
}

CEngineDrawObjectBase* CEngineDrawOverlayObjectGrid::AllocateObject(int)
{
    // Relies on the point that the constructor added.
    return new CEngineDrawOverlayObjectGrid(m_points.GetAt(0));
}

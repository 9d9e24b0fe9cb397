#pragma once
// OverlayDrawing: what the overlay charts share when they draw: their centre on
// the target (the frame centre in live-video view, else their point), lengths
// in a unit turned into image pixels through the calibration, lines with a faint
// shadow of the opposite colour one pixel to the right (vertical lines) or
// below (horizontal ones), and labels placed about an anchor point.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyDrawTypes.h"
#include "Engine/Foundation/KyPoint3D.h"

#include <QColor>
#include <QFont>
#include <QPen>
#include <QPointF>
#include <QString>

#include <string>

class CEngineDrawObjectBase;
class CEngineDrawOverlayProperties;
class QPainter;

class ENGINE_API OverlayDrawing
{
public:
    static constexpr float kShadowAlpha = 0.2f;

    // The application's overlay settings, which every chart draws from.
    static const CEngineDrawOverlayProperties& Settings();

    // false when there is none: no point and not in live-video view.
    static bool Centre(const CEngineDrawObjectBase& overlay, double zoom, const CKyPoint3D& origin, QPointF& centre);
    // Each of red, green and blue inverted, at alpha 0.2.
    static QColor ShadowOf(const D3DCOLORVALUE& colour);
    // A length in a unit code (-1 pixels) in image pixels of the overlay's view;
    // the length itself without a calibration node or in pixels.
    static double LengthInPixels(const CEngineDrawObjectBase& overlay, double length, int unit);
    // A font of a face at a size in target pixels, normal weight.
    static QFont LabelFont(const std::wstring& face, double size);

    OverlayDrawing(QPainter& painter, const D3DCOLORVALUE& lineColour, double lineWeight);

    // A line with its shadow; only vertical and horizontal lines have one.
    void ShadowedLine(const QPointF& from, const QPointF& to);
    // A line in the line colour alone.
    void Line(const QPointF& from, const QPointF& to);
    const QPen& LinePen() const { return m_line; }
    const QPen& ShadowPen() const { return m_shadow; }
    // A label in a box of no size at the anchor, aligned to it by alignment
    // (Qt::AlignHCenter | Qt::AlignTop: centred below the anchor), first one pixel
    // right and down in the shadow colour.
    void Label(const QString& text, const QPointF& anchor, Qt::Alignment alignment, const D3DCOLORVALUE& colour);

private:
    QPainter& m_painter;
    QPen m_line;
    QPen m_shadow;
};

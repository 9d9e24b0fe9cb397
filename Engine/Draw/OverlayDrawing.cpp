/*
 * Places, measures and strokes overlay charts on a QPainter. The static helpers need no instance:
 * they find the centre, convert lengths and make colours and fonts. An instance builds a line pen
 * and a shadow pen from one colour and weight, and its drawing methods set the painter's pen on
 * each call and leave it changed. The painter is held by reference and must outlive the instance.
 */
#include "Engine/Draw/OverlayDrawing.h"

#include "Engine/Draw/DrawCalibration.h"
#include "Engine/Draw/EngineDrawObjectBase.h"
#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Foundation/EngineApplicationManager.h"

#include <QPainter>

#include <cmath>

namespace {

QPen StrokePen(const QColor& colour, double width)
{
    return QPen(QBrush(colour), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

// The cast is unchecked, so a parent must be a CEngineObjectManager. An overlay without a parent
// gives null, which the callers here test for.
CEngineObjectManager* ManagerOf(const CEngineDrawObjectBase& overlay)
{
    return static_cast<CEngineObjectManager*>(overlay.GetParentManager());
}

} // namespace

const CEngineDrawOverlayProperties& OverlayDrawing::Settings()
{
    return *EngineApplicationManager()->GetEngineOverlayChartPropertiesPtr();
}

bool OverlayDrawing::Centre(const CEngineDrawObjectBase& overlay, double zoom, const CKyPoint3D& origin,
                            QPointF& centre)
{
    CEngineObjectManager* manager = ManagerOf(overlay);
    if (manager != nullptr && manager->IsLiveVideoView()) {
        // In live-video view the overlay's own point is not consulted, so an overlay without
        // points still has a centre.
        const CKyPoint3D c = manager->GetImageCenterPosition(zoom, origin);
        centre = QPointF(c.x, c.y);
        return true;
    }
    auto& object = const_cast<CEngineDrawObjectBase&>(overlay);
    CKyPoint3D p;
    if (!object.GetPoint(0, p))
        return false;
    // Zoom first, then shift: x 100 at zoom 0.5 with origin 20 lands on 70. When there is no
    // point, the return above leaves centre as the caller passed it.
    centre = QPointF(p.x * zoom + origin.x, p.y * zoom + origin.y);
    return true;
}

QColor OverlayDrawing::ShadowOf(const D3DCOLORVALUE& colour)
{
    // The distance from 1 inverts a channel: 0.25 becomes 0.75, while 0.5 stays 0.5. The alpha of
    // the given colour is ignored.
    return ToQColor({std::fabs(colour.r - 1.0f), std::fabs(colour.g - 1.0f), std::fabs(colour.b - 1.0f), kShadowAlpha});
}

double OverlayDrawing::LengthInPixels(const CEngineDrawObjectBase& overlay, double length, int unit)
{
    if (unit == -1 || !DrawCalibration::HasCurrentNode())
        return length;
    CEngineObjectManager* manager = ManagerOf(overlay);
    const int width = manager ? manager->GetImgWidth() : 0;
    const int height = manager ? manager->GetImgHeight() : 0;
    // The size of one pixel is first brought into the unit of length, then divides it: at 0.5
    // units per pixel a length of 10 gives 20 pixels. Zoom is not applied here.
    return length / DrawCalibration::ConvertUnit(DrawCalibration::MicrometresPerPixel(width, height), 1, unit);
}

QFont OverlayDrawing::LabelFont(const std::wstring& face, double size)
{
    QFont font(QString::fromStdWString(face));
    // Qt wants a pixel size above zero, so 0.3, which rounds to 0, becomes 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    font.setStretch(QFont::Unstretched);
    return font;
}

OverlayDrawing::OverlayDrawing(QPainter& painter, const D3DCOLORVALUE& lineColour, double lineWeight)
    : m_painter(painter), m_line(StrokePen(ToQColor(lineColour), lineWeight)),
      m_shadow(StrokePen(ShadowOf(lineColour), lineWeight))
{
    // Set once here and not again by the drawing methods, which rely on both staying in force.
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setBrush(Qt::NoBrush);
}

void OverlayDrawing::ShadowedLine(const QPointF& from, const QPointF& to)
{
    QPointF offset;
    // The comparison is exact, so a line that slants even slightly keeps a null offset and gets no
    // shadow. A line of no length counts as vertical.
    if (from.x() == to.x())
        offset = QPointF(1, 0);
    else if (from.y() == to.y())
        offset = QPointF(0, 1);
    if (!offset.isNull()) {
        // The shadow goes first so that the line covers it where they overlap.
        m_painter.setPen(m_shadow);
        m_painter.drawLine(from + offset, to + offset);
    }
    Line(from, to);
}

void OverlayDrawing::Line(const QPointF& from, const QPointF& to)
{
    m_painter.setPen(m_line);
    m_painter.drawLine(from, to);
}

void OverlayDrawing::Label(const QString& text, const QPointF& anchor, Qt::Alignment alignment,
                           const D3DCOLORVALUE& colour)
{
    // The box has no area, so without TextDontClip the text would be clipped away; the alignment
    // flags alone decide on which side of the anchor it falls.
    const int flags = static_cast<int>(alignment) | Qt::TextDontClip | Qt::TextSingleLine;
    m_painter.setPen(ShadowOf(colour));
    m_painter.drawText(QRectF(anchor + QPointF(1, 1), QSizeF(0, 0)), flags, text);
    m_painter.setPen(ToQColor(colour));
    m_painter.drawText(QRectF(anchor, QSizeF(0, 0)), flags, text);
}

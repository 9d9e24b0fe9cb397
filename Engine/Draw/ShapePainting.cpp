/*
 * Paints outlines, fills and vertex handles in given colours, and builds the paths and the
 * dimension font that shapes use. Chain, Segment and the arrowhead methods only return paths,
 * which a caller then strokes or fills. The painting methods set the painter state they need and
 * do not restore it, so later drawing must set its own pen and brush.
 */
#include "Engine/Draw/ShapePainting.h"

#include "Engine/Foundation/EngineDisplayProperties.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

QPen ShapePainting::Pen(const D3DCOLORVALUE& colour, double width)
{
    // Flat caps end a stroke exactly at its end points, and the miter join keeps corners pointed.
    return QPen(QBrush(ToQColor(colour)), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

void ShapePainting::Stroke(QPainter& painter, const QPainterPath& path, const D3DCOLORVALUE& colour, double width)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // drawPath also fills with the current brush, so a brush left from earlier drawing would fill
    // the shape.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Pen(colour, width));
    painter.drawPath(path);
}

void ShapePainting::Fill(QPainter& painter, const QPainterPath& path, const D3DCOLORVALUE& colour)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, ToQColor(colour));
}

void ShapePainting::Handle(QPainter& painter, const CEngineDisplayProperties& colours, const QPointF& at,
                           double radius, bool mouseOvered)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient runs from top to bottom over a fixed height, whatever the radius. A smaller
    // handle shows only the middle of the ramp, and a larger one continues in the end colours.
    QLinearGradient gradient(at.x(), at.y() - kGradientHalf, at.x(), at.y() + kGradientHalf);
    gradient.setColorAt(0.0, ToQColor(mouseOvered ? colours.GetColorObjectPointMouseoveredGradientS()
                                                  : colours.GetColorObjectPointGradientS()));
    gradient.setColorAt(1.0, ToQColor(mouseOvered ? colours.GetColorObjectPointMouseoveredGradientE()
                                                  : colours.GetColorObjectPointGradientE()));
    // The disc is filled without a pen and the ring is drawn over it without a brush, so the ring
    // keeps its full width and plain colour. The empty brush also stays set for what is drawn
    // next.
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(at, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Pen(mouseOvered ? colours.GetColorObjectPointMouseovered() : colours.GetColorObjectPoint(), 1.0));
    painter.drawEllipse(at, radius, radius);
}

void ShapePainting::Handles(QPainter& painter, const CEngineDisplayProperties& colours,
                            const std::vector<QPointF>& points, double radius, int mouseOveredIndex)
{
    // Later handles cover earlier ones where points lie close together. An index of -1 equals no i
    // and highlights none.
    for (std::size_t i = 0; i < points.size(); ++i)
        Handle(painter, colours, points[i], radius, static_cast<int>(i) == mouseOveredIndex);
}

QFont ShapePainting::DimensionFont(const CEngineDisplayProperties& properties, bool decorations)
{
    QFont font(QString::fromStdWString(properties.GetDIMFontFace()));
    // Qt wants a pixel size above zero, so a size that rounds to 0 becomes 1.
    font.setPixelSize(std::max(1, qRound(properties.GetDIMFontSize())));
    // The weights share their numbers with Qt's, up to 900.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(static_cast<int>(properties.GetDIMFontWeight()), 100, 900)));
    switch (properties.GetDIMFontStyle()) {
    case DWRITE_FONT_STYLE_ITALIC:
        font.setStyle(QFont::StyleItalic);
        break;
    case DWRITE_FONT_STYLE_OBLIQUE:
        font.setStyle(QFont::StyleOblique);
        break;
    default:
        font.setStyle(QFont::StyleNormal);
        break;
    }
    // Indexed by the DirectWrite stretch value: 1 is ultra-condensed, 5 normal and 9
    // ultra-expanded. Entry 0, the undefined stretch, is treated as normal, so the order of the
    // entries must not change.
    static constexpr int kStretches[] = {QFont::Unstretched,   QFont::UltraCondensed, QFont::ExtraCondensed,
                                         QFont::Condensed,     QFont::SemiCondensed,  QFont::Unstretched,
                                         QFont::SemiExpanded,  QFont::Expanded,       QFont::ExtraExpanded,
                                         QFont::UltraExpanded};
    const int stretch = static_cast<int>(properties.GetDIMFontStretch());
    // The range test keeps a stored value outside 0 to 9 from reading past the table.
    font.setStretch(stretch >= 0 && stretch <= 9 ? kStretches[stretch] : QFont::Unstretched);
    if (decorations) {
        font.setUnderline(properties.GetDIMFontUnderline() != 0);
        font.setStrikeOut(properties.GetDIMFontStrike() != 0);
    }
    return font;
}

QPainterPath ShapePainting::Chain(const std::vector<QPointF>& points, bool closed)
{
    QPainterPath path;
    if (points.empty())
        return path;
    // A new path starts at (0, 0), so without this move the first edge would begin there.
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    // Closing the subpath adds the last edge and joins it to the first with a proper corner, where
    // a plain line back to the start would leave two loose ends.
    if (closed)
        path.closeSubpath();
    return path;
}

QPainterPath ShapePainting::Segment(const QPointF& from, const QPointF& to)
{
    QPainterPath path;
    path.moveTo(from);
    path.lineTo(to);
    return path;
}

QPainterPath ShapePainting::Arrowhead(const QPointF& tip, double degrees)
{
    // Drawn pointing down (90 degrees), then turned onto the direction.
    QPainterPath arrow;
    // The tip sits on the origin, so the turn below leaves it in place and swings only the body.
    arrow.moveTo(0.0, 0.0);
    arrow.lineTo(-kArrowHalfWidth, -kArrowLength);
    arrow.lineTo(kArrowHalfWidth, -kArrowLength);
    arrow.closeSubpath();
    QTransform transform;
    // QTransform applies the later call first: the arrow turns about its tip and then moves to its
    // place. In the other order the tip would swing round the target's origin. With y growing
    // downwards, 0 degrees turns the arrow by -90 and it points right.
    transform.translate(tip.x(), tip.y());
    transform.rotate(degrees - 90.0);
    return transform.map(arrow);
}

QPainterPath ShapePainting::LineArrowheads(const QPointF& first, const QPointF& second, bool atFirst, bool atSecond)
{
    QPainterPath arrows;
    const QPointF along = first - second;
    // Two equal ends give no direction, so the path stays empty.
    if (along.isNull())
        return arrows;
    // From the second end towards the first, in degrees.
    const double theta = std::atan2(along.y(), along.x()) * 180.0 / std::numbers::pi;
    // Both heads point outwards. With first at (10, 0) and second at (0, 0), theta is 0: the head
    // at first points right and the one at second, at 180 degrees, points left.
    if (atFirst)
        arrows.addPath(Arrowhead(first, theta));
    if (atSecond)
        arrows.addPath(Arrowhead(second, theta + 180.0));
    return arrows;
}

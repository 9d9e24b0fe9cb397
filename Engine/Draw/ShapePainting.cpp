#include "Engine/Draw/ShapePainting.h"

#include "Engine/Draw/EngineDisplayProperties.h"

#include <QLinearGradient>
#include <QPainter>

QPen ShapePainting::Pen(const D3DCOLORVALUE& colour, double width)
{
    return QPen(QBrush(ToQColor(colour)), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

void ShapePainting::Stroke(QPainter& painter, const QPainterPath& path, const D3DCOLORVALUE& colour, double width)
{
    painter.setRenderHint(QPainter::Antialiasing);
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
    QLinearGradient gradient(at.x(), at.y() - kGradientHalf, at.x(), at.y() + kGradientHalf);
    gradient.setColorAt(0.0, ToQColor(mouseOvered ? colours.GetColorObjectPointMouseoveredGradientS()
                                                  : colours.GetColorObjectPointGradientS()));
    gradient.setColorAt(1.0, ToQColor(mouseOvered ? colours.GetColorObjectPointMouseoveredGradientE()
                                                  : colours.GetColorObjectPointGradientE()));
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
    for (std::size_t i = 0; i < points.size(); ++i)
        Handle(painter, colours, points[i], radius, static_cast<int>(i) == mouseOveredIndex);
}

QPainterPath ShapePainting::Chain(const std::vector<QPointF>& points, bool closed)
{
    QPainterPath path;
    if (points.empty())
        return path;
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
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

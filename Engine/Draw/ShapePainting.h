#pragma once
// ShapePainting: the strokes and point handles that shapes draw beside the
// shared steps of ShapeDrawing: plain strokes in one colour (the rubber-band
// forms of shapes being entered) and gradient handles of any radius in the
// normal or the mouse-over colours.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyDrawTypes.h"

#include <QFont>
#include <QPainterPath>
#include <QPen>
#include <QPointF>

#include <vector>

class CEngineDisplayProperties;
class QPainter;

class ENGINE_API ShapePainting
{
public:
    // Half the height of a handle's gradient, whatever the handle's radius.
    static constexpr double kGradientHalf = 3.0;

    // The pen of every shape stroke: flat ends, mitred joins.
    static QPen Pen(const D3DCOLORVALUE& colour, double width);
    static void Stroke(QPainter& painter, const QPainterPath& path, const D3DCOLORVALUE& colour, double width);
    static void Fill(QPainter& painter, const QPainterPath& path, const D3DCOLORVALUE& colour);
    // One handle: a circle of the radius about the point, filled with the
    // gradient from (x, y - 3) to (x, y + 3) and outlined at width 1.
    static void Handle(QPainter& painter, const CEngineDisplayProperties& colours, const QPointF& at, double radius,
                       bool mouseOvered);
    // A handle at every point; the one at mouseOveredIndex (-1: none) in the
    // mouse-over colours.
    static void Handles(QPainter& painter, const CEngineDisplayProperties& colours,
                        const std::vector<QPointF>& points, double radius, int mouseOveredIndex);
    // The dimension-label font of the display properties (size in target
    // pixels), underlined and struck through as they say when asked to.
    static QFont DimensionFont(const CEngineDisplayProperties& properties, bool decorations);
    // A path through the points, closed when asked.
    static QPainterPath Chain(const std::vector<QPointF>& points, bool closed);
    static QPainterPath Segment(const QPointF& from, const QPointF& to);

    // The arrowhead of a line end or a leader: a triangle with its tip on the
    // point, kArrowLength long and twice kArrowHalfWidth wide at its base,
    // pointing in the direction (degrees, clockwise on the target).
    static constexpr double kArrowLength = 10.0;
    static constexpr double kArrowHalfWidth = 3.0;
    static QPainterPath Arrowhead(const QPointF& tip, double degrees);
    // The arrowheads of a segment's ends that are asked for, each pointing
    // away from the other end; empty for ends that coincide.
    static QPainterPath LineArrowheads(const QPointF& first, const QPointF& second, bool atFirst, bool atSecond);
};

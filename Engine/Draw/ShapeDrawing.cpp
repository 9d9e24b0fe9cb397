/*
 * Carries the object, painter, view values and render type of one draw call through the steps of
 * painting a shape. A shape asks IsDrawn first, maps its vertices, builds a path from them and
 * passes it to DrawOutline or DrawFittedCurve. Render type 0 is the normal view, and only there
 * are objects culled, turned by Map or given handles for being selected. Types 1 and 2 take their
 * colours from the application's shared display properties instead of the object's own. The object
 * and the painter are held by reference and must outlive the instance.
 */
#include "Engine/Draw/ShapeDrawing.h"

#include "Engine/Draw/EngineDrawObjectBase.h"
#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Draw/KyDrawTarget.h"
#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineApplicationManager.h"

#include <QPainter>

namespace {

constexpr float kFadedMacromapAlpha = 0.1f;

const CEngineDisplayProperties& ApplicationDisplayProperties()
{
    return *EngineApplicationManager()->GetEngineDisplayPropertiesPtr();
}

} // namespace

ShapeDrawing::ShapeDrawing(CEngineDrawObjectBase& object, QPainter& painter, double zoom, const CKyPoint3D& origin,
                           double angle, int renderType)
    : m_object(object), m_painter(painter), m_zoom(zoom), m_origin(origin), m_angle(angle), m_renderType(renderType)
{
}

bool ShapeDrawing::IsDrawn()
{
    // An invisible object is skipped only in render type 0; the other types still draw it, and
    // type 1 has a colour of its own for it.
    if ((m_object.GetVisible() == 0 && m_renderType == 0) || m_object.GetPointCount() <= 0)
        return false;
    // Culling applies to the normal view alone, as the other render types draw the object wherever
    // it lies.
    if (m_renderType == 0) {
        QSizeF size = KyDraw::TargetSize(m_painter);
        if (m_object.IsValidViewPort(size, m_zoom, m_origin, m_angle) == 0)
            return false;
    }
    return true;
}

bool ShapeDrawing::TurnsInLiveVideo(const CEngineDrawObjectBase& object)
{
    auto* manager = static_cast<CEngineObjectManager*>(object.GetParentManager());
    // An object without a parent manager never turns.
    return manager != nullptr && manager->IsLiveVideoView() != 0;
}

QPointF ShapeDrawing::MapPoint(const CEngineDrawObjectBase& object, const CKyPoint3D& imagePoint, double zoom,
                               const CKyPoint3D& origin, double angle, bool turn)
{
    // Zoom and origin come before the turn: (10, 20) at zoom 2 with origin (5, 5) gives (25, 45).
    CKyPoint3D mapped(imagePoint.x * zoom + origin.x, imagePoint.y * zoom + origin.y, 0.0);
    if (turn) {
        // The manager is used without a test, so turn may be true only for an object with a
        // parent, which TurnsInLiveVideo ensures. The centre is taken with the same zoom and
        // origin, so point and pivot share target coordinates.
        auto* manager = static_cast<CEngineObjectManager*>(object.GetParentManager());
        mapped.RotatePoint(manager->GetImageCenterPosition(zoom, origin), angle);
    }
    return {mapped.x, mapped.y};
}

QPointF ShapeDrawing::Map(const CKyPoint3D& imagePoint) const
{
    const bool turn = m_renderType == 0 && TurnsInLiveVideo(m_object);
    return MapPoint(m_object, imagePoint, m_zoom, m_origin, m_angle, turn);
}

std::vector<QPointF> ShapeDrawing::MapPoints() const
{
    std::vector<QPointF> mapped;
    const CKyPoint3DArray& points = *m_object.GetPoints();
    mapped.reserve(static_cast<std::size_t>(points.GetCount()));
    // The order is kept, so an index into the result is also the index of the object's point, as
    // the moused-over handle needs.
    for (const CKyPoint3D& point : points)
        mapped.push_back(Map(point));
    return mapped;
}

// Later assignments win over earlier ones. In render type 1 an object both hidden and selected
// takes the selected colour; in type 2 selection has no effect and the optional status decides.
D3DCOLORVALUE ShapeDrawing::OutlineColour() const
{
    const CEngineDisplayProperties& own = *m_object.GetEngineDisplayPropertiesPtr();
    D3DCOLORVALUE colour = own.GetColorObjectLine();
    if (m_object.IsSelected())
        colour = own.GetColorObjectLineSelected();
    if (m_renderType == 1) {
        const CEngineDisplayProperties& shared = ApplicationDisplayProperties();
        colour = shared.GetColorDiagramObjectLine();
        if (m_object.GetVisible() == 0)
            colour = shared.GetColorDiagramObjectHidden();
        if (m_object.IsSelected())
            colour = shared.GetColorDiagramObjectSelected();
    } else if (m_renderType == 2) {
        const CEngineDisplayProperties& shared = ApplicationDisplayProperties();
        colour = shared.GetColorMacromapObject();
        switch (m_object.GetOptionalStatus()) {
        case 1:
            colour = shared.GetColorMacromapObjectCreated();
            break;
        case 2:
            // Only the alpha changes; red, green and blue stay those of the plain macromap colour.
            colour.a = kFadedMacromapAlpha;
            break;
        case 3:
            colour = shared.GetColorMacromapObjectCurrent();
            break;
        default:
            break;
        }
    }
    return colour;
}

void ShapeDrawing::DrawOutline(const QPainterPath& outline)
{
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setBrush(Qt::NoBrush);
    // The halo lies under the outline: 3 wide beneath 1 wide, it shows by 1 on either side. Drawn
    // in the other order, it would cover the outline.
    if (m_object.IsMouseOvered()) {
        m_painter.setPen(ShapePainting::Pen(
            m_object.GetEngineDisplayPropertiesPtr()->GetColorObjectLineMouseovered(), kHaloWidth));
        m_painter.drawPath(outline);
    }
    m_painter.setPen(ShapePainting::Pen(OutlineColour(), kOutlineWidth));
    m_painter.drawPath(outline);
}

void ShapeDrawing::DrawPointHandles(const std::vector<QPointF>& vertices)
{
    if (!m_object.IsSelected() || m_renderType != 0)
        return;
    ShapePainting::Handles(m_painter, *m_object.GetEngineDisplayPropertiesPtr(), vertices, kHandleRadius,
                           m_object.GetMouseOveredPoint());
}

void ShapeDrawing::DrawFittedCurve(const std::optional<QPainterPath>& curve,
                                   const std::vector<QPointF>& vertices)
{
    // During entry the object's own line colour is used, whatever the selection, mouse or render
    // type. Handles are drawn even without a curve, so the first vertices show before they are
    // enough for a fit; -1 matches no index, so none is highlighted.
    if (m_object.GetStatus() != CEngineDrawObjectBase::kStatusComplete) {
        const CEngineDisplayProperties& own = *m_object.GetEngineDisplayPropertiesPtr();
        if (curve)
            ShapePainting::Stroke(m_painter, *curve, own.GetColorObjectLine(), kOutlineWidth);
        ShapePainting::Handles(m_painter, own, vertices, kHandleRadius, -1);
        return;
    }
    if (curve)
        DrawOutline(*curve);
    DrawPointHandles(vertices);
}

#pragma once
// ShapeDrawing: the steps that every shape's Draw shares, for one call: whether
// to draw at all (invisible in the normal view, no points, outside the target),
// the mapping of image pixels onto the target with the turn about the frame
// centre in live-video view, the outline colour by state and render type, the
// mouse-over halo, and the gradient handles on the vertices of a selected shape.
// A shape gives its outline as a path in target coordinates.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyDrawTypes.h"
#include "Engine/Foundation/KyPoint3D.h"

#include <QPainterPath>
#include <QPointF>

#include <optional>
#include <vector>

class CEngineDrawObjectBase;
class QPainter;

class ENGINE_API ShapeDrawing
{
public:
    static constexpr double kOutlineWidth = 1.0;
    static constexpr double kHaloWidth = 3.0;
    static constexpr double kHandleRadius = 3.0;
    // The smaller handles of a line or rectangle while it is entered.
    static constexpr double kCreatingHandleRadius = 2.0;

    ShapeDrawing(CEngineDrawObjectBase& object, QPainter& painter, double zoom, const CKyPoint3D& origin,
                 double angle, int renderType);

    // False when the object is invisible in the normal view, has no points, or
    // (normal view only) lies outside the target.
    bool IsDrawn();

    // An image point on the target.
    QPointF Map(const CKyPoint3D& imagePoint) const;
    // Every vertex of the object, mapped.
    std::vector<QPointF> MapPoints() const;
    // Whether points turn about the frame centre: the parent manager shows live video.
    static bool TurnsInLiveVideo(const CEngineDrawObjectBase& object);
    // The mapping for callers without a render type (culling): the turn applies
    // whenever the parent manager shows live video.
    static QPointF MapPoint(const CEngineDrawObjectBase& object, const CKyPoint3D& imagePoint, double zoom,
                            const CKyPoint3D& origin, double angle, bool turn);

    // The outline colour after the state and render-type rules.
    D3DCOLORVALUE OutlineColour() const;
    // The halo when the mouse is over the object, then the outline in its colour.
    void DrawOutline(const QPainterPath& outline);
    // Gradient handles on the vertices, only for a selected object in the normal view.
    void DrawPointHandles(const std::vector<QPointF>& vertices);
    // A curve fitted to the vertices, none while they give none: while the
    // object is entered a plain stroke and a handle on every vertex, once it
    // is complete the outline and the handles of a selected object.
    void DrawFittedCurve(const std::optional<QPainterPath>& curve, const std::vector<QPointF>& vertices);

private:
    CEngineDrawObjectBase& m_object;
    QPainter& m_painter;
    double m_zoom;
    CKyPoint3D m_origin;
    double m_angle;
    int m_renderType;
};

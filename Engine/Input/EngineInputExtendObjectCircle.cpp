/*
 * Turns two clicks at the ends of a diameter into a ring of radial scans and gathers the edge
 * points found on them. Clicks and cursor moves change the point list and moving point held by the
 * base, then notify the host. FindEdge hands FindEdgeThread to StartSearch, which asks for both
 * clicks first. The search works in image coordinates and splits its finds into detected points
 * and outliers, while Draw fits the circle again in screen coordinates, so the ring shows before a
 * search has run.
 */
#include "Engine/Input/EngineInputExtendObjectCircle.h"

#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Foundation/EngineInputProperties.h"
#include "Engine/Foundation/KyImage.h"

namespace {

constexpr int kRingPoints = 2;
constexpr float kRingAlpha = 0.3f;

} // namespace

CEngineInputExtendObjectCircle::CEngineInputExtendObjectCircle()
{
    m_type = kType;
}

CEngineInputExtendObjectCircle::~CEngineInputExtendObjectCircle() = default;

// The argument is ignored: the result is a fresh tool without this one's clicks or finds, and it
// belongs to the caller.
CEngineDrawObjectBase* CEngineInputExtendObjectCircle::AllocateObject(int)
{
    return new CEngineInputExtendObjectCircle();
}

void CEngineInputExtendObjectCircle::OnMouseMove(uint32_t, CKyPoint3D& point, double)
{
    ShowArrowCursor();
    TrackCursor(point);
    CallInputDataUpdate(kCodeMoved);
}

void CEngineInputExtendObjectCircle::OnLButtonDown(uint32_t, CKyPoint3D& point, double)
{
    PlaceClick(point, kRingPoints);
    CallInputDataUpdate(kCodeClicked);
}

int CEngineInputExtendObjectCircle::CanFindEdge() const
{
    return GetPointCount() >= kRingPoints ? 1 : 0;
}

void CEngineInputExtendObjectCircle::FindEdge()
{
    StartSearch(kRingPoints, [this] { FindEdgeThread(); });
}

void CEngineInputExtendObjectCircle::FindEdgeThread()
{
    if (m_image == nullptr || GetPointCount() < kRingPoints)
        return;
    const EdgeToolMechanics::ImageMapping mapping = MappingFor(*m_image);
    CKyPoint3DArray diameter;
    diameter.Add(mapping.ToImage(m_points[0]));
    diameter.Add(mapping.ToImage(m_points[1]));
    CKyPoint3D centre;
    double radius = 0.0;
    // A result of 0 means that no circle could be formed, so centre and radius must not be used.
    if (CEngineArithmeticGeometry().GetFitCircle(diameter, centre, radius,
                                                 CEngineArithmeticGeometry::FC_LEASTSQUARES) == 0)
        return;
    const CEngineInputProperties& properties = EdgeToolMechanics::Properties();
    // A weight of 20 gives 10 here, so a circle of radius 100 is scanned between radii 90 and 110.
    const double halfWidth = properties.GetCircleWeight() / 2;
    SearchScans(EdgeToolMechanics::RingScans(centre, radius, halfWidth, EdgeToolMechanics::RingSide::Opposite,
                                             *m_image),
                mapping, {properties.GetCircleMinimumGap(), properties.GetCircleEdgePosition()});
    // Has to follow the scans, because the distances are measured from a circle through the points
    // found, not from the clicked one.
    SeparateOutliers(&EdgeToolMechanics::CircleDistances, properties.GetCircleOutlierStdDev());
}

void CEngineInputExtendObjectCircle::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle,
                                          int)
{
    if (GetPointCount() == 0)
        return;
    const EdgeToolMechanics::ScreenMapping screen = ScreenFor(zoom, origin, angle);
    CKyPoint3DArray ends;
    for (const QPointF& end : screen.WithCursor(m_points, m_movingPoint, kRingPoints))
        ends.Add(CKyPoint3D(end.x(), end.y(), 0.0));
    CKyPoint3D centre;
    double radius = 0.0;
    if (CEngineArithmeticGeometry().GetFitCircle(ends, centre, radius,
                                                 CEngineArithmeticGeometry::FC_LEASTSQUARES) == 0)
        return;
    const CEngineInputProperties& properties = EdgeToolMechanics::Properties();
    D3DCOLORVALUE ring = properties.GetCircleLineColor();
    ring.a = kRingAlpha;
    QPainterPath circle;
    circle.addEllipse(QPointF(centre.x, centre.y), radius, radius);
    // The radius already carries the zoom, being fitted to screen points; the weight does not, so
    // 20 at zoom 2 is stroked 40 wide.
    ShapePainting::Stroke(painter, circle, ring, properties.GetCircleWeight() * zoom);
    DrawFound(painter, screen, properties.GetCircleDetectedPointColor(), properties.GetCircleOutlierColor());
}

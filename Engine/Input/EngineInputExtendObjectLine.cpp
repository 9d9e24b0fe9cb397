/*
 * Collects the two ends of a centre line, scans the picture across the band around it and sorts
 * the edge points into detected ones and outliers. The mouse handlers feed the point list and
 * moving point of the base, which both the search and Draw read. FindEdge reaches FindEdgeThread
 * through StartSearch once two points are held. The search maps the clicks to image coordinates,
 * Draw maps them to the screen.
 */
#include "Engine/Input/EngineInputExtendObjectLine.h"

#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineInputProperties.h"
#include "Engine/Foundation/KyImage.h"

namespace {

constexpr int kBandPoints = 2;
constexpr float kBandAlpha = 0.3f;

} // namespace

CEngineInputExtendObjectLine::CEngineInputExtendObjectLine()
{
    m_type = kType;
}

CEngineInputExtendObjectLine::~CEngineInputExtendObjectLine() = default;

CEngineDrawObjectBase* CEngineInputExtendObjectLine::AllocateObject(int)
{
    return new CEngineInputExtendObjectLine();
}

void CEngineInputExtendObjectLine::OnMouseMove(uint32_t, CKyPoint3D& point, double)
{
    // Stored before the callback, so that a host repainting from it sees the band end at the new
    // position.
    TrackCursor(point);
    CallInputDataUpdate(kCodeMoved);
}

void CEngineInputExtendObjectLine::OnLButtonDown(uint32_t, CKyPoint3D& point, double)
{
    ShowArrowCursor();
    PlaceClick(point, kBandPoints);
    CallInputDataUpdate(kCodeClicked);
}

int CEngineInputExtendObjectLine::CanFindEdge() const
{
    return GetPointCount() >= kBandPoints ? 1 : 0;
}

void CEngineInputExtendObjectLine::FindEdge()
{
    StartSearch(kBandPoints, [this] { FindEdgeThread(); });
}

void CEngineInputExtendObjectLine::FindEdgeThread()
{
    if (m_image == nullptr || GetPointCount() < kBandPoints)
        return;
    const EdgeToolMechanics::ImageMapping mapping = MappingFor(*m_image);
    const CKyPoint3D a = mapping.ToImage(m_points[0]);
    const CKyPoint3D b = mapping.ToImage(m_points[1]);
    const CEngineInputProperties& properties = EdgeToolMechanics::Properties();
    const double halfWidth = properties.GetLineWeight() / 2;
    // FindEdgeThread can be called without FindEdge, so it empties the lists itself; the early
    // return above leaves an earlier result in place.
    m_detected.RemoveAll();
    m_outliers.RemoveAll();
    SearchScans(EdgeToolMechanics::BandScans(a, b, halfWidth, *m_image), mapping,
                {properties.GetLineMinimumGap(), properties.GetLineEdgePosition()});
    SeparateOutliers(&EdgeToolMechanics::LineDistances, properties.GetLineOutlierStdDev());
}

void CEngineInputExtendObjectLine::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int)
{
    if (GetPointCount() == 0)
        return;
    const EdgeToolMechanics::ScreenMapping screen = ScreenFor(zoom, origin, angle);
    // With one click held the cursor stands in for the second end, which is why ends[1] can be
    // read below.
    const std::vector<QPointF> ends = screen.WithCursor(m_points, m_movingPoint, kBandPoints);
    const CEngineInputProperties& properties = EdgeToolMechanics::Properties();
    D3DCOLORVALUE band = properties.GetLineLineColor();
    band.a = kBandAlpha;
    ShapePainting::Stroke(painter, ShapePainting::Segment(ends[0], ends[1]), band,
                          properties.GetLineWeight() * zoom);
    DrawFound(painter, screen, properties.GetLineDetectedPointColor(), properties.GetLineOutlierColor());
}

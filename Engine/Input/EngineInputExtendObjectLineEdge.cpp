/*
 * Holds a line given by clicked points and searches it for a grey-level edge, keeping the result
 * as one point plus a found flag. Clicks and cursor moves update the line and notify the host, but
 * no search starts until the host calls FindEdge. That clears the flag, and the search sets it
 * again after a hit, so the stored point counts only while the flag is 1. Points are kept in tool
 * coordinates, converted to image coordinates for the scan and converted back for storing.
 */
#include "Engine/Input/EngineInputExtendObjectLineEdge.h"

#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineInputProperties.h"

#include <QPainter>
#include <cmath>

namespace {

constexpr int kLinePoints = 2;
// Half the length of the found point's cross, in target pixels.
constexpr double kCrossHalf = 6.0;

} // namespace

CEngineInputExtendObjectLineEdge::CEngineInputExtendObjectLineEdge()
{
    m_type = kType;
}

CEngineInputExtendObjectLineEdge::~CEngineInputExtendObjectLineEdge() = default;

CEngineDrawObjectBase* CEngineInputExtendObjectLineEdge::AllocateObject(int)
{
    return new CEngineInputExtendObjectLineEdge();
}

CKyPoint3D CEngineInputExtendObjectLineEdge::GetPoint()
{
    return m_detectedPoint;
}

void CEngineInputExtendObjectLineEdge::OnMouseMove(uint32_t, CKyPoint3D& point, double)
{
    TrackCursor(point);
    CallInputDataUpdate(kCodeMoved);
}

void CEngineInputExtendObjectLineEdge::OnLButtonDown(uint32_t, CKyPoint3D& point, double)
{
    ShowArrowCursor();
    PlaceClick(point, kLinePoints);
    CallInputDataUpdate(kCodeClicked);
}

int CEngineInputExtendObjectLineEdge::CanFindEdge() const
{
    return GetPointCount() >= kLinePoints ? 1 : 0;
}

void CEngineInputExtendObjectLineEdge::FindEdge()
{
    // Cleared before the point check, so a call with too few points also drops the previous
    // result.
    m_detected = 0;
    if (GetPointCount() < kLinePoints)
        return;
    // Sent before the search, which sends no callback of its own; the outcome is in m_detected
    // once this method returns.
    CallInputDataUpdate(kCodeSearching);
    FindEdgeThread();
}

void CEngineInputExtendObjectLineEdge::FindEdgeThread()
{
    // Checked again because this method is public and because the callback in FindEdge runs host
    // code just before it.
    if (m_image == nullptr || GetPointCount() < kLinePoints)
        return;
    const EdgeToolMechanics::ImageMapping mapping = MappingFor(*m_image);
    const CKyPoint3D a = mapping.ToImage(m_points[0]);
    const CKyPoint3D b = mapping.ToImage(m_points[1]);
    const CEngineInputProperties& properties = EdgeToolMechanics::Properties();
    const EdgeToolMechanics::EdgeSettings settings{properties.GetLineEdgeMinimumGap(),
                                                   properties.GetLineEdgeEdgePosition()};
    CKyPoint3D found;
    if (!EdgeToolMechanics::SearchScan(m_image, a, b, EdgeToolMechanics::EdgeChoice::First, settings, found))
        return;
    m_detectedPoint = mapping.ToTool(found);
    // Must follow the assignment of the whole point, which would overwrite z.
    if (mapping.IsLive())
        m_detectedPoint.z = mapping.StageMicrometresZ();
    m_detected = 1;
}

void CEngineInputExtendObjectLineEdge::ResetTool()
{
    // m_detectedPoint keeps its old value; the cleared flag is what marks it as void.
    m_detected = 0;
    RemoveAllPoint();
}

void CEngineInputExtendObjectLineEdge::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle,
                                            int)
{
    if (GetPointCount() == 0)
        return;
    const EdgeToolMechanics::ScreenMapping screen = ScreenFor(zoom, origin, angle);
    // After a single click the cursor position serves as the second end, so ends[1] exists below.
    const std::vector<QPointF> ends = screen.WithCursor(m_points, m_movingPoint, kLinePoints);
    const CEngineInputProperties& properties = EdgeToolMechanics::Properties();
    const D3DCOLORVALUE colour = properties.GetLineEdgeLineColor();
    DrawArrowLine(painter, ends[0], ends[1], colour);
    if (m_detected == 0)
        return;
    CKyPoint3DArray found;
    found.Add(m_detectedPoint);
    EdgeToolMechanics::DrawCrosses(painter, screen, found, properties.GetLineEdgeDetectedPointColor(),
                                   kCrossHalf);
}

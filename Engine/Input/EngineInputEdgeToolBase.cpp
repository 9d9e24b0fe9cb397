/*
 * Gives the edge tools their common handling of the cursor and of clicks. TrackCursor and
 * PlaceClick apply the same correction, so a clicked point lands where the moving point was shown.
 */
#include "Engine/Input/EngineInputEdgeToolBase.h"

#include "Engine/Draw/ShapePainting.h"
#include "Engine/Input/InputApplication.h"

#include <cmath>

CEngineInputEdgeToolBase::~CEngineInputEdgeToolBase() = default;

void CEngineInputEdgeToolBase::TrackCursor(const CKyPoint3D& received)
{
    const CKyPoint3D corrected = EdgeToolMechanics::CorrectCursor(*this, received);
    m_movingPoint = CKyPoint3D(corrected.x, corrected.y, received.z);
}

void CEngineInputEdgeToolBase::PlaceClick(const CKyPoint3D& received, int heldMost)
{
    // The clearing happens on the click after the last one: with heldMost 3, the fourth click
    // drops the three points and becomes the first of a new set.
    if (GetPointCount() >= heldMost)
        RemoveAllPoint();
    const CKyPoint3D corrected = EdgeToolMechanics::CorrectCursor(*this, received);
    CKyPoint3D point(corrected.x, corrected.y, received.z);
    AddPoint(point);
}

void CEngineInputEdgeToolBase::ShowArrowCursor()
{
    InputApplication().SetCursor(kArrowCursor);
}

void CEngineInputEdgeToolBase::DrawArrowLine(QPainter& painter, const QPointF& from, const QPointF& to,
                                             const D3DCOLORVALUE& colour)
{
    ShapePainting::Stroke(painter, ShapePainting::Segment(from, to), colour, 1.0);
    const QPointF direction = to - from;
    // The angle runs from the first end to the second, so swapping the ends turns the arrow round.
    const double degrees = std::atan2(direction.y(), direction.x()) * 180.0 / M_PI;
    ShapePainting::Fill(painter, ShapePainting::Arrowhead(to, degrees), colour);
}

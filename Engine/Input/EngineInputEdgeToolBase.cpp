#include "Engine/Input/EngineInputEdgeToolBase.h"

#include "Engine/Input/InputApplication.h"

CEngineInputEdgeToolBase::~CEngineInputEdgeToolBase() = default;

void CEngineInputEdgeToolBase::TrackCursor(const CKyPoint3D& received)
{
    const CKyPoint3D corrected = EdgeToolMechanics::CorrectCursor(*this, received);
    m_movingPoint = CKyPoint3D(corrected.x, corrected.y, received.z);
}

void CEngineInputEdgeToolBase::PlaceClick(const CKyPoint3D& received, int heldMost)
{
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

/*
 * Runs the press, move and release of a two-point area tool: a press starts either a resize or a
 * new drawn rectangle, moves stretch that rectangle, and the release ends both.
 */
#include "Engine/Input/EngineInputAreaToolBase.h"

CEngineInputAreaToolBase::CEngineInputAreaToolBase(int type)
{
    m_type = type;
    CKyPoint3D zero;
    AddPoint(zero);
    AddPoint(zero);
}

CEngineInputAreaToolBase::~CEngineInputAreaToolBase() = default;

void CEngineInputAreaToolBase::SetAutoDetect(int found, const CKyPoint3DArray& points)
{
    m_area.SetAutoDetect(found, points);
}

CKyRect CEngineInputAreaToolBase::GetAOI()
{
    return m_area.AreaOfInterest(*this);
}

void CEngineInputAreaToolBase::StartDrag(bool onHandle, const CKyPoint3D& p)
{
    if (onHandle)
        m_resizing = 1;
    else
        m_area.StartDrawing(p);
    CallInputDataUpdate(kCodeChanged);
}

bool CEngineInputAreaToolBase::FollowDrawing(const CKyPoint3D& p)
{
    if (m_area.drawing == 0)
        return false;
    m_area.drawnEnd = p;
    CallInputDataUpdate(kCodeChanged);
    return true;
}

void CEngineInputAreaToolBase::OnLButtonUp(uint32_t, CKyPoint3D&, double)
{
    // Both flags are cleared whichever drag was running, so a release without a drag still reports
    // a change.
    m_resizing = 0;
    m_area.drawing = 0;
    CallInputDataUpdate(kCodeChanged);
}

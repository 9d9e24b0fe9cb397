/*
 * Forwards the orb animation's drawing and repaint requests for an object manager. The constructor
 * routes the orb's requests through Invalidate to the callback the owner has set, under a lock
 * because they come on the orb's thread.
 */
#include "Engine/Composition/EngineProgramMultiFocusCombineAnimateDraw.h"

#include <QPainter>

#include <utility>

CEngineProgramMultiFocusCombineAnimateDraw::CEngineProgramMultiFocusCombineAnimateDraw()
{
    m_orb.SetText(kCaption);
    m_orb.SetCallBackInvalidate([this](int value) { Invalidate(value); });
}

CEngineProgramMultiFocusCombineAnimateDraw::~CEngineProgramMultiFocusCombineAnimateDraw()
{
    // Clearing the callback takes the lock and so waits out a call in progress. The orb is stopped
    // here because m_orb, declared first, is destroyed after the lock and the callback that its
    // thread uses.
    SetCallBackInvalidate({});
    m_orb.SetCallBackInvalidate({});
    m_orb.Stop();
}

void CEngineProgramMultiFocusCombineAnimateDraw::Draw(QPainter& painter, double, CKyPoint3D, double, int)
{
    m_orb.Draw(painter, 1.0, CKyPoint3D(0.0, 0.0, 0.0));
}

int CEngineProgramMultiFocusCombineAnimateDraw::IsValidViewPort(QSizeF&, double, CKyPoint3D, double)
{
    return 1;
}

int CEngineProgramMultiFocusCombineAnimateDraw::IsValidMultiPoints()
{
    return 0;
}

int CEngineProgramMultiFocusCombineAnimateDraw::HitTest(CKyPoint3DArray&, int)
{
    return kHitNone;
}

int CEngineProgramMultiFocusCombineAnimateDraw::Completion()
{
    SetStatus(kStatusComplete);
    return 1;
}

int CEngineProgramMultiFocusCombineAnimateDraw::GetCompletionPoints()
{
    return 0;
}

CEngineDrawObjectBase* CEngineProgramMultiFocusCombineAnimateDraw::AllocateObject(int)
{
    return new CEngineProgramMultiFocusCombineAnimateDraw();
}

void CEngineProgramMultiFocusCombineAnimateDraw::SetCallBackInvalidate(std::function<void(int)> callback)
{
    std::lock_guard lock(m_callbackLock);
    m_invalidate = std::move(callback);
}

void CEngineProgramMultiFocusCombineAnimateDraw::Invalidate(int value)
{
    // The callback runs with the lock held, so it must not call SetCallBackInvalidate: the mutex
    // is not recursive.
    std::lock_guard lock(m_callbackLock);
    if (m_invalidate)
        m_invalidate(value);
}

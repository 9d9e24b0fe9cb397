/*
 * Keeps the link between an input tool and its manager in step on both sides, and passes change
 * codes to the tool's owner. Link and Unlink register and unregister the tool, ForgetInputManager
 * is the path for a manager that goes first, and copies repeat the link for themselves. Codes
 * leave through CallInputDataUpdate, which shares the stored callback with its setter under one
 * mutex. The event handlers and queries give neutral answers for derived tools to override.
 */
#include "Engine/Input/EngineInputObjectBase.h"

#include "Engine/Input/EngineInputManager.h"

#include <cmath>

CEngineInputObjectBase::CEngineInputObjectBase()
{
    m_type = kType;
}

CEngineInputObjectBase::CEngineInputObjectBase(const CEngineInputObjectBase& other) : CEngineDrawObjectBase(other)
{
    {
        std::lock_guard lock(other.m_callbackLock);
        m_callback = other.m_callback;
    }
    Link(other.m_inputManager);
}

CEngineInputObjectBase& CEngineInputObjectBase::operator=(const CEngineInputObjectBase& other)
{
    if (this == &other)
        return *this;
    CEngineDrawObjectBase::operator=(other);
    // The callback passes through a local so that the two locks are held one after the other.
    // Holding both at once could deadlock when two threads assign a pair of tools to each other.
    std::function<void(int)> callback;
    {
        std::lock_guard lock(other.m_callbackLock);
        callback = other.m_callback;
    }
    {
        std::lock_guard lock(m_callbackLock);
        m_callback = std::move(callback);
    }
    Link(other.m_inputManager);
    return *this;
}

CEngineInputObjectBase::~CEngineInputObjectBase()
{
    // Detaching comes first, so the manager is told while the tool's members still exist.
    Unlink();
    std::lock_guard lock(m_callbackLock);
    m_callback = nullptr;
}

void CEngineInputObjectBase::Draw(QPainter&, double, CKyPoint3D, double, int) {}

int CEngineInputObjectBase::IsValidViewPort(QSizeF&, double, CKyPoint3D, double)
{
    return 1;
}

int CEngineInputObjectBase::IsValidMultiPoints()
{
    return 1;
}

int CEngineInputObjectBase::HitTest(CKyPoint3DArray&, int)
{
    return kHitNone;
}

int CEngineInputObjectBase::Completion()
{
    return 1;
}

int CEngineInputObjectBase::GetCompletionPoints()
{
    return 0;
}

void* CEngineInputObjectBase::DXFExport()
{
    return nullptr;
}

CKyPoint3D CEngineInputObjectBase::GetPoint()
{
    CKyPoint3D point;
    GetPoint(0, point);
    return point;
}

void CEngineInputObjectBase::SavePoint(CKyPoint3D& point, int code)
{
    // Points after the first keep their values, so on a two-point tool this moves one corner only.
    if (m_points.GetCount() == 0)
        m_points.Add(point);
    else
        m_points[0] = point;
    CallInputDataUpdate(code);
}

double CEngineInputObjectBase::GetWidth() const
{
    if (m_points.GetCount() != 2)
        return 0.0;
    return std::fabs(m_points[1].x - m_points[0].x);
}

double CEngineInputObjectBase::GetHeight() const
{
    if (m_points.GetCount() != 2)
        return 0.0;
    return std::fabs(m_points[1].y - m_points[0].y);
}

void CEngineInputObjectBase::OnMouseMove(uint32_t, CKyPoint3D&, double) {}
void CEngineInputObjectBase::OnLButtonDown(uint32_t, CKyPoint3D&, double) {}
void CEngineInputObjectBase::OnLButtonDblClk(uint32_t, CKyPoint3D&, double) {}
void CEngineInputObjectBase::OnLButtonUp(uint32_t, CKyPoint3D&, double) {}
void CEngineInputObjectBase::OnRButtonDown(uint32_t, CKyPoint3D&, double) {}
void CEngineInputObjectBase::OnRButtonDblClk(uint32_t, CKyPoint3D&, double) {}
void CEngineInputObjectBase::OnRButtonUp(uint32_t, CKyPoint3D&, double) {}
void CEngineInputObjectBase::OnKeyDown(uint32_t, uint32_t, uint32_t) {}
void CEngineInputObjectBase::OnKeyUp(uint32_t, uint32_t, uint32_t) {}

void CEngineInputObjectBase::SetInputManagr(CEngineObjectManager* manager)
{
    Link(manager);
}

void CEngineInputObjectBase::SetInputDataUpdateCallBack(const std::function<void(int)>& callback)
{
    // Declared before the lock, so it is destroyed after the unlock. The swap leaves the old
    // callback in it, and whatever that callback captured is released outside the mutex.
    std::function<void(int)> copy = callback;
    std::lock_guard lock(m_callbackLock);
    m_callback.swap(copy);
}

void CEngineInputObjectBase::CallInputDataUpdate(int code) const
{
    // The call runs on the copy with the mutex free, so a callback may itself replace the callback
    // without deadlock.
    std::function<void(int)> callback;
    {
        std::lock_guard lock(m_callbackLock);
        callback = m_callback;
    }
    if (callback)
        callback(code);
}

void CEngineInputObjectBase::Link(CEngineObjectManager* manager)
{
    auto* input = dynamic_cast<CEngineInputManager*>(manager);
    // Setting the same input manager again does not attach twice. A manager of another kind casts
    // to null, which drops an existing attachment.
    if (input != m_attachedManager) {
        Unlink();
        if (input != nullptr)
            input->AttachInputObject(this);
        m_attachedManager = input;
    }
    // Stored last because Unlink clears this pointer too.
    m_inputManager = manager;
}

void CEngineInputObjectBase::Unlink()
{
    if (m_attachedManager != nullptr)
        m_attachedManager->DetachInputObject(this);
    m_attachedManager = nullptr;
    m_inputManager = nullptr;
}

void CEngineInputObjectBase::ForgetInputManager()
{
    // A parent that is some other manager stays set.
    if (GetParentManager() == m_attachedManager)
        SetParentManager(nullptr);
    m_attachedManager = nullptr;
    m_inputManager = nullptr;
}

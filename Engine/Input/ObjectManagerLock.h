#pragma once
// ObjectManagerLock: an object manager's re-entrant lock held for a scope,
// taken through its Lock and Unlock; a null manager takes nothing.

#include "Engine/Draw/EngineObjectManager.h"

class ObjectManagerLock
{
public:
    explicit ObjectManagerLock(CEngineObjectManager* manager) : m_manager(manager)
    {
        if (m_manager != nullptr)
            m_manager->Lock();
    }
    explicit ObjectManagerLock(CEngineObjectManager& manager) : ObjectManagerLock(&manager) {}
    ~ObjectManagerLock()
    {
        if (m_manager != nullptr)
            m_manager->Unlock();
    }
    ObjectManagerLock(const ObjectManagerLock&) = delete;
    ObjectManagerLock& operator=(const ObjectManagerLock&) = delete;

private:
    CEngineObjectManager* m_manager;
};

#pragma once
// IRenderListener: what a translucent child (CTranslucentWnd) tells when its
// look has changed, so that the window composing it draws it again.

#include "Engine/Foundation/EngineExport.h"

class CTranslucentWnd;

class ENGINE_API IRenderListener
{
public:
    virtual ~IRenderListener() = default;
    virtual void OnRenderEvent(CTranslucentWnd* translucentWnd) = 0;
};

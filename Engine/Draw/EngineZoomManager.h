#pragma once
// CEngineZoomManager: the zoom ratio of one view (view pixels per image pixel),
// shared by the view, its draw manager and its input tools. The view owns it;
// the others keep a pointer. No lock: the window thread writes it.

#include "Engine/Foundation/EngineExport.h"

class ENGINE_API CEngineZoomManager
{
public:
    CEngineZoomManager() = default;
    CEngineZoomManager(const CEngineZoomManager&) = default;
    CEngineZoomManager& operator=(const CEngineZoomManager&) = default;
    virtual ~CEngineZoomManager();

    double GetZoomRatio() const { return m_zoomRatio; }
    void SetZoomRatio(double ratio) { m_zoomRatio = ratio; }

private:
    double m_zoomRatio = 1.0;
};

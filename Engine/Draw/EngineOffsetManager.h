#pragma once
// CEngineOffsetManager: the scroll offset of one view in view pixels. A positive
// offset moves the frame right or down. Only x and y reach the drawing; z is
// carried along. The view owns it; the draw manager and the input tools keep a
// pointer. No lock: the window thread writes it.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3D.h"

class ENGINE_API CEngineOffsetManager
{
public:
    CEngineOffsetManager() = default;
    CEngineOffsetManager(const CEngineOffsetManager&) = default;
    CEngineOffsetManager& operator=(const CEngineOffsetManager&) = default;
    virtual ~CEngineOffsetManager();

    void SetScrollOffset(CKyPoint3D& offset) { m_offset = offset; }
    CKyPoint3D GetScrollOffset() const { return m_offset; }
    void SetScrollOffsetX(double x) { m_offset.x = x; }
    void SetScrollOffsetY(double y) { m_offset.y = y; }
    double GetScrollOffsetX() const { return m_offset.x; }
    double GetScrollOffsetY() const { return m_offset.y; }

private:
    CKyPoint3D m_offset;
};

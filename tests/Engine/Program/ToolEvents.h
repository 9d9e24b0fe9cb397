#pragma once
// Mouse events handed straight to an input tool, at image points and zoom 1,
// as its input manager hands them on: for tests that need exact points.

#include "Engine/Input/EngineInputObjectBase.h"

#include <cstdint>

class ToolEvents
{
public:
    // Keeps the reference only, so a scene may name a tool it has yet to build.
    explicit ToolEvents(CEngineInputObjectBase& tool) : m_tool(tool) {}

    void Press(double x, double y) { Send(&CEngineInputObjectBase::OnLButtonDown, x, y); }
    void Release(double x, double y) { Send(&CEngineInputObjectBase::OnLButtonUp, x, y); }
    void RightPress(double x, double y) { Send(&CEngineInputObjectBase::OnRButtonDown, x, y); }
    void Move(double x, double y) { Send(&CEngineInputObjectBase::OnMouseMove, x, y); }
    // Press, two moves and release.
    void Drag(double fromX, double fromY, double toX, double toY)
    {
        Press(fromX, fromY);
        Move((fromX + toX) / 2, (fromY + toY) / 2);
        Move(toX, toY);
        Release(toX, toY);
    }

private:
    using Handler = void (CEngineInputObjectBase::*)(uint32_t, CKyPoint3D&, double);
    void Send(Handler handler, double x, double y)
    {
        CKyPoint3D point(x, y, 0);
        (m_tool.*handler)(0, point, 1.0);
    }

    CEngineInputObjectBase& m_tool;
};

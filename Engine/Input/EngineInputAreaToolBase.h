#pragma once
// CEngineInputAreaToolBase: what the box and width-lines tools hold and do
// alike: their two points, the flag of a handle being dragged, the rectangle
// that a drag away from every handle draws (GetAOI), the detection a host
// records (SetAutoDetect), the release, and callback code 2 for every change.
// Adds no virtual operation, so the tools keep the tool base's table.

#include "Engine/Input/DrawnArea.h"
#include "Engine/Input/EngineInputObjectBase.h"

#include <string>

class ENGINE_API CEngineInputAreaToolBase : public CEngineInputObjectBase
{
public:
    static constexpr int kCodeChanged = 2;

    CEngineInputAreaToolBase(const CEngineInputAreaToolBase&) = default;
    CEngineInputAreaToolBase& operator=(const CEngineInputAreaToolBase&) = default;
    ~CEngineInputAreaToolBase() override;

    // Ends a drag of a handle or of the drawn rectangle; the grabbed handle
    // stays stored for the arrow keys.
    void OnLButtonUp(uint32_t flags, CKyPoint3D& point, double zoom) override;

    // Records an automatic detection: caption 8225 when found is non-zero,
    // else 8226, and a copy of the points. A drag of a handle, or any key
    // while a handle is stored, clears the flag.
    void SetAutoDetect(int found, const CKyPoint3DArray& points);
    // The drawn rectangle in frame pixels; (0, 0, 0, 0) without a parent manager.
    CKyRect GetAOI();

    // What SetAutoDetect recorded, and whether it still stands.
    int IsAutoDetected() const { return m_area.autoDetected; }
    const std::wstring& GetAutoDetectCaption() const { return m_area.caption; }
    const CKyPoint3DArray& GetAutoDetectPoints() const { return m_area.detectedPoints; }

protected:
    // Two points (0, 0, 0) and the tool's type id.
    explicit CEngineInputAreaToolBase(int type);

    bool HoldsTwoPoints() const { return GetPointCount() >= 2 && m_points.GetCount() >= 2; }
    // A press: on a handle the drag of it starts, elsewhere a new drawn
    // rectangle at p; then the change is told.
    void StartDrag(bool onHandle, const CKyPoint3D& p);
    // A move while the drawn rectangle is dragged: its end follows p and the
    // change is told. false when no rectangle is being drawn.
    bool FollowDrawing(const CKyPoint3D& p);

    int m_resizing = 0;
    DrawnArea m_area;
};

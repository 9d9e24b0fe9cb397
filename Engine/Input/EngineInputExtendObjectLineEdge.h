#pragma once
// CEngineInputExtendObjectLineEdge (tool 200): a line drawn with two clicks
// over the picture, and the first grey-level edge met walking along it from
// the first click to the second. The host lends the image (SetImage) and asks
// for the search (FindEdge); GetPoint is the edge found, IsDetected whether
// there was one. With edge position 0 the point is the edge's sub-pixel
// position on the line. Callback codes: 0 a click added a point, 1 a search
// starts, 3 the cursor moved.

#include "Engine/Input/EngineInputEdgeToolBase.h"

class ENGINE_API CEngineInputExtendObjectLineEdge : public CEngineInputEdgeToolBase
{
public:
    static constexpr int kType = 200;

    CEngineInputExtendObjectLineEdge();
    CEngineInputExtendObjectLineEdge(const CEngineInputExtendObjectLineEdge&) = default;
    CEngineInputExtendObjectLineEdge& operator=(const CEngineInputExtendObjectLineEdge&) = default;
    ~CEngineInputExtendObjectLineEdge() override;

    // The line and its arrowhead (following the cursor after one click) and
    // the edge found.
    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
    using CEngineInputObjectBase::GetPoint;
    // The edge point of the last search (tool coordinates; in a live-video
    // view z is the stage height in micrometres). Meaningless unless IsDetected.
    CKyPoint3D GetPoint() override;
    void OnMouseMove(uint32_t flags, CKyPoint3D& point, double zoom) override;
    void OnLButtonDown(uint32_t flags, CKyPoint3D& point, double zoom) override;

    // 1 with two points held.
    int CanFindEdge() const;
    // Clears the found flag; with two points, the callback with code 1 and the
    // search on the caller's thread.
    void FindEdge();
    // The search itself; nothing without an image or two points.
    void FindEdgeThread();
    int IsDetected() const { return m_detected; }
    // Clears the found flag and removes the points.
    void ResetTool();

private:
    CKyPoint3D m_detectedPoint;
    int m_detected = 0;
};

#pragma once
// CEngineInputExtendObjectCircle (tool 202): a ring laid over a circular edge
// with two clicks at the ends of a diameter (its width the CircleWeight
// setting). The search runs radial scans across the ring at every third point
// of the circle's raster, keeps the strongest edge of each, fits a circle
// through them and moves the points too far from it to the outliers. With
// edge position 0 each point is the edge's sub-pixel position on its scan.
// Callback codes: 0 a click, 1 a search starts, 3 the cursor moved.

#include "Engine/Input/EngineInputEdgeFitToolBase.h"

class ENGINE_API CEngineInputExtendObjectCircle : public CEngineInputEdgeFitToolBase
{
public:
    static constexpr int kType = 202;

    CEngineInputExtendObjectCircle();
    CEngineInputExtendObjectCircle(const CEngineInputExtendObjectCircle&) = default;
    CEngineInputExtendObjectCircle& operator=(const CEngineInputExtendObjectCircle&) = default;
    ~CEngineInputExtendObjectCircle() override;

    // The ring (following the cursor after one click) and the points found.
    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
    // Sets the arrow cursor, then as the line tools.
    void OnMouseMove(uint32_t flags, CKyPoint3D& point, double zoom) override;
    // As the line tools, without touching the cursor.
    void OnLButtonDown(uint32_t flags, CKyPoint3D& point, double zoom) override;

    // 1 with two points held.
    int CanFindEdge() const;
    // Empties both lists; with two points, the callback with code 1 and the
    // search on the caller's thread.
    void FindEdge();
    // The ring search; nothing without an image, two points or a circle.
    void FindEdgeThread();
};

#pragma once
// CEngineInputExtendObjectLine (tool 201): a band laid over a straight edge
// with two clicks (its centre line; its width the LineWeight setting). The
// search crosses the band at every third raster point of the centre line,
// keeps the strongest edge of each scan, fits a line through them and moves
// the points too far from it to the outliers; the host fits its measurement
// to the detected points. With edge position 0 each point is the edge's
// sub-pixel position on its scan. Callback codes: 0 a click, 1 a search
// starts, 3 the cursor moved.

#include "Engine/Input/EngineInputEdgeFitToolBase.h"

class ENGINE_API CEngineInputExtendObjectLine : public CEngineInputEdgeFitToolBase
{
public:
    static constexpr int kType = 201;

    CEngineInputExtendObjectLine();
    CEngineInputExtendObjectLine(const CEngineInputExtendObjectLine&) = default;
    CEngineInputExtendObjectLine& operator=(const CEngineInputExtendObjectLine&) = default;
    ~CEngineInputExtendObjectLine() override;

    // The band (following the cursor after one click) and the points found.
    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
    void OnMouseMove(uint32_t flags, CKyPoint3D& point, double zoom) override;
    void OnLButtonDown(uint32_t flags, CKyPoint3D& point, double zoom) override;

    // 1 with two points held.
    int CanFindEdge() const;
    // Empties both lists; with two points, the callback with code 1 and the
    // search on the caller's thread.
    void FindEdge();
    // The band search; nothing without an image or two points.
    void FindEdgeThread();
};

#pragma once
// CEngineInputExtendObjectArc (tool 203): an annular sector laid over an arc
// of an edge with three clicks on it (its width the ArcWeight setting). The
// three points fix a circle; the sector is the part of it that the clicks
// span, everything but the largest gap between their angles. The search runs
// radial scans through every third raster point of the circle inside the
// sector, keeps the strongest edge of each, fits a circle through them and
// moves the points too far from it to the outliers. With edge position 0 each
// point is the edge's sub-pixel position on its scan. Callback codes: 0 a
// click, 1 a search starts, 3 the cursor moved.
//
// Angles: the direction from the centre to a point in degrees, counted the
// other way round (360 - direction) and brought into [0, 360].

#include "Engine/Input/EngineInputEdgeFitToolBase.h"

class ENGINE_API CEngineInputExtendObjectArc : public CEngineInputEdgeFitToolBase
{
public:
    static constexpr int kType = 203;

    // The sector of a set of angles: the largest gap between neighbouring
    // angles (the wrap-around gap first among equals) runs from low to high;
    // the sector is everything else.
    struct Sector
    {
        double low = 0.0;
        double high = 0.0;
        double gap = 0.0;

        // Ends included.
        bool Contains(double angle) const;
    };

    CEngineInputExtendObjectArc();
    CEngineInputExtendObjectArc(const CEngineInputExtendObjectArc&) = default;
    CEngineInputExtendObjectArc& operator=(const CEngineInputExtendObjectArc&) = default;
    ~CEngineInputExtendObjectArc() override;

    // The sector, or a straight band while none can be formed, and the points found.
    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
    // The circle tool's handler: the arrow cursor, then as the line tools.
    void OnMouseMove(uint32_t flags, CKyPoint3D& point, double zoom) override;
    // A fourth click starts a new sector; the cursor is not touched.
    void OnLButtonDown(uint32_t flags, CKyPoint3D& point, double zoom) override;

    // 1 with three points held.
    int CanFindEdge() const;
    // Empties both lists; with three points, the callback with code 1 and the
    // search on the caller's thread.
    void FindEdge();
    // The sector search; nothing without an image, three points or a circle.
    void FindEdgeThread();

    // Ascending order of two doubles: 0 equal, 1 the first greater, -1 smaller.
    static int PtAngleSorter(const void* first, const void* second);
    // The sector of the points' angles about the centre; at least one point.
    static Sector SectorOf(const CKyPoint3D& centre, const CKyPoint3DArray& points);
};

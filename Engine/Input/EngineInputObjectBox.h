#pragma once
// CEngineInputObjectBox (tool 103): a rectangular area of interest over the
// picture, the frame between its points 0 and 1 (opposite corners, either may
// be the larger), with the area outside it shaded. The user resizes the frame
// by its four edges and four corners, or moves it by its centre, with the
// mouse or, once a handle is grabbed, with the arrow keys; the cursor shows
// the handle under the mouse. A drag away from every handle draws a separate
// rectangle that GetAOI reports in frame pixels. Every change is told with
// callback code 2. Distances are image pixels, whatever the zoom.

#include "Engine/Input/EngineInputAreaToolBase.h"

class ENGINE_API CEngineInputObjectBox : public CEngineInputAreaToolBase
{
public:
    static constexpr int kType = 103;
    // Handles: the edges at x0, y0, the corner (x0, y0), the edges at x1, y1,
    // the corners (x1, y1), (x0, y1), (x1, y0), the centre.
    enum Handle
    {
        kNoHandle = -1,
        kEdgeX0 = 0,
        kEdgeY0 = 1,
        kCornerX0Y0 = 2,
        kEdgeX1 = 3,
        kEdgeY1 = 4,
        kCornerX1Y1 = 5,
        kCornerX0Y1 = 6,
        kCornerX1Y0 = 7,
        kCentre = 8,
    };

    // Two points (0, 0, 0).
    CEngineInputObjectBox();
    CEngineInputObjectBox(const CEngineInputObjectBox&) = default;
    CEngineInputObjectBox& operator=(const CEngineInputObjectBox&) = default;
    ~CEngineInputObjectBox() override;

    // The shading outside the frame, the frame and its centre cross, the
    // grabbed handle, and the drawn rectangle.
    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
    void OnMouseMove(uint32_t flags, CKyPoint3D& point, double zoom) override;
    // std::invalid_argument when the tool holds fewer than two points.
    void OnLButtonDown(uint32_t flags, CKyPoint3D& point, double zoom) override;
    void OnKeyDown(uint32_t character, uint32_t repeatCount, uint32_t flags) override;

    // The handle last grabbed; it stays stored after the release for the arrow keys.
    int GetHandle() const { return m_handle; }

private:
    // The frame's bounds, in single precision.
    struct Bounds
    {
        float left;
        float top;
        float right;
        float bottom;
    };
    Bounds FrameBounds() const;
    int HandleAt(const CKyPoint3D& p) const;
    void Hover(const CKyPoint3D& p) const;
    void Resize(const CKyPoint3D& p);

    int m_handle = kNoHandle;
    CKyPoint3D m_grabPoint;
};

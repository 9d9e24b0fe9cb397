#pragma once
// CEngineInputObjectMouse (tool 101): free point entry. It keeps one point, the
// position under the cursor in image pixels, and reports every move (code 2)
// and every left-button press (code 0); the owner decides what the points
// become. It hides the system cursor and draws its own, a ring of four arcs
// about a small cross. With Shift held the point keeps to the horizontal,
// vertical or 45-degree line through the last press. Fed the camera frame
// (CheckEdgeDetect), it tests whether its point lies on an edge and, while it
// does, animates an edge marker from a worker thread, which reports each step
// with code 4 from that thread.

#include "Engine/Input/EdgeMarkerAnimation.h"
#include "Engine/Input/EngineInputObjectBase.h"

#include <cstddef>

class CKyImage;

class ENGINE_API CEngineInputObjectMouse : public CEngineInputObjectBase
{
public:
    static constexpr int kType = 101;
    // Data-update codes.
    static constexpr int kCodePressed = 0;
    static constexpr int kCodeMoved = 2;
    static constexpr int kCodeAnimationStep = 4;

    CEngineInputObjectMouse();
    // Copies take the point, anchor, show-cursor, edge and step state, never
    // the source's worker.
    CEngineInputObjectMouse(const CEngineInputObjectMouse& other);
    CEngineInputObjectMouse& operator=(const CEngineInputObjectMouse& other);
    // Stops the worker and waits for it.
    ~CEngineInputObjectMouse() override;

    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
    void OnMouseMove(uint32_t flags, CKyPoint3D& point, double zoom) override;
    void OnLButtonDown(uint32_t flags, CKyPoint3D& point, double zoom) override;
    // These only keep the system cursor hidden.
    void OnLButtonDblClk(uint32_t flags, CKyPoint3D& point, double zoom) override;
    void OnLButtonUp(uint32_t flags, CKyPoint3D& point, double zoom) override;
    void OnRButtonDown(uint32_t flags, CKyPoint3D& point, double zoom) override;
    void OnRButtonDblClk(uint32_t flags, CKyPoint3D& point, double zoom) override;
    void OnRButtonUp(uint32_t flags, CKyPoint3D& point, double zoom) override;

    // The edge test against an image, or against a frame in the frame-buffer
    // form (rows bottom-up, padded to 4 bytes) of byteCount bytes. A test that
    // cannot be made (point outside the frame, a frame of 10 pixels or less,
    // a failed crop, a short buffer, a depth other than 8, 24 or 32 bits)
    // leaves the edge state as it was. A found edge starts the animation.
    void CheckEdgeDetect(CKyImage* image);
    void CheckEdgeDetect(unsigned char* data, int width, int height, int bitsPerPixel, std::size_t byteCount);
    // Starts the worker unless one runs.
    void Run();
    // Ends the worker; from the worker's own code-4 call it only asks for the end.
    void Stop();
    // The worker's body.
    void AnimateDetectEdgeThread();

    void SetShowCursor(int show) { m_showCursor = show; }
    int GetShowCursor() const { return m_showCursor; }

private:
    // The received point after the Shift constraint and the live-view correction.
    CKyPoint3D ToolPoint(const CKyPoint3D& received);
    CKyPoint3D ShiftConstrained(const CKyPoint3D& received) const;
    // The tool's point in the frame's own pixels (y from the top).
    CKyPoint3D FramePoint(int width, int height);
    void StoreEdgeResult(bool edge);

    CKyPoint3D m_anchor;
    int m_anchorSet = 0;
    int m_showCursor = 1;
    EdgeMarkerAnimation m_animation;
};

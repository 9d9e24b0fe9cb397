#pragma once
// CEngineInputObjectCrosshairs (tool 102): a crosshair across the whole view
// that marks a measuring position. The host places it (point 0, in image pixels
// relative to the stage counter position) and moves the stage or the picture
// under it; GetPoint reports the position under the cross centre with the
// crosshair offset of the input properties and the counter reading. Like the
// mouse tool it tests the frame for an edge under its centre and animates the
// same marker from a worker thread while there is one (code 4 at each step).
// It handles no mouse or key events.

#include "Engine/Input/EdgeMarkerAnimation.h"
#include "Engine/Input/EngineInputObjectBase.h"

#include <cstddef>

class ENGINE_API CEngineInputObjectCrosshairs : public CEngineInputObjectBase
{
public:
    static constexpr int kType = 102;
    static constexpr int kCodeAnimationStep = 4;

    // Two points (0, 0, 0).
    CEngineInputObjectCrosshairs();
    // Copies take the points, edge and step state, never the source's worker.
    CEngineInputObjectCrosshairs(const CEngineInputObjectCrosshairs& other);
    CEngineInputObjectCrosshairs& operator=(const CEngineInputObjectCrosshairs& other);
    // Stops the worker and waits for it.
    ~CEngineInputObjectCrosshairs() override;

    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
    using CEngineInputObjectBase::GetPoint;
    // Point 0 plus the crosshair offset plus the counter reading in image pixels
    // (z: the counter's Z in micrometres); std::invalid_argument without points.
    CKyPoint3D GetPoint() override;

    // The edge test against a frame in the frame-buffer form of byteCount
    // bytes, as the mouse tool makes it; in live-video view without the
    // camera-angle turn.
    void CheckEdgeDetect(unsigned char* data, int width, int height, int bitsPerPixel, std::size_t byteCount);
    void Run();
    void Stop();
    void AnimateDetectEdgeThread();

private:
    EdgeMarkerAnimation m_animation;
};

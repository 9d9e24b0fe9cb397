#pragma once
// CEngineInputExtendObjectContour (tool 204): one click on a uniform region
// seeds it; FindEdge grows the 8-connected set of pixels whose grey level
// lies within ContourTolerance of the seed's and traces its outer boundary
// into the detected points (tool coordinates). The outlier list stays empty;
// it is kept for the edge tools' common reading. Draws nothing: the host
// shows the result. Callback codes: 0 a click, 1 a search starts.

#include "Engine/Input/EngineInputEdgeFitToolBase.h"

class ENGINE_API CEngineInputExtendObjectContour : public CEngineInputEdgeFitToolBase
{
public:
    static constexpr int kType = 204;

    CEngineInputExtendObjectContour();
    CEngineInputExtendObjectContour(const CEngineInputExtendObjectContour&) = default;
    CEngineInputExtendObjectContour& operator=(const CEngineInputExtendObjectContour&) = default;
    ~CEngineInputExtendObjectContour() override;

    CEngineDrawObjectBase* AllocateObject(int copy) override;
    // The arrow cursor; nothing else.
    void OnMouseMove(uint32_t flags, CKyPoint3D& point, double zoom) override;
    // The click replaces the seed.
    void OnLButtonDown(uint32_t flags, CKyPoint3D& point, double zoom) override;

    // With a seed: code 1, then the region and its boundary on the caller's
    // thread. Both lists are emptied whenever the search finds nothing (no
    // image, a seed off the picture, a picture too large to work on).
    void FindEdge();
};

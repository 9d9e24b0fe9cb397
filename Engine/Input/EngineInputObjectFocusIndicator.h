#pragma once
// CEngineInputObjectFocusIndicator (tool 400): a fixed area of interest drawn
// over the live picture at the stage position, everything around it veiled in
// translucent slate grey. It takes no mouse or key input. The area's centre is
// the input manager's counter reading in the current unit, turned into image
// pixels by the active calibration (1 unit per pixel without a node, or when
// the node's scale is not positive and finite). Programs that judge the focus
// inside the area read its size in image pixels.

#include "Engine/Input/EngineInputObjectBase.h"

class ENGINE_API CEngineInputObjectFocusIndicator : public CEngineInputObjectBase
{
public:
    static constexpr int kType = 400;

    // One point (0, 0, 0); an area of 50 x 50 image pixels.
    CEngineInputObjectFocusIndicator();
    CEngineInputObjectFocusIndicator(const CEngineInputObjectFocusIndicator&) = default;
    CEngineInputObjectFocusIndicator& operator=(const CEngineInputObjectFocusIndicator&) = default;
    ~CEngineInputObjectFocusIndicator() override;

    // The veil outside the area and the area's orange-red outline; nothing
    // without an input manager.
    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;

    double GetAOIWidth() const { return m_aoiWidth; }
    double GetAOIHeight() const { return m_aoiHeight; }

private:
    double m_aoiWidth = 50.0;
    double m_aoiHeight = 50.0;
};

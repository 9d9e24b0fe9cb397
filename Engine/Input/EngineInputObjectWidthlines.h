#pragma once
// CEngineInputObjectWidthlines (tool 104): a width marked by two vertical
// lines over the full height of the view, at the x of point 0 and of point 1,
// with the band outside them shaded. The user drags either line sideways or,
// once it is grabbed, moves it with the left and right arrow keys; the owner
// reads the width with GetWidth. As in the box tool, a drag away from both
// lines draws a separate rectangle that GetAOI reports, and SetAutoDetect
// records a detection. Every change is told with callback code 2. Distances
// are image pixels, whatever the zoom.

#include "Engine/Input/EngineInputAreaToolBase.h"

class ENGINE_API CEngineInputObjectWidthlines : public CEngineInputAreaToolBase
{
public:
    static constexpr int kType = 104;
    static constexpr int kNoLine = -1;

    // Two points (0, 0, 0); only their x place the lines.
    CEngineInputObjectWidthlines();
    CEngineInputObjectWidthlines(const CEngineInputObjectWidthlines&) = default;
    CEngineInputObjectWidthlines& operator=(const CEngineInputObjectWidthlines&) = default;
    ~CEngineInputObjectWidthlines() override;

    // The shading outside the band, both lines, the grabbed line, and the
    // drawn rectangle.
    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
    // Nothing with fewer than two points.
    void OnMouseMove(uint32_t flags, CKyPoint3D& point, double zoom) override;
    // std::invalid_argument when the tool holds fewer than two points.
    void OnLButtonDown(uint32_t flags, CKyPoint3D& point, double zoom) override;
    void OnKeyDown(uint32_t character, uint32_t repeatCount, uint32_t flags) override;

    // The line last grabbed (0, 1, or kNoLine); it stays stored for the arrow keys.
    int GetLine() const { return m_line; }

private:
    int m_line = kNoLine;
};

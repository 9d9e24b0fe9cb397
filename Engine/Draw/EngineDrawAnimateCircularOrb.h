#pragma once
// CEngineDrawAnimateCircularOrb: the engine's busy animation. Each frame dims
// the whole target, pulses an optional line of text in and out over 100 steps,
// and circles four glowing orbs along a ring in the middle at different speeds;
// a cycle of 901 steps (15 ms apart) brings every orb back to its start.

#include "Engine/Draw/EngineDrawAnimateBase.h"

#include <string>

class ENGINE_API CEngineDrawAnimateCircularOrb : public CEngineDrawAnimateBase
{
public:
    CEngineDrawAnimateCircularOrb();
    ~CEngineDrawAnimateCircularOrb() override;

    void SetText(const wchar_t* text);

    // The zoom and the origin are not used: the animation fills the target and
    // centres itself in it. Call it while the view paints, after what it covers.
    void Draw(QPainter& painter, double zoom, CKyPoint3D origin) override;

    // Opacity of the text at a step: in over 50 steps, out over the next 50.
    static double TextAlpha(int step);

private:
    std::wstring m_text;
};

#pragma once
// CEngineInputCalibrationObjectCircleAutoWithAngle (tool 305): the scale and
// the camera angle together. A double click detects the mark in the half it
// falls in (the centre line counts as left); once both sides exist the tool
// gives the mark's travel in pixels (GetPixelLength), the stage travel in
// micrometres (GetDroLength), their ratio and the camera angle (GetAngle).

#include "Engine/Input/EngineInputCalibrationAngleBase.h"

class ENGINE_API CEngineInputCalibrationObjectCircleAutoWithAngle : public CEngineInputCalibrationAngleBase
{
public:
    static constexpr int kType = 305;

    CEngineInputCalibrationObjectCircleAutoWithAngle();
    ~CEngineInputCalibrationObjectCircleAutoWithAngle() override;

    CEngineDrawObjectBase* AllocateObject(int copy) override;
    // Side 1 when x lies right of half the working image's width, else 0;
    // nothing while running.
    void OnLButtonDblClk(uint32_t flags, CKyPoint3D& point, double zoom) override;

    double GetPixelLength() const { return m_pixelLength; }
    double GetDroLength() const { return m_stageLength; }
    // Micrometres per pixel (0 until computed).
    double GetScale() const { return m_scale; }

protected:
    void Compute() override;

private:
    double m_scale = 0.0;
    double m_pixelLength = 0.0;
    double m_stageLength = 0.0;
};

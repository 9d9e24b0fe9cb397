#pragma once
// CEngineInputCalibrationObjectCircleAuto (tool 303): the automatic diameter
// of a circular target. The user drags a cross-hair marker (point 0) into the
// target; its release starts a detection: Hough circles of the smoothed
// picture, the smallest that contains the marker, refined to the sub-pixel
// edge. Its diameter is GetAvgDist. Callback codes as the Hough-line tool.

#include "Engine/Input/EngineInputCalibrationAutoBase.h"

#include <vector>

class ENGINE_API CEngineInputCalibrationObjectCircleAuto : public CEngineInputCalibrationAutoBase
{
public:
    static constexpr int kType = 303;
    static constexpr int kPartNone = -1;
    static constexpr int kPartMarker = 0;

    CEngineInputCalibrationObjectCircleAuto();
    ~CEngineInputCalibrationObjectCircleAuto() override;

    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
    void OnMouseMove(uint32_t flags, CKyPoint3D& point, double zoom) override;
    void OnLButtonDown(uint32_t flags, CKyPoint3D& point, double zoom) override;
    void OnLButtonUp(uint32_t flags, CKyPoint3D& point, double zoom) override;

    void RunTransfer();
    // The diameter in pixels (0: none).
    double GetAvgDist() const { return m_diameter; }
    CKyPoint3D GetDetectedCenter() const { return m_centre; }
    double GetDetectedRadius() const { return m_radius; }
    int GetHoveredPart() const { return m_hovered; }
    bool IsDragging() const { return m_dragging != 0; }

    // Of the circles (in their order), the smallest whose disc holds the
    // marker, the later of equal radii; false when none does.
    static bool SmallestHolding(const std::vector<CalibrationDetection::Circle>& circles, const CKyPoint3D& marker,
                                CalibrationDetection::Circle& chosen);

private:
    bool MarkerHit(const CKyPoint3D& point, double zoom) const;

    int m_dragging = 0;
    int m_pressed = kPartNone;
    int m_hovered = kPartNone;
    double m_diameter = 0.0;
    CKyPoint3D m_centre{0, 0, 0};
    double m_radius = 0.0;
};

#pragma once
// CEngineInputCalibrationManualBase: the two manual calibration tools (the
// line tool 300 and the circle tool 301). Each holds exactly two points that
// the user drags onto a reference of known size; every press, move and
// release is told with callback code 2, and the owner takes the distance
// between the points as the measured length in pixels. Both tools draw that
// length in a box at the top left of the view.

#include "Engine/Input/EngineInputObjectBase.h"

class ENGINE_API CEngineInputCalibrationManualBase : public CEngineInputObjectBase
{
public:
    static constexpr int kNone = -1;

    CEngineInputCalibrationManualBase(const CEngineInputCalibrationManualBase&) = default;
    CEngineInputCalibrationManualBase& operator=(const CEngineInputCalibrationManualBase&) = default;
    ~CEngineInputCalibrationManualBase() override;

    // Nothing with fewer than two points.
    void OnMouseMove(uint32_t flags, CKyPoint3D& point, double zoom) override;
    // std::invalid_argument when the tool holds fewer than two points.
    void OnLButtonDown(uint32_t flags, CKyPoint3D& point, double zoom) override;
    void OnLButtonUp(uint32_t flags, CKyPoint3D& point, double zoom) override;

    bool IsDragging() const { return m_dragging != 0; }
    int GetDraggedIndex() const { return m_dragged; }
    int GetHoveredIndex() const { return m_hovered; }
    // The distance between the two points in image pixels (0 without two).
    double GetPixelLength() const;

protected:
    // Two points (0, 0, 0).
    explicit CEngineInputCalibrationManualBase(int type);
    // The point (0 or 1) the mouse point hits, or kNone.
    virtual int PartAt(const CKyPoint3D& point, double zoom) const = 0;
    // The length box ("%s px") at the top left.
    void DrawLengthBox(QPainter& painter) const;

private:
    int m_dragging = 0;
    int m_dragged = kNone;
    int m_hovered = kNone;
};

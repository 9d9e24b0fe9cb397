/*
 * Turns mouse events into moves of one of two points and derives the pixel length from them. A
 * press asks the derived tool's PartAt which point is hit, moves then write the mouse position
 * into that point, and a release lets go of it. Without a drag, a move only refreshes the hovered
 * index.
 */
#include "Engine/Input/EngineInputCalibrationManualBase.h"

#include "Engine/Input/CalibrationDetection.h"

#include <cmath>
#include <stdexcept>

namespace {
constexpr int kCodeChanged = 2;
constexpr int kPointCount = 2;
} // namespace

CEngineInputCalibrationManualBase::CEngineInputCalibrationManualBase(int type)
{
    m_type = type;
    CKyPoint3D origin(0, 0, 0);
    for (int i = 0; i < kPointCount; ++i)
        m_points.Add(origin);
}

CEngineInputCalibrationManualBase::~CEngineInputCalibrationManualBase() = default;

double CEngineInputCalibrationManualBase::GetPixelLength() const
{
    if (m_points.GetCount() < kPointCount)
        return 0.0;
    // Only x and y count: points (10, 10) and (13, 14) give 5.
    return std::hypot(m_points[1].x - m_points[0].x, m_points[1].y - m_points[0].y);
}

void CEngineInputCalibrationManualBase::OnMouseMove(uint32_t, CKyPoint3D& point, double zoom)
{
    if (m_points.GetCount() < kPointCount)
        return;
    if (m_dragging) {
        if (m_dragged >= 0)
            m_points[m_dragged] = point;
    } else {
        // The hover index is left alone during a drag, so it keeps the part that was under the
        // mouse before the press.
        m_hovered = PartAt(point, zoom);
    }
    CallInputDataUpdate(kCodeChanged);
}

void CEngineInputCalibrationManualBase::OnLButtonDown(uint32_t, CKyPoint3D& point, double zoom)
{
    if (m_points.GetCount() < kPointCount)
        throw std::invalid_argument("a manual calibration tool needs its two points");
    m_dragged = PartAt(point, zoom);
    // A press that hits no point starts no drag, so the moves after it go on updating the hover.
    if (m_dragged >= 0)
        m_dragging = 1;
    CallInputDataUpdate(kCodeChanged);
}

void CEngineInputCalibrationManualBase::OnLButtonUp(uint32_t, CKyPoint3D&, double)
{
    m_dragged = kNone;
    m_dragging = 0;
    CallInputDataUpdate(kCodeChanged);
}

void CEngineInputCalibrationManualBase::DrawLengthBox(QPainter& painter) const
{
    CalibrationDetection::DrawTextBox(painter, CalibrationDetection::Number(GetPixelLength()) + L" px");
}

/*
 * Finds the circle around a marker the user drops and keeps its diameter. The mouse handlers move
 * the marker, and the release goes through EndDrag to RunTransfer. The worker searches a copied
 * picture and returns a step that writes the result members on the GUI thread, so Draw and the
 * getters need no lock. A diameter of 0 means that no result is valid, and both a drag and a new
 * start reset it.
 */
#include "Engine/Input/EngineInputCalibrationObjectCircleAuto.h"

#include "Engine/Draw/KyDrawTarget.h"
#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"

#include <QPainter>
#include <QPainterPath>

#include <limits>

namespace {
using CalibrationDetection::Circle;
using CalibrationDetection::Colour;
} // namespace

CEngineInputCalibrationObjectCircleAuto::CEngineInputCalibrationObjectCircleAuto()
    : CEngineInputCalibrationAutoBase(kType)
{
    CKyPoint3D origin(0, 0, 0);
    m_points.Add(origin);
}

CEngineInputCalibrationObjectCircleAuto::~CEngineInputCalibrationObjectCircleAuto() = default;

CEngineDrawObjectBase* CEngineInputCalibrationObjectCircleAuto::AllocateObject(int)
{
    return new CEngineInputCalibrationObjectCircleAuto();
}

bool CEngineInputCalibrationObjectCircleAuto::SmallestHolding(const std::vector<Circle>& circles,
                                                              const CKyPoint3D& marker, Circle& chosen)
{
    const CEngineArithmeticGeometry geometry;
    // Starts at the largest double so that the first circle holding the marker is always accepted.
    double radius = std::numeric_limits<double>::max();
    bool found = false;
    for (const Circle& c : circles) {
        if (geometry.PtInCircle(CKyPoint3D(c.x, c.y, 0), c.r, marker) == 0)
            continue;
        // The comparison includes equality, so with radii 40, 25 and 25 all holding the marker,
        // the third circle is chosen.
        if (radius >= c.r) {
            radius = c.r;
            chosen = c;
            found = true;
        }
    }
    return found;
}

void CEngineInputCalibrationObjectCircleAuto::RunTransfer()
{
    if (!BeginTransfer())
        return;
    // A search that finds nothing leaves this at 0. The centre and radius then still hold the
    // earlier circle, so test the diameter before using them.
    m_diameter = 0.0;
    std::shared_ptr<CKyImage> image = CopyOfWorkingImage();
    // Copied by value on the GUI thread, so the worker never reads m_points.
    const CKyPoint3D marker = m_points.GetCount() > 0 ? m_points[0] : CKyPoint3D(0, 0, 0);
    Launch([this, image, marker]() -> std::function<void()> {
        Circle chosen;
        // The empty function tells Launch that there is nothing to publish; the detection still
        // ends with code 4.
        if (!SmallestHolding(CalibrationDetection::HoughCircles(*image), marker, chosen))
            return {};
        // Refined only after the choice, so the marker test uses the unrefined circles and just
        // one circle is refined.
        CalibrationDetection::RefineCircle(*image, chosen);
        // The worker only builds this step; the captured tool pointer is first used when the step
        // runs on the GUI thread.
        return [this, chosen] {
            m_centre = CKyPoint3D(chosen.x, chosen.y, 0);
            m_radius = chosen.r;
            m_diameter = 2 * chosen.r;
        };
    });
}

bool CEngineInputCalibrationObjectCircleAuto::MarkerHit(const CKyPoint3D& point, double zoom) const
{
    return CalibrationDetection::InHitBox(point, m_points[0], CalibrationDetection::HitHalfWidth(zoom));
}

void CEngineInputCalibrationObjectCircleAuto::OnLButtonDown(uint32_t, CKyPoint3D& point, double zoom)
{
    if (IsRunning() || m_points.GetCount() < 1)
        return;
    m_pressed = MarkerHit(point, zoom) ? kPartMarker : kPartNone;
    if (m_pressed == kPartMarker)
        m_dragging = 1;
    CallInputDataUpdate(kCodeChanged);
}

void CEngineInputCalibrationObjectCircleAuto::OnMouseMove(uint32_t, CKyPoint3D& point, double zoom)
{
    if (IsRunning() || m_points.GetCount() < 1)
        return;
    if (!m_dragging) {
        m_hovered = MarkerHit(point, zoom) ? kPartMarker : kPartNone;
    } else {
        // The old diameter no longer belongs to the moved marker, so the found circle disappears
        // with the first drag step.
        m_diameter = 0.0;
        m_points[0] = point;
    }
    CallInputDataUpdate(kCodeChanged);
}

void CEngineInputCalibrationObjectCircleAuto::OnLButtonUp(uint32_t, CKyPoint3D&, double)
{
    if (IsRunning() || m_points.GetCount() < 1)
        return;
    // A release without a drag starts no detection but still sends code 0.
    EndDrag(m_dragging, m_pressed, [this] { RunTransfer(); });
}

void CEngineInputCalibrationObjectCircleAuto::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double, int)
{
    if (m_points.GetCount() < 1)
        return;
    auto screen = [&](const CKyPoint3D& p) { return QPointF(p.x * zoom + origin.x, p.y * zoom + origin.y); };
    const bool running = IsRunning();
    // The found circle is hidden during a run, since the results belong to the previous detection
    // until the new ones are published.
    if (!running && m_diameter > 0)
        CalibrationDetection::DrawFoundCircle(painter, screen(m_centre), m_radius * zoom);
    const QPointF marker = screen(m_points[0]);
    const QSizeF target = KyDraw::TargetSize(painter);
    // The cross spans the whole drawing target rather than the picture, so its ends use view
    // coordinates without zoom or origin.
    QPainterPath cross;
    cross.moveTo(0, marker.y());
    cross.lineTo(target.width(), marker.y());
    cross.moveTo(marker.x(), 0);
    cross.lineTo(marker.x(), target.height());
    ShapePainting::Stroke(painter, cross, Colour(152, 251, 152, 0.7f), 1);
    CalibrationDetection::DrawHandle(painter, marker, m_hovered == kPartMarker);
    CalibrationDetection::DrawTextBox(painter, CalibrationDetection::PixelText(running ? 0.0 : m_diameter));
    DrawBusy(painter);
}

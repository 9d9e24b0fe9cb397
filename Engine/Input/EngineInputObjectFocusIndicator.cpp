/*
 * Draws a fixed-size window at the stage position and veils the rest of the paint device around
 * it. Each call works the window out afresh: the input manager's counters give its centre, the
 * parent manager's image size picks the calibration, and zoom and origin carry the result into
 * view coordinates.
 */
#include "Engine/Input/EngineInputObjectFocusIndicator.h"

#include "Engine/Draw/DrawCalibration.h"
#include "Engine/Draw/EngineObjectManager.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

namespace {

const QColor kVeil(112, 128, 144, 128); // slate grey at alpha 0.5
const QColor kOutline(255, 69, 0);      // orange red
constexpr double kOutlineWidth = 2.0;

} // namespace

CEngineInputObjectFocusIndicator::CEngineInputObjectFocusIndicator()
{
    SetType(kType);
    CKyPoint3D origin;
    AddPoint(origin);
}

CEngineInputObjectFocusIndicator::~CEngineInputObjectFocusIndicator() = default;

CEngineDrawObjectBase* CEngineInputObjectFocusIndicator::AllocateObject(int)
{
    return new CEngineInputObjectFocusIndicator();
}

void CEngineInputObjectFocusIndicator::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double, int)
{
    CEngineObjectManager* input = InputManagerLink();
    // The veil below takes its size from the paint device, so without one there is nothing to
    // cover.
    if (input == nullptr || painter.device() == nullptr)
        return;
    auto* parent = static_cast<CEngineObjectManager*>(GetParentManager());
    const int width = parent ? parent->GetImgWidth() : 0;
    const int height = parent ? parent->GetImgHeight() : 0;
    const double unitsPerPixel = DrawCalibration::UnitsPerPixel(width, height);
    // Counter units become image pixels, then view pixels. At 0.5 units per pixel, a reading of
    // 100, zoom 2 and origin 10 give 100 / 0.5 * 2 + 10 = 410.
    const double cx = input->GetCounterDRO_X(1) / unitsPerPixel * zoom + origin.x;
    const double cy = input->GetCounterDRO_Y(1) / unitsPerPixel * zoom + origin.y;
    // The view computes the area in single precision.
    const QRectF area(QPointF(float(cx - m_aoiWidth * 0.5 * zoom), float(cy - m_aoiHeight * 0.5 * zoom)),
                      QPointF(float(cx + m_aoiWidth * 0.5 * zoom), float(cy + m_aoiHeight * 0.5 * zoom)));

    QPainterPath veil;
    // With the odd-even rule a spot inside both rectangles counts as outside the path, so the area
    // stays clear while the rest of the device is filled.
    veil.setFillRule(Qt::OddEvenFill);
    veil.addRect(QRectF(0, 0, painter.device()->width(), painter.device()->height()));
    veil.addRect(area);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(veil, kVeil);
    // The pen width is not multiplied by the zoom, unlike the area.
    painter.setPen(QPen(kOutline, kOutlineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
    painter.restore();
}

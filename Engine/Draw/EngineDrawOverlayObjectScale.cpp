/*
 * Draws a ruler around the object's centre: labelled major ticks and shorter minor ticks to both
 * sides on each axis, without the axis lines themselves. Each axis works with two numbers for a
 * gap, the length in pixels that places the ticks and the value that the labels count up. GapValue
 * supplies the second and TickText formats it. The settings are read afresh at each Draw.
 */
#include "Engine/Draw/EngineDrawOverlayObjectScale.h"

#include "Engine/Draw/DrawCalibration.h"
#include "Engine/Draw/OverlayDrawing.h"
#include "Engine/Foundation/EngineDrawOverlayProperties.h"
#include "Platform/Text/KyText.h"

#include <QPainter>

#include <cmath>

namespace {

// Tick lengths from the centre line, in view pixels at zoom 1.
constexpr double kMajorTick = 20.0;
constexpr double kMinorTick = 10.0;

// Without decimals the value is cut towards zero, not rounded, so 149.9 reads 149.
QString TickText(double value, int decimals)
{
    if (decimals > 0)
        return QString::fromStdString(KyText::FormatFixed(value, decimals));
    // Converting a double outside the range of long long is undefined. The limit lies just under 2
    // to the power 63, and NaN, infinities and larger values go to FormatFixed instead.
    if (std::isfinite(value) && std::fabs(value) < 9.2e18)
        return QString::number(static_cast<long long>(value));
    return QString::fromStdString(KyText::FormatFixed(value, 0));
}

// The value of one gap on the labels: in the current unit when it is calibrated,
// else the gap in pixels.
double GapValue(double gap, int unit, double pixels)
{
    // A unit code of -1 counts as no unit. If either code is -1 or there is no current calibration
    // node, the labels count pixels.
    const int current = DrawCalibration::CurrentUnit();
    if (unit != -1 && DrawCalibration::HasCurrentNode() && current != -1)
        return DrawCalibration::ConvertUnit(gap, unit, current);
    return pixels;
}
} // namespace

CEngineDrawOverlayObjectScale::CEngineDrawOverlayObjectScale(CKyPoint3D centre)
{
    m_type = kType;
    m_status = kStatusComplete;
    m_points.Add(centre);
}

CEngineDrawOverlayObjectScale::~CEngineDrawOverlayObjectScale() = default;

void CEngineDrawOverlayObjectScale::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double, int)
{
    const CEngineDrawOverlayProperties& settings = OverlayDrawing::Settings();
    if (!settings.IsScaleShow())
        return;
    QPointF c;
    if (!OverlayDrawing::Centre(*this, zoom, origin, c))
        return;
    OverlayDrawing drawing(painter, settings.GetScaleLineColor(), settings.GetScaleLineWeight());
    const D3DCOLORVALUE fontColour = settings.GetScaleFontColor();
    // The font stays set on the painter after this method; CEngineObjectManager::Draw saves and
    // restores the painter around each object.
    painter.setFont(OverlayDrawing::LabelFont(settings.GetScaleFontFace(), settings.GetScaleFontSize()));
    const int decimals = settings.GetScaleDecimalPoint();
    // Ticks grow with the zoom: at zoom 2 a major tick reaches 40 to each side of the centre line
    // and a minor tick 20.
    const double major = kMajorTick * zoom;
    const double minor = kMinorTick * zoom;

    const double gapX = OverlayDrawing::LengthInPixels(*this, settings.GetScaleGapHorizontal(),
                                                       settings.GetScaleGapHorizontalUnit());
    const double valueX =
        GapValue(settings.GetScaleGapHorizontal(), settings.GetScaleGapHorizontalUnit(), gapX);
    const int partsX = settings.GetScaleGapSeparateHorizontal();
    for (int k = 1; k <= settings.GetScaleCountHorizontal(); ++k) {
        const double v = k * gapX * zoom;
        // Both sides carry the same text without a sign. The label value leaves the zoom out, so
        // zooming moves a tick but keeps its number: a gap value of 50 reads 150 at k = 3 at any
        // zoom.
        const QString text = TickText(k * valueX, decimals);
        for (const double x : {c.x() - v, c.x() + v}) {
            drawing.ShadowedLine(QPointF(x, c.y() - major), QPointF(x, c.y() + major));
            drawing.Label(text, QPointF(x, c.y() + major), Qt::AlignHCenter | Qt::AlignTop, fontColour);
        }
        // Five parts need four minor ticks. With one part or fewer the body does not run, which
        // also keeps the division below away from zero.
        for (int i = 1; i < partsX; ++i) {
            // Steps back from this major tick towards the centre: with a gap of 50, zoom 1, k = 2
            // and five parts, v is 100 and the minor ticks sit at 90, 80, 70 and 60.
            const double m = v - zoom * gapX / partsX * i;
            drawing.ShadowedLine(QPointF(c.x() - m, c.y() - minor), QPointF(c.x() - m, c.y() + minor));
            drawing.ShadowedLine(QPointF(c.x() + m, c.y() - minor), QPointF(c.x() + m, c.y() + minor));
        }
    }

    // The vertical axis repeats the scheme with its own gap, unit, count and parts, so the axes
    // may be labelled in different steps.
    const double gapY =
        OverlayDrawing::LengthInPixels(*this, settings.GetScaleGapVertical(), settings.GetScaleGapVerticalUnit());
    const double valueY = GapValue(settings.GetScaleGapVertical(), settings.GetScaleGapVerticalUnit(), gapY);
    const int partsY = settings.GetScaleGapSeparateVertical();
    for (int k = 1; k <= settings.GetScaleCountVertical(); ++k) {
        const double v = k * gapY * zoom;
        const QString text = TickText(k * valueY, decimals);
        for (const double y : {c.y() - v, c.y() + v}) {
            drawing.ShadowedLine(QPointF(c.x() - major, y), QPointF(c.x() + major, y));
            // Labels stand to the right of the tick here, level with it, where the horizontal axis
            // puts them below.
            drawing.Label(text, QPointF(c.x() + major, y), Qt::AlignLeft | Qt::AlignVCenter, fontColour);
        }
        for (int i = 1; i < partsY; ++i) {
            const double m = v - zoom * gapY / partsY * i;
            drawing.ShadowedLine(QPointF(c.x() - minor, c.y() - m), QPointF(c.x() + minor, c.y() - m));
            drawing.ShadowedLine(QPointF(c.x() - minor, c.y() + m), QPointF(c.x() + minor, c.y() + m));
        }
    }
}

int CEngineDrawOverlayObjectScale::IsValidViewPort(QSizeF&, double, CKyPoint3D, double)
{
    return 1;
}

int CEngineDrawOverlayObjectScale::IsValidMultiPoints()
{
    return 0;
}

CKyRect CEngineDrawOverlayObjectScale::GetBoundRect()
{
    return CEngineDrawObjectBase::GetBoundRect();
}

int CEngineDrawOverlayObjectScale::HitTest(CKyPoint3DArray&, int)
{
    return kHitNone;
}

int CEngineDrawOverlayObjectScale::Completion()
{
    SetStatus(kStatusComplete);
    return 1;
}

int CEngineDrawOverlayObjectScale::GetCompletionPoints()
{
    return 0;
}

CEngineDrawObjectBase* CEngineDrawOverlayObjectScale::AllocateObject(int)
{
    return new CEngineDrawOverlayObjectScale(m_points.GetAt(0));
}

#include "Engine/Draw/EngineDrawOverlayObjectAngle.h"

#include "Engine/Draw/KyDrawTarget.h"
#include "Engine/Draw/OverlayDrawing.h"
#include "Engine/Foundation/EngineDoubleUtils.h"
#include "Engine/Foundation/EngineDrawOverlayProperties.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cmath>
#include <numbers>

namespace {

// Lengths in view pixels at zoom 1.
constexpr double kArm = 50.0;
constexpr double kLabelDistance = 30.0;
constexpr double kLabelLift = 4.0; // view pixels between an arm and its label
constexpr double kArcRadius = 25.0;

double Degrees(double x, double y)
{
    return std::atan2(y, x) * 180.0 / std::numbers::pi;
}

// The arc of a radius from start to end that turns counter-clockwise on the
// screen through no more than half a turn. Both points lie at that radius from
// centre, end turned from start by turn degrees counter-clockwise; beyond half a
// turn the arc bends about the centre's mirror image across the chord.
QPainterPath SmallCounterClockwiseArc(const QPointF& centre, const QPointF& start, const QPointF& end, double radius,
                                      double turn)
{
    QPainterPath path;
    double sweep = std::fmod(turn, 360.0);
    if (sweep < 0.0)
        sweep += 360.0;
    if (sweep == 0.0 || radius <= 0.0)
        return path;
    QPointF about = centre;
    if (sweep > 180.0) {
        const QPointF middle = (start + end) / 2.0;
        about = 2.0 * middle - centre;
        sweep = 360.0 - sweep;
    }
    // Qt's angles turn counter-clockwise on the screen, with y pointing up.
    const double from = Degrees(start.x() - about.x(), -(start.y() - about.y()));
    path.moveTo(start);
    path.arcTo(QRectF(about.x() - radius, about.y() - radius, 2.0 * radius, 2.0 * radius), from, sweep);
    return path;
}
} // namespace

CEngineDrawOverlayObjectAngle::CEngineDrawOverlayObjectAngle(CKyPoint3D centre)
{
    m_type = kType;
    m_status = kStatusComplete;
    m_points.Add(centre);
}

CEngineDrawOverlayObjectAngle::~CEngineDrawOverlayObjectAngle() = default;

void CEngineDrawOverlayObjectAngle::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double, int)
{
    const CEngineDrawOverlayProperties& settings = OverlayDrawing::Settings();
    if (!settings.IsAngleShow())
        return;
    const QSizeF size = KyDraw::TargetSize(painter);
    QPointF c;
    if (!OverlayDrawing::Centre(*this, zoom, origin, c))
        return;
    OverlayDrawing drawing(painter, settings.GetAngleLineColor(), settings.GetAngleLineWeight());
    const D3DCOLORVALUE fontColour = settings.GetAngleFontColor();
    const double angle = settings.GetAngleAngle();
    const QString text = QString::fromStdWString(CEngineDoubleUtils(angle).GetStringRemoveZero(0) + L"\u00B0");
    painter.setFont(OverlayDrawing::LabelFont(settings.GetAngleFontFace(), settings.GetAngleFontSize()));
    // Turns and moves below are made on top of what the view itself set.
    const QTransform base = painter.worldTransform();
    const auto turnedAbout = [&](double degrees) {
        return QTransform().rotate(degrees) * QTransform::fromTranslate(c.x(), c.y()) * base;
    };
    const double arm = kArm * zoom;
    const double distance = kLabelDistance * zoom;

    drawing.ShadowedLine(c, c + QPointF(arm, 0.0));
    drawing.Label(text, QPointF(c.x() + distance, c.y() - kLabelLift), Qt::AlignLeft | Qt::AlignBottom, fontColour);

    drawing.ShadowedLine(c, c - QPointF(0.0, arm));
    painter.setWorldTransform(turnedAbout(-90.0));
    drawing.Label(text, QPointF(distance, -kLabelLift), Qt::AlignLeft | Qt::AlignBottom, fontColour);
    painter.setWorldTransform(base);

    drawing.ShadowedLine(c, c - QPointF(arm, 0.0));
    drawing.Label(text, QPointF(c.x() - distance, c.y() + kLabelLift), Qt::AlignRight | Qt::AlignTop, fontColour);

    drawing.ShadowedLine(c, c + QPointF(0.0, arm));
    painter.setWorldTransform(turnedAbout(90.0));
    drawing.Label(text, QPointF(distance, -kLabelLift), Qt::AlignLeft | Qt::AlignBottom, fontColour);
    painter.setWorldTransform(base);

    // The crosshairs turned by the angle, reaching past the view on every side.
    const double w = size.width();
    const double h = size.height();
    painter.setWorldTransform(turnedAbout(-angle));
    painter.setPen(drawing.ShadowPen());
    painter.drawLine(QPointF(-w, 1.0), QPointF(w, 1.0));
    painter.setPen(drawing.LinePen());
    painter.drawLine(QPointF(-w, 0.0), QPointF(w, 0.0));
    painter.setPen(drawing.ShadowPen());
    painter.drawLine(QPointF(1.0, -h), QPointF(1.0, h));
    painter.setPen(drawing.LinePen());
    painter.drawLine(QPointF(0.0, -h), QPointF(0.0, h));
    painter.setWorldTransform(base);

    // From each arm counter-clockwise to the turned cross.
    const double radius = kArcRadius * zoom;
    const CKyPoint3D centre(c.x(), c.y(), 0.0);
    for (const QPointF& start : {c + QPointF(radius, 0.0), c - QPointF(0.0, radius), c - QPointF(radius, 0.0),
                                 c + QPointF(0.0, radius)}) {
        const CKyPoint3D end = CKyPoint3D(start.x(), start.y(), 0.0).RotatePointDuplicate(centre, -angle);
        const QPainterPath arc = SmallCounterClockwiseArc(c, start, QPointF(end.x, end.y), radius, angle);
        painter.setWorldTransform(QTransform::fromTranslate(-1.0, -1.0) * base);
        painter.setPen(drawing.ShadowPen());
        painter.drawPath(arc);
        painter.setWorldTransform(base);
        painter.setPen(drawing.LinePen());
        painter.drawPath(arc);
    }
}

int CEngineDrawOverlayObjectAngle::IsValidViewPort(QSizeF&, double, CKyPoint3D, double)
{
    return 1;
}

int CEngineDrawOverlayObjectAngle::IsValidMultiPoints()
{
    return 0;
}

CKyRect CEngineDrawOverlayObjectAngle::GetBoundRect()
{
    return CEngineDrawObjectBase::GetBoundRect();
}

int CEngineDrawOverlayObjectAngle::HitTest(CKyPoint3DArray&, int)
{
    return kHitNone;
}

int CEngineDrawOverlayObjectAngle::Completion()
{
    SetStatus(kStatusComplete);
    return 1;
}

int CEngineDrawOverlayObjectAngle::GetCompletionPoints()
{
    return 0;
}

CEngineDrawObjectBase* CEngineDrawOverlayObjectAngle::AllocateObject(int)
{
    return new CEngineDrawOverlayObjectAngle(m_points.GetAt(0));
}

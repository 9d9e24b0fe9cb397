/*
 * Hit-tests and draws two draggable points and the circle they span. The circle is not stored:
 * each Draw fits it again from the current points, so it follows a drag without further
 * bookkeeping. The base moves the points, using the index that PartAt returns.
 */
#include "Engine/Input/EngineInputCalibrationObjectCircle.h"

#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Input/CalibrationDetection.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

constexpr double kDotRadius = 3.0;

using CalibrationDetection::Colour;

} // namespace

CEngineInputCalibrationObjectCircle::CEngineInputCalibrationObjectCircle()
    : CEngineInputCalibrationManualBase(kType)
{
}

CEngineInputCalibrationObjectCircle::~CEngineInputCalibrationObjectCircle() = default;

CEngineDrawObjectBase* CEngineInputCalibrationObjectCircle::AllocateObject(int)
{
    return new CEngineInputCalibrationObjectCircle();
}

int CEngineInputCalibrationObjectCircle::PartAt(const CKyPoint3D& point, double zoom) const
{
    const double h = CalibrationDetection::HitHalfWidth(zoom);
    // The lower index wins where the boxes overlap. At the start both points lie at (0, 0), so the
    // first press there takes point 0 and uncovers point 1.
    for (int index = 0; index < 2; ++index)
        if (CalibrationDetection::InHitBox(point, m_points[index], h))
            return index;
    return kNone;
}

void CEngineInputCalibrationObjectCircle::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double, int)
{
    if (m_points.GetCount() < 2)
        return;
    auto screen = [&](const CKyPoint3D& p) { return QPointF(p.x * zoom + origin.x, p.y * zoom + origin.y); };
    CKyPoint3DArray diameter;
    diameter.Add(m_points[0]);
    diameter.Add(m_points[1]);
    CKyPoint3D centre;
    double radius = 0.0;
    // When the fit reports 0 the circle is left out, but the dots and the length box are still
    // drawn, so the points can be dragged apart.
    if (CEngineArithmeticGeometry().GetFitCircle(diameter, centre, radius, CEngineArithmeticGeometry::FC_LEASTSQUARES) !=
        0) {
        QPainterPath circle;
        // The radius is in image pixels and needs the zoom as well as the centre: radius 50 at
        // zoom 2 is drawn as 100.
        circle.addEllipse(screen(centre), radius * zoom, radius * zoom);
        ShapePainting::Stroke(painter, circle, Colour(152, 251, 152, 0.9f), 1);
    }
    for (int index = 0; index < 2; ++index) {
        const QPointF at = screen(m_points[index]);
        const D3DCOLORVALUE colour = GetHoveredIndex() == index ? Colour(255, 69, 0) : Colour(70, 130, 180);
        // The dot's radius is in view pixels and is not multiplied by the zoom, so the handles
        // keep their size on screen.
        QRadialGradient gradient(at, kDotRadius);
        gradient.setColorAt(0, Qt::white);
        gradient.setColorAt(1, ToQColor(colour));
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(at, kDotRadius, kDotRadius);
        painter.restore();
        QPainterPath dot;
        dot.addEllipse(at, kDotRadius, kDotRadius);
        ShapePainting::Stroke(painter, dot, colour, 1);
    }
    DrawLengthBox(painter);
}

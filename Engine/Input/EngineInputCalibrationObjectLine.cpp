/*
 * Measures between two points, each shown as a bar across the line that joins them. GetMark
 * derives a bar from both points, and PartAt and Draw both use it, so what is drawn is also what
 * can be grabbed. Because the direction comes from both ends, dragging one point turns both bars.
 */
#include "Engine/Input/EngineInputCalibrationObjectLine.h"

#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Input/CalibrationDetection.h"

#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

// In image pixels to each side of the point, so a bar is 80 long and grows on screen with the
// zoom.
constexpr double kHalfMark = 40.0;
constexpr double kReach = 3.0;
constexpr double kDegrees = 180.0 / std::numbers::pi;

using CalibrationDetection::Colour;

} // namespace

CEngineInputCalibrationObjectLine::CEngineInputCalibrationObjectLine() : CEngineInputCalibrationManualBase(kType) {}

CEngineInputCalibrationObjectLine::~CEngineInputCalibrationObjectLine() = default;

CEngineDrawObjectBase* CEngineInputCalibrationObjectLine::AllocateObject(int)
{
    return new CEngineInputCalibrationObjectLine();
}

CKyPoint3DArray CEngineInputCalibrationObjectLine::GetMark(int index) const
{
    CKyPoint3DArray mark;
    // An empty array is the answer for a bad index or missing points, so check the count before
    // reading the ends.
    if (m_points.GetCount() < 2 || index < 0 || index > 1)
        return mark;
    const double theta = CEngineArithmeticGeometry().GetLineAngle(m_points[0], m_points[1]) * kDegrees;
    const CKyPoint3D& p = m_points[index];
    // The ends lie a quarter turn to either side of the line. For a line angle of 0 and a point at
    // (100, 50), they are (100, 90) and (100, 10).
    for (double turn : {90.0, -90.0}) {
        const double a = (theta + turn) / kDegrees;
        mark.Add(CKyPoint3D(p.x + kHalfMark * std::cos(a), p.y + kHalfMark * std::sin(a), p.z));
    }
    return mark;
}

int CEngineInputCalibrationObjectLine::PartAt(const CKyPoint3D& point, double) const
{
    // A square of 6 by 6 image pixels around the mouse stands in for it, since a thin bar would be
    // hard to hit exactly. The zoom is not used, so the reach on screen shrinks when zoomed out.
    CKyPoint3DArray square;
    square.Add(CKyPoint3D(point.x - kReach, point.y - kReach, 0));
    square.Add(CKyPoint3D(point.x + kReach, point.y - kReach, 0));
    square.Add(CKyPoint3D(point.x + kReach, point.y + kReach, 0));
    square.Add(CKyPoint3D(point.x - kReach, point.y + kReach, 0));
    const CEngineArithmeticGeometry geometry;
    // Point 0 is tested first and wins where both bars cross the square.
    for (int index = 0; index < 2; ++index) {
        CKyPoint3DArray crossings;
        if (geometry.GetIntersectionPoint_PolygonLine(square, GetMark(index), crossings, 1) != 0 &&
            crossings.GetCount() > 0)
            return index;
    }
    return kNone;
}

void CEngineInputCalibrationObjectLine::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double, int)
{
    if (m_points.GetCount() < 2)
        return;
    auto screen = [&](const CKyPoint3D& p) { return QPointF(p.x * zoom + origin.x, p.y * zoom + origin.y); };
    auto segment = [&](const CKyPoint3D& a, const CKyPoint3D& b) {
        QPainterPath path;
        path.moveTo(screen(a));
        path.lineTo(screen(b));
        return path;
    };
    ShapePainting::Stroke(painter, segment(m_points[0], m_points[1]), Colour(152, 251, 152, 0.5f), 1);
    for (int index = 0; index < 2; ++index) {
        const CKyPoint3DArray mark = GetMark(index);
        // Both ends exist here: the count was checked on entry and the index is 0 or 1.
        const QPainterPath path = segment(mark[0], mark[1]);
        // The wide, faint stroke goes down first so that the thin bar stays visible on top of the
        // hover glow.
        if (GetHoveredIndex() == index)
            ShapePainting::Stroke(painter, path, Colour(255, 255, 255, 0.1f), 3);
        ShapePainting::Stroke(painter, path,
                              GetDraggedIndex() == index ? Colour(255, 69, 0, 0.9f) : Colour(152, 251, 152, 0.9f), 1);
    }
    DrawLengthBox(painter);
}

/*
 * Measures an ellipse fitted through the drawn vertices. One fit yields every value, so completion
 * stores the whole set directly instead of asking for it type by type. Since CalcResultValue
 * stores nothing, changed vertices show up in the results only after another Completion. Export
 * fits again on its own and does not read the stored results.
 */
#include "Engine/Measure/EngineMeasureObjectEllipse.h"

#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Measure/EngineMeasureTypes.h"
#include "Engine/Measure/MeasureShape.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace R = EngineMeasureResult;

CEngineMeasureObjectEllipse::CEngineMeasureObjectEllipse()
{
    MeasureShape::Construct(*this, *this, kType, R::kMajorRadius);
}

CEngineMeasureObjectEllipse::~CEngineMeasureObjectEllipse() = default;

bool CEngineMeasureObjectEllipse::FitEllipse(Fit& fit) const
{
    // One call fills centre, both semi-axes and the angle in degrees; the fields may be used only
    // when this returns true.
    return CEngineArithmeticGeometry().GetFitEllipse(m_points, fit.centre, fit.a, fit.b, fit.angle) != 0;
}

void CEngineMeasureObjectEllipse::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle,
                                       int renderType)
{
    CEngineDrawObjectEllipse::Draw(painter, zoom, origin, angle, renderType);
    MeasureShape::DrawResults(*this, *this, painter, zoom, origin, angle, renderType);
}

CKyRect CEngineMeasureObjectEllipse::GetBoundRect()
{
    return MeasureShape::Bound(CEngineDrawObjectEllipse::GetBoundRect(), *this);
}

void CEngineMeasureObjectEllipse::OffsetPoint(CKyPoint3D& delta, int index)
{
    CEngineDrawObjectEllipse::OffsetPoint(delta, index);
    MeasureShape::MoveLabel(*this, delta, index);
}

int CEngineMeasureObjectEllipse::Completion()
{
    Fit fit;
    if (!CEngineDrawObjectEllipse::Completion() || !FitEllipse(fit))
        return 0;
    // The order matters: X and Y must be stored before position, which is derived from them, so
    // its 0.0 is only a placeholder. With semi-axes 5 and 3 the diameters are 10 and 6 and the
    // area is 15 pi, about 47.12.
    const std::pair<int, double> results[] = {
        {R::kX, fit.centre.x},
        {R::kY, fit.centre.y},
        {R::kMajorRadius, fit.a},
        {R::kMinorRadius, fit.b},
        {R::kMajorDiameter, 2.0 * fit.a},
        {R::kMinorDiameter, 2.0 * fit.b},
        {R::kArea, fit.a * fit.b * std::numbers::pi},
        {R::kAngle, fit.angle},
        // From the X and Y just stored.
        {R::kPosition, 0.0},
    };
    for (const auto& [type, value] : results)
        MeasureShape::StoreResult(*this, *this, type, value);
    MeasureShape::AnchorLabel(*this, fit.centre);
    // Must follow the loop, because the label text is built from the stored results.
    UpdateResultDisplay();
    return 1;
}

CEngineDrawObjectBase* CEngineMeasureObjectEllipse::AllocateObject(int copy)
{
    return MeasureShape::Allocate(*this, copy);
}

void* CEngineMeasureObjectEllipse::DXFExport()
{
    Fit fit;
    if (!FitEllipse(fit))
        return nullptr;
    const double scale = MeasureShape::DxfScale(*this);
    const double radians = fit.angle * std::numbers::pi / 180.0;
    auto* ellipse = new CKyDxfEllipse();
    // The drawing's y points up, as the angle counts.
    ellipse->basePoint = MeasureShape::DxfPoint(*this, fit.centre);
    // The end of the major axis is relative to the centre, so it takes the scale but no origin.
    // With a = 5, b = 3, an angle of 90 degrees and scale 1 it is (0, 5, 0); the ratio, 0.6, needs
    // no scale.
    ellipse->secPoint = {fit.a * std::cos(radians) * scale, fit.a * std::sin(radians) * scale, 0.0};
    ellipse->ratio = fit.b / fit.a;
    ellipse->staParam = 0.0;
    ellipse->endParam = 2.0 * std::numbers::pi;
    CKyDxfEntity* entity = ellipse;
    return entity;
}

int CEngineMeasureObjectEllipse::CalcResultValue(int)
{
    return GetPointCount() < GetCompletionPoints() ? 0 : 1;
}

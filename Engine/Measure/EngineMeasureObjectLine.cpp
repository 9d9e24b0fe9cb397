/*
 * Measures a straight line fitted through the drawn vertices. Ends supplies the fitted segment to
 * completion, export and the single results alike, so these work on the fitted ends and not on the
 * raw vertices; the angle alone is taken from the vertices. Completion names the result types and
 * the label anchor, while CalcResultValue works out one type per call.
 */
#include "Engine/Measure/EngineMeasureObjectLine.h"

#include "Engine/Foundation/EngineArithmeticCommon.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Measure/EngineMeasureTypes.h"
#include "Engine/Measure/MeasureShape.h"

#include <cmath>
#include <numbers>

namespace R = EngineMeasureResult;

CEngineMeasureObjectLine::CEngineMeasureObjectLine()
{
    MeasureShape::Construct(*this, *this, kType, R::kDistance);
}

CEngineMeasureObjectLine::~CEngineMeasureObjectLine() = default;

bool CEngineMeasureObjectLine::Ends(CKyPoint3D& first, CKyPoint3D& second) const
{
    // FL_L2 selects the least-squares fit; both ends are meaningful only when this returns true.
    return CEngineArithmeticGeometry().GetFitLine(m_points, first, second, CEngineArithmeticGeometry::FL_L2,
                                                  0.0) != 0;
}

void CEngineMeasureObjectLine::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle,
                                    int renderType)
{
    CEngineDrawObjectLine::Draw(painter, zoom, origin, angle, renderType);
    MeasureShape::DrawResults(*this, *this, painter, zoom, origin, angle, renderType);
}

CKyRect CEngineMeasureObjectLine::GetBoundRect()
{
    return MeasureShape::Bound(CEngineDrawObjectLine::GetBoundRect(), *this);
}

void CEngineMeasureObjectLine::OffsetPoint(CKyPoint3D& delta, int index)
{
    CEngineDrawObjectLine::OffsetPoint(delta, index);
    MeasureShape::MoveLabel(*this, delta, index);
}

int CEngineMeasureObjectLine::Completion()
{
    CKyPoint3D first;
    CKyPoint3D second;
    if (!CEngineDrawObjectLine::Completion() || !Ends(first, second))
        return 0;
    // Position comes after X and Y in the list, since it rests on them. The label hangs off the
    // middle of the fitted ends, which need not be the mean of the vertices.
    MeasureShape::CompleteResults(
        *this, {R::kX, R::kY, R::kDistance, R::kDistanceX, R::kDistanceY, R::kAngle, R::kPosition},
        CEngineArithmeticGeometry().GetMidPoint(first, second));
    return 1;
}

CEngineDrawObjectBase* CEngineMeasureObjectLine::AllocateObject(int copy)
{
    CEngineMeasureObjectLine* line = MeasureShape::Allocate(*this, copy);
    // The cap flags are carried over here, after the shared allocation; with copy 0 the new line
    // keeps those it was allocated with.
    if (copy) {
        line->SetShowStartCap(GetShowStartCap());
        line->SetShowEndCap(GetShowEndCap());
    }
    return line;
}

void* CEngineMeasureObjectLine::DXFExport()
{
    CKyPoint3D first;
    CKyPoint3D second;
    if (!Ends(first, second))
        return nullptr;
    CKyDxfEntity* entity =
        new CKyDxfLine(MeasureShape::DxfPoint(*this, first), MeasureShape::DxfPoint(*this, second));
    return entity;
}

int CEngineMeasureObjectLine::CalcResultValue(int resultType)
{
    if (GetPointCount() < GetCompletionPoints())
        return 0;
    CKyPoint3D first;
    CKyPoint3D second;
    if (!Ends(first, second)) {
        // Drops the value of an earlier fit, so a line that has collapsed to one spot does not go
        // on showing an outdated number.
        RemoveTypeResult(resultType);
        if (resultType == R::kPosition)
            MeasureShape::StoreResult(*this, *this, resultType, 0.0);
        return 1;
    }
    const CEngineArithmeticGeometry geometry;
    double value = 0.0;
    // For ends (0, 0) and (3, 4) the mid point is (1.5, 2), the distance 5 and the differences 3
    // and 4. The differences are absolute, so swapping the ends does not change them.
    switch (resultType) {
    case R::kX:
        value = (first.x + second.x) / 2.0;
        break;
    case R::kY:
        value = (first.y + second.y) / 2.0;
        break;
    case R::kDistance:
        value = geometry.GetDistance(first, second, 0);
        break;
    case R::kDistanceX:
        value = std::fabs(first.x - second.x);
        break;
    case R::kDistanceY:
        value = std::fabs(first.y - second.y);
        break;
    // GetLineAngle gives radians, and adding 180 degrees turns the direction round. For -3 pi / 4
    // this is -135 + 180 = 45, right and down in the image, which becomes 315 when counted the
    // other way.
    case R::kAngle: {
        // The direction from the first end to the second in image axes (y
        // down), then counted counter-clockwise with y up.
        const double imageDegrees = geometry.GetLineAngle(m_points) * 180.0 / std::numbers::pi + 180.0;
        value = CEngineArithmeticCommon::ConvertAngleDirection(imageDegrees);
        break;
    }
    case R::kPosition:
        break;
    // A type that a line does not offer still counts as handled, but nothing is stored.
    default:
        return 1;
    }
    MeasureShape::StoreResult(*this, *this, resultType, value);
    return 1;
}

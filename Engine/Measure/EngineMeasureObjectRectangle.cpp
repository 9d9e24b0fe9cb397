/*
 * Measures a rectangle that is held as five picked points, not as corners. Results and export
 * first rebuild the four corners from those points and give up when the side lines yield none.
 * Completion hands a list of result types to the shared helper, and CalcResultValue works out one
 * type at a time from the corners and side lines.
 */
#include "Engine/Measure/EngineMeasureObjectRectangle.h"

#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Measure/EngineMeasureTypes.h"
#include "Engine/Measure/MeasureOutline.h"
#include "Engine/Measure/MeasureShape.h"

namespace R = EngineMeasureResult;

namespace {

constexpr int kCorners = 4;
constexpr bool kClosed = true;

} // namespace

CEngineMeasureObjectRectangle::CEngineMeasureObjectRectangle()
{
    MeasureShape::Construct(*this, *this, kType, R::kArea);
}

CEngineMeasureObjectRectangle::~CEngineMeasureObjectRectangle() = default;

void CEngineMeasureObjectRectangle::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle,
                                         int renderType)
{
    CEngineDrawObjectRectangle::Draw(painter, zoom, origin, angle, renderType);
    MeasureShape::DrawLabel(*this, *this, painter, zoom, origin, angle, renderType);
}

CKyRect CEngineMeasureObjectRectangle::GetBoundRect()
{
    return MeasureShape::Bound(CEngineDrawObjectRectangle::GetBoundRect(), *this);
}

void CEngineMeasureObjectRectangle::OffsetPoint(CKyPoint3D& delta, int index)
{
    CEngineDrawObjectRectangle::OffsetPoint(delta, index);
    MeasureShape::MoveLabel(*this, delta, index);
}

int CEngineMeasureObjectRectangle::Completion()
{
    // The corners are tested before the base completes, because the base call may change the
    // object's state and a degenerate rectangle must leave it alone.
    if (Corners(m_points).GetCount() < kCorners || !CEngineDrawObjectRectangle::Completion())
        return 0;
    MeasureShape::CompleteResults(
        *this, {R::kX, R::kY, R::kLength, R::kArea, R::kWidth, R::kHeight, R::kPosition},
        MeasureOutline::Centroid(m_points, kClosed));
    return 1;
}

CEngineDrawObjectBase* CEngineMeasureObjectRectangle::AllocateObject(int copy)
{
    return MeasureShape::Allocate(*this, copy);
}

void* CEngineMeasureObjectRectangle::DXFExport()
{
    const CKyPoint3DArray corners = Corners(m_points);
    if (corners.GetCount() < kCorners)
        return nullptr;
    return MeasureShape::DxfPolyline(*this, corners, kClosed);
}

int CEngineMeasureObjectRectangle::CalcResultValue(int resultType)
{
    if (GetPointCount() < GetCompletionPoints())
        return 0;
    Sides sides;
    const CKyPoint3DArray corners = Corners(m_points);
    // Moved points can stop giving four corners after completion. The old value is then removed,
    // so that it does not outlive the shape it came from.
    if (corners.GetCount() < kCorners || !SidesOf(m_points, sides)) {
        RemoveTypeResult(resultType);
        return 1;
    }
    const CEngineArithmeticGeometry geometry;
    double value = 0.0;
    switch (resultType) {
    case R::kX:
        value = MeasureOutline::Centroid(corners, kClosed).x;
        break;
    case R::kY:
        value = MeasureOutline::Centroid(corners, kClosed).y;
        break;
    case R::kLength:
        value = MeasureOutline::Length(corners, kClosed);
        break;
    case R::kArea:
        value = geometry.GetAreaOfPolygon(corners);
        break;
    // Distance from one end side's line to the point picked on the other end side. With the line
    // at x = 2 and the point at (12, 5), the width is 10 wherever the point lies along its side.
    case R::kWidth:
        value = geometry.GetLineToPointPerpendicularDistance(sides.first, sides.secondPoint);
        break;
    case R::kHeight:
        value = geometry.GetLineToPointPerpendicularDistance(sides.base, sides.oppositePoint);
        break;
    // Position takes no value from the geometry here, so 0 is passed to StoreResult.
    case R::kPosition:
        break;
    // A type the rectangle lacks counts as handled, but nothing is stored.
    default:
        return 1;
    }
    MeasureShape::StoreResult(*this, *this, resultType, value);
    return 1;
}

/*
 * Measures a point as the mean of its vertices. Position computes that mean afresh for completion,
 * export and each single result, so none of them depends on an earlier call. Completion lists the
 * types to store and anchors the label at the mean.
 */
#include "Engine/Measure/EngineMeasureObjectPoint.h"

#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Measure/EngineMeasureTypes.h"
#include "Engine/Measure/MeasureShape.h"

namespace R = EngineMeasureResult;

CEngineMeasureObjectPoint::CEngineMeasureObjectPoint()
{
    // No live result: there is no result of type 0.
    MeasureShape::Construct(*this, *this, kType, 0);
}

CEngineMeasureObjectPoint::~CEngineMeasureObjectPoint() = default;

bool CEngineMeasureObjectPoint::Position(CKyPoint3D& position) const
{
    // The vertices (0, 0, 0) and (2, 4, 6) give (1, 2, 3); with one vertex the mean is that
    // vertex.
    return CEngineArithmeticGeometry().GetAveragePoint(m_points, position) != 0;
}

void CEngineMeasureObjectPoint::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle,
                                     int renderType)
{
    CEngineDrawObjectPoint::Draw(painter, zoom, origin, angle, renderType);
    MeasureShape::DrawResults(*this, *this, painter, zoom, origin, angle, renderType);
}

CKyRect CEngineMeasureObjectPoint::GetBoundRect()
{
    return MeasureShape::Bound(CEngineDrawObjectPoint::GetBoundRect(), *this);
}

int CEngineMeasureObjectPoint::Completion()
{
    CKyPoint3D position;
    if (!CEngineDrawObjectPoint::Completion() || !Position(position))
        return 0;
    MeasureShape::CompleteResults(*this, {R::kX, R::kY, R::kZ, R::kPosition}, position);
    return 1;
}

CEngineDrawObjectBase* CEngineMeasureObjectPoint::AllocateObject(int copy)
{
    return MeasureShape::Allocate(*this, copy);
}

void* CEngineMeasureObjectPoint::DXFExport()
{
    CKyPoint3D position;
    if (!Position(position))
        return nullptr;
    // The conversion to the entity base fixes the type behind the returned void*: callers cast
    // back to CKyDxfEntity* and take ownership.
    CKyDxfEntity* entity = new CKyDxfPoint(MeasureShape::DxfPoint(*this, position));
    return entity;
}

int CEngineMeasureObjectPoint::CalcResultValue(int resultType)
{
    CKyPoint3D position;
    // Without a mean this returns 0 and leaves the stored results as they are.
    if (GetPointCount() < GetCompletionPoints() || !Position(position))
        return 0;
    double value = 0.0;
    switch (resultType) {
    case R::kX:
        value = position.x;
        break;
    case R::kY:
        value = position.y;
        break;
    case R::kZ:
        value = position.z;
        break;
    // Position keeps the 0.0, as it is derived from the stored X and Y and not from this value.
    case R::kPosition:
        break;
    default:
        return 1;
    }
    MeasureShape::StoreResult(*this, *this, resultType, value);
    return 1;
}

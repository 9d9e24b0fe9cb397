/*
 * Turns a drawn circle into a measurement: the draw base handles the vertices, and each override
 * passes its outcome to a shared MeasureShape step. No fit is kept between calls, so completion
 * and export each fit the current vertices again.
 */
#include "Engine/Measure/EngineMeasureObjectCircle.h"

#include "Engine/Draw/ShapeGeometry.h"
#include "Engine/Measure/EngineMeasureTypes.h"
#include "Engine/Measure/MeasureCircle.h"
#include "Engine/Measure/MeasureShape.h"

namespace R = EngineMeasureResult;

CEngineMeasureObjectCircle::CEngineMeasureObjectCircle()
{
    MeasureShape::Construct(*this, *this, kType, R::kRadius);
}

CEngineMeasureObjectCircle::~CEngineMeasureObjectCircle() = default;

void CEngineMeasureObjectCircle::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle,
                                      int renderType)
{
    CEngineDrawObjectCircle::Draw(painter, zoom, origin, angle, renderType);
    MeasureShape::DrawResults(*this, *this, painter, zoom, origin, angle, renderType);
}

CKyRect CEngineMeasureObjectCircle::GetBoundRect()
{
    return MeasureShape::Bound(CEngineDrawObjectCircle::GetBoundRect(), *this);
}

void CEngineMeasureObjectCircle::OffsetPoint(CKyPoint3D& delta, int index)
{
    // The vertices move first; the label step gets the same delta and index, so it can tell a
    // whole move from a single vertex.
    CEngineDrawObjectCircle::OffsetPoint(delta, index);
    MeasureShape::MoveLabel(*this, delta, index);
}

int CEngineMeasureObjectCircle::Completion()
{
    CKyPoint3D centre;
    double radius = 0.0;
    if (!CEngineDrawObjectCircle::Completion() || !ShapeGeometry::FitCircle(m_points, centre, radius))
        return 0;
    // The radius found above only proves that a circle fits; just the result types and the centre,
    // as label anchor, are handed on.
    MeasureShape::CompleteResults(*this, {R::kX, R::kY, R::kRadius, R::kDiameter, R::kArea, R::kPosition},
                                  centre);
    return 1;
}

CEngineDrawObjectBase* CEngineMeasureObjectCircle::AllocateObject(int copy)
{
    return MeasureShape::Allocate(*this, copy);
}

void* CEngineMeasureObjectCircle::DXFExport()
{
    CKyPoint3D centre;
    double radius = 0.0;
    if (GetPointCount() < GetCompletionPoints() || !ShapeGeometry::FitCircle(m_points, centre, radius))
        return nullptr;
    // Converted to the entity base before it becomes void*, so a caller must cast back to
    // CKyDxfEntity*. Nothing here keeps the pointer: the caller owns it.
    CKyDxfEntity* entity =
        new CKyDxfCircle(MeasureShape::DxfPoint(*this, centre), radius * MeasureShape::DxfScale(*this));
    return entity;
}

int CEngineMeasureObjectCircle::CalcResultValue(int resultType)
{
    return MeasureCircle::CalcResultValue(*this, *this, resultType, true);
}

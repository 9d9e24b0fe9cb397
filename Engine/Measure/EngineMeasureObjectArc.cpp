/*
 * Joins a drawn arc to its measured results. Most overrides let CEngineDrawObjectArc do the
 * geometry first and then have the shared MeasureShape helpers bring the results and label into
 * line with it. The vertices are the source of truth: circle and gap are derived from them, in
 * Completion and again for the DXF export.
 */
#include "Engine/Measure/EngineMeasureObjectArc.h"

#include "Engine/Draw/ShapeGeometry.h"
#include "Engine/Measure/EngineMeasureTypes.h"
#include "Engine/Measure/MeasureCircle.h"
#include "Engine/Measure/MeasureShape.h"

namespace R = EngineMeasureResult;

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

} // namespace

CEngineMeasureObjectArc::CEngineMeasureObjectArc()
{
    MeasureShape::Construct(*this, *this, kType, R::kRadius);
}

CEngineMeasureObjectArc::~CEngineMeasureObjectArc() = default;

void CEngineMeasureObjectArc::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle,
                                   int renderType)
{
    // The shape goes first, so the results are painted over it.
    CEngineDrawObjectArc::Draw(painter, zoom, origin, angle, renderType);
    MeasureShape::DrawResults(*this, *this, painter, zoom, origin, angle, renderType);
}

CKyRect CEngineMeasureObjectArc::GetBoundRect()
{
    return MeasureShape::Bound(CEngineDrawObjectArc::GetBoundRect(), *this);
}

void CEngineMeasureObjectArc::OffsetPoint(CKyPoint3D& delta, int index)
{
    // The vertices must have moved before the label is placed, since its anchor depends on them.
    CEngineDrawObjectArc::OffsetPoint(delta, index);
    MeasureShape::MoveLabel(*this, delta, index);
}

int CEngineMeasureObjectArc::Completion()
{
    CKyPoint3D centre;
    double radius = 0.0;
    // The fit is tried only after the base accepts the points; on either failure the results are
    // not touched here.
    if (!CEngineDrawObjectArc::Completion() || !ShapeGeometry::FitCircle(m_points, centre, radius))
        return 0;
    MeasureShape::CompleteResults(*this, {R::kX, R::kY, R::kRadius, R::kDiameter, R::kPosition}, centre);
    return 1;
}

CEngineDrawObjectBase* CEngineMeasureObjectArc::AllocateObject(int copy)
{
    CEngineMeasureObjectArc* arc = MeasureShape::Allocate(*this, copy);
    // Only a copy has a span to take over; it gets the stored angles without running Completion
    // again.
    if (copy)
        arc->CopySpan(*this);
    return arc;
}

void CEngineMeasureObjectArc::CopySpan(const CEngineDrawObjectArc& source)
{
    SetEndDf(source.GetEndDf());
    SetStart(source.GetStartAngle());
    SetEnd(source.GetEndAngle());
}

void* CEngineMeasureObjectArc::DXFExport()
{
    CKyPoint3D centre;
    double radius = 0.0;
    // FitSpan also refreshes the stored gap angles, so it has to run before they are read below.
    if (GetPointCount() < GetCompletionPoints() || !FitSpan(centre, radius))
        return nullptr;
    auto* arc = new CKyDxfArc();
    arc->basePoint = MeasureShape::DxfPoint(*this, centre);
    arc->radius = radius * MeasureShape::DxfScale(*this);
    // The arc runs from where the gap ends round to where it starts.
    arc->staAngle = GetEndAngle() / kDegreesPerRadian;
    // With a gap from 90 to 180 degrees the entity starts at pi and ends at pi/2, covering the
    // other 270 degrees counter-clockwise.
    arc->endAngle = GetStartAngle() / kDegreesPerRadian;
    // Converted to the entity base before it becomes a void pointer, because the receiver can only
    // cast back to the type that went in. The arc keeps no pointer to it.
    CKyDxfEntity* entity = arc;
    return entity;
}

int CEngineMeasureObjectArc::CalcResultValue(int resultType)
{
    return MeasureCircle::CalcResultValue(*this, *this, resultType, false);
}

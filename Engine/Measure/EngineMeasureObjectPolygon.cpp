/*
 * Measures a closed outline in two parts: the outline values come from the vertices in their drawn
 * order, the Feret diameters from their convex hull. Completion runs both and then places and
 * fills the label. CalcResultValue covers the first part only, so Feret results are as old as the
 * last Completion.
 */
#include "Engine/Measure/EngineMeasureObjectPolygon.h"

#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Measure/EngineMeasureTypes.h"
#include "Engine/Measure/FeretSearch.h"
#include "Engine/Measure/MeasureOutline.h"
#include "Engine/Measure/MeasureShape.h"

#include <utility>

namespace R = EngineMeasureResult;

namespace {

// Shared by measuring, storing, export and recalculation, which must agree on whether the edge
// from last to first vertex counts.
constexpr bool kClosed = true;

} // namespace

CEngineMeasureObjectPolygon::CEngineMeasureObjectPolygon()
{
    MeasureShape::Construct(*this, *this, kType, R::kLength);
}

CEngineMeasureObjectPolygon::~CEngineMeasureObjectPolygon() = default;

void CEngineMeasureObjectPolygon::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle,
                                       int renderType)
{
    CEngineDrawObjectPolygon::Draw(painter, zoom, origin, angle, renderType);
    MeasureShape::DrawResults(*this, *this, painter, zoom, origin, angle, renderType);
}

CKyRect CEngineMeasureObjectPolygon::GetBoundRect()
{
    return MeasureShape::Bound(CEngineDrawObjectPolygon::GetBoundRect(), *this);
}

void CEngineMeasureObjectPolygon::OffsetPoint(CKyPoint3D& delta, int index)
{
    CEngineDrawObjectPolygon::OffsetPoint(delta, index);
    MeasureShape::MoveLabel(*this, delta, index);
}

int CEngineMeasureObjectPolygon::Completion()
{
    if (!CEngineDrawObjectPolygon::Completion())
        return 0;
    const MeasureOutline::Values values = MeasureOutline::Measure(m_points, kClosed);
    MeasureOutline::StoreResults(*this, *this, values, {R::kX, R::kY, R::kLength, R::kArea, R::kPosition},
                                 kClosed);
    CKyPoint3DArray hull;
    // The hull has the same extent in every direction as the vertices, so the search can leave out
    // the inner ones.
    CEngineArithmeticGeometry().GetConvexHull(m_points, hull);
    const FeretDiameters feret = FeretSearch::Measure(hull);
    // A 4 by 3 rectangle has a minimum of 3 and a maximum of 5, its diagonal, so the ratio is 3 /
    // 5 * 100 = 60 percent.
    const std::pair<int, double> diameters[] = {
        {R::kFeretMinimum, feret.minimum},
        {R::kFeretMaximum, feret.maximum},
        {R::kFeretMean, feret.mean},
        {R::kFeretAngle, feret.angle},
        {R::kFeretRatio, feret.minimum / feret.maximum * 100.0},
    };
    for (const auto& [type, value] : diameters)
        MeasureShape::Store(*this, *this, type, value);
    MeasureShape::AnchorLabel(*this, values.centroid);
    // Comes last so that the text includes the Feret values stored just above.
    UpdateResultDisplay();
    return 1;
}

CEngineDrawObjectBase* CEngineMeasureObjectPolygon::AllocateObject(int copy)
{
    return MeasureShape::Allocate(*this, copy);
}

void* CEngineMeasureObjectPolygon::DXFExport()
{
    return MeasureShape::DxfPolyline(*this, m_points, kClosed);
}

int CEngineMeasureObjectPolygon::CalcResultValue(int resultType)
{
    return MeasureOutline::CalcResultValue(*this, *this, resultType, kClosed);
}

/*
 * Ties an open chain of vertices to its measured results: the drawing base keeps and edits the
 * vertices, while the measuring helpers derive and show values from them. Completion is the main
 * path: it measures the vertices once, stores the results, hangs the label on the centroid and
 * refreshes the text. One open flag goes into measuring, storing, recalculating and exporting, so
 * these steps agree on the chain's shape.
 */
#include "Engine/Measure/EngineMeasureObjectPolyline.h"

#include "Engine/Measure/EngineMeasureTypes.h"
#include "Engine/Measure/MeasureOutline.h"
#include "Engine/Measure/MeasureShape.h"

namespace R = EngineMeasureResult;

namespace {

constexpr bool kOpen = false;

} // namespace

CEngineMeasureObjectPolyline::CEngineMeasureObjectPolyline()
{
    MeasureShape::Construct(*this, *this, kType, R::kLength);
}

CEngineMeasureObjectPolyline::~CEngineMeasureObjectPolyline() = default;

void CEngineMeasureObjectPolyline::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle,
                                        int renderType)
{
    CEngineDrawObjectPolyline::Draw(painter, zoom, origin, angle, renderType);
    MeasureShape::DrawResults(*this, *this, painter, zoom, origin, angle, renderType);
}

CKyRect CEngineMeasureObjectPolyline::GetBoundRect()
{
    return MeasureShape::Bound(CEngineDrawObjectPolyline::GetBoundRect(), *this);
}

void CEngineMeasureObjectPolyline::OffsetPoint(CKyPoint3D& delta, int index)
{
    CEngineDrawObjectPolyline::OffsetPoint(delta, index);
    MeasureShape::MoveLabel(*this, delta, index);
}

int CEngineMeasureObjectPolyline::Completion()
{
    // The base decides first whether the chain can be completed; on failure this method leaves the
    // results and the label as they were.
    if (!CEngineDrawObjectPolyline::Completion())
        return 0;
    const MeasureOutline::Values values = MeasureOutline::Measure(m_points, kOpen);
    MeasureOutline::StoreResults(*this, *this, values, {R::kX, R::kY, R::kLength, R::kPosition}, kOpen);
    MeasureShape::AnchorLabel(*this, values.centroid);
    // Runs after storing and anchoring, so the label shows the values just measured.
    UpdateResultDisplay();
    return 1;
}

CEngineDrawObjectBase* CEngineMeasureObjectPolyline::AllocateObject(int copy)
{
    return MeasureShape::Allocate(*this, copy);
}

void* CEngineMeasureObjectPolyline::DXFExport()
{
    return MeasureShape::DxfPolyline(*this, m_points, kOpen);
}

int CEngineMeasureObjectPolyline::CalcResultValue(int resultType)
{
    return MeasureOutline::CalcResultValue(*this, *this, resultType, kOpen);
}

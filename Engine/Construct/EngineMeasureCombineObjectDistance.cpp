/*
 * Measures between two selected objects and shows the result as a dimension line. CanCombineObject
 * turns the pair into one offer per variant; CalcCombineObject has CombineDistance form the
 * segment for the chosen variant, then stores its values, its two ends as vertices and the
 * reference points. Drawing, hit testing and completion work from those vertices alone and do not
 * look at the sources again. Vertices therefore have to be added before Completion is called.
 */
#include "Engine/Construct/EngineMeasureCombineObjectDistance.h"

#include "Engine/Construct/CombineDistance.h"
#include "Engine/Construct/MeasureCombine.h"
#include "Engine/Draw/ShapeDrawing.h"
#include "Engine/Draw/ShapeGeometry.h"
#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Measure/EngineMeasureTypes.h"
#include "Engine/Measure/MeasureShape.h"

#include <cmath>

namespace R = EngineMeasureResult;

namespace {

// Serves as the number of vertices of the dimension and also as the number of sources a distance
// takes.
constexpr int kEnds = 2;

} // namespace

CEngineMeasureCombineObjectDistance::CEngineMeasureCombineObjectDistance()
{
    MeasureShape::Construct(*this, *this, kType, 0);
}

CEngineMeasureCombineObjectDistance::~CEngineMeasureCombineObjectDistance() = default;

void CEngineMeasureCombineObjectDistance::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle,
                                               int renderType)
{
    MeasureCombine::DrawFigure(
        *this, *this, painter, zoom, origin, angle, renderType,
        [this](const ShapeDrawing& drawing) -> std::optional<MeasureCombine::Figure> {
            // The count is tested before either vertex is read. Coinciding ends give the
            // arrowheads no direction, so no figure is returned for them.
            if (GetPointCount() < kEnds || m_points[0] == m_points[1])
                return std::nullopt;
            const QPointF first = drawing.Map(m_points[0]);
            const QPointF second = drawing.Map(m_points[1]);
            return MeasureCombine::Figure{ShapePainting::Segment(first, second),
                                          ShapePainting::LineArrowheads(first, second, true, true)};
        });
}

int CEngineMeasureCombineObjectDistance::IsValidMultiPoints()
{
    return 0;
}

int CEngineMeasureCombineObjectDistance::HitTest(CKyPoint3DArray& region, int pointMode)
{
    // Fewer than three corners enclose no area, so such a region hits nothing.
    if (GetStatus() != kStatusComplete || region.GetCount() < 3)
        return kHitNone;
    // Containment needs its own test, because a segment wholly inside the region crosses none of
    // its edges. In other point modes only the crossing test below can report a hit.
    if (pointMode == 0 && ShapeGeometry::PointsInside(region, m_points).count == GetPointCount())
        return kHitWhole;
    CKyPoint3DArray crossings;
    return CEngineArithmeticGeometry().GetIntersectionPoint_PolygonLine(region, m_points, crossings, 1) ? kHitWhole
                                                                                                       : kHitNone;
}

void CEngineMeasureCombineObjectDistance::OffsetPoint(CKyPoint3D& delta, int index)
{
    MeasureCombine::OffsetDimension(*this, *this, delta, index);
}

int CEngineMeasureCombineObjectDistance::Completion()
{
    if (GetPointCount() < kEnds)
        return 0;
    // The mid point of the two ends, also where they coincide.
    MeasureCombine::CompleteDimension(*this, *this, CEngineArithmeticGeometry().GetMidPoint(m_points[0], m_points[1]));
    return 1;
}

int CEngineMeasureCombineObjectDistance::GetCompletionPoints()
{
    return kEnds;
}

CEngineDrawObjectBase* CEngineMeasureCombineObjectDistance::AllocateObject(int copy)
{
    return MeasureCombine::Allocate(*this, copy);
}

void* CEngineMeasureCombineObjectDistance::DXFExport()
{
    return nullptr;
}

int CEngineMeasureCombineObjectDistance::CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                          std::vector<CEngineMeasureCombineOption>& options)
{
    if (sources.size() != kEnds)
        return 0;
    const CombineDistance::Source first = CombineDistance::SourceOf(sources[0]);
    const CombineDistance::Source second = CombineDistance::SourceOf(sources[1]);
    const std::vector<uint32_t> variants = CombineDistance::Offered(first, second);
    // The mask joins both shapes with a bitwise or, so selecting the pair in the opposite order
    // gives the same mask.
    for (uint32_t variant : variants)
        MeasureCombine::Offer(*this, options, variant, first.shape | second.shape);
    return variants.empty() ? 0 : 1;
}

int CEngineMeasureCombineObjectDistance::CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                           CEngineMeasureCombineOption& option)
{
    // The number of sources is tested before Begin, so a wrong selection returns before the object
    // is touched.
    if (sources.size() != kEnds || !MeasureCombine::Begin(*this, *this, *this, option))
        return 0;
    // Mask and variant are read from the object's own option, the reference points from the
    // caller's. An empty reference array marks a first calculation.
    const std::optional<CombineDistance::Segment> segment = CombineDistance::Measure(
        CombineDistance::SourceOf(sources[0]), CombineDistance::SourceOf(sources[1]),
        m_combineOption.GetObjectsTypeCombine(), m_combineOption.GetOption(), *option.GetPointArray());
    if (!segment)
        return 0;
    // The distance is stored under one of two result kinds, so a Z distance is not also reported
    // as a plain distance.
    MeasureShape::Store(*this, *this, segment->zDistance ? R::kZDistance : R::kDistance, segment->distance);
    CKyPoint3D first = segment->first;
    CKyPoint3D second = segment->second;
    AddPoint(first);
    AddPoint(second);
    // Absolute differences make the parts independent of which end comes first: ends (2, 7) and
    // (5, 3) give X 3 and Y 4.
    MeasureShape::Store(*this, *this, R::kDistanceX, std::fabs(second.x - first.x));
    MeasureShape::Store(*this, *this, R::kDistanceY, std::fabs(second.y - first.y));
    // The first calculation records where it measured, for later ones.
    if (option.GetPointArray()->GetCount() == 0) {
        CKyPoint3DArray& references = *option.GetPointArray();
        // If the caller passed this object's own option, these two calls already fill it and the
        // copy below is skipped. Otherwise the own option needs the copy too, or a recalculation
        // from it would find no references.
        references.Add(first);
        references.Add(second);
        if (&option != &m_combineOption)
            *m_combineOption.GetPointArray() = references;
    }
    // Comes after both vertices are in place, since the label position is derived from their mid
    // point.
    Completion();
    return 1;
}

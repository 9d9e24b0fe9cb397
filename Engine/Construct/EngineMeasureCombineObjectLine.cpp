/*
 * Constructs lines from other measurements: a perpendicular from a point to a line, a bisector of
 * two lines, tangents to two circles, or a line through points. CanCombineObject recognises the
 * selection and puts the matching mask into the offer, and CalcCombineObject branches on that
 * mask. Perpendicular and Bisecting add vertices to this object, which Completion then finishes.
 * Tangents instead fills an array that goes back through the caller's option.
 */
#include "Engine/Construct/EngineMeasureCombineObjectLine.h"

#include "Engine/Construct/MeasureCombine.h"
#include "Engine/Draw/ShapeGeometry.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Measure/MeasureShape.h"

#include <numbers>
#include <stdexcept>

using MC = MeasureCombine;

namespace {

// These two select the kind inside the tangent routine. They are separate from the kInnerTangents
// and kOuterTangents flags, which are combined in an option's variant.
constexpr int kOuterKind = 0;
constexpr int kInnerKind = 1;
constexpr double kNormalLength = 10.0;

bool IsPoint(const CEngineCastingMeasureObject& source)
{
    return MC::ShapeOf(source) == MC::kPoint;
}

bool IsLine(const CEngineCastingMeasureObject& source)
{
    return MC::ShapeOf(source) == MC::kLine;
}

bool IsCircle(const CEngineCastingMeasureObject& source)
{
    return MC::ShapeOf(source) == MC::kCircle;
}

bool Crossing(CEngineCastingMeasureObject& first, CEngineCastingMeasureObject& second, CKyPoint3D& crossing)
{
    return CEngineArithmeticGeometry().GetIntersectionPoint(*first.GetPoints(), *second.GetPoints(), crossing, 0) !=
           0;
}

// Guards the branches that dereference the first two sources. Further sources are accepted and
// ignored.
void RequireTwo(const std::vector<CEngineCastingMeasureObject*>& sources)
{
    if (sources.size() < 2 || sources[0] == nullptr || sources[1] == nullptr)
        throw std::invalid_argument("a constructed line of fewer than two sources");
}

} // namespace

CEngineMeasureCombineObjectLine::CEngineMeasureCombineObjectLine()
{
    MeasureShape::Construct(*this, *this, kType, 0);
}

CEngineMeasureCombineObjectLine::~CEngineMeasureCombineObjectLine() = default;

CEngineDrawObjectBase* CEngineMeasureCombineObjectLine::AllocateObject(int copy)
{
    return MC::Allocate(*this, copy);
}

int CEngineMeasureCombineObjectLine::CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                      std::vector<CEngineMeasureCombineOption>& options)
{
    if (sources.size() < 2)
        return 0;
    // All sources are checked for null first, because the shape tests below dereference them.
    for (const CEngineCastingMeasureObject* source : sources)
        if (source == nullptr)
            return 0;
    if (sources.size() == 2) {
        // Both orders are tried so that a point and a line match whichever was selected first. Two
        // lines without a crossing fail in both passes and go on to the through-points offer.
        for (const auto& [first, other] : {std::pair{sources[0], sources[1]}, std::pair{sources[1], sources[0]}}) {
            if (IsPoint(*first) && IsLine(*other))
                return MC::Offer(*this, options, 0, kPerpendicular);
            CKyPoint3D crossing;
            if (IsLine(*first) && IsLine(*other) && Crossing(*first, *other, crossing))
                return MC::Offer(*this, options, kBisectingVariant, kBisecting);
            if (IsCircle(*first) && IsCircle(*other)) {
                CKyPoint3DArray inner;
                CKyPoint3DArray outer;
                // Both tangent kinds share one offer, each adding its flag. Circles of radius 2
                // and 3 with centres 10 apart have inner and outer tangents; with centres 4 apart
                // they overlap and only the outer ones remain.
                uint32_t variant = 0;
                if (Tangents(*first, *other, kInnerTangents, inner) && inner.GetCount() > 0)
                    variant |= kInnerTangents;
                if (Tangents(*first, *other, kOuterTangents, outer) && outer.GetCount() > 0)
                    variant |= kOuterTangents;
                return variant == 0 ? 0 : MC::Offer(*this, options, variant, kTangent);
            }
        }
    }
    // Also reached by two sources that matched no pair above, such as two points.
    return MC::OfferThroughPoints(*this, sources, options, 2);
}

int CEngineMeasureCombineObjectLine::CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                       CEngineMeasureCombineOption& option)
{
    if (!MC::Begin(*this, *this, *this, option))
        return 0;
    // The branches that break have added their vertices, or none, and leave the outcome to the
    // shared Completion call at the end.
    switch (m_combineOption.GetObjectsTypeCombine()) {
    case kPerpendicular:
        RequireTwo(sources);
        if (!Perpendicular(*sources[0], *sources[1]))
            return 0;
        break;
    case kBisecting:
        RequireTwo(sources);
        Bisecting(*sources[0], *sources[1]);
        break;
    case kTangent: {
        RequireTwo(sources);
        CKyPoint3DArray touching;
        // Returns early because the touching points go to the caller's option and not into this
        // object's vertices, so there is nothing to complete.
        if (!Tangents(*sources[0], *sources[1], m_combineOption.GetOption(), touching))
            return 0;
        // The manager makes one line of each pair; this object stays empty.
        *option.GetPointArray() = touching;
        return 1;
    }
    default:
        for (CEngineCastingMeasureObject* source : sources) {
            if (source == nullptr)
                throw std::invalid_argument("a missing source");
            // Each source contributes one point, so the vertices follow the order of the sources.
            CKyPoint3D point = MC::FirstPoint(*source);
            AddPoint(point);
        }
        break;
    }
    return Completion();
}

bool CEngineMeasureCombineObjectLine::Perpendicular(CEngineCastingMeasureObject& first,
                                                    CEngineCastingMeasureObject& second)
{
    // If the first source is no point, the second is taken as the point unchecked; the test below
    // then rejects a wrong pair. Two points fail there as well, since the second is no line.
    CEngineCastingMeasureObject& pointSource = IsPoint(first) ? first : second;
    CEngineCastingMeasureObject& lineSource = IsPoint(first) ? second : first;
    // An option from elsewhere may name sources that are not a point and a line.
    if (!IsPoint(pointSource) || !IsLine(lineSource))
        return false;
    const CEngineArithmeticGeometry geometry;
    // A point source holding several points counts as their mean.
    CKyPoint3D point;
    if (!geometry.GetAveragePoint(*pointSource.GetPoints(), point))
        return false;
    // The line angle comes in radians and is converted before the quarter turn is added: pi / 6
    // becomes 30 and then 120 degrees.
    const double normal = MC::Wrap(geometry.GetLineAngle(*lineSource.GetPoints()) * 180.0 / std::numbers::pi + 90.0);
    const CKyPoint3DArray across = ShapeGeometry::Pair(point, MC::Along(point, normal, kNormalLength));
    CKyPoint3D foot;
    // For the point (3, 4) and a line along the x axis the normal is 90 degrees and the foot (3,
    // 0).
    if (!geometry.GetIntersectionPoint(*lineSource.GetPoints(), across, foot, 0))
        return false;
    // The foot is constructed, not measured, so it gets height zero; the other vertex keeps the
    // averaged height.
    foot.z = 0.0;
    AddPoint(point);
    AddPoint(foot);
    return true;
}

void CEngineMeasureCombineObjectLine::Bisecting(CEngineCastingMeasureObject& first, CEngineCastingMeasureObject& second)
{
    const CEngineArithmeticGeometry geometry;
    CKyPoint3D a1;
    CKyPoint3D a2;
    CKyPoint3D b1;
    CKyPoint3D b2;
    CKyPoint3D crossing;
    // The ends come from least-squares fits, while the crossing is found from the sources' own
    // points. If any of the three fails, no vertex is added.
    if (!geometry.GetFitLine(*first.GetPoints(), a1, a2, CEngineArithmeticGeometry::FL_L2, 0.0) ||
        !geometry.GetFitLine(*second.GetPoints(), b1, b2, CEngineArithmeticGeometry::FL_L2, 0.0) ||
        !Crossing(first, second, crossing))
        return;
    // Ends are ranked by distance from the crossing, not by their order, because the two lines may
    // run in opposite directions.
    const auto distance = [&](const CKyPoint3D& end) { return geometry.GetDistance(crossing, end, 0); };
    // On a tie the second end counts as both the near and the far end.
    const CKyPoint3D& nearA = distance(a2) > distance(a1) ? a1 : a2;
    const CKyPoint3D& farA = distance(a2) < distance(a1) ? a1 : a2;
    const CKyPoint3D& nearB = distance(b2) > distance(b1) ? b1 : b2;
    const CKyPoint3D& farB = distance(b2) < distance(b1) ? b1 : b2;
    // With the crossing at (0, 0), ends (1, 0) and (5, 0) on one line and (0, 1) and (0, 5) on the
    // other, the mid points are (0.5, 0.5) and (2.5, 2.5), on the 45 degree bisector.
    CKyPoint3D nearMid = geometry.GetMidPoint(nearA, nearB);
    CKyPoint3D farMid = geometry.GetMidPoint(farA, farB);
    AddPoint(nearMid);
    AddPoint(farMid);
}

// True says only that both circles were fitted. The array may still be empty, which is why the
// offer also tests its count.
bool CEngineMeasureCombineObjectLine::Tangents(CEngineCastingMeasureObject& first,
                                               CEngineCastingMeasureObject& second, uint32_t variant,
                                               CKyPoint3DArray& touching)
{
    CKyPoint3D c1;
    CKyPoint3D c2;
    double r1 = 0.0;
    double r2 = 0.0;
    if (!ShapeGeometry::FitCircle(*first.GetPoints(), c1, r1) || !ShapeGeometry::FitCircle(*second.GetPoints(), c2, r2))
        return false;
    CKyPoint3DArray one;
    CKyPoint3DArray two;
    // Only a variant equal to kInnerTangents asks for the inner tangents; every other value asks
    // for the outer ones.
    CEngineArithmeticGeometry().GetTangentCircleToCircle(c1, r1, c2, r2, one, two,
                                                         variant == kInnerTangents ? kInnerKind : kOuterKind);
    // The assignment discards what the array held before. Points of the first list precede those
    // of the second: with two in each, indices 0 and 1 come from one, 2 and 3 from two.
    touching = one;
    for (const CKyPoint3D& point : two)
        touching.Add(point);
    return true;
}

/*
 * Computes one perpendicularity value from two line-shaped sources. CalcCombineObject takes the
 * fitted pair from the shared BeginLinePair, drops both ends of the measured line onto the
 * reference and hands the feet's mid point and distance to Finish. A line exactly at right angles
 * has both feet in one place and gives 0.
 */
#include "Engine/Construct/EngineMeasureCombineObjectPerpendicularity.h"

#include "Engine/Construct/MeasureCombine.h"
#include "Engine/Draw/ShapeGeometry.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Measure/EngineMeasureTypes.h"

#include <numbers>
#include <optional>

namespace R = EngineMeasureResult;

namespace {

// Length of the helper segment laid through a measured end; it serves to give the normal its
// direction.
constexpr double kNormalLength = 10.0;

} // namespace

CEngineMeasureCombineObjectPerpendicularity::CEngineMeasureCombineObjectPerpendicularity()
    : CEngineMeasureCombineObjectTolerance(kType, R::kPerpendicularity)
{
}

CEngineMeasureCombineObjectPerpendicularity::~CEngineMeasureCombineObjectPerpendicularity() = default;

CEngineDrawObjectBase* CEngineMeasureCombineObjectPerpendicularity::AllocateObject(int copy)
{
    return MeasureCombine::Allocate(*this, copy);
}

int CEngineMeasureCombineObjectPerpendicularity::CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                                  std::vector<CEngineMeasureCombineOption>& options)
{
    return OfferTwoLines(sources, options);
}

int CEngineMeasureCombineObjectPerpendicularity::CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                                   CEngineMeasureCombineOption& option)
{
    const std::optional<LinePair> pair = BeginLinePair(sources, option);
    if (!pair)
        return 0;
    const CEngineArithmeticGeometry geometry;
    const CKyPoint3DArray reference = ShapeGeometry::Pair(pair->referenceFirst, pair->referenceSecond);
    // GetLineAngle works in radians, while Along is given degrees. The order of the reference ends
    // does not matter, since a half turn leaves the normal on the same line.
    const double normal = geometry.GetLineAngle(reference) * 180.0 / std::numbers::pi + 90.0;
    // The foot of each measured end on the reference line.
    CKyPoint3D feet[2];
    const CKyPoint3D* ends[2] = {&pair->measuredFirst, &pair->measuredSecond};
    for (int i = 0; i < 2; ++i) {
        const CKyPoint3DArray across = ShapeGeometry::Pair(*ends[i], MeasureCombine::Along(*ends[i], normal, kNormalLength));
        if (!geometry.GetIntersectionPoint(reference, across, feet[i], 0))
            return 0;
        feet[i].z = 0.0;
    }
    // With the reference from (0, 0) to (30, 0) and the measured line from (10, 0) to (13, 40),
    // the feet are (10, 0) and (13, 0), so the value is 3 and the anchor (11.5, 0).
    return Finish(geometry.GetMidPoint(feet[0], feet[1]), geometry.GetDistance(feet[0], feet[1], 0));
}

QPainterPath CEngineMeasureCombineObjectPerpendicularity::Symbol(const QPointF& centre) const
{
    return SymbolLines(centre, {QLineF(-6, 6, 6, 6), QLineF(0, 6, 0, -6)});
}

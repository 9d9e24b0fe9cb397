/*
 * Reports twice the distance between the fitted centres of two circle-shaped sources as a
 * tolerance. The offer is decided from the shapes alone; the circles are fitted only when the
 * option is calculated. The calculation then hands anchor and value to Finish, and the symbol is
 * drawn from the ring radii.
 */
#include "Engine/Construct/EngineMeasureCombineObjectConcentricity.h"

#include "Engine/Construct/MeasureCombine.h"
#include "Engine/Draw/ShapeGeometry.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Measure/EngineMeasureTypes.h"

#include <stdexcept>

namespace R = EngineMeasureResult;

CEngineMeasureCombineObjectConcentricity::CEngineMeasureCombineObjectConcentricity()
    : CEngineMeasureCombineObjectTolerance(kType, R::kConcentricity)
{
}

CEngineMeasureCombineObjectConcentricity::~CEngineMeasureCombineObjectConcentricity() = default;

CEngineDrawObjectBase* CEngineMeasureCombineObjectConcentricity::AllocateObject(int copy)
{
    return MeasureCombine::Allocate(*this, copy);
}

int CEngineMeasureCombineObjectConcentricity::CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                               std::vector<CEngineMeasureCombineOption>& options)
{
    if (sources.size() != 2 || sources[0] == nullptr || sources[1] == nullptr ||
        MeasureCombine::ShapeOf(*sources[0]) != MeasureCombine::kCircle ||
        MeasureCombine::ShapeOf(*sources[1]) != MeasureCombine::kCircle)
        return 0;
    return MeasureCombine::Offer(*this, options, 0);
}

int CEngineMeasureCombineObjectConcentricity::CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                                CEngineMeasureCombineOption& option)
{
    if (!MeasureCombine::Begin(*this, *this, *this, option))
        return 0;
    // Tested after Begin, so an option of another type returns 0 even when the sources would throw
    // here.
    if (sources.size() < 2 || sources[0] == nullptr || sources[1] == nullptr)
        throw std::invalid_argument("a concentricity of fewer than two circles");
    CKyPoint3D first;
    CKyPoint3D second;
    double radius = 0.0;
    // Both fits write to the same radius because only the centres count. The first failure ends
    // the test, so no unfitted centre reaches the calculation below.
    if (!ShapeGeometry::FitCircle(*sources[0]->GetPoints(), first, radius) ||
        !ShapeGeometry::FitCircle(*sources[1]->GetPoints(), second, radius))
        return 0;
    const CEngineArithmeticGeometry geometry;
    // Centres at (0, 0) and (3, 4) lie 5 apart: the value is 10 and the anchor (1.5, 2).
    return Finish(geometry.GetMidPoint(first, second), 2.0 * geometry.GetDistance(first, second, 0));
}

QPainterPath CEngineMeasureCombineObjectConcentricity::Symbol(const QPointF& centre) const
{
    QPainterPath path;
    path.addEllipse(centre, kOuterRing, kOuterRing);
    path.addEllipse(centre, kInnerRing, kInnerRing);
    return path;
}

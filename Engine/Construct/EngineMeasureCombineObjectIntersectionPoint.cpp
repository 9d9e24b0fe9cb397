/*
 * Turns crossings found at selection time into measured points. CanCombineObject runs the search
 * and stores the crossings in the offer; CalcCombineObject only takes points over from the option
 * it is given. The two are linked by nothing but the option's point array.
 */
#include "Engine/Construct/EngineMeasureCombineObjectIntersectionPoint.h"

#include "Engine/Construct/CombineIntersection.h"
#include "Engine/Construct/MeasureCombine.h"
#include "Engine/Measure/MeasureShape.h"

CEngineMeasureCombineObjectIntersectionPoint::CEngineMeasureCombineObjectIntersectionPoint()
{
    MeasureShape::Construct(*this, *this, kType, 0);
}

CEngineMeasureCombineObjectIntersectionPoint::~CEngineMeasureCombineObjectIntersectionPoint() = default;

int CEngineMeasureCombineObjectIntersectionPoint::Completion()
{
    return MeasureCombine::CompletePoint(*this);
}

CEngineDrawObjectBase* CEngineMeasureCombineObjectIntersectionPoint::AllocateObject(int copy)
{
    return MeasureCombine::Allocate(*this, copy);
}

int CEngineMeasureCombineObjectIntersectionPoint::CanCombineObject(
    std::vector<CEngineCastingMeasureObject*>& sources, std::vector<CEngineMeasureCombineOption>& options)
{
    if (sources.size() != 2 || sources[0] == nullptr || sources[1] == nullptr)
        return 0;
    const std::optional<CombineIntersection::Found> found = CombineIntersection::Find(*sources[0], *sources[1]);
    if (!found)
        return 0;
    // Has to come before the points are written, because options.back() must be the entry this
    // call appends.
    MeasureCombine::Offer(*this, options, kVariant, found->mask);
    *options.back().GetPointArray() = found->points;
    return 1;
}

int CEngineMeasureCombineObjectIntersectionPoint::CalcCombineObject(
    std::vector<CEngineCastingMeasureObject*>& /*sources*/, CEngineMeasureCombineOption& option)
{
    // This is a reference into the option, not a copy. Both tests below come before Restart, which
    // keeps a refused option from altering the object.
    const CKyPoint3DArray& points = *option.GetPointArray();
    if (points.GetCount() == 0 || !MeasureCombine::AllFinite(points))
        return 0;
    // A copy first: the option may be reached through this object.
    const CKyPoint3DArray taken = points;
    MeasureCombine::Restart(*this, *this);
    for (CKyPoint3D point : taken)
        AddPoint(point);
    // At least one vertex exists here because an empty option was refused above, so Completion
    // does not throw for a missing one.
    Completion();
    return 1;
}

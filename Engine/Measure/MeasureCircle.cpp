/*
 * Fits a circle through the shape's vertices on each call, picks the value the result type asks
 * for and passes it to MeasureShape::StoreResult, which files it in the measurement.
 */
#include "Engine/Measure/MeasureCircle.h"

#include "Engine/Draw/EngineDrawObjectBase.h"
#include "Engine/Draw/ShapeGeometry.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"
#include "Engine/Measure/EngineMeasureTypes.h"
#include "Engine/Measure/MeasureShape.h"

#include <numbers>

namespace R = EngineMeasureResult;

int MeasureCircle::CalcResultValue(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure,
                                   int resultType, bool withArea)
{
    if (shape.GetPointCount() < kCompletionPoints)
        return 0;
    CKyPoint3D centre;
    double radius = 0.0;
    if (!ShapeGeometry::FitCircle(*shape.GetPoints(), centre, radius)) {
        // A value from an earlier fit would otherwise stay in the measurement.
        measure.RemoveTypeResult(resultType);
        return 1;
    }
    double value = 0.0;
    switch (resultType) {
    case R::kX:
        value = centre.x;
        break;
    case R::kY:
        value = centre.y;
        break;
    case R::kRadius:
        value = radius;
        break;
    case R::kDiameter:
        value = 2.0 * radius;
        break;
    case R::kArea:
        if (!withArea)
            return 1;
        value = radius * radius * std::numbers::pi;
        break;
    // The 0 is not used: StoreResult derives the position from the X and Y already held, so those
    // must be calculated before it.
    case R::kPosition:
        break;
    default:
        return 1;
    }
    MeasureShape::StoreResult(shape, measure, resultType, value);
    return 1;
}

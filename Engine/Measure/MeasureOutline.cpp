/*
 * Measures a chain of vertices and files the values as results. Measure gathers centroid, length
 * and area in one pass of calls, and StoreResults picks from them by result type and passes each
 * on to MeasureShape. CalcResultValue does both for a single type, so a caller that wants several
 * types measures once and calls StoreResults itself.
 */
#include "Engine/Measure/MeasureOutline.h"

#include "Engine/Draw/EngineDrawObjectBase.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"
#include "Engine/Measure/EngineMeasureTypes.h"
#include "Engine/Measure/MeasureShape.h"

#include <cmath>

namespace R = EngineMeasureResult;

namespace {

// As the geometry's planar distance, inline for long outlines.
double EdgeLength(const CKyPoint3D& a, const CKyPoint3D& b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

CKyPoint3D Mean(const CKyPoint3DArray& points)
{
    CKyPoint3D mean;
    if (CEngineArithmeticGeometry().GetAveragePoint(points, mean))
        mean.z = 0.0;
    return mean;
}

// The centroid of the edges as wires, each weighted by its length; false
// when they have no length.
bool WireCentroid(const CKyPoint3DArray& points, CKyPoint3D& centroid)
{
    // Each edge counts at its midpoint, so a stretch drawn twice weighs twice: x of 0, 10, 4 on
    // one line gives (10 * 5 + 6 * 7) / 16 = 5.75, where the plain mean is 4.67.
    double length = 0.0;
    double x = 0.0;
    double y = 0.0;
    for (int i = 1; i < points.GetCount(); ++i) {
        const CKyPoint3D& a = points[i - 1];
        const CKyPoint3D& b = points[i];
        const double edge = EdgeLength(a, b);
        length += edge;
        x += edge * (a.x + b.x) / 2.0;
        y += edge * (a.y + b.y) / 2.0;
    }
    // Written as a negation so that a NaN length is refused too, before the division.
    if (!(length > 0.0))
        return false;
    centroid.SetPoint(x / length, y / length, 0.0);
    return true;
}

bool ValueOf(const MeasureOutline::Values& values, int resultType, bool closed, double& value)
{
    switch (resultType) {
    case R::kX:
        value = values.centroid.x;
        return true;
    case R::kY:
        value = values.centroid.y;
        return true;
    case R::kLength:
        value = values.length;
        return true;
    case R::kArea:
        value = values.area;
        return closed;
    // Only a placeholder that lets the type through; MeasureShape::StoreResult computes the
    // position itself.
    case R::kPosition:
        value = 0.0;
        return true;
    default:
        return false;
    }
}

} // namespace

double MeasureOutline::Length(const CKyPoint3DArray& points, bool closed)
{
    const int n = points.GetCount();
    const CKyPoint3D* p = points.GetData();
    double length = 0.0;
    for (int i = 1; i < n; ++i)
        length += EdgeLength(p[i - 1], p[i]);
    // The guard keeps an empty array from being indexed at -1. Two vertices count their edge there
    // and back: (0, 0) and (3, 4) give 10 when closed, 5 when open.
    if (closed && n > 1)
        length += EdgeLength(p[n - 1], p[0]);
    return length;
}

CKyPoint3D MeasureOutline::Centroid(const CKyPoint3DArray& points, bool closed)
{
    CKyPoint3D centroid;
    if (CEngineArithmeticGeometry().GetCentroidOfPolygon(points, centroid))
        return centroid;
    // WireCentroid writes the centroid only when it succeeds, and a closed outline skips it for
    // the mean.
    if (!closed && WireCentroid(points, centroid))
        return centroid;
    return Mean(points);
}

MeasureOutline::Values MeasureOutline::Measure(const CKyPoint3DArray& points, bool closed)
{
    Values values;
    values.centroid = Centroid(points, closed);
    values.length = Length(points, closed);
    values.area = CEngineArithmeticGeometry().GetAreaOfPolygon(points);
    return values;
}

void MeasureOutline::StoreResults(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure,
                                  const Values& values, std::initializer_list<int> resultTypes, bool closed)
{
    // The order of the list matters: position is worked out from the X and Y results held at that
    // moment, so both belong ahead of it.
    for (int type : resultTypes) {
        double value = 0.0;
        if (ValueOf(values, type, closed, value))
            MeasureShape::StoreResult(shape, measure, type, value);
    }
}

int MeasureOutline::CalcResultValue(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure,
                                    int resultType, bool closed)
{
    const CKyPoint3DArray& points = *shape.GetPoints();
    if (points.GetCount() < kCompletionPoints)
        return 0;
    StoreResults(shape, measure, Measure(points, closed), {resultType}, closed);
    return 1;
}

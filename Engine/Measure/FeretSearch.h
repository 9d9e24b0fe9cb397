#pragma once
// FeretSearch: the calliper (Feret) diameters of an outline, measured on its
// convex hull as CEngineArithmeticGeometry::GetConvexHull gives it (a closed
// ring, its start repeated). The polygon measurement reports them.
//
// Maximum: the largest distance between two hull points; of equal ones the
// first pair (i, j), i <= j, in hull order. Its angle is the direction from the
// pair's point of smaller x (the first of the pair when both x are equal) to
// the other, counter-clockwise with y up, 0 to 180 degrees.
// Widths: at every orientation t = 0, 0.5, ... 90 degrees the hull's extent
// along u = x cos t - y sin t and along v = x sin t + y cos t; 362 widths
// that cover the 360 directions of a half turn in 0.5-degree steps, those at
// 0 and 90 degrees twice. Minimum: the smallest of them. Mean: their mean over
// the 360 distinct directions, so the widths across x and y at t = 0 are left
// out of the sum once.
//
// Measure walks the hull with rotating callipers in linear time; Plain is the
// direct form (every pair, every orientation over every point) and gives the
// same values, ties included.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3DArray.h"

struct FeretDiameters
{
    double minimum = 0.0;
    double maximum = 0.0;
    double mean = 0.0;
    double angle = 0.0; // degrees
};

class ENGINE_API FeretSearch
{
public:
    // Orientations 0 to 90 degrees in steps of 0.5, 90 included.
    static constexpr int kOrientations = 181;
    static constexpr double kStepDegrees = 0.5;
    static constexpr int kDirections = 360;
    // The maximum of a hull without two distinct points: the smallest
    // positive double, from which the search starts.
    static constexpr double kNoDiameter = 2.2250738585072014e-308;

    // An empty hull (no finite vertex) has no width and no diameter.
    static FeretDiameters Measure(const CKyPoint3DArray& hull);
    static FeretDiameters Plain(const CKyPoint3DArray& hull);
};

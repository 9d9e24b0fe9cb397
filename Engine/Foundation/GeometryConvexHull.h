#pragma once
// The convex hull behind CEngineArithmeticGeometry::GetConvexHull. Internal to
// the engine.
//
// Points that are already the corners of a convex polygon in order (an
// outline traced round a convex shape) are taken as they are, in one pass.
// Otherwise Quickhull, which meets few points more than once when most of them
// lie inside (an outline's ragged edge), with Andrew's monotone chain over the
// sorted points in reserve for a spread that would make Quickhull quadratic.
// Either way the ring is the same: clockwise with y up from the smallest point
// by x, then y, along the chain of larger y first, closed by that point again.
// A point that repeats another or lies on an edge between two others (a turn
// whose cross product is 0) is no corner.

#include "Engine/Foundation/EngineExport.h"

#include <vector>

namespace KyGeometry {

struct PlanarPoint
{
    double x = 0.0;
    double y = 0.0;
};

// The closed ring of the hull of finite points; empty for none, two points
// for a single point, the two ends and the start again for points on one line.
// points is reordered.
ENGINE_API std::vector<PlanarPoint> ConvexHullRing(std::vector<PlanarPoint>& points);
// The same ring by the monotone chain alone, the reserve path.
ENGINE_API std::vector<PlanarPoint> MonotoneChainRing(std::vector<PlanarPoint>& points);

} // namespace KyGeometry

#pragma once
// Line fitting behind CEngineArithmeticGeometry: the weighted least-squares
// line, the robust re-weighted fit with random starts, and the cut of a fitted
// line to the extent of its points. Internal to the engine.

#include "Engine/Foundation/KyPoint3D.h"

#include <cstdint>

namespace KyGeometry {

// Differences up to this count as zero throughout the geometry.
constexpr double kTolerance = 1e-8;

// Unit direction (vx, vy) and a point (x0, y0) on the line.
struct FittedLine
{
    double vx = 1.0;
    double vy = 0.0;
    double x0 = 0.0;
    double y0 = 0.0;
};

// Bounding box of the fitted points.
struct Extent
{
    double minX = 0.0;
    double maxX = 0.0;
    double minY = 0.0;
    double maxY = 0.0;
};

// Weighted principal axis through the weighted centroid; weights may be null.
// False when there are no points or the weights add up to zero.
bool FitWeightedLine(const CKyPoint3D* points, int count, const double* weights, FittedLine& line);

// Plain least squares of count >= 1 points, with their extent.
FittedLine FitLeastSquaresLine(const CKyPoint3D* points, int count, Extent& extent);

// Iteratively re-weighted least squares with up to 20 random starts of ten
// points each; mode 1 to 5 picks the weight function, constant tunes it.
FittedLine FitRobustLine(const CKyPoint3D* points, int count, int mode, double constant, uint32_t seed,
                         Extent& extent);

// True when points with these (co)variances lie on one line or at one place:
// their spread across the principal axis vanishes, absolutely (1e-8 as a
// distance) or against the spread along it.
bool SpreadsOnOneLine(double cxx, double cyy, double cxy);
bool PointsOnOneLine(const CKyPoint3D* points, int count);

// The end points of the line at the extremes of the extent: by x, or by y for
// lines steeper than 45 degrees. Writes only x and y.
void CutToExtent(const FittedLine& line, const Extent& extent, CKyPoint3D& first, CKyPoint3D& second);

} // namespace KyGeometry

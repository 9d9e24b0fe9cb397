/*
 * Plane geometry on points: distances, line, circle and ellipse fits, intersections, tangents and
 * polygon measures. A line argument is a point array that nearly every method first reduces to a
 * segment through GetFitLine, so two points pass unchanged and more are fitted by least squares.
 * Line equations and ellipse coefficients then feed the polynomial solver, whose roots become
 * points. Curve intersections gather candidates in a local list, filter them and append the
 * survivors to the caller's array. Results mostly travel through reference parameters, with 0
 * returned when there is none; the class methods share no state beyond one per-thread buffer in
 * the ellipse fit.
 */
#include "Engine/Foundation/EngineArithmeticGeometry.h"

#include "Engine/Foundation/EngineArithmeticPolynomial.h"
#include "Engine/Foundation/GeometryConvexHull.h"
#include "Engine/Foundation/GeometryLineFit.h"
#include "Engine/Foundation/GeometryRaster.h"

#include "Engine/Foundation/EngineArithmeticCommon.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

#include <climits>
#include <cmath>
#include <ctime>
#include <vector>

using KyGeometry::kTolerance;

namespace {

constexpr double kPi = 3.141592653589793;
// Compared with absolute differences in the three-point circle, so it only catches chords that are
// horizontal or vertical to the last bits, not merely steep or flat ones.
constexpr double kDoubleEpsilon = 2.220446049250313e-16;
// Relative tolerance of a crossing on a polyline's or polygon's edge.
constexpr double kEdgeTolerance = 0.001;
// Points of the largest ellipse fit whose single-precision copy a thread keeps.
constexpr int kKeptEllipsePoints = 1 << 20;
// A fitted ellipse this much narrower than long may be a line in disguise.
constexpr double kSliver = 0.01;

double DegreesToRadians(double degrees)
{
    return degrees * kPi / 180.0;
}

// An absolute test with the bound included, whatever the size of the coordinates. A NaN fails the
// comparison and so counts as not zero.
bool IsZero(double value)
{
    return std::fabs(value) <= kTolerance;
}

// The fitted segment of a line argument, or nothing.
bool FitSegment(const CEngineArithmeticGeometry& geometry, const CKyPoint3DArray& line, CKyPoint3D& first,
                CKyPoint3D& second)
{
    // The least-squares mode ignores the time-based seed that this overload of GetFitLine
    // supplies, so the same points give the same segment on each call.
    return geometry.GetFitLine(line, first, second, CEngineArithmeticGeometry::FL_L2, 0.0) != 0;
}

// A segment whose ends differ only in z has no direction in the plane.
bool HasPlanarLength(const CKyPoint3D& first, const CKyPoint3D& second)
{
    // Both differences must vanish to reject the segment; a vertical or horizontal one still
    // passes. Callers that divide by the planar length or by dx rely on this test coming first.
    return !(IsZero(first.x - second.x) && IsZero(first.y - second.y));
}

// Three-point circle from the perpendicular bisectors of the chords a–b and
// b–c, for the first order of the points whose chords have usable slopes.
int CircleThroughThreePoints(const CKyPoint3DArray& points, CKyPoint3D& center, double& radius)
{
    const CKyPoint3D& p0 = points[0];
    const CKyPoint3D& p1 = points[1];
    const CKyPoint3D& p2 = points[2];
    // Two equal points leave a chord without direction, and infinitely many circles would pass
    // through the remaining pair.
    if (p0 == p1 || p0 == p2 || p1 == p2)
        return 0;
    // All orders are tried because a chord along an axis has a zero or infinite slope or bisector
    // slope. With one such side, some order uses the two other sides. Points on one horizontal or
    // vertical line fail in every order and fall through to the final return 0.
    static constexpr int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& order : kOrders) {
        const CKyPoint3D& a = points[order[0]];
        const CKyPoint3D& b = points[order[1]];
        const CKyPoint3D& c = points[order[2]];
        const double dxa = b.x - a.x;
        const double dya = b.y - a.y;
        const double dxb = c.x - b.x;
        const double dyb = c.y - b.y;
        // Here a to b is vertical and b to c horizontal, so b is the right-angled corner and a–c
        // the diameter. For a (0,0), b (0,2), c (4,2) the centre is (2,1).
        const bool rightAngle = std::fabs(dxa) <= kDoubleEpsilon && std::fabs(dyb) <= kDoubleEpsilon;
        if (rightAngle) {
            center.SetPoint((b.x + c.x) / 2.0, (a.y + b.y) / 2.0, 0.0);
        } else {
            if (std::fabs(dya) <= kDoubleEpsilon || std::fabs(dyb) <= kDoubleEpsilon ||
                std::fabs(dxa) <= kDoubleEpsilon || std::fabs(dxb) <= kDoubleEpsilon)
                continue;
            const double m1 = dya / dxa;
            const double m2 = dyb / dxb;
            // Equal slopes of two chords sharing b mean the three points are on one line.
            // Returning here also keeps m2 - m1 from being zero in the division below.
            if (std::fabs(m1 - m2) <= kDoubleEpsilon)
                return 0;
            // The x where the two bisectors meet; y then follows from the first bisector, whose
            // slope is -1/m1. For a (0,0), b (1,1), c (3,-1) the slopes are 1 and -1, giving cx =
            // (-1 - 1 - 4) / -4 = 1.5 and cy = 0.5 - 1 = -0.5, at the same distance from all
            // three.
            const double cx =
                (m1 * m2 * (a.y - c.y) + m2 * (a.x + b.x) - m1 * (b.x + c.x)) / (2.0 * (m2 - m1));
            center.x = cx;
            center.y = (a.y + b.y) / 2.0 - (cx - (a.x + b.x) / 2.0) / m1;
        }
        radius = std::hypot(center.x - a.x, center.y - a.y);
        return 1;
    }
    return 0;
}

// Solves the 3 × 3 system by an LU factorisation with partial pivoting; false
// when a pivot is zero.
bool SolveThreeByThree(double m[3][3], double rhs[3], double solution[3])
{
    // Both m and rhs are overwritten during elimination, so a caller that still needs them must
    // keep copies.
    int order[3] = {0, 1, 2};
    for (int column = 0; column < 3; ++column) {
        int pivot = column;
        for (int row = column + 1; row < 3; ++row) {
            // Taking the largest remaining entry of the column as pivot keeps the factors below at
            // 1 or less in size, which limits the growth of rounding errors.
            if (std::fabs(m[row][column]) > std::fabs(m[pivot][column]))
                pivot = row;
        }
        // The largest candidate being exactly zero means the whole rest of the column is zero and
        // the system has no single solution. A nearly singular matrix passes, so the caller still
        // has to check the result.
        if (m[pivot][column] == 0.0)
            return false;
        if (pivot != column) {
            std::swap(m[pivot], m[column]);
            std::swap(rhs[pivot], rhs[column]);
            std::swap(order[pivot], order[column]);
        }
        for (int row = column + 1; row < 3; ++row) {
            const double factor = m[row][column] / m[column][column];
            for (int k = column; k < 3; ++k)
                m[row][k] -= factor * m[column][k];
            rhs[row] -= factor * rhs[column];
        }
    }
    // Back substitution runs from the last row upwards, because each row needs the solution values
    // of the rows below it.
    for (int row = 2; row >= 0; --row) {
        double value = rhs[row];
        for (int k = row + 1; k < 3; ++k)
            value -= m[row][k] * solution[k];
        solution[row] = value / m[row][row];
    }
    return true;
}

// Algebraic least-squares circle: P, Q, R minimising Σ(P·x + Q·y + R − (x² + y²))².
// Coordinates are taken relative to the first point, which changes nothing in
// the fit but keeps the sums accurate far from the origin.
int LeastSquaresCircle(const CKyPoint3DArray& points, CKyPoint3D& center, double& radius)
{
    const int n = points.GetCount();
    const CKyPoint3D* data = points.GetData();
    const double ox = data[0].x;
    const double oy = data[0].y;
    // The sums fill the normal equations: u and v are the shifted coordinates and s their squared
    // distance from the first point. One pass over the data is enough, since the spread test below
    // uses the same sums.
    double su = 0, sv = 0, suu = 0, suv = 0, svv = 0, sus = 0, svs = 0, ss = 0;
    for (int i = 0; i < n; ++i) {
        const double u = data[i].x - ox;
        const double v = data[i].y - oy;
        const double s = u * u + v * v;
        su += u;
        sv += v;
        suu += u * u;
        suv += u * v;
        svv += v * v;
        sus += u * s;
        svs += v * s;
        ss += s;
    }
    // Points on one line (or at one place) have no circle.
    const double mu = su / n;
    const double mv = sv / n;
    // The arguments are the variance in x, the variance in y and the covariance, each found as
    // mean of products minus product of means. Testing them before the solve matters because
    // rounding can leave a tiny nonzero pivot for points on one line, and with it a huge
    // meaningless circle.
    if (KyGeometry::SpreadsOnOneLine(suu / n - mu * mu, svv / n - mv * mv, suv / n - mu * mv))
        return 0;

    double m[3][3] = {{suu, suv, su}, {suv, svv, sv}, {su, sv, static_cast<double>(n)}};
    double rhs[3] = {sus, svs, ss};
    double pqr[3] = {0, 0, 0};
    if (!SolveThreeByThree(m, rhs, pqr))
        return 0;
    // The circle x² + y² = P·x + Q·y + R has its centre at (P/2, Q/2) and squared radius cx² + cy²
    // + R. The corners (0,0), (2,0), (2,2), (0,2) give P = Q = 2 and R = 0, so centre (1,1) and
    // radius √2.
    const double cx = pqr[0] / 2.0;
    const double cy = pqr[1] / 2.0;
    const double squared = cx * cx + cy * cy + pqr[2];
    // The negated comparison also rejects NaN, which a plain test for a negative value would let
    // through to the square root.
    if (!(squared >= 0.0) || !std::isfinite(squared))
        return 0;
    // The fit ran relative to the first point, so its position is added back. Only x and y are
    // written; center.z keeps whatever the caller had in it.
    center.x = ox + cx;
    center.y = oy + cy;
    radius = std::sqrt(squared);
    return 1;
}

} // namespace

CEngineArithmeticGeometry::~CEngineArithmeticGeometry() = default;

// Distances and points.

double CEngineArithmeticGeometry::GetDistance(const CKyPoint3D& a, const CKyPoint3D& b, int mode) const
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    // Mode 0 measures in the x-y plane, and any other value includes z. The planar geometry in
    // this class passes 0, so a stray z does not change radii or tangents.
    if (mode != 0) {
        const double dz = a.z - b.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    return std::sqrt(dx * dx + dy * dy);
}

double CEngineArithmeticGeometry::GetDistanceX(const CKyPoint3D& a, const CKyPoint3D& b) const
{
    return std::fabs(a.x - b.x);
}

double CEngineArithmeticGeometry::GetDistanceY(const CKyPoint3D& a, const CKyPoint3D& b) const
{
    return std::fabs(a.y - b.y);
}

double CEngineArithmeticGeometry::GetDistanceZ(const CKyPoint3D& a, const CKyPoint3D& b) const
{
    return std::fabs(a.z - b.z);
}

CKyPoint3D CEngineArithmeticGeometry::GetMidPoint(const CKyPoint3D& a, const CKyPoint3D& b) const
{
    return CKyPoint3D((a.x + b.x) / 2.0, (a.y + b.y) / 2.0, (a.z + b.z) / 2.0);
}

int CEngineArithmeticGeometry::GetAveragePoint(const CKyPoint3DArray& points, CKyPoint3D& average) const
{
    const int n = points.GetCount();
    // An empty array has no mean; average is left untouched, so the caller must check the return
    // value before using it.
    if (n <= 0)
        return 0;
    if (n == 1) {
        average = points[0];
        return 1;
    }
    double sx = 0, sy = 0, sz = 0;
    for (const CKyPoint3D& point : points) {
        sx += point.x;
        sy += point.y;
        sz += point.z;
    }
    average.SetPoint(sx / n, sy / n, sz / n);
    return 1;
}

// Moves the point by distance in the direction of angle, given in degrees and turning from the x
// axis towards the y axis: 90 adds the distance to y. On an image with y pointing down that turn
// is clockwise. The z is carried over.
CKyPoint3D CEngineArithmeticGeometry::GetRadialMovementPoint(const CKyPoint3D& point, const double& angle,
                                                             const double& distance) const
{
    const double theta = DegreesToRadians(angle);
    return CKyPoint3D(point.x + distance * std::cos(theta), point.y + distance * std::sin(theta), point.z);
}

// Directions.

double CEngineArithmeticGeometry::GetLineAngle(const CKyPoint3DArray& line) const
{
    CKyPoint3D first;
    CKyPoint3D second;
    // The 0.0 returned without a usable line is also the angle of a real one, so the result alone
    // does not tell them apart.
    if (!FitSegment(*this, line, first, second) || first == second)
        return 0.0;
    // The angle is in radians and points from the second end back to the first. For (0,0) to
    // (10,0) it is atan2(0, -10) = π, not 0. ScreenAngle and the tangent code depend on this
    // direction.
    return std::atan2(first.y - second.y, first.x - second.x);
}

// Two points pass through the fit in their given order, so the result is the direction from b
// towards a. Swapping the arguments turns it by half a turn.
double CEngineArithmeticGeometry::GetLineAngle(const CKyPoint3D& a, const CKyPoint3D& b) const
{
    CKyPoint3DArray line;
    line.Add(a);
    line.Add(b);
    return GetLineAngle(line);
}

double CEngineArithmeticGeometry::GetLineToPointPerpendicularDistance(const CKyPoint3DArray& line,
                                                                      const CKyPoint3D& point) const
{
    CKyPoint3D p1;
    CKyPoint3D p2;
    if (!FitSegment(*this, line, p1, p2) || !HasPlanarLength(p1, p2))
        return 0.0;
    // The cross product is twice the area of the triangle formed by the segment and the point;
    // divided by the base it gives the height. For (0,0)–(10,0) and the point (3,4) that is 40 /
    // 10 = 4. The distance is to the endless line, also when the foot falls outside the segment.
    const double cross = (p1.y - point.y) * (p2.x - p1.x) - (p2.y - p1.y) * (p1.x - point.x);
    return std::fabs(cross) / std::hypot(p2.x - p1.x, p2.y - p1.y);
}

// Point tests.

int CEngineArithmeticGeometry::PtInLine(const CKyPoint3DArray& line, const CKyPoint3D& point,
                                        const double& tolerance) const
{
    CKyPoint3D p1;
    CKyPoint3D p2;
    if (!FitSegment(*this, line, p1, p2))
        return 0;
    // The tolerance is relative to the larger coordinate of the segment, separately in x and y:
    // 0.001 on a segment reaching x = 2000 allows 2 units in x. Near the axes the allowance
    // shrinks towards zero.
    const double tx = tolerance * std::fmax(std::fabs(p1.x), std::fabs(p2.x));
    const double ty = tolerance * std::fmax(std::fabs(p1.y), std::fabs(p2.y));
    // Each coordinate is tested against the range between the ends, in either order of the ends.
    // Together this is a test against the segment's box, not of the distance from the line;
    // EdgesAndLine passes a crossing that already lies on the edge's line.
    const bool inX = (p1.x - point.x <= tx && point.x - p2.x <= tx) || (p2.x - point.x <= tx && point.x - p1.x <= tx);
    const bool inY = (p1.y - point.y <= ty && point.y - p2.y <= ty) || (p2.y - point.y <= ty && point.y - p1.y <= ty);
    return inX && inY;
}

int CEngineArithmeticGeometry::PtInCircle(const CKyPoint3D& center, const double& radius,
                                          const CKyPoint3D& point) const
{
    // A planar test that counts the circle itself as inside.
    return GetDistance(center, point, 0) <= radius;
}

// Points on lines and circles.

CKyPoint3D CEngineArithmeticGeometry::GetPointFromLine(const CKyPoint3DArray& line, double percent) const
{
    CKyPoint3D p1;
    CKyPoint3D p2;
    if (!FitSegment(*this, line, p1, p2))
        return CKyPoint3D();
    // Percent counts from the end with the smaller x, whatever the order of the points; at equal x
    // it counts from the second end. For (10,0), (0,20) and 25 percent the start is (0,20) and the
    // result (2.5,15). Percentages outside 0..100 continue beyond the ends.
    const CKyPoint3D& start = p1.x < p2.x ? p1 : p2;
    const CKyPoint3D& end = p1.x < p2.x ? p2 : p1;
    const double f = percent / 100.0;
    return CKyPoint3D(start.x + (end.x - start.x) * f, start.y + (end.y - start.y) * f, 0.0);
}

int CEngineArithmeticGeometry::GetLinePoints(const double& slope, const CKyPoint3D& point, const double& distance,
                                             CKyPoint3D& first, CKyPoint3D& second) const
{
    double dx = distance;
    double dy = 0.0;
    if (!IsZero(slope)) {
        // The arctangent lies within a quarter turn either way, so with a positive distance first
        // is the point on the side of growing x. An infinite slope gives a quarter turn and works
        // as a vertical line.
        const double phi = std::atan(slope);
        dx = distance * std::cos(phi);
        dy = distance * std::sin(phi);
    }
    // Only x and y of the two results are set; their z stays as the caller left it.
    first.x = point.x + dx;
    first.y = point.y + dy;
    second.x = point.x - dx;
    second.y = point.y - dy;
    return 1;
}

CKyPoint3DArray CEngineArithmeticGeometry::GetLinePoints(CKyPoint3D a, CKyPoint3D b) const
{
    CKyPoint3DArray pixels;
    const KyGeometry::LineRaster raster(a, b);
    // The raster counts in 64 bits while the array takes an int, so the reservation is capped
    // before the cast instead of wrapping to a negative size.
    pixels.Reserve(static_cast<int>(std::min<int64_t>(raster.Count(), INT_MAX)));
    raster.Walk({0, raster.Count()}, [&pixels](int64_t, int64_t x, int64_t y) {
        pixels.Add(CKyPoint3D(static_cast<double>(x), static_cast<double>(y), 0.0));
    });
    return pixels;
}

CKyPoint3D CEngineArithmeticGeometry::GetPointFromCircle(const CKyPoint3D& center, const double& radius,
                                                         const double& angle) const
{
    return GetRadialMovementPoint(center, angle, radius);
}

CKyPoint3DArray CEngineArithmeticGeometry::GetPointsFromCircle(const CKyPoint3D& center, const double& radius,
                                                               const double& x) const
{
    CKyPoint3DArray points;
    const double dx = x - center.x;
    const double squared = radius * radius - dx * dx;
    // No point is returned when x lies beyond the circle. At its extreme left or right the root is
    // 0 and the same point is added twice, so callers must tolerate duplicates. Radius 5 about the
    // origin at x = 3 gives y = 4 and y = -4.
    if (squared >= 0.0) {
        const double s = std::sqrt(squared);
        points.Add(CKyPoint3D(x, center.y + s, 0.0));
        points.Add(CKyPoint3D(x, center.y - s, 0.0));
    }
    return points;
}

CKyPoint3DArray CEngineArithmeticGeometry::GetCirclePoints(CKyPoint3D center, const double& radius) const
{
    CKyPoint3DArray points;
    const KyGeometry::CircleRaster raster(center, radius);
    // The axis points come first and on their own. The second bound matters for a raster that
    // holds fewer points than the full set of axis points.
    for (int64_t index = 0; index < KyGeometry::CircleRaster::kAxisPoints && index < raster.Count(); ++index)
        points.Add(raster.At(index));
    // Each step yields one offset, which MemberOffset turns into kMembers pixels around the
    // centre. The output is therefore grouped by step and does not run round the circle in order.
    raster.WalkSteps({0, raster.Steps()}, [&](int64_t, int64_t x, int64_t y) {
        for (int member = 0; member < KyGeometry::CircleRaster::kMembers; ++member) {
            const auto [dx, dy] = KyGeometry::CircleRaster::MemberOffset(member, x, y);
            points.Add(CKyPoint3D(center.x + static_cast<double>(dx), center.y + static_cast<double>(dy), 0.0));
        }
    });
    return points;
}

CKyPoint3DArray CEngineArithmeticGeometry::GetPointsFromEllipse(const CKyPoint3D& center, const double& a,
                                                                const double& b, const double& angle,
                                                                const double& x) const
{
    CKyPoint3DArray points;
    // An upright ellipse at the origin needs no general equation: y² = b² - x²·b²/a². With a = 5,
    // b = 3 and x = 4 that is 9 - 5.76 = 3.24, so y = ±1.8. The curve intersections use this
    // branch, since they work in the ellipse's own frame.
    if (IsZero(center.x) && IsZero(center.y) && IsZero(angle)) {
        const double squared = b * b - x * x * b * b / (a * a);
        if (squared >= 0.0) {
            const double s = std::sqrt(squared);
            points.Add(CKyPoint3D(x, s, 0.0));
            if (s != 0.0)
                points.Add(CKyPoint3D(x, -s, 0.0));
        }
        return points;
    }
    double A, C, B, D, E, F;
    if (!GetEllipseEquation(center, a, b, angle, A, C, B, D, E, F))
        return points;
    std::vector<double> ys;
    // With x fixed, the ellipse equation becomes a quadratic in y: C·y² + (B·x + E)·y + (A·x² +
    // D·x + F) = 0. GetEllipseEquation has already refused a C of zero, so the leading coefficient
    // does not vanish.
    CEngineArithmeticPolynomial().solveQuadraticEquation(C, B * x + E, A * x * x + D * x + F, ys);
    for (double y : ys)
        points.Add(CKyPoint3D(x, y, 0.0));
    return points;
}

// Line fitting.

int CEngineArithmeticGeometry::FitLine_wods(const CKyPoint3DArray& points, const double* weights,
                                            double* line) const
{
    KyGeometry::FittedLine fitted;
    if (!KyGeometry::FitWeightedLine(points.GetData(), points.GetCount(), weights, fitted))
        return 0;
    // The caller provides room for four doubles: the direction of the line, then a point on it.
    // Nothing is written when the fit fails.
    line[0] = fitted.vx;
    line[1] = fitted.vy;
    line[2] = fitted.x0;
    line[3] = fitted.y0;
    return 1;
}

int CEngineArithmeticGeometry::GetFitLine(const CKyPoint3DArray& points, CKyPoint3D& first, CKyPoint3D& second,
                                          FL_PARAM mode, double constant) const
{
    // The current time seeds the robust fits, so their result may differ between calls in
    // different seconds. Callers that need repeatable results use the overload with an explicit
    // seed.
    return GetFitLine(points, first, second, mode, constant, static_cast<uint32_t>(std::time(nullptr)));
}

int CEngineArithmeticGeometry::GetFitLine(const CKyPoint3DArray& points, CKyPoint3D& first, CKyPoint3D& second,
                                          FL_PARAM mode, double constant, uint32_t seed) const
{
    const int n = points.GetCount();
    if (n < 2)
        return 0;
    // Two points define the line themselves: they are returned in their order, with their z, and
    // mode, constant and seed play no part. Methods that take a direction from a two-point line
    // rely on that order.
    if (n == 2) {
        if (points[0] == points[1])
            return 0;
        first = points[0];
        second = points[1];
        return 1;
    }
    KyGeometry::Extent extent;
    KyGeometry::FittedLine line;
    // Both fits describe an endless line and record the extent of the points, which CutToExtent
    // then uses to turn the line into a segment. Only the robust fits use constant and seed.
    if (mode == FL_L2)
        line = KyGeometry::FitLeastSquaresLine(points.GetData(), n, extent);
    else
        line = KyGeometry::FitRobustLine(points.GetData(), n, static_cast<int>(mode), constant, seed, extent);
    KyGeometry::CutToExtent(line, extent, first, second);
    // Both ends have been written by now, even when they coincide and the result is 0.
    return first != second;
}

int CEngineArithmeticGeometry::GetLineGradient(const CKyPoint3DArray& points, double& slope) const
{
    CKyPoint3D p1;
    CKyPoint3D p2;
    if (!FitSegment(*this, points, p1, p2) || p1 == p2 || !HasPlanarLength(p1, p2))
        return 0;
    // A vertical line has dx = 0 and a nonzero dy, which gives an infinite slope and still returns
    // 1. GetLineEquationByGradient is the variant that reports vertical lines separately.
    slope = (p2.y - p1.y) / (p2.x - p1.x);
    return 1;
}

int CEngineArithmeticGeometry::GetLineEquationByGradient(const CKyPoint3DArray& points, double& m,
                                                         double& k) const
{
    CKyPoint3D p1;
    CKyPoint3D p2;
    if (!FitSegment(*this, points, p1, p2) || !HasPlanarLength(p1, p2))
        return 0;
    const double dx = p1.x - p2.x;
    const double dy = p1.y - p2.y;
    // The return value names the form: 1 means y = m·x + k, 2 means the vertical line x = m with k
    // unused. The points (5,0) and (5,9) return 2 with m = 5. Callers must branch on it, because m
    // has a different meaning in each form.
    if (IsZero(dx) && !IsZero(dy)) {
        m = p1.x;
        k = 0.0;
        return 2;
    }
    // The division is sound here: the segment has planar length and a vertical line has already
    // returned, so dx is not zero.
    m = dy / dx;
    k = p1.y - p1.x * m;
    return 1;
}

int CEngineArithmeticGeometry::GetLineEquation(const CKyPoint3DArray& points, double& a, double& b,
                                               double& c) const
{
    double m = 0.0;
    double k = 0.0;
    // Both forms are rewritten as a·x + b·y + c = 0: y = m·x + k becomes m·x - y + k = 0, and x =
    // m becomes x - m = 0. The coefficients are not scaled to unit length, so inserting a point
    // does not directly give a distance.
    switch (GetLineEquationByGradient(points, m, k)) {
    case 1:
        a = m;
        b = -1.0;
        c = k;
        return 1;
    case 2:
        a = 1.0;
        b = 0.0;
        c = -m;
        return 1;
    default:
        return 0;
    }
}

// Circle and ellipse fitting.

int CEngineArithmeticGeometry::GetFitCircle(const CKyPoint3DArray& points, CKyPoint3D& center, double& radius,
                                            FC_PARAM mode) const
{
    const int n = points.GetCount();
    if (n < 2)
        return 0;
    // Two points are taken as the ends of a diameter. The radius is planar, while the centre's z
    // is the mean of both.
    if (n == 2) {
        if (points[0] == points[1])
            return 0;
        center = GetMidPoint(points[0], points[1]);
        radius = GetDistance(points[0], points[1], 0) / 2.0;
        return 1;
    }
    // Three distinct points not on one line fix the circle exactly, so mode matters only from four
    // points on, where least squares is the one accepted.
    if (n == 3)
        return CircleThroughThreePoints(points, center, radius);
    if (mode != FC_LEASTSQUARES)
        return 0;
    return LeastSquaresCircle(points, center, radius);
}

int CEngineArithmeticGeometry::GetFitEllipse(const CKyPoint3DArray& points, CKyPoint3D& center, double& a,
                                             double& b, double& angle) const
{
    const int n = points.GetCount();
    // The fit needs five points for the five parameters of an ellipse.
    if (n < 5)
        return 0;
    // The fit takes single-precision points. Up to a million of them stay
    // with the thread between calls, so that repeated large fits do not fault
    // in fresh pages each time; larger sets get a buffer of their own.
    thread_local std::vector<cv::Point2f> kept;
    std::vector<cv::Point2f> large;
    std::vector<cv::Point2f>& single = n <= kKeptEllipsePoints ? kept : large;
    // Resizing to exactly n drops points left from an earlier, larger call while the memory stays
    // allocated. The fit reads the whole vector, so a stale tail would join the data.
    single.resize(static_cast<size_t>(n));
    const CKyPoint3D* data = points.GetData();
    for (int i = 0; i < n; ++i)
        single[static_cast<size_t>(i)] = cv::Point2f(static_cast<float>(data[i].x), static_cast<float>(data[i].y));
    cv::RotatedRect box;
    try {
        // OpenCV reports bad input by throwing; the exception is turned into this class's return
        // value 0 and does not reach the caller.
        box = cv::fitEllipse(single);
    } catch (const cv::Exception&) {
        return 0;
    }
    const double width = box.size.width;
    const double height = box.size.height;
    // Checked before anything is written, so a fit that is not finite leaves the caller's values
    // alone.
    if (!std::isfinite(box.center.x) || !std::isfinite(box.center.y) || !std::isfinite(width) ||
        !std::isfinite(height) || !std::isfinite(box.angle))
        return 0;
    // The box angle turns the width side clockwise on the screen. The a axis
    // is the longer side; the angle formula takes the direction of the other
    // side in [0, 180), whichever side the fit called the width.
    double minorDirection = height >= width ? box.angle : box.angle - 90.0;
    // fmod keeps the sign of its argument, so a negative direction needs the extra half turn to
    // land in [0, 180).
    minorDirection = std::fmod(minorDirection, 180.0);
    if (minorDirection < 0.0)
        minorDirection += 180.0;
    // Turns the clockwise direction of the short axis into the counter-clockwise direction of the
    // long one. A short axis at 30 gives 360 - (30 - 90) = 420, reduced to 60. Results fall in (0,
    // 90] or (270, 360], so a level long axis is reported as 360, not 0.
    double result = 360.0 - (minorDirection - 90.0);
    if (result < 0.0)
        result += 360.0;
    if (result > 360.0)
        result -= 360.0;
    // The outputs are filled before the last checks, so after a return of 0 they may hold a
    // rejected ellipse.
    center.SetPoint(box.center.x, box.center.y, 0.0);
    a = std::fmax(width, height) / 2.0;
    b = std::fmin(width, height) / 2.0;
    angle = result;
    // Points on one line have no ellipse; the fit returns a sliver of rounding
    // noise for them. Only slivers are checked, so round ellipses cost nothing.
    if (b < kSliver * a && KyGeometry::PointsOnOneLine(data, n))
        return 0;
    return !(IsZero(a) && IsZero(b));
}

int CEngineArithmeticGeometry::GetEllipseEquation(const CKyPoint3D& center, const double& a, const double& b,
                                                  const double& angle, double& A, double& C, double& B, double& D,
                                                  double& E, double& F) const
{
    // Gives the coefficients of A·x² + B·x·y + C·y² + D·x + E·y + F = 0. The output order is A, C,
    // B, D, E, F, with C before B, unlike the inputs of GetEllipseEquationStd; all are doubles, so
    // the compiler does not notice a mix-up.
    const double theta = DegreesToRadians(angle);
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // The centre in axes turned with the ellipse, u along a and v along b. The equation is b²(u' -
    // u)² + a²(v' - v)² = a²b², multiplied out. With a = 5, b = 3, no turn and the centre at the
    // origin it is 9x² + 25y² - 225 = 0.
    const double u = c * center.x - s * center.y;
    const double v = c * center.y + s * center.x;
    const double a2 = a * a;
    const double b2 = b * b;
    A = c * c * b2 + s * s * a2;
    C = s * s * b2 + c * c * a2;
    B = 2.0 * s * c * (a2 - b2);
    D = -2.0 * (u * c * b2 + v * s * a2);
    E = -2.0 * (v * c * a2 - u * s * b2);
    F = b2 * u * u + a2 * v * v - a2 * b2;
    // A or C near zero means a collapsed axis. Later steps divide by these coefficients or use
    // them as leading ones, so callers must stop on 0.
    return !(IsZero(A) || IsZero(C));
}

int CEngineArithmeticGeometry::GetEllipseEquationStd(const double& A, const double& B, const double& C,
                                                     const double& D, const double& E, const double& F,
                                                     double& cx, double& cy, double& a, double& b,
                                                     double& angle) const
{
    // This turn removes the x·y term. It also makes rotatedA the larger of the two turned
    // coefficients, so for a positive A and C a is the shorter half axis. The equation 9x² + 25y²
    // - 225 = 0 gives an angle of 90 with a = 3 and b = 5.
    const double t = std::atan2(B, A - C) / 2.0;
    angle = t * 180.0 / kPi;
    const double ct = std::cos(t);
    const double st = std::sin(t);
    const double rotatedA = A * ct * ct + B * st * ct + C * st * st;
    const double rotatedC = A * st * st - B * st * ct + C * ct * ct;
    const double denominator = B * B - 4.0 * A * C;
    // A parabola (or worse) has no centre.
    if (denominator == 0.0)
        return 0;
    cx = (2.0 * C * D - B * E) / denominator;
    cy = (2.0 * A * E - B * D) / denominator;
    // Moving the origin to the centre removes the linear terms and leaves the quadratic part equal
    // to k. Dividing k by each turned coefficient gives the squared half axes.
    const double k = A * cx * cx + B * cx * cy + C * cy * cy - F;
    const double alongA = k / rotatedA;
    const double alongC = k / rotatedC;
    // Both squares must be positive: a hyperbola has one of each sign, and a single point or an
    // empty curve fails as well. Multiplying the whole equation by -1 changes k and both
    // coefficients together and does not affect the test.
    if (!(alongA > 0.0 && alongC > 0.0) || !std::isfinite(alongA) || !std::isfinite(alongC))
        return 0;
    a = std::sqrt(alongA);
    b = std::sqrt(alongC);
    return 1;
}

// Angles between lines.

double CEngineArithmeticGeometry::GetIncludedAngle(const CKyPoint3DArray& line1, const CKyPoint3DArray& line2) const
{
    CKyPoint3D p1, p2, q1, q2;
    if (!FitSegment(*this, line1, p1, p2) || !FitSegment(*this, line2, q1, q2) || p1 == p2 || q1 == q2)
        return 0.0;
    CKyPoint3D crossing;
    // Mode 0 extends both lines without end, so failure here means they are parallel. Two lines on
    // the same vertical or the same horizontal count as 180 degrees; other parallels give 0.
    if (!GetIntersectionPoint(line1, line2, crossing, 0)) {
        if (IsZero(p2.x - p1.x) && IsZero(q1.x - p1.x) && IsZero(q2.x - p1.x))
            return 180.0;
        if (IsZero(p2.y - p1.y) && IsZero(q1.y - p1.y) && IsZero(q2.y - p1.y))
            return 180.0;
        return 0.0;
    }
    // A horizontal and a vertical line meet at exactly 90 degrees.
    const bool horizontal1 = IsZero(p2.y - p1.y);
    const bool vertical1 = IsZero(p2.x - p1.x);
    const bool horizontal2 = IsZero(q2.y - q1.y);
    const bool vertical2 = IsZero(q2.x - q1.x);
    if ((horizontal1 && vertical2) || (vertical1 && horizontal2))
        return 90.0;
    // The end farther from the crossing gives each line its direction away from it, which avoids a
    // zero vector when the lines meet at an end. For (0,0)–(10,0) and (0,0)–(5,5) the directions
    // are (10,0) and (5,5), and the angle is 45.
    const CKyPoint3D& far1 = GetDistance(crossing, p1, 0) > GetDistance(crossing, p2, 0) ? p1 : p2;
    const CKyPoint3D& far2 = GetDistance(crossing, q1, 0) > GetDistance(crossing, q2, 0) ? q1 : q2;
    const double ux = far1.x - crossing.x;
    const double uy = far1.y - crossing.y;
    const double vx = far2.x - crossing.x;
    const double vy = far2.y - crossing.y;
    const double lengths = std::hypot(ux, uy) * std::hypot(vx, vy);
    if (lengths == 0.0)
        return 0.0;
    // Rounding can push the cosine just past 1 for nearly aligned lines, where acos returns NaN;
    // the clamp prevents that. The result lies in 0..180 and has no turning sense.
    return std::acos(std::clamp((ux * vx + uy * vy) / lengths, -1.0, 1.0)) * 180.0 / kPi;
}


// Intersections.

namespace {

// The counter-clockwise screen angle of a point seen from a centre, degrees,
// in 180..540 before reduction.
double ScreenAngle(const CEngineArithmeticGeometry& geometry, const CKyPoint3D& center, const CKyPoint3D& point)
{
    // GetLineAngle points from the point to the centre, so the added 180 turns it round, and the
    // subtraction makes it counter-clockwise with y pointing down. A point straight above the
    // centre gives 360 - 90 + 180 = 450, which the callers reduce to 90.
    return 360.0 - geometry.GetLineAngle(center, point) * 180.0 / kPi + 180.0;
}

CKyPoint3DArray Segment(const CKyPoint3D& a, const CKyPoint3D& b)
{
    CKyPoint3DArray segment;
    segment.Add(a);
    segment.Add(b);
    return segment;
}

// A point of the frame of an ellipse turned by angle (degrees) about centre,
// mapped back to the image.
CKyPoint3D FromEllipseFrame(const CKyPoint3D& framePoint, const CKyPoint3D& center, double c, double s)
{
    // The exact inverse of ToEllipseFrame, provided both get the same centre, c and s; a change of
    // sign in one must be made in the other.
    return CKyPoint3D(center.x + c * framePoint.x + s * framePoint.y, center.y - s * framePoint.x + c * framePoint.y,
                      center.z + framePoint.z);
}

// The image point in the frame of an ellipse turned by angle about centre.
CKyPoint3D ToEllipseFrame(const CKyPoint3D& point, const CKyPoint3D& center, double c, double s)
{
    const double dx = point.x - center.x;
    const double dy = point.y - center.y;
    return CKyPoint3D(c * dx - s * dy, s * dx + c * dy, 0.0);
}

// Curves whose points at a common x agree this closely in y meet there.
constexpr double kCurveAgreement = 0.0005;

// Keeps the points of first that meet a point of second; the frame points
// found so far (not the caller's output) decide what is already known.
void KeepMeetingPoints(const CKyPoint3DArray& first, const CKyPoint3DArray& second, bool exactX,
                       CKyPoint3DArray& found)
{
    for (const CKyPoint3D& p : first) {
        for (const CKyPoint3D& q : second) {
            // Only y is compared, because both lists were computed at the same root x. The caller
            // must keep to that, or unrelated points would match.
            if (std::fabs(p.y - q.y) >= kCurveAgreement)
                continue;
            bool known = false;
            for (const CKyPoint3D& old : found) {
                // A double root can arrive twice, and one p can match several q, so each meeting
                // point is checked against those already kept. exactX decides whether x must be
                // identical or may differ by the tolerance.
                const bool sameX = exactX ? old.x == p.x : std::fabs(old.x - p.x) <= kTolerance;
                if (sameX && std::fabs(old.y - p.y) < kCurveAgreement) {
                    known = true;
                    break;
                }
            }
            if (!known)
                found.Add(p);
        }
    }
}

// The intersections of a polyline's edges (and, for a polygon, of its closing
// edge from the first corner to the last) with a line.
int EdgesAndLine(const CEngineArithmeticGeometry& geometry, const CKyPoint3DArray& shape, bool closed,
                 const CKyPoint3DArray& line, CKyPoint3DArray& points, int segments)
{
    const int n = shape.GetCount();
    if (n < 2)
        return 0;
    const auto tryEdge = [&](const CKyPoint3D& from, const CKyPoint3D& to) {
        const CKyPoint3DArray edge = Segment(from, to);
        CKyPoint3D crossing;
        // The given line goes first and the edge second, so segments also limits the crossing to
        // the given line. The box test after it matters with segments 0, when the crossing may lie
        // far outside the edge. In that mode a line through a shared corner can be reported by
        // both edges.
        if (geometry.GetIntersectionPoint(line, edge, crossing, segments) &&
            geometry.PtInLine(edge, crossing, kEdgeTolerance))
            points.Add(crossing);
    };
    for (int i = 1; i < n; ++i)
        tryEdge(shape[i - 1], shape[i]);
    if (closed)
        tryEdge(shape[0], shape[n - 1]);
    return points.GetCount() > 0;
}

// The points of a line at the roots of its intersection equation: roots in x
// on y = m x + k (form 1), roots in y on x = m (form 2).
void AddLinePoints(int form, double m, double k, const std::vector<double>& roots, CKyPoint3DArray& points)
{
    for (double root : roots)
        points.Add(form == 1 ? CKyPoint3D(root, m * root + k, 0.0) : CKyPoint3D(m, root, 0.0));
}

} // namespace

int CEngineArithmeticGeometry::GetIntersectionPoint(const CKyPoint3DArray& line1, const CKyPoint3DArray& line2,
                                                    CKyPoint3D& point, int segments) const
{
    CKyPoint3D p1, p2, q1, q2;
    if (!FitSegment(*this, line1, p1, p2) || !FitSegment(*this, line2, q1, q2) || p1 == p2 || q1 == q2)
        return 0;
    // Ends that differ only in z pass the equality test above but have no planar direction, and
    // the unit vector below would divide by zero.
    const double length = std::hypot(p2.x - p1.x, p2.y - p1.y);
    if (length == 0.0)
        return 0;
    const double ux = (p2.x - p1.x) / length;
    const double uy = (p2.y - p1.y) / length;
    // Line 2's ends in line 1's frame: along it (s) and across it (e).
    const double s1 = ux * (q1.x - p1.x) + uy * (q1.y - p1.y);
    const double s2 = ux * (q2.x - p1.x) + uy * (q2.y - p1.y);
    const double e1 = ux * (q1.y - p1.y) - uy * (q1.x - p1.x);
    const double e2 = ux * (q2.y - p1.y) - uy * (q2.x - p1.x);
    if (segments == 0) {
        if (std::fabs(e1 - e2) <= kTolerance)
            return 0;
    } else if ((e1 < 0.0) == (e2 < 0.0)) {
        return 0;
    }
    const double t = s2 + e2 * (s1 - s2) / (e2 - e1);
    if (segments != 0 && (t < 0.0 || t > length))
        return 0;
    point.SetPoint(p1.x + ux * t, p1.y + uy * t, 0.0);
    return 1;
}

int CEngineArithmeticGeometry::GetIntersectionPoint_CicleLine(const CKyPoint3D& center, const double& radius,
                                                              const CKyPoint3DArray& line,
                                                              CKyPoint3DArray& points) const
{
    double m = 0.0;
    double k = 0.0;
    if (!(radius > 0.0))
        return 0;
    const int form = GetLineEquationByGradient(line, m, k);
    if (form == 0)
        return 0;
    const CEngineArithmeticPolynomial solver;
    std::vector<double> roots;
    // Inserting y = m·x + k into the circle gives a quadratic in x; a vertical line gives one in y
    // instead. For radius 5 about the origin and y = 3 it is x² + 9 - 25 = 0, so x = ±4.
    if (form == 1) {
        const double dk = k - center.y;
        solver.solveQuadraticEquation(1.0 + m * m, 2.0 * m * dk - 2.0 * center.x,
                                      center.x * center.x + dk * dk - radius * radius, roots);
    } else {
        const double dx = m - center.x;
        solver.solveQuadraticEquation(1.0, -2.0 * center.y, center.y * center.y + dx * dx - radius * radius, roots);
    }
    AddLinePoints(form, m, k, roots, points);
    // The 1 says that the line and circle were usable, not that they meet; the caller has to look
    // at the points.
    return 1;
}

int CEngineArithmeticGeometry::GetIntersectionPoint_EllipseLine(const CKyPoint3D& center, const double& a,
                                                                const double& b, const double& angle,
                                                                const CKyPoint3DArray& line,
                                                                CKyPoint3DArray& points) const
{
    double m = 0.0;
    double k = 0.0;
    const int form = GetLineEquationByGradient(line, m, k);
    double A, C, B, D, E, F;
    // The order of the test matters: the ellipse coefficients are set only if the line is valid,
    // and they are not read otherwise.
    if (form == 0 || !GetEllipseEquation(center, a, b, angle, A, C, B, D, E, F))
        return 0;
    const CEngineArithmeticPolynomial solver;
    std::vector<double> roots;
    // The line is inserted into the general equation of the ellipse. Form 1 collects the powers of
    // x after replacing y by m·x + k, form 2 those of y at the fixed x = m. As with the circle, 1
    // is returned even when there are no roots.
    if (form == 1) {
        solver.solveQuadraticEquation(A + B * m + C * m * m, 2.0 * C * m * k + B * k + D + E * m,
                                      C * k * k + E * k + F, roots);
    } else {
        solver.solveQuadraticEquation(C, B * m + E, A * m * m + D * m + F, roots);
    }
    AddLinePoints(form, m, k, roots, points);
    return 1;
}

int CEngineArithmeticGeometry::GetIntersectionPoint_ArcLine(const CKyPoint3D& center, const double& radius,
                                                            const double& start, const double& sweep,
                                                            const CKyPoint3DArray& line,
                                                            CKyPoint3DArray& points) const
{
    // All crossings with the full circle go to a local list first, so that only those on the arc
    // reach the caller.
    CKyPoint3DArray onCircle;
    if (!GetIntersectionPoint_CicleLine(center, radius, line, onCircle))
        return 0;
    const CEngineArithmeticCommon common;
    for (const CKyPoint3D& p : onCircle) {
        double angle = ScreenAngle(*this, center, p);
        // IsIncludedAngle reduces the ends of the arc to one turn but not the tested angle, so
        // that has to be done here.
        while (angle > 360.0)
            angle -= 360.0;
        while (angle < 0.0)
            angle += 360.0;
        if (common.IsIncludedAngle(start, sweep, angle))
            points.Add(p);
    }
    return points.GetCount() > 0;
}

int CEngineArithmeticGeometry::GetIntersectionPoint_PolylineLine(const CKyPoint3DArray& polyline,
                                                                 const CKyPoint3DArray& line,
                                                                 CKyPoint3DArray& points, int segments) const
{
    return EdgesAndLine(*this, polyline, false, line, points, segments);
}

int CEngineArithmeticGeometry::GetIntersectionPoint_PolygonLine(const CKyPoint3DArray& polygon,
                                                                const CKyPoint3DArray& line, CKyPoint3DArray& points,
                                                                int segments) const
{
    return EdgesAndLine(*this, polygon, true, line, points, segments);
}

int CEngineArithmeticGeometry::GetIntersectionPoint_CircleCircle(const CKyPoint3D& center1, const double& radius1,
                                                                 const CKyPoint3D& center2, const double& radius2,
                                                                 CKyPoint3DArray& points) const
{
    if (center1 == center2)
        return 0;
    const double d = GetDistance(center1, center2, 0);
    // Centres that differ only in z share their place in the plane.
    if (d <= kTolerance)
        return 0;
    const double r1 = radius1;
    const double r2 = radius2;
    // h is the distance from the first centre, along the line of centres, to the common chord, and
    // k is half the chord's length. Radii 5 and 5 at distance 6 give h = 36 / 12 = 3 and k = 4.
    // The fmax keeps the root real for circles that do not meet.
    const double h = (d * d + r1 * r1 - r2 * r2) / (2.0 * d);
    const double k = std::sqrt(std::fmax(0.0, r1 * r1 - h * h));
    const double ex = (center2.x - center1.x) / d;
    const double ey = (center2.y - center1.y) / d;
    const double mx = center1.x + ex * h;
    const double my = center1.y + ey * h;
    // Strict bounds mean two real crossings. Touching from outside or from inside is then tested
    // with a tolerance and adds a single point, so callers that need two must check the count.
    // Separate or nested circles add nothing.
    if (std::fabs(r1 - r2) < d && d < r1 + r2) {
        points.Add(CKyPoint3D(mx + k * ey, my - k * ex, 0.0));
        points.Add(CKyPoint3D(mx - k * ey, my + k * ex, 0.0));
    } else if (IsZero(d - (r1 + r2))) {
        const double f = r1 / (r1 + r2);
        points.Add(CKyPoint3D(center1.x + (center2.x - center1.x) * f, center1.y + (center2.y - center1.y) * f,
                              center1.z + (center2.z - center1.z) * f));
    } else if (IsZero(d - std::fabs(r1 - r2))) {
        const CKyPoint3D& large = r2 < r1 ? center1 : center2;
        const CKyPoint3D& small = r2 < r1 ? center2 : center1;
        // Circles touching from inside meet beyond the small centre as seen from the large one, so
        // the factor exceeds 1. Radius 5 at (0,0) and radius 2 at (3,0) give f = 5/3 and the point
        // (5,0).
        const double f = std::fmax(r1, r2) / d;
        points.Add(CKyPoint3D(large.x + (small.x - large.x) * f, large.y + (small.y - large.y) * f, large.z));
    }
    return points.GetCount() > 0;
}

int CEngineArithmeticGeometry::GetIntersectionPoint_CircleArc(const CKyPoint3D& center1, const double& radius1,
                                                              const CKyPoint3D& center2, const double& radius2,
                                                              const double& start, const double& sweep,
                                                              CKyPoint3DArray& points) const
{
    CKyPoint3DArray onCircles;
    if (!GetIntersectionPoint_CircleCircle(center1, radius1, center2, radius2, onCircles))
        return 0;
    const CEngineArithmeticCommon common;
    for (const CKyPoint3D& p : onCircles) {
        // The arc belongs to the second circle, so the angle is measured about center2. The first
        // circle is a full one and needs no such filter.
        double angle = ScreenAngle(*this, center2, p);
        if (angle < 0.0)
            angle += 360.0;
        if (angle > 360.0)
            angle -= 360.0;
        if (common.IsIncludedAngle(start, sweep, angle))
            points.Add(p);
    }
    return points.GetCount() > 0;
}

int CEngineArithmeticGeometry::GetIntersectionPoint_CircleEllipse(const CKyPoint3D& center, const double& radius,
                                                                  const CKyPoint3D& ellipseCenter, const double& a,
                                                                  const double& b, const double& angle,
                                                                  CKyPoint3DArray& points) const
{
    const double theta = DegreesToRadians(angle);
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // In the ellipse's own frame the ellipse is x²/a² + y²/b² = 1.
    const CKyPoint3D circle = ToEllipseFrame(center, ellipseCenter, c, s);
    const double x0 = circle.x;
    const double y0 = circle.y;
    const double m = 1.0 - b * b / (a * a);
    const double b0 = x0 * x0 + y0 * y0 + b * b - radius * radius;
    std::vector<double> roots;
    // With y² = b² - x²·b²/a² the circle becomes m·x² - 2·x0·x + b0 = 2·y0·y. Squaring it and
    // replacing y² again leaves this quartic in x alone. When a equals b, m is 0 and the two
    // leading coefficients vanish, so the solver gets an equation of lower degree.
    CEngineArithmeticPolynomial().solveQuarticEquation(
        m * m, -4.0 * m * x0, 4.0 * x0 * x0 + 2.0 * m * b0 + 4.0 * y0 * y0 * b * b / (a * a), -4.0 * b0 * x0,
        b0 * b0 - 4.0 * y0 * y0 * b * b, roots);
    // The points are collected in the frame and mapped back on their own, so
    // what the output held before stays as it was.
    CKyPoint3DArray found;
    // Squaring loses the sign of y, so a root may belong to points on opposite sides. Computing y
    // on both curves at each root and keeping the pairs that agree removes these.
    for (double x : roots) {
        KeepMeetingPoints(GetPointsFromCircle(circle, radius, x), GetPointsFromEllipse(CKyPoint3D(), a, b, 0.0, x),
                          false, found);
    }
    for (const CKyPoint3D& p : found)
        points.Add(FromEllipseFrame(p, ellipseCenter, c, s));
    return points.GetCount() > 0;
}

int CEngineArithmeticGeometry::GetIntersectionPoint_EllipseEllipse(const CKyPoint3D& center1, const double& a1,
                                                                   const double& b1, const double& angle1,
                                                                   const CKyPoint3D& center2, const double& a2,
                                                                   const double& b2, const double& angle2,
                                                                   CKyPoint3DArray& points) const
{
    const double theta = DegreesToRadians(angle1);
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // Ellipse 1 becomes upright at the origin, and ellipse 2 is moved into that frame with its
    // angle taken relative to angle1. Only one of them then needs the general equation.
    const CKyPoint3D second = ToEllipseFrame(center2, center1, c, s);
    const double relative = angle2 - angle1;
    double A, C, B, D, E, F;
    if (!GetEllipseEquation(second, a2, b2, relative, A, C, B, D, E, F))
        return 0;
    // Ellipse 1 is x²/a1² + y²/b1² = 1 here; eliminating y leaves a quartic.
    const double q = b1 * b1 / (a1 * a1);
    const double l = A - q * C;
    const double K = C * b1 * b1 + F;
    const double bb = b1 * b1;
    std::vector<double> roots;
    // Replacing y² by b1² - q·x² leaves l·x² + D·x + K = -(B·x + E)·y. Both sides are squared and
    // y² replaced once more, which gives the five coefficients. As with the circle, false roots
    // can appear and are sorted out by comparing y on both ellipses.
    CEngineArithmeticPolynomial().solveQuarticEquation(
        l * l + q * B * B, 2.0 * l * D + 2.0 * q * B * E, D * D + 2.0 * l * K - bb * B * B + q * E * E,
        2.0 * D * K - 2.0 * bb * B * E, K * K - bb * E * E, roots);
    CKyPoint3DArray found;
    for (double x : roots) {
        KeepMeetingPoints(GetPointsFromEllipse(CKyPoint3D(), a1, b1, 0.0, x),
                          GetPointsFromEllipse(second, a2, b2, relative, x), true, found);
    }
    for (const CKyPoint3D& p : found)
        points.Add(FromEllipseFrame(p, center1, c, s));
    return points.GetCount() > 0;
}

// Tangents.

CKyPoint3DArray CEngineArithmeticGeometry::GetExternalTangentCircleToPoint(const CKyPoint3D& center,
                                                                           const double& radius,
                                                                           const CKyPoint3D& point) const
{
    CKyPoint3DArray touching;
    const double dx = point.x - center.x;
    const double dy = point.y - center.y;
    const double r = radius;
    // The general way divides by dy, so a point level with the centre is handled separately.
    // Inside the circle there is no tangent and the list stays empty.
    if (std::fabs(dy) <= kTolerance) {
        // Level with the centre (and not at it): the polar line is vertical.
        if (std::fabs(dx) <= kTolerance || std::fabs(dx) < r)
            return touching;
        // The touching points lie r²/|dx| from the centre towards the point. For radius 3 and a
        // point 5 to the right, along is 9/5 = 1.8 and across √(9 - 3.24) = 2.4. A point on the
        // circle gives the same touching point twice.
        const double along = (dx < 0.0 ? -1.0 : 1.0) * r * r / std::fabs(dx);
        const double across = std::sqrt(std::fmax(0.0, r * r - along * along));
        touching.Add(CKyPoint3D(center.x + along, center.y + across, 0.0));
        touching.Add(CKyPoint3D(center.x + along, center.y - across, 0.0));
        return touching;
    }
    // The touching points lie on the point's polar line y = w + o·x.
    const double o = -dx / dy;
    const double w =
        -(center.x * center.x + center.y * center.y - center.x * point.x - center.y * point.y - r * r) / dy;
    const double wc = w - center.y;
    std::vector<double> roots;
    // Inserting the polar line into the circle leaves a quadratic in x. For a point inside the
    // circle the polar line passes outside it and there are no real roots.
    CEngineArithmeticPolynomial().solveQuadraticEquation(1.0 + o * o, 2.0 * (o * wc - center.x),
                                                         center.x * center.x + wc * wc - r * r, roots);
    for (double x : roots)
        touching.Add(CKyPoint3D(x, w + o * x, 0.0));
    return touching;
}

void CEngineArithmeticGeometry::GetTangentCircleToCircle(const CKyPoint3D& center1, const double& radius1,
                                                         const CKyPoint3D& center2, const double& radius2,
                                                         CKyPoint3DArray& first, CKyPoint3DArray& second,
                                                         int kind) const
{
    const double r1 = radius1;
    const double r2 = radius2;
    const double d = GetDistance(center1, center2, 0);
    if (d <= kTolerance)
        return;
    // The direction from centre 2 towards centre 1, degrees.
    const double o = GetLineAngle(center1, center2) * 180.0 / kPi;
    // Each tangent is stored as a pair: its point on circle 1, then its point on circle 2. The
    // touching case further down stores the two ends of a drawn line instead.
    const auto add = [](CKyPoint3DArray& tangent, const CKyPoint3D& p, const CKyPoint3D& q) {
        tangent.Add(p);
        tangent.Add(q);
    };
    if (kind == 0) {
        // When one circle lies inside the other, or touches it from inside, there is no pair of
        // outer tangents, and both outputs stay as they were.
        if (d <= std::fabs(r1 - r2))
            return;
        // Both touching radii of an outer tangent are parallel, at the angle alpha from the line
        // of centres with cos alpha = (r2 - r1) / d. Radii 1 and 3 at distance 4 give 0.5, so
        // alpha = 60. Adding and subtracting it gives the two tangents.
        const double alpha = IsZero(r1 - r2) ? 90.0 : std::acos(std::clamp((r2 - r1) / d, -1.0, 1.0)) * 180.0 / kPi;
        add(first, GetPointFromCircle(center1, r1, o + alpha), GetPointFromCircle(center2, r2, o + alpha));
        add(second, GetPointFromCircle(center1, r1, o - alpha), GetPointFromCircle(center2, r2, o - alpha));
        return;
    }
    if (kind != 1)
        return;
    const double half = (r1 + r2) / 2.0;
    // Touching circles share one tangent through the touching point; the
    // touching tests come first so that rounding cannot hide them.
    if (IsZero(d - (r1 + r2)) || IsZero(d - std::fabs(r1 - r2))) {
        CKyPoint3D touch;
        if (IsZero(d - (r1 + r2))) {
            const double f = r1 / (r1 + r2);
            touch = center1 + CKyPoint3D((center2.x - center1.x) * f, (center2.y - center1.y) * f,
                                         (center2.z - center1.z) * f);
        } else {
            const CKyPoint3D& large = r2 < r1 ? center1 : center2;
            const CKyPoint3D& small = r2 < r1 ? center2 : center1;
            const double f = std::fmax(r1, r2) / d;
            touch.SetPoint(large.x + (small.x - large.x) * f, large.y + (small.y - large.y) * f, large.z);
        }
        // The shared tangent has no natural length, so it is drawn r1 + r2 long, centred on the
        // touching point and square to the line of centres. Only first is filled; second gets
        // nothing.
        add(first, GetRadialMovementPoint(touch, o + 90.0, half), GetRadialMovementPoint(touch, o - 90.0, half));
        return;
    }
    // Circles that overlap, or lie one inside the other, have no inner tangents.
    if (d < r1 + r2)
        return;
    // The inner tangents cross the centre line at the inner centre of
    // similitude S; each circle touches them where it meets the circle on the
    // diameter from its centre to S.
    CKyPoint3D similitude;
    // Joining points on opposite sides of the two circles forms similar triangles, so the crossing
    // divides the line of centres in the ratio r1 : r2. Radii 1 and 3 at distance 8 put it 2 from
    // the first centre.
    if (!GetIntersectionPoint(Segment(GetPointFromCircle(center1, r1, o + 90.0), GetPointFromCircle(center2, r2, o - 90.0)),
                              Segment(center1, center2), similitude, 1))
        return;
    // An angle in a semicircle is a right angle, so where the helper circle over centre–S meets
    // the circle, the radius is square to the line from S. That is exactly the condition for a
    // tangent.
    CKyPoint3DArray onFirst;
    CKyPoint3DArray onSecond;
    GetIntersectionPoint_CircleCircle(center1, r1, GetMidPoint(center1, similitude),
                                      GetDistance(center1, similitude, 0) / 2.0, onFirst);
    GetIntersectionPoint_CircleCircle(center2, r2, GetMidPoint(center2, similitude),
                                      GetDistance(center2, similitude, 0) / 2.0, onSecond);
    // A touching or failed intersection leaves fewer than two points, and the pairing below reads
    // both.
    if (onFirst.GetCount() != 2 || onSecond.GetCount() != 2)
        return;
    // An inner tangent passes through S, with its touching points on opposite sides of it. The
    // partner on the same tangent is therefore the farther of the two points on the other circle.
    const bool farther = GetDistance(onFirst[0], onSecond[0], 0) >= GetDistance(onFirst[0], onSecond[1], 0);
    const CKyPoint3D& partner = farther ? onSecond[0] : onSecond[1];
    const CKyPoint3D& other = farther ? onSecond[1] : onSecond[0];
    add(first, onFirst[0], partner);
    add(second, onFirst[1], other);
}

// Polygons.

double CEngineArithmeticGeometry::GetAreaOfPolygon(const CKyPoint3DArray& polygon) const
{
    const int n = polygon.GetCount();
    if (n < 3)
        return 0.0;
    // Corners relative to the first one: the same area, without the rounding
    // of large products far from the origin.
    const double ox = polygon[0].x;
    const double oy = polygon[0].y;
    double sum = 0.0;
    // Each corner with the next, the last with the first.
    const CKyPoint3D* corners = polygon.GetData();
    for (int k = 0; k < n; ++k) {
        const CKyPoint3D& p = corners[k];
        const CKyPoint3D& q = corners[k + 1 < n ? k + 1 : 0];
        // Summed cross products give twice the signed area, positive or negative with the
        // direction of the corners; the sign is dropped at the end. The triangle (0,0), (4,0),
        // (4,3) sums to 12 and has area 6.
        sum += (p.x - ox) * (q.y - oy) - (q.x - ox) * (p.y - oy);
    }
    return std::fabs(sum) / 2.0;
}

int CEngineArithmeticGeometry::GetCentroidOfPolygon(const CKyPoint3DArray& polygon, CKyPoint3D& centroid) const
{
    const double area = GetAreaOfPolygon(polygon);
    // This also turns away fewer than three corners, for which the area is 0, so the code below
    // can read the first corner and divide by the area.
    if (std::fabs(area) <= kTolerance)
        return 0;
    // Shift the corners so that none is negative (here: the smallest corner
    // to the origin, which also keeps the sums accurate); the centroid of the
    // shifted corners then has a positive x, and its sign tells the
    // orientation.
    const int n = polygon.GetCount();
    const CKyPoint3D* corners = polygon.GetData();
    // Without branches, two minima at a time: a coordinate that is not a
    // number makes the centroid not a number whichever minimum it leaves.
    double evenX = corners[0].x;
    double evenY = corners[0].y;
    double oddX = evenX;
    double oddY = evenY;
    int k = 1;
    // Corner 0 seeds both minima, so the pairs start at corner 1. With an even number of corners
    // one is left over, which the next loop takes.
    for (; k + 1 < n; k += 2) {
        evenX = std::min(evenX, corners[k].x);
        evenY = std::min(evenY, corners[k].y);
        oddX = std::min(oddX, corners[k + 1].x);
        oddY = std::min(oddY, corners[k + 1].y);
    }
    for (; k < n; ++k) {
        evenX = std::min(evenX, corners[k].x);
        evenY = std::min(evenY, corners[k].y);
    }
    const double smallestX = std::min(evenX, oddX);
    const double smallestY = std::min(evenY, oddY);
    double sx = 0.0;
    double sy = 0.0;
    for (k = 0; k < n; ++k) {
        const CKyPoint3D& next = corners[k + 1 < n ? k + 1 : 0];
        const double x0 = corners[k].x - smallestX;
        const double y0 = corners[k].y - smallestY;
        const double x1 = next.x - smallestX;
        const double y1 = next.y - smallestY;
        const double cross = x0 * y1 - x1 * y0;
        sx += (x0 + x1) * cross;
        sy += (y0 + y1) * cross;
    }
    double cx = sx / (6.0 * area);
    double cy = sy / (6.0 * area);
    // The area has no sign while the sums do, so corners running the other way make both
    // coordinates negative. The shifted centroid must have a positive x, so a negative cx means
    // that both have to be turned round.
    if (cx < 0.0) {
        cx = -cx;
        cy = -cy;
    }
    centroid.SetPoint(cx + smallestX, cy + smallestY, 0.0);
    return 1;
}

int CEngineArithmeticGeometry::PtInPolygon(const CKyPoint3DArray& polygon, const CKyPoint3D& point) const
{
    const int n = polygon.GetCount();
    if (n < 3)
        return 0;
    int inside = 0;
    // j trails i by one and starts at the last corner, so the closing edge is tested first and the
    // polygon need not repeat its first corner.
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const CKyPoint3D& pi = polygon[i];
        const CKyPoint3D& pj = polygon[j];
        // One end of the range is excluded and the other included, so a corner shared by a rising
        // pair of edges counts once. A horizontal edge spans nothing, which also keeps pj.y - pi.y
        // from being zero in the division below.
        const bool spans = (pi.y < point.y && point.y <= pj.y) || (pj.y < point.y && point.y <= pi.y);
        // Counts the edges to the left of the point, and an odd number means inside. In the square
        // (0,0)–(10,10) the point (5,5) passes only the edge at x = 0. Points on its sides at x =
        // 10 and y = 10 count as inside, those at x = 0 and y = 0 as outside.
        if (spans && point.x > pi.x + (point.y - pi.y) * (pj.x - pi.x) / (pj.y - pi.y))
            inside = !inside;
    }
    return inside;
}

void CEngineArithmeticGeometry::GetConvexHull(const CKyPoint3DArray& points, CKyPoint3DArray& hull) const
{
    std::vector<KyGeometry::PlanarPoint> planar;
    planar.reserve(static_cast<size_t>(points.GetCount()));
    for (const CKyPoint3D& p : points) {
        // A coordinate that is not a number has no order to sort by.
        if (std::isfinite(p.x) && std::isfinite(p.y))
            planar.push_back({p.x, p.y});
    }
    const std::vector<KyGeometry::PlanarPoint> ring = KyGeometry::ConvexHullRing(planar);
    if (ring.empty())
        return;
    // The hull is appended to what the array already holds, so the existing count is part of the
    // reservation.
    hull.Reserve(hull.GetCount() + static_cast<int>(std::max<size_t>(ring.size(), 4)));
    for (const KyGeometry::PlanarPoint& p : ring)
        hull.Add(CKyPoint3D(p.x, p.y, 0.0));
    // A ring of fewer than four points is filled up with its first point, so at least four are
    // added whenever there is a hull. A triangle comes out closed, while a ring of four or more is
    // not closed.
    for (size_t i = ring.size(); i < 4; ++i)
        hull.Add(CKyPoint3D(ring.front().x, ring.front().y, 0.0));
}

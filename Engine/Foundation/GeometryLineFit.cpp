/*
 * Fits straight lines to the x and y of points, by plain, weighted or robust least squares, and
 * cuts a fitted line to the box of its points. The fits gather Moments relative to the first point
 * and turn them into a line with LineFromMoments. The robust fit starts from small random subsets,
 * refines each line over all points in modes 1 to 5, and keeps the one with the smallest sum of
 * distances.
 */
#include "Engine/Foundation/GeometryLineFit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace KyGeometry {

namespace {

// Single-precision epsilon: the robust fit's thresholds are counted in it.
constexpr double kFloatEpsilon = 1.1920928955078125e-07;
constexpr int kStarts = 20;
constexpr int kIterations = 30;
constexpr int kStartPoints = 10;
// A start has settled when the line turns by less than this (radians, the
// single-precision 0.01) and its point moves by less than one pixel.
constexpr double kSettledAngle = 0.009999999776482582;
constexpr double kSettledShift = 1.0;

constexpr double kFairDefault = 0.7143877696813831;   // 1 / 1.3998
constexpr double kWelschDefault = 0.3350532734704818; // 1 / 2.9846
constexpr double kHuberDefault = 1.345;

// Weighted sums of coordinates taken relative to an origin, which keeps the
// second moments accurate far from (0, 0).
struct Moments
{
    double w = 0, x = 0, y = 0, xx = 0, yy = 0, xy = 0;

    void Add(double weight, double u, double v)
    {
        const double wu = weight * u;
        const double wv = weight * v;
        w += weight;
        x += wu;
        y += wv;
        xx += wu * u;
        yy += wv * v;
        xy += wu * v;
    }
};

// The direction is the principal axis of the covariance matrix, at the angle t with tan 2t = 2cxy
// / (cxx - cyy); atan2 picks the axis of larger spread and copes with equal variances. The points
// (0, 0) and (2, 2) give means of 1 and cxx = cyy = cxy = 1, so t = atan2(2, 0) / 2, 45 degrees,
// through (1, 1). The sum of weights is a divisor, so callers must rule out zero.
FittedLine LineFromMoments(const Moments& m, double originX, double originY)
{
    const double mx = m.x / m.w;
    const double my = m.y / m.w;
    const double cxx = m.xx / m.w - mx * mx;
    const double cyy = m.yy / m.w - my * my;
    const double cxy = m.xy / m.w - mx * my;
    const double t = std::atan2(2.0 * cxy, cxx - cyy) / 2.0;
    return FittedLine{std::cos(t), std::sin(t), originX + mx, originY + my};
}

Extent ExtentOf(const CKyPoint3D* points, int count)
{
    Extent extent{points[0].x, points[0].x, points[0].y, points[0].y};
    for (int i = 1; i < count; ++i) {
        extent.minX = std::min(extent.minX, points[i].x);
        extent.maxX = std::max(extent.maxX, points[i].x);
        extent.minY = std::min(extent.minY, points[i].y);
        extent.maxY = std::max(extent.maxY, points[i].y);
    }
    return extent;
}

// Weighting by 1/r turns the squared distance into the plain distance, so far points pull less.
// The floor caps the weight at 1e6 for points on the line, where r is 0.
struct L1Weight
{
    double operator()(double r) const { return 1.0 / std::max(r, 1e-6); }
};
// Close to 1 near the line and falling like 1/r far from it: r = 2 gives 1 / sqrt(3), about 0.58.
struct L12Weight
{
    double operator()(double r) const { return 1.0 / std::sqrt(1.0 + r * r / 2.0); }
};
struct FairWeight
{
    double factor;
    double operator()(double r) const { return 1.0 / (1.0 + r * factor); }
};
// Falls off so fast that far points count for practically nothing. When all points are far, the
// weights can add up to almost zero, which Iterate has to catch.
struct WelschWeight
{
    double factor;
    double operator()(double r) const
    {
        const double s = r * factor;
        return std::exp(-s * s);
    }
};
// Full weight within the limit, then limit / r, which joins on without a jump: with the limit
// 1.345, r = 2.69 weighs 0.5.
struct HuberWeight
{
    double limit;
    double operator()(double r) const { return r < limit ? 1.0 : limit / r; }
};

// One pass over the points: their distances from the line (summed into the
// error) and the weighted sums of the refit. Coordinates relative to the
// first point.
template <typename Weight>
Moments WeighAndSum(const CKyPoint3D* points, int count, const FittedLine& line, double originX, double originY,
                    Weight weight, double& error)
{
    Moments m;
    double sum = 0.0;
    const double lx = line.x0 - originX;
    const double ly = line.y0 - originY;
    for (int i = 0; i < count; ++i) {
        const double u = points[i].x - originX;
        const double v = points[i].y - originY;
        // The direction has unit length, so this cross product is the perpendicular distance
        // itself, in the same units as the coordinates.
        const double r = std::fabs(line.vy * (u - lx) - line.vx * (v - ly));
        sum += r;
        m.Add(weight(r), u, v);
    }
    error = sum;
    return m;
}

double DistanceSum(const CKyPoint3D* points, int count, const FittedLine& line)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += std::fabs(line.vy * (points[i].x - line.x0) - line.vx * (points[i].y - line.y0));
    return sum;
}

bool Settled(const FittedLine& line, const FittedLine& previous)
{
    // Rounding can push the product of two unit vectors just past 1, where acos would give no
    // number.
    const double cosine = std::clamp(line.vx * previous.vx + line.vy * previous.vy, -1.0, 1.0);
    if (std::fabs(std::acos(cosine)) >= kSettledAngle)
        return false;
    return std::max(std::fabs(line.x0 - previous.x0), std::fabs(line.y0 - previous.y0)) < kSettledShift;
}

// The iterations of one start; returns the last sum of distances.
template <typename Weight>
double Iterate(const CKyPoint3D* points, int count, FittedLine& line, const FittedLine& unweighted,
               double epsilon, Weight weight)
{
    const double originX = points[0].x;
    const double originY = points[0].y;
    double error = DBL_MAX;
    FittedLine previous;
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        // There is no previous line to compare with until the first refit is done.
        if (iteration > 0 && Settled(line, previous))
            break;
        const Moments m = WeighAndSum(points, count, line, originX, originY, weight, error);
        // Leaving before the refit keeps the very line the error was measured for. When the loop
        // ends otherwise, the error belongs to the line before the last refit.
        if (error < epsilon)
            break;
        previous = line;
        // Weights that add up to (almost) nothing all become 1.
        line = std::fabs(m.w) > kFloatEpsilon ? LineFromMoments(m, originX, originY) : unweighted;
    }
    return error;
}

double IterateInMode(const CKyPoint3D* points, int count, int mode, double constant, FittedLine& line,
                     const FittedLine& unweighted, double epsilon)
{
    // A constant of 0 selects the default of the mode. Modes 3 and 4 take its reciprocal, as their
    // weights multiply by a factor, while mode 5 uses it directly as a distance and also replaces
    // negative values.
    switch (mode) {
    case 1:
        return Iterate(points, count, line, unweighted, epsilon, L1Weight{});
    case 2:
        return Iterate(points, count, line, unweighted, epsilon, L12Weight{});
    case 3:
        return Iterate(points, count, line, unweighted, epsilon,
                       FairWeight{constant == 0.0 ? kFairDefault : 1.0 / constant});
    case 4:
        return Iterate(points, count, line, unweighted, epsilon,
                       WelschWeight{constant == 0.0 ? kWelschDefault : 1.0 / constant});
    case 5:
        return Iterate(points, count, line, unweighted, epsilon,
                       HuberWeight{constant <= 0.0 ? kHuberDefault : constant});
    default:
        // Without a weight function the start's own subset line stays.
        return DistanceSum(points, count, line);
    }
}

} // namespace

// When it returns false, the caller's line is left untouched.
bool FitWeightedLine(const CKyPoint3D* points, int count, const double* weights, FittedLine& line)
{
    if (count <= 0)
        return false;
    const double originX = points[0].x;
    const double originY = points[0].y;
    Moments m;
    for (int i = 0; i < count; ++i)
        m.Add(weights ? weights[i] : 1.0, points[i].x - originX, points[i].y - originY);
    if (m.w == 0.0)
        return false;
    line = LineFromMoments(m, originX, originY);
    return true;
}

FittedLine FitLeastSquaresLine(const CKyPoint3D* points, int count, Extent& extent)
{
    // x and y of a point travel together as one pair of doubles; two points
    // per step keep two independent sets of sums.
    using Pair = double __attribute__((vector_size(16)));
    // Copies 16 bytes from x onwards, so y must directly follow x in the point. Going through
    // memcpy asks no 16-byte alignment of the points.
    const auto load = [](const CKyPoint3D& point) {
        Pair pair;
        std::memcpy(&pair, &point.x, sizeof pair);
        return pair;
    };
    // Both lanes start their extremes at the first point, so a lane that receives no point, as
    // with count = 1, does not distort the merged box. At least one point is required.
    const Pair origin = load(points[0]);
    Pair low[2] = {origin, origin};
    Pair high[2] = {origin, origin};
    Pair sum[2] = {};
    Pair squares[2] = {};
    Pair cross[2] = {};
    const auto add = [&](int lane, const CKyPoint3D& point) {
        const Pair p = load(point);
        // The comparison and the choice work per component, so x and y keep separate extremes.
        low[lane] = p < low[lane] ? p : low[lane];
        high[lane] = p > high[lane] ? p : high[lane];
        const Pair d = p - origin;
        // Swapping gives (dy, dx), so both halves of the product hold dx * dy, and reading one
        // half of the total is enough.
        const Pair swapped = __builtin_shuffle(d, d, (long long __attribute__((vector_size(16)))){1, 0});
        sum[lane] += d;
        squares[lane] += d * d;
        cross[lane] += d * swapped;
    };
    int i = 0;
    for (; i + 2 <= count; i += 2) {
        add(0, points[i]);
        add(1, points[i + 1]);
    }
    // An odd count leaves one point over: of five, points 0 to 3 go in pairs and point 4 joins
    // lane 0.
    if (i < count)
        add(0, points[i]);

    const Pair totalLow = low[0] < low[1] ? low[0] : low[1];
    const Pair totalHigh = high[0] > high[1] ? high[0] : high[1];
    const Pair totalSum = sum[0] + sum[1];
    const Pair totalSquares = squares[0] + squares[1];
    const Pair totalCross = cross[0] + cross[1];
    extent = Extent{totalLow[0], totalHigh[0], totalLow[1], totalHigh[1]};
    Moments m;
    m.w = count;
    m.x = totalSum[0];
    m.y = totalSum[1];
    m.xx = totalSquares[0];
    m.yy = totalSquares[1];
    m.xy = totalCross[0];
    return LineFromMoments(m, origin[0], origin[1]);
}

// Needs at least one point, for the first point is read and the index range ends at count - 1. The
// generator is local and seeded by the caller, so repeated calls with the same input draw the same
// subsets.
FittedLine FitRobustLine(const CKyPoint3D* points, int count, int mode, double constant, uint32_t seed,
                         Extent& extent)
{
    extent = ExtentOf(points, count);
    // Amounts to a mean distance of about 1.2e-7 per point; a sum below it counts as an exact fit.
    const double epsilon = count * kFloatEpsilon;
    Extent ignored;
    const FittedLine unweighted = FitLeastSquaresLine(points, count, ignored);

    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> pick(0, count - 1);
    const int startPoints = std::min(count, kStartPoints);
    std::vector<CKyPoint3D> subset;
    std::vector<int> chosen;
    subset.reserve(static_cast<size_t>(startPoints));
    chosen.reserve(static_cast<size_t>(startPoints));

    FittedLine best;
    double bestError = DBL_MAX;
    for (int start = 0; start < kStarts; ++start) {
        subset.clear();
        chosen.clear();
        // Repeated indices are drawn again. This ends because a start never asks for more distinct
        // points than there are; with six points, each start takes all six.
        while (static_cast<int>(chosen.size()) < startPoints) {
            const int index = pick(generator);
            if (std::find(chosen.begin(), chosen.end(), index) == chosen.end()) {
                chosen.push_back(index);
                subset.push_back(points[index]);
            }
        }
        FittedLine line;
        // The result needs no check: unit weights over at least one point cannot add up to zero.
        FitWeightedLine(subset.data(), startPoints, nullptr, line);
        const double error = IterateInMode(points, count, mode, constant, line, unweighted, epsilon);
        // Strictly smaller, so the earlier start wins a tie. An exact fit ends the search, as
        // further starts could gain nothing that matters.
        if (error < bestError) {
            bestError = error;
            best = line;
            if (error < epsilon)
                break;
        }
    }
    return best;
}

// The two values are the eigenvalues of the covariance matrix, the variances along and across the
// principal axis: cxx = 4, cyy = 1, cxy = 0 give 4 and 1, no line. The tolerance is squared
// because it is a distance and these are variances. The negated test also answers true when a
// value is not a number.
bool SpreadsOnOneLine(double cxx, double cyy, double cxy)
{
    const double half = std::sqrt((cxx - cyy) * (cxx - cyy) / 4.0 + cxy * cxy);
    const double largest = (cxx + cyy) / 2.0 + half;
    const double smallest = (cxx + cyy) / 2.0 - half;
    // Relative to the larger spread, 1e-12 is far above the rounding of the
    // sums and far below any arc worth fitting.
    return !(smallest > kTolerance * kTolerance && smallest > 1e-12 * largest);
}

bool PointsOnOneLine(const CKyPoint3D* points, int count)
{
    if (count <= 0)
        return true;
    const double originX = points[0].x;
    const double originY = points[0].y;
    Moments m;
    for (int i = 0; i < count; ++i)
        m.Add(1.0, points[i].x - originX, points[i].y - originY);
    const double mx = m.x / m.w;
    const double my = m.y / m.w;
    return SpreadsOnOneLine(m.xx / m.w - mx * mx, m.yy / m.w - my * my, m.xy / m.w - mx * my);
}

// Divides by the larger direction component, so the ratio stays within 1 and a steep line is not
// thrown far outside the box. Direction (0.6, 0.8) through (0, 0) with y from 0 to 8 has the
// inverse 0.75 and ends at (0, 0) and (6, 8). The first point gets the smaller x, or the smaller y
// on steep lines, whichever way the direction points. An almost level line is drawn exactly level
// at y0.
void CutToExtent(const FittedLine& line, const Extent& extent, CKyPoint3D& first, CKyPoint3D& second)
{
    const double vx = line.vx;
    const double vy = line.vy;
    if (std::fabs(vy) <= kTolerance) {
        first.x = extent.minX;
        first.y = line.y0;
        second.x = extent.maxX;
        second.y = line.y0;
    } else if (std::fabs(vx) <= kTolerance || std::fabs(vy / vx) > 1.0) {
        const double inverse = vx / vy;
        first.x = line.x0 + inverse * (extent.minY - line.y0);
        first.y = extent.minY;
        second.x = line.x0 + inverse * (extent.maxY - line.y0);
        second.y = extent.maxY;
    } else {
        const double slope = vy / vx;
        first.x = extent.minX;
        first.y = line.y0 + slope * (extent.minX - line.x0);
        second.x = extent.maxX;
        second.y = line.y0 + slope * (extent.maxX - line.x0);
    }
}

} // namespace KyGeometry

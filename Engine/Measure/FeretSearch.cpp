#include "Engine/Measure/FeretSearch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <tuple>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
// Rounding of a projection (or of a cross product, against the square) stays
// far below this share of the hull's magnitude, so values closer than it count
// as ties that the walks look past.
constexpr double kRelativeTolerance = 1e-10;

struct Orientation
{
    double c = 1.0;
    double s = 0.0;
};

// Both forms take the cosines and sines from this one table, so that their
// projections round alike.
const std::array<Orientation, FeretSearch::kOrientations>& Orientations()
{
    static const auto table = [] {
        std::array<Orientation, FeretSearch::kOrientations> orientations;
        for (int k = 0; k < FeretSearch::kOrientations; ++k) {
            const double radians = k * FeretSearch::kStepDegrees * std::numbers::pi / 180.0;
            orientations[static_cast<size_t>(k)] = {std::cos(radians), std::sin(radians)};
        }
        return orientations;
    }();
    return table;
}

inline double U(const CKyPoint3D& p, const Orientation& o)
{
    return p.x * o.c - p.y * o.s;
}

inline double V(const CKyPoint3D& p, const Orientation& o)
{
    return p.x * o.s + p.y * o.c;
}

inline double SquaredDistance(const CKyPoint3D& a, const CKyPoint3D& b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Direction of the longest diameter: from the point of smaller x (the first
// when both x are equal) to the other, folded into [0, 180).
double FeretAngle(const CKyPoint3D& first, const CKyPoint3D& second)
{
    const bool secondIsLeft = second.x < first.x;
    const CKyPoint3D& left = secondIsLeft ? second : first;
    const CKyPoint3D& right = secondIsLeft ? first : second;
    double angle = std::atan2(left.y - right.y, right.x - left.x) * kDegreesPerRadian;
    if (angle < 0.0)
        angle += 180.0;
    return angle;
}

// The widths of every orientation in order, summed and their minimum kept.
class WidthSum
{
public:
    void Add(int orientation, double wu, double wv)
    {
        if (orientation == 0) {
            m_firstU = wu;
            m_firstV = wv;
        }
        m_sum += wu;
        m_sum += wv;
        if (wu <= m_minimum)
            m_minimum = wu;
        if (wv <= m_minimum)
            m_minimum = wv;
    }
    double Minimum() const { return m_minimum; }
    // The widths across x and y at 0 degrees come again at 90.
    double Mean() const { return (m_sum - m_firstU - m_firstV) / FeretSearch::kDirections; }

private:
    double m_sum = 0.0;
    double m_minimum = std::numeric_limits<double>::infinity();
    double m_firstU = 0.0;
    double m_firstV = 0.0;
};

FeretDiameters Empty()
{
    FeretDiameters none;
    none.maximum = FeretSearch::kNoDiameter;
    return none;
}

// The hull's points without the repeats of its start at the end.
int DistinctCount(const CKyPoint3DArray& hull)
{
    int count = hull.GetCount();
    while (count > 1 && hull[count - 1].x == hull[0].x && hull[count - 1].y == hull[0].y)
        --count;
    return count;
}

// From start, walks both ways round the ring while the value does not drop by
// more than the tolerance and returns the index of the largest value met. The
// values of a linear function over a convex ring rise to one peak and fall
// again, so the walk that climbs reaches it; rounding inside a tie cannot stop
// it. When the first step forward rises by more than the tolerance, every
// value behind start lies below that step's, and the walk back is left out.
template <typename Value> int Climb(int count, int start, double tolerance, const Value& value)
{
    int best = start;
    const double startValue = value(start);
    double bestValue = startValue;
    // Whether the first step rose by more than the tolerance.
    const auto walk = [&](bool forward) {
        int at = start;
        double atValue = startValue;
        bool rose = false;
        for (int walked = 1; walked < count; ++walked) {
            const int next = forward ? (at + 1 == count ? 0 : at + 1) : (at == 0 ? count - 1 : at - 1);
            const double nextValue = value(next);
            if (walked == 1)
                rose = nextValue > startValue + tolerance;
            if (nextValue < atValue - tolerance)
                break;
            at = next;
            atValue = nextValue;
            if (nextValue > bestValue) {
                best = next;
                bestValue = nextValue;
            }
        }
        return rose;
    };
    if (!walk(true))
        walk(false);
    return best;
}

// Keeps the pair the direct search would keep: the largest distance, of equal
// distances the first pair (i, j), i < j, in hull order. Distances are compared
// as the direct search compares them, after the square root, which only
// squares this close to the largest can share.
class LongestPair
{
public:
    void Offer(const CKyPoint3D* p, int a, int b)
    {
        const int first = std::min(a, b);
        const int second = std::max(a, b);
        const double squared = SquaredDistance(p[first], p[second]);
        if (squared < m_squared * (1.0 - 1e-12))
            return;
        const double distance = std::sqrt(squared);
        if (distance > m_distance ||
            (distance == m_distance && std::tie(first, second) < std::tie(m_first, m_second))) {
            m_distance = distance;
            m_squared = squared;
            m_first = first;
            m_second = second;
        }
    }
    bool Found() const { return m_distance > FeretSearch::kNoDiameter; }
    double Distance() const { return m_distance; }
    int First() const { return m_first; }
    int Second() const { return m_second; }

private:
    double m_distance = FeretSearch::kNoDiameter;
    double m_squared = 0.0;
    int m_first = 0;
    int m_second = 0;
};

} // namespace

FeretDiameters FeretSearch::Plain(const CKyPoint3DArray& hull)
{
    const int n = hull.GetCount();
    if (n == 0)
        return Empty();
    FeretDiameters result;
    double maximum = kNoDiameter;
    int first = 0;
    int second = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) {
            const double distance = std::sqrt(SquaredDistance(hull[i], hull[j]));
            if (distance > maximum) {
                maximum = distance;
                first = i;
                second = j;
            }
        }
    WidthSum widths;
    const auto& orientations = Orientations();
    for (int k = 0; k < kOrientations; ++k) {
        const Orientation& o = orientations[static_cast<size_t>(k)];
        double minU = U(hull[0], o);
        double maxU = minU;
        double minV = V(hull[0], o);
        double maxV = minV;
        for (int i = 1; i < n; ++i) {
            const double u = U(hull[i], o);
            const double v = V(hull[i], o);
            minU = std::min(minU, u);
            maxU = std::max(maxU, u);
            minV = std::min(minV, v);
            maxV = std::max(maxV, v);
        }
        widths.Add(k, maxU - minU, maxV - minV);
    }
    result.maximum = maximum;
    result.angle = FeretAngle(hull[first], hull[second]);
    result.minimum = widths.Minimum();
    result.mean = widths.Mean();
    return result;
}

FeretDiameters FeretSearch::Measure(const CKyPoint3DArray& hull)
{
    const int m = DistinctCount(hull);
    if (m == 0)
        return Empty();
    const CKyPoint3D* p = hull.GetData();
    // A projection rounds with the coordinates' magnitude; a cross product of
    // differences with that times the hull's extent.
    double magnitude = 0.0;
    double minX = p[0].x;
    double maxX = p[0].x;
    double minY = p[0].y;
    double maxY = p[0].y;
    for (int i = 0; i < m; ++i) {
        magnitude = std::max(magnitude, std::fabs(p[i].x) + std::fabs(p[i].y));
        minX = std::min(minX, p[i].x);
        maxX = std::max(maxX, p[i].x);
        minY = std::min(minY, p[i].y);
        maxY = std::max(maxY, p[i].y);
    }
    const double tolerance = kRelativeTolerance * magnitude;
    const double areaTolerance = tolerance * ((maxX - minX) + (maxY - minY));

    // The longest diameter joins a pair of antipodal points: for each edge, its
    // two ends with the point farthest from its line, and with every point
    // (nearly, as the products round) as far. The farthest point moves on
    // round the ring with the edge.
    LongestPair longest;
    if (m == 2) {
        longest.Offer(p, 0, 1);
    } else if (m > 2) {
        const auto next = [m](int i) { return i + 1 == m ? 0 : i + 1; };
        const auto previous = [m](int i) { return i == 0 ? m - 1 : i - 1; };
        int farthest = 2;
        for (int i = 0; i < m; ++i) {
            const int i1 = next(i);
            const double ex = p[i1].x - p[i].x;
            const double ey = p[i1].y - p[i].y;
            // The distance from the edge's line times the edge's length.
            const auto area = [&](int j) { return std::fabs(ex * (p[j].y - p[i].y) - ey * (p[j].x - p[i].x)); };
            farthest = Climb(m, farthest, areaTolerance, area);
            const auto offer = [&](int j) {
                if (j != i)
                    longest.Offer(p, i, j);
                if (j != i1)
                    longest.Offer(p, i1, j);
            };
            offer(farthest);
            const double floor = area(farthest) - areaTolerance;
            for (int j = next(farthest), walked = 1; walked < m && area(j) >= floor; j = next(j), ++walked)
                offer(j);
            for (int j = previous(farthest), walked = 1; walked < m && area(j) >= floor; j = previous(j), ++walked)
                offer(j);
        }
    }
    FeretDiameters result;
    result.maximum = kNoDiameter;
    if (longest.Found()) {
        result.maximum = longest.Distance();
        result.angle = FeretAngle(p[longest.First()], p[longest.Second()]);
    }

    // Each extreme of u and v moves on round the ring as the orientation turns.
    const auto& orientations = Orientations();
    int maxU = 0;
    int minU = 0;
    int maxV = 0;
    int minV = 0;
    WidthSum widths;
    for (int k = 0; k < kOrientations; ++k) {
        const Orientation& o = orientations[static_cast<size_t>(k)];
        const auto u = [&](int i) { return U(p[i], o); };
        const auto negativeU = [&](int i) { return -U(p[i], o); };
        const auto v = [&](int i) { return V(p[i], o); };
        const auto negativeV = [&](int i) { return -V(p[i], o); };
        if (k == 0) {
            for (int i = 1; i < m; ++i) {
                maxU = u(i) > u(maxU) ? i : maxU;
                minU = u(i) < u(minU) ? i : minU;
                maxV = v(i) > v(maxV) ? i : maxV;
                minV = v(i) < v(minV) ? i : minV;
            }
        } else {
            maxU = Climb(m, maxU, tolerance, u);
            minU = Climb(m, minU, tolerance, negativeU);
            maxV = Climb(m, maxV, tolerance, v);
            minV = Climb(m, minV, tolerance, negativeV);
        }
        widths.Add(k, u(maxU) - u(minU), v(maxV) - v(minV));
    }
    result.minimum = widths.Minimum();
    result.mean = widths.Mean();
    return result;
}

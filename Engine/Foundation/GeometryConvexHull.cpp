#include "Engine/Foundation/GeometryConvexHull.h"

#include <algorithm>
#include <cmath>

namespace KyGeometry {

namespace {

// By x, then y.
const auto Before = [](const PlanarPoint& a, const PlanarPoint& b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
};

bool Same(const PlanarPoint& a, const PlanarPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

// Positive when b lies left of the line from o through a (counter-clockwise
// with y up).
double Cross(const PlanarPoint& o, const PlanarPoint& a, const PlanarPoint& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The points of a range left of a directed line, moved to its front, and the
// farthest of them: a corner of the hull. Of equally far ones it is the last
// towards the line's end, so that the others do not lie between two corners.
struct Side
{
    PlanarPoint* first = nullptr;
    PlanarPoint* last = nullptr;
    PlanarPoint farthest;
};

Side LeftOf(PlanarPoint* first, PlanarPoint* last, const PlanarPoint& from, const PlanarPoint& to)
{
    const double ux = to.x - from.x;
    const double uy = to.y - from.y;
    Side side{first, first, from};
    double height = 0.0;
    for (PlanarPoint* p = first; p != last; ++p) {
        const PlanarPoint q = *p;
        const double h = ux * (q.y - from.y) - uy * (q.x - from.x);
        if (!(h > 0.0))
            continue;
        if (h > height || (h == height && ux * (q.x - side.farthest.x) + uy * (q.y - side.farthest.y) > 0.0)) {
            height = h;
            side.farthest = q;
        }
        *p = *side.last;
        *side.last++ = q;
    }
    return side;
}

// Appends the hull's corners strictly between a and b, in order from a, of the
// points of the side, all strictly left of a to b. The farthest point of each
// side is found while the side is gathered, so each point is looked at twice a
// level. false, with the chain unfinished, when the points looked at pass the
// budget.
bool OuterChain(const PlanarPoint& a, const PlanarPoint& b, const Side& outside, std::vector<PlanarPoint>& chain,
                long long& budget)
{
    struct Task
    {
        PlanarPoint from;
        PlanarPoint to;
        Side side;
        bool corner; // only "to" is appended
    };
    std::vector<Task> tasks{{a, b, outside, false}};
    while (!tasks.empty()) {
        const Task task = tasks.back();
        tasks.pop_back();
        if (task.corner) {
            chain.push_back(task.to);
            continue;
        }
        if (task.side.first == task.side.last)
            continue;
        budget -= task.side.last - task.side.first;
        if (budget < 0)
            return false;
        const PlanarPoint c = task.side.farthest;
        const Side near = LeftOf(task.side.first, task.side.last, task.from, c);
        const Side far = LeftOf(near.last, task.side.last, c, task.to);
        tasks.push_back({c, task.to, far, false});
        tasks.push_back({task.from, c, {}, true});
        tasks.push_back({task.from, c, near, false});
    }
    return true;
}

bool Quickhull(std::vector<PlanarPoint>& points, std::vector<PlanarPoint>& ring)
{
    const auto [leftIt, rightIt] = std::minmax_element(points.begin(), points.end(), Before);
    const PlanarPoint left = *leftIt;
    const PlanarPoint right = *rightIt;
    ring.push_back(left);
    if (Same(left, right))
        return true;
    PlanarPoint* begin = points.data();
    PlanarPoint* end = begin + points.size();
    // Above the line from left to right, then below it.
    const Side upper = LeftOf(begin, end, left, right);
    const Side lower = LeftOf(upper.last, end, right, left);
    // Quickhull looks at about n log n points on a round spread; many times
    // that means a spread that would make it quadratic.
    const long long n = static_cast<long long>(points.size());
    long long budget = 8 * n * (static_cast<long long>(std::log2(static_cast<double>(n) + 1.0)) + 4);
    if (!OuterChain(left, right, upper, ring, budget))
        return false;
    ring.push_back(right);
    return OuterChain(right, left, lower, ring, budget);
}

void MonotoneChain(std::vector<PlanarPoint>& points, std::vector<PlanarPoint>& ring)
{
    std::sort(points.begin(), points.end(), Before);
    std::vector<PlanarPoint> upper;
    std::vector<PlanarPoint> lower;
    for (const PlanarPoint& p : points) {
        while (upper.size() >= 2 && Cross(upper[upper.size() - 2], upper.back(), p) >= 0.0)
            upper.pop_back();
        if (upper.empty() || !Same(upper.back(), p))
            upper.push_back(p);
        while (lower.size() >= 2 && Cross(lower[lower.size() - 2], lower.back(), p) <= 0.0)
            lower.pop_back();
        if (lower.empty() || !Same(lower.back(), p))
            lower.push_back(p);
    }
    ring.assign(upper.begin(), upper.end());
    // The lower chain back from its last point, which ends the upper one.
    if (lower.size() >= 2)
        ring.insert(ring.end(), lower.rbegin() + 1, lower.rend() - 1);
}

// The points in their order as the ring, when they are the corners of a
// convex polygon already (an outline traced round a convex shape): every turn
// strictly the same way, and the edges turning round once, so that their x
// changes sign exactly twice.
bool ConvexOutline(const std::vector<PlanarPoint>& points, std::vector<PlanarPoint>& ring)
{
    const size_t n = points.size();
    if (n < 3)
        return false;
    double sense = 0.0;
    int xTurns = 0;
    double lastDx = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const PlanarPoint& a = points[i];
        const PlanarPoint& b = points[i + 1 < n ? i + 1 : 0];
        const PlanarPoint& c = points[i + 2 < n ? i + 2 : i + 2 - n];
        const double turn = Cross(a, b, c);
        // A straight turn, one the other way or one that does not round to a number.
        if (!(turn > 0.0 || turn < 0.0) || turn * sense < 0.0)
            return false;
        sense = turn;
        const double dx = b.x - a.x;
        if (dx != 0.0) {
            xTurns += lastDx != 0.0 && (dx > 0.0) != (lastDx > 0.0);
            lastDx = dx;
        }
    }
    // The edge from the last point to the first against the first nonzero one.
    for (size_t i = 0; i < n; ++i) {
        const double dx = points[i + 1 < n ? i + 1 : 0].x - points[i].x;
        if (dx != 0.0) {
            xTurns += (dx > 0.0) != (lastDx > 0.0);
            break;
        }
    }
    if (xTurns != 2)
        return false;
    const size_t start = static_cast<size_t>(std::min_element(points.begin(), points.end(), Before) - points.begin());
    // Clockwise with y up is the way of negative turns.
    ring.assign(points.begin() + static_cast<std::ptrdiff_t>(start), points.end());
    ring.insert(ring.end(), points.begin(), points.begin() + static_cast<std::ptrdiff_t>(start));
    if (sense > 0.0)
        std::reverse(ring.begin() + 1, ring.end());
    return true;
}

// The ring closed, without corners that lie between their neighbours as the
// cross products round.
std::vector<PlanarPoint> Closed(const std::vector<PlanarPoint>& ring)
{
    std::vector<PlanarPoint> corners;
    corners.reserve(ring.size() + 1);
    for (const PlanarPoint& p : ring) {
        while (corners.size() >= 2 && Cross(corners[corners.size() - 2], corners.back(), p) == 0.0)
            corners.pop_back();
        corners.push_back(p);
    }
    while (corners.size() >= 3 && Cross(corners[corners.size() - 2], corners.back(), corners.front()) == 0.0)
        corners.pop_back();
    corners.push_back(corners.front());
    return corners;
}

} // namespace

std::vector<PlanarPoint> ConvexHullRing(std::vector<PlanarPoint>& points)
{
    std::vector<PlanarPoint> ring;
    if (points.empty())
        return ring;
    ring.reserve(64);
    if (!ConvexOutline(points, ring) && !Quickhull(points, ring)) {
        ring.clear();
        MonotoneChain(points, ring);
    }
    return Closed(ring);
}

std::vector<PlanarPoint> MonotoneChainRing(std::vector<PlanarPoint>& points)
{
    std::vector<PlanarPoint> ring;
    if (points.empty())
        return ring;
    MonotoneChain(points, ring);
    return Closed(ring);
}

} // namespace KyGeometry

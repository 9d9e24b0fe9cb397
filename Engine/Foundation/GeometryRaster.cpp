#include "Engine/Foundation/GeometryRaster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace KyGeometry {

namespace {

using Wide = __int128;

// Doubles that truncate to an int without overflow.
bool FitsInt(double value)
{
    return value > static_cast<double>(INT_MIN) - 1.0 && value < static_cast<double>(INT_MAX) + 1.0;
}

// The first index of [0, n) where the predicate turns true, for a predicate
// that is false, then true.
template <class Predicate> int64_t FirstTrue(int64_t n, Predicate predicate)
{
    int64_t low = 0;
    int64_t high = n;
    while (low < high) {
        const int64_t middle = low + (high - low) / 2;
        if (predicate(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

// The indices of [0, n) whose value lies in [low, high), for values that are
// monotone in either direction.
template <class Value> IndexRun MonotoneRun(int64_t n, Value value, double low, double high)
{
    if (n <= 0)
        return {0, 0};
    if (value(n - 1) >= value(0))
        return {FirstTrue(n, [&](int64_t i) { return value(i) >= low; }),
                FirstTrue(n, [&](int64_t i) { return value(i) >= high; })};
    return {FirstTrue(n, [&](int64_t i) { return value(i) < high; }),
            FirstTrue(n, [&](int64_t i) { return value(i) < low; })};
}

// How often the minor coordinate has stepped before the pixel at the index:
// the error starts at major / 2 and gains minor per pixel, wrapping at major.
int64_t MinorSteps(int64_t major, int64_t minor, int64_t index)
{
    if (major == 0)
        return 0;
    return static_cast<int64_t>((Wide(major / 2) + Wide(index) * minor) / major);
}

} // namespace

// --- line -------------------------------------------------------------------

LineRaster::LineRaster(const CKyPoint3D& a, const CKyPoint3D& b)
{
    if (!FitsInt(a.x) || !FitsInt(a.y) || !FitsInt(b.x) || !FitsInt(b.y))
        return;
    m_x0 = static_cast<int>(a.x);
    m_y0 = static_cast<int>(a.y);
    const int64_t x1 = static_cast<int>(b.x);
    const int64_t y1 = static_cast<int>(b.y);
    const int64_t dx = std::llabs(x1 - m_x0);
    const int64_t dy = std::llabs(y1 - m_y0);
    m_sx = x1 < m_x0 ? -1 : 1;
    m_sy = y1 < m_y0 ? -1 : 1;
    m_xMajor = dx >= dy;
    m_major = m_xMajor ? dx : dy;
    m_minor = m_xMajor ? dy : dx;
    m_steps = m_major;
}

CKyPoint3D LineRaster::At(int64_t index) const
{
    CKyPoint3D pixel;
    Walk({index, index + 1}, [&pixel](int64_t, int64_t x, int64_t y) {
        pixel = CKyPoint3D(static_cast<double>(x), static_cast<double>(y), 0.0);
    });
    return pixel;
}

void LineRaster::Walk(IndexRun run, const std::function<void(int64_t, int64_t, int64_t)>& visit) const
{
    const int64_t first = std::max<int64_t>(run.first, 0);
    const int64_t last = std::min(run.second, m_steps);
    if (first >= last)
        return;
    const int64_t wraps = MinorSteps(m_major, m_minor, first);
    int64_t error = static_cast<int64_t>(Wide(m_major / 2) + Wide(first) * m_minor - Wide(wraps) * m_major);
    int64_t along = first;
    int64_t across = wraps;
    for (int64_t i = first; i < last; ++i) {
        if (m_xMajor)
            visit(i, m_x0 + m_sx * along, m_y0 + m_sy * across);
        else
            visit(i, m_x0 + m_sx * across, m_y0 + m_sy * along);
        ++along;
        error += m_minor;
        if (error >= m_major) {
            error -= m_major;
            ++across;
        }
    }
}

IndexRun LineRaster::RunInside(double width, double height) const
{
    const auto along = [](int64_t i) { return static_cast<double>(i); };
    const auto across = [this](int64_t i) { return static_cast<double>(MinorSteps(m_major, m_minor, i)); };
    const auto x = [&](int64_t i) { return m_x0 + m_sx * (m_xMajor ? along(i) : across(i)); };
    const auto y = [&](int64_t i) { return m_y0 + m_sy * (m_xMajor ? across(i) : along(i)); };
    const IndexRun inX = MonotoneRun(m_steps, x, 0.0, width);
    const IndexRun inY = MonotoneRun(m_steps, y, 0.0, height);
    const int64_t first = std::max(inX.first, inY.first);
    const int64_t last = std::min(inX.second, inY.second);
    return first < last ? IndexRun{first, last} : IndexRun{0, 0};
}

IndexRun LineRaster::RunWhere(const std::function<double(int64_t)>& key, double low, double high) const
{
    return MonotoneRun(m_steps, key, low, high);
}

// --- circle -----------------------------------------------------------------

CircleRaster::CircleRaster(const CKyPoint3D& center, double radius) : m_center(center)
{
    if (!FitsInt(radius) || !FitsInt(1.0 - radius))
        return;
    m_valid = true;
    m_radius = static_cast<int>(radius);
    // The steps run while x < y; y never grows and x grows by one each step.
    if (m_radius > 0)
        m_steps =
            FirstTrue(m_radius + 1, [this](int64_t s) { return s >= (s == 0 ? m_radius : ColumnHeight(s)); });
}

int64_t CircleRaster::ColumnHeight(int64_t x) const
{
    // The mid-point rule keeps y at column x while x² + y(y - 1) < r² held at
    // the step into it; so y is the largest height with y(y - 1) < r² - x²,
    // except on the last step, where it may drop by one at most.
    const auto largest = [this](int64_t column) -> int64_t {
        if (column == 0)
            return m_radius;
        const Wide limit = Wide(m_radius) * m_radius - Wide(column) * column;
        if (limit <= 0)
            return -1;
        auto y = static_cast<int64_t>(std::floor(0.5 + std::sqrt(static_cast<double>(limit) + 0.25)));
        while (y > 0 && Wide(y) * (y - 1) >= limit)
            --y;
        while (Wide(y + 1) * y < limit)
            ++y;
        return y;
    };
    return std::max(largest(x), largest(x - 1) - 1);
}

std::pair<int64_t, int64_t> CircleRaster::MemberOffset(int member, int64_t x, int64_t y)
{
    switch (member) {
    case 0:
        return {x, y};
    case 1:
        return {-x, y};
    case 2:
        return {x, -y};
    case 3:
        return {-x, -y};
    case 4:
        return {y, x};
    case 5:
        return {-y, x};
    case 6:
        return {y, -x};
    default:
        return {-y, -x};
    }
}

std::pair<int64_t, int64_t> CircleRaster::OffsetAt(int64_t index) const
{
    static constexpr int kAxis[kAxisPoints][2] = {{0, 1}, {0, 1},  {0, -1}, {0, -1},
                                                  {1, 0}, {-1, 0}, {1, 0},  {-1, 0}};
    if (index < kAxisPoints)
        return {kAxis[index][0] * m_radius, kAxis[index][1] * m_radius};
    const int64_t step = (index - kAxisPoints) / kMembers;
    const int member = static_cast<int>((index - kAxisPoints) % kMembers);
    const auto [x, y] = StepPoint(step);
    return MemberOffset(member, x, y);
}

std::pair<int64_t, int64_t> CircleRaster::StepPoint(int64_t step) const
{
    return {step + 1, ColumnHeight(step + 1)};
}

IndexRun CircleRaster::MemberStepsReaching(int member, double nearDistance, double farDistance, int sign,
                                           const Bounds& bounds) const
{
    // The unit direction of the member at a step.
    const auto direction = [&](int64_t step) {
        const auto [x, y] = StepPoint(step);
        const auto [dx, dy] = MemberOffset(member, x, y);
        const double length = std::hypot(static_cast<double>(dx), static_cast<double>(dy));
        return std::pair<double, double>(sign * dx / length, sign * dy / length);
    };
    // The signs of the direction's coordinates are the same at every step.
    const auto [ux, uy] = MemberOffset(member, 1, 2);
    const double xLow = sign * ux >= 0 ? nearDistance : farDistance;
    const double xHigh = sign * ux >= 0 ? farDistance : nearDistance;
    const double yLow = sign * uy >= 0 ? nearDistance : farDistance;
    const double yHigh = sign * uy >= 0 ? farDistance : nearDistance;
    // Each test is monotone over the steps: true on a prefix or on a suffix.
    const std::function<bool(int64_t)> tests[] = {
        [&](int64_t s) { return m_center.x + xLow * direction(s).first <= bounds.right; },
        [&](int64_t s) { return m_center.x + xHigh * direction(s).first >= bounds.left; },
        [&](int64_t s) { return m_center.y + yLow * direction(s).second <= bounds.bottom; },
        [&](int64_t s) { return m_center.y + yHigh * direction(s).second >= bounds.top; },
    };
    IndexRun run{0, m_steps};
    for (const auto& test : tests) {
        if (run.first >= run.second || m_steps == 0)
            return {0, 0};
        const bool atFirst = test(0);
        const bool atLast = test(m_steps - 1);
        if (atFirst && !atLast)
            run.second = std::min(run.second, FirstTrue(m_steps, [&](int64_t s) { return !test(s); }));
        else if (!atFirst && atLast)
            run.first = std::max(run.first, FirstTrue(m_steps, test));
        else if (!atFirst)
            return {0, 0};
    }
    return run.first < run.second ? run : IndexRun{0, 0};
}

CKyPoint3D CircleRaster::At(int64_t index) const
{
    const auto [dx, dy] = OffsetAt(index);
    return CKyPoint3D(m_center.x + static_cast<double>(dx), m_center.y + static_cast<double>(dy), 0.0);
}

void CircleRaster::WalkSteps(IndexRun steps,
                             const std::function<void(int64_t, int64_t, int64_t)>& visit) const
{
    const int64_t first = std::max<int64_t>(steps.first, 0);
    const int64_t last = std::min(steps.second, m_steps);
    if (first >= last)
        return;
    int64_t x = first;
    int64_t y = first == 0 ? m_radius : ColumnHeight(first);
    // The decision of the state (x, y): (x + 1)² + y(y - 1) - r², which the
    // plain algorithm starts at 1 - r and updates incrementally.
    int64_t decision =
        static_cast<int64_t>(Wide(x + 1) * (x + 1) + Wide(y) * (y - 1) - Wide(m_radius) * m_radius);
    for (int64_t s = first; s < last; ++s) {
        const int64_t nextY = decision >= 0 ? y - 1 : y;
        const int64_t nextX = x + 1;
        visit(s, nextX, nextY);
        if (decision < 0)
            decision += 2 * x + 3;
        else
            decision += 2 * x + 5 - 2 * y;
        x = nextX;
        y = nextY;
    }
}

} // namespace KyGeometry

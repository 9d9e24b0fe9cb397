/*
 * Turns a radius into a square table of ball heights. The constructor looks up the shrink factor
 * and trim by radius, and buildRollingBall then scales the radius down, trims the square and fills
 * in the heights. The builder divides by shrinkFactor, so that must be set first.
 */
#include "Engine/ImageProcess/EngineImageProcessRollingBall.h"

#include <algorithm>
#include <cmath>

namespace {

struct BallSize
{
    int upToRadius;
    int shrinkFactor;
    int trimPercent;
};

// Larger balls roll over a smaller copy of the picture with a patch trimmed harder.
constexpr BallSize kBallSizes[] = {{10, 1, 12}, {30, 2, 12}, {100, 4, 16}};
constexpr BallSize kLargestBall = {0, 8, 20};

BallSize SizeFor(int radius)
{
    // The first match wins, so the table must stay in ascending order: radius 10 gives factor 1,
    // radius 11 gives 2.
    for (const BallSize& size : kBallSizes)
        if (radius <= size.upToRadius)
            return size;
    return kLargestBall;
}

} // namespace

CEngineImageProcessRollingBall::CEngineImageProcessRollingBall(int radius)
{
    const BallSize size = SizeFor(radius);
    shrinkFactor = size.shrinkFactor;
    buildRollingBall(radius, size.trimPercent);
}

CEngineImageProcessRollingBall::~CEngineImageProcessRollingBall() = default;

void CEngineImageProcessRollingBall::buildRollingBall(int radius, int trim)
{
    radius = std::min(radius, kMaximumRadius);
    trim = std::clamp(trim, 0, 100);
    const int r = std::max(1, radius / shrinkFactor);
    const int rsq = r * r;
    // Cut from each side: radius 50 with factor 4 and trim 16 gives r = 12, xtrim = 4 and a side
    // of 17.
    const int xtrim = static_cast<int>(std::lround(trim * 2 * r / 100.0));
    // A trim above half the diameter leaves the centre alone rather than a negative size.
    const int halfWidth = std::max(0, r - xtrim);
    width = 2 * halfWidth;
    const int side = width + 1;
    data.assign(static_cast<std::size_t>(side) * side, 0);
    for (int i = 0; i < side * side; ++i) {
        const int y = i / side - halfWidth;
        const int x = i % side - halfWidth;
        const int q = rsq - x * x - y * y;
        // Cells beyond the ball's rim have a negative q and keep height 0.
        if (q >= 0)
            data[static_cast<std::size_t>(i)] = static_cast<unsigned char>(std::lround(std::sqrt(double(q))));
    }
}

/*
 * Finds sign changes in a curve in one pass and measures the steps between neighbours.
 */
#include "Engine/ImageProcess/EdgeLevelCrossings.h"

#include <algorithm>
#include <cstdlib>

namespace EdgeLevelCrossings {

namespace {

// Widened to 64 bits first, as the difference of two ints can overflow an int.
int64_t Step(int a, int b) { return std::llabs(static_cast<int64_t>(a) - b); }

} // namespace

std::vector<Crossing> Find(const int* curve, int n, double threshold)
{
    std::vector<Crossing> crossings;
    bool positive = false;
    bool negative = false;
    int lastPositive = 0;
    int lastNegative = 0;
    for (int i = 1; i < n; ++i) {
        const int value = curve[i];
        if (value > 0) {
            if (!positive) {
                // Measured from the latest negative value, not the lowest: for 0, -5, -2, 0, 7 the
                // jump at index 4 is 7 - (-2) = 9. The first signed run has no predecessor and is
                // never recorded.
                const int64_t jump = Step(value, lastNegative);
                if (negative && static_cast<double>(jump) > threshold)
                    crossings.push_back({i, true, jump});
                // The sign switches even when the jump was too small, so a later, larger value of
                // the same run is not reported.
                positive = true;
                negative = false;
            }
            lastPositive = value;
        } else if (value < 0) {
            if (!negative) {
                const int64_t jump = Step(value, lastPositive);
                if (positive && static_cast<double>(jump) > threshold)
                    crossings.push_back({i, false, jump});
                negative = true;
                positive = false;
            }
            lastNegative = value;
        }
    }
    return crossings;
}

int64_t GreatestStep(const int* curve, int n)
{
    int64_t greatest = 0;
    for (int i = 1; i < n; ++i)
        greatest = std::max(greatest, Step(curve[i], curve[i - 1]));
    return greatest;
}

int64_t MeanStep(const int* curve, int n)
{
    if (n < 1)
        return 0;
    int64_t sum = 0;
    for (int i = 1; i < n; ++i)
        sum += Step(curve[i], curve[i - 1]);
    // Divides by points, not steps: 0, 3, 9 gives (3 + 6) / 3 = 3.
    return sum / n;
}

} // namespace EdgeLevelCrossings

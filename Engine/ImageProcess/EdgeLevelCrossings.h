#pragma once
// The sign changes of an edge-level curve that the edge search of
// CEngineImageProcessSpatialSpaceBase reports as edges, and the step sizes
// its thresholds are taken from. Internal to the image-processing area.

#include <cstdint>
#include <vector>

namespace EdgeLevelCrossings {

struct Crossing
{
    int index;
    // From negative to positive: where the grey value falls.
    bool rising;
    // |curve[index] - the last value of the other sign|, the value compared.
    int64_t jump;
};

// Walks the curve from index 1 and records each change of sign whose jump from
// the last value of the other sign exceeds threshold (zeros change nothing).
std::vector<Crossing> Find(const int* curve, int n, double threshold);

// The largest |curve[i] - curve[i - 1]|, i from 1 to n - 1; 0 for n < 2.
int64_t GreatestStep(const int* curve, int n);
// The sum of those steps divided by n (an integer division); 0 for n < 1.
int64_t MeanStep(const int* curve, int n);

} // namespace EdgeLevelCrossings

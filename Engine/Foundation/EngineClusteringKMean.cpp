/*
 * Groups numbers by iterative k-means and turns the grouping into thresholds. DoClustering sorts
 * the values, hands them to k_means as one-coordinate points and scans the returned labels for
 * changes, storing the value at each change in m_boundaries. k_means touches no object state: it
 * repeats rounds of assigning points and averaging clusters until the error settles, and its label
 * array belongs to the caller.
 */
#include "Engine/Foundation/EngineClusteringKMean.h"

#include "Engine/Foundation/ClusteringSort.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

// k-means settles long before this; the bound stops inputs that never settle
// (values that are not numbers, which leave the error infinite, or a negative
// tolerance).
constexpr int kMaximumRounds = 1000;
constexpr double kDoClusteringTolerance = 1e-4;

} // namespace

CEngineClusteringKMean::~CEngineClusteringKMean() = default;

int* CEngineClusteringKMean::k_means(double** data, int n, int m, int k, double tolerance, double** centroids)
{
    if (!data || n <= 0 || m <= 0 || k <= 0)
        return nullptr;
    int* labels = static_cast<int*>(std::malloc(sizeof(int) * static_cast<size_t>(n)));
    if (!labels)
        throw std::bad_alloc();

    const size_t dims = static_cast<size_t>(m);
    std::vector<double> ownCentroids(centroids ? 0 : static_cast<size_t>(k) * dims);
    // Hides whether the centroids live in the caller's arrays or in the local block of k·m
    // doubles, which is left empty when the caller supplies arrays.
    const auto centroid = [&](int cluster) {
        return centroids ? centroids[cluster] : ownCentroids.data() + static_cast<size_t>(cluster) * dims;
    };
    // Integer division: n = 10 and k = 3 give step 3 and starting points 0, 3 and 6. With k > n
    // the step is 0, so every cluster starts at point 0.
    const int step = n / k;
    for (int cluster = 0; cluster < k; ++cluster) {
        const double* start = data[cluster * step];
        std::copy(start, start + m, centroid(cluster));
    }
    std::vector<double> sums(static_cast<size_t>(k) * dims);
    std::vector<int> counts(static_cast<size_t>(k));

    double previousError = DBL_MAX;
    for (int round = 0; round < kMaximumRounds; ++round) {
        std::fill(sums.begin(), sums.end(), 0.0);
        std::fill(counts.begin(), counts.end(), 0);
        double error = 0.0;
        for (int i = 0; i < n; ++i) {
            // The first cluster with the strictly smallest distance: ties go to
            // the lower number.
            int best = 0;
            double bestDistance = DBL_MAX;
            for (int cluster = 0; cluster < k; ++cluster) {
                const double* c = centroid(cluster);
                double distance = 0.0;
                for (size_t d = 0; d < dims; ++d) {
                    const double diff = data[i][d] - c[d];
                    distance += diff * diff;
                }
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = cluster;
                }
            }
            labels[i] = best;
            double* sum = sums.data() + static_cast<size_t>(best) * dims;
            for (size_t d = 0; d < dims; ++d)
                sum[d] += data[i][d];
            ++counts[static_cast<size_t>(best)];
            error += bestDistance;
        }
        // An empty cluster's centroid becomes its (zero) sum.
        for (int cluster = 0; cluster < k; ++cluster) {
            double* c = centroid(cluster);
            const double* sum = sums.data() + static_cast<size_t>(cluster) * dims;
            const int count = counts[static_cast<size_t>(cluster)];
            for (size_t d = 0; d < dims; ++d)
                c[d] = count > 0 ? sum[d] / count : sum[d];
        }
        // Tested after the centroids have moved, so the returned labels were assigned with the
        // centroids before that last move. Starting from DBL_MAX keeps an ordinary first round
        // from ending the loop.
        if (std::fabs(error - previousError) <= tolerance)
            break;
        previousError = error;
    }
    return labels;
}

int CEngineClusteringKMean::DoClustering(int k, std::vector<double>& values)
{
    KyClustering::SortAscending(values);
    // Swapping with a temporary frees the old storage as well as emptying it, and comes before the
    // early return so that no earlier boundaries survive.
    std::vector<double>().swap(m_boundaries);
    const int n = static_cast<int>(values.size());
    if (n == 0 || k < 1)
        return 0;
    // One point of one coordinate per value, as the general routine takes them.
    std::vector<double*> points(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        points[i] = &values[i];
    int* labels = k_means(points.data(), n, 1, k, kDoClusteringTolerance, nullptr);
    // In sorted order a label change marks a group edge: 1, 2, 10, 11 with k = 2 get labels 0, 0,
    // 1, 1, so the only boundary is 10.
    for (int i = 1; i < n; ++i) {
        if (labels[i] != labels[i - 1])
            m_boundaries.push_back(values[static_cast<size_t>(i)]);
    }
    std::free(labels);
    return 1;
}

int CEngineClusteringKMean::DoubleCompare(const double* first, const double* second)
{
    return KyClustering::Compare(first, second);
}

#pragma once
// CEngineClusteringKMean: splits values into k groups by k-means and keeps the
// boundaries between them: the smallest value of each group that follows
// another in ascending order. k_means is the general routine for points of
// any dimension.

#include "Engine/Foundation/EngineExport.h"

#include <vector>

class ENGINE_API CEngineClusteringKMean
{
public:
    CEngineClusteringKMean() = default;
    CEngineClusteringKMean(const CEngineClusteringKMean&) = default;
    CEngineClusteringKMean& operator=(const CEngineClusteringKMean&) = default;
    virtual ~CEngineClusteringKMean();

    // Sorts the values ascending in place and rebuilds the boundaries (at most
    // k − 1). 0 with the boundaries empty when there are no values or k < 1.
    int DoClustering(int k, std::vector<double>& values);

    // n points of m coordinates into k clusters, starting from points i·⌊n/k⌋;
    // stops when the summed squared distance changes by no more than the
    // tolerance, or after a bounded number of rounds. Returns n labels 0..k−1
    // allocated with malloc (the caller frees them with free), or null for no
    // points, coordinates or clusters. centroids, when not null, are k arrays
    // of m doubles that receive the final centroids.
    static int* k_means(double** data, int n, int m, int k, double tolerance, double** centroids);

    std::vector<double>& GetClusterDeviceValueArray() { return m_boundaries; }

    // For the C library's sort: 1 when the first is greater, 0 when equal, −1
    // otherwise.
    static int DoubleCompare(const double* first, const double* second);

private:
    std::vector<double> m_boundaries;
};

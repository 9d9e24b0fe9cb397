#pragma once
// CEngineClusteringEM: the same shape as CEngineClusteringKMean, but its
// DoClustering only sorts the values; it never computes boundaries.

#include "Engine/Foundation/EngineExport.h"

#include <vector>

class ENGINE_API CEngineClusteringEM
{
public:
    CEngineClusteringEM() = default;
    CEngineClusteringEM(const CEngineClusteringEM&) = default;
    CEngineClusteringEM& operator=(const CEngineClusteringEM&) = default;
    virtual ~CEngineClusteringEM();

    // Sorts the values ascending in place; the boundaries stay as they are.
    int DoClustering(int unused, std::vector<double>& values);

    std::vector<double>& GetClusterDeviceValueArray() { return m_boundaries; }

    static int DoubleCompare(const double* first, const double* second);

private:
    std::vector<double> m_boundaries;
};

/*
 * Sorts the values in place and reports 1 for every input, empty included; sorting and comparing
 * are both left to KyClustering.
 */
#include "Engine/Foundation/EngineClusteringEM.h"

#include "Engine/Foundation/ClusteringSort.h"

CEngineClusteringEM::~CEngineClusteringEM() = default;

int CEngineClusteringEM::DoClustering(int, std::vector<double>& values)
{
    KyClustering::SortAscending(values);
    return 1;
}

int CEngineClusteringEM::DoubleCompare(const double* first, const double* second)
{
    return KyClustering::Compare(first, second);
}

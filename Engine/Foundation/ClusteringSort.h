#pragma once
// Ascending sort of the clustering values. The total order keeps the sort
// well-defined even for values that are not numbers (they go to the ends).

#include <algorithm>
#include <compare>
#include <vector>

namespace KyClustering {

inline void SortAscending(std::vector<double>& values)
{
    std::sort(values.begin(), values.end(),
              [](double a, double b) { return std::strong_order(a, b) == std::strong_ordering::less; });
}

inline int Compare(const double* first, const double* second)
{
    if (*first == *second)
        return 0;
    return *first > *second ? 1 : -1;
}

} // namespace KyClustering

/*
 * Ties each combining member function to its name in one table, so a test can loop over the
 * methods and call each through its member pointer on a combiner of its own.
 */
#pragma once
// The six combining methods of the multi-focus combiner by name, for the
// focus-stacking tests and benchmark.

#include "Engine/ImageProcess/EngineImageProcessCombine.h"

#include <vector>

namespace FocusTest {

using Method = int (CEngineImageProcessCombine::*)(std::vector<CKyImage*>&, CKyImage*);

struct NamedMethod
{
    const char* name;
    Method method;
};

inline const std::vector<NamedMethod>& Methods()
{
    // Built on the first call and handed out by reference. As the function is inline, all source
    // files that include it share one table.
    static const std::vector<NamedMethod> methods = {
        {"DoStackMultiFocus", &CEngineImageProcessCombine::DoStackMultiFocus},
        {"DoSoftStackMultiFocus", &CEngineImageProcessCombine::DoSoftStackMultiFocus},
        {"DoWeightedAverageMultiFocus", &CEngineImageProcessCombine::DoWeightedAverageMultiFocus},
        {"PyramidWeightedAverageMultiFocus", &CEngineImageProcessCombine::PyramidWeightedAverageMultiFocus},
        {"PyramidMaximumContrastMultiFocus", &CEngineImageProcessCombine::PyramidMaximumContrastMultiFocus},
        {"PyramidDoStackMultiFocus", &CEngineImageProcessCombine::PyramidDoStackMultiFocus},
    };
    return methods;
}

} // namespace FocusTest

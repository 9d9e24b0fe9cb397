/*
 * Pairs text names with pointers to member functions of one shared signature, so a caller can
 * choose a combining method at run time and call it on its own combiner, as in
 * (combine.*method)(frames, &result).
 */
#pragma once
// The six combining methods by name, for the focus-stack benchmark and the
// child program it measures.

#include "Engine/ImageProcess/EngineImageProcessCombine.h"

#include <utility>
#include <vector>

namespace FocusStackBench {

using Method = int (CEngineImageProcessCombine::*)(std::vector<CKyImage*>&, CKyImage*);

// The names are plain char pointers: compare them through std::string, since == between two of
// them compares addresses.
inline const std::vector<std::pair<const char*, Method>>& Methods()
{
    // Built on the first call and kept until program exit, so the returned reference stays valid;
    // loops over it see the order listed here.
    static const std::vector<std::pair<const char*, Method>> methods = {
        {"PyramidWeightedAverageMultiFocus", &CEngineImageProcessCombine::PyramidWeightedAverageMultiFocus},
        {"PyramidMaximumContrastMultiFocus", &CEngineImageProcessCombine::PyramidMaximumContrastMultiFocus},
        {"PyramidDoStackMultiFocus", &CEngineImageProcessCombine::PyramidDoStackMultiFocus},
        {"DoStackMultiFocus", &CEngineImageProcessCombine::DoStackMultiFocus},
        {"DoSoftStackMultiFocus", &CEngineImageProcessCombine::DoSoftStackMultiFocus},
        {"DoWeightedAverageMultiFocus", &CEngineImageProcessCombine::DoWeightedAverageMultiFocus},
    };
    return methods;
}

} // namespace FocusStackBench

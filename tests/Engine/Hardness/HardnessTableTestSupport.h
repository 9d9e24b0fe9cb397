#pragma once
// Hand-made conversion tables for the tests: a name and columns given as
// (value type, figures), every given column included.

#include "Engine/Hardness/EngineHardnessConvertTable.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace HardnessTables {

// Marks a row without a figure.
constexpr double kBlank = CEngineHardnessConvertTable::kBlank;

inline CEngineHardnessConvertTable Make(const wchar_t* name,
                                        std::initializer_list<std::pair<int, std::vector<double>>> columns)
{
    CEngineHardnessConvertTable table;
    table.SetTableName(name);
    for (const auto& [type, figures] : columns) {
        *table.GetHardnessColumnArray(type) = figures;
        table.SetColumnInclude(type, 1);
    }
    return table;
}

} // namespace HardnessTables

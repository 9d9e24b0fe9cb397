/*
 * Guards the per-type columns and include flags with one range check, so a bad index never reaches
 * the arrays. Column pointers lead into the table itself and must not outlive it.
 */
#include "Engine/Hardness/EngineHardnessConvertTable.h"

#include <cmath>

namespace {

bool IsValueType(int type)
{
    return type >= 0 && type < kHardnessValueTypeCount;
}

} // namespace

CEngineHardnessConvertTable::CEngineHardnessConvertTable() = default;

CEngineHardnessConvertTable::~CEngineHardnessConvertTable() = default;

std::vector<double>* CEngineHardnessConvertTable::GetHardnessColumnArray(int type)
{
    return IsValueType(type) ? &m_columns[static_cast<std::size_t>(type)] : nullptr;
}

const std::vector<double>* CEngineHardnessConvertTable::GetHardnessColumnArray(int type) const
{
    return IsValueType(type) ? &m_columns[static_cast<std::size_t>(type)] : nullptr;
}

void CEngineHardnessConvertTable::SetColumnInclude(int type, int include)
{
    if (IsValueType(type))
        m_include[static_cast<std::size_t>(type)] = include;
}

int CEngineHardnessConvertTable::GetColumnInclude(int type) const
{
    return IsValueType(type) ? m_include[static_cast<std::size_t>(type)] : 0;
}

bool CEngineHardnessConvertTable::IsBlank(double value)
{
    // The tolerance lets a -1 that picked up rounding noise still count: -1.000000001 is blank,
    // -0.9999 is a figure. NaN compares false and so is not blank.
    return std::fabs(value - kBlank) <= 1e-8;
}

/*
 * Keeps one value per hardness type behind a range check, with -1 standing for no value.
 */
#include "Engine/Hardness/EngineHardnessResultData.h"

namespace {

bool IsValueType(int index)
{
    return index >= 0 && index < kHardnessValueTypeCount;
}

} // namespace

CEngineHardnessResultData::CEngineHardnessResultData()
{
    // The array has no initializer in the class, so without this fill unset types would read as
    // indeterminate numbers.
    m_hardness.fill(-1.0);
}

CEngineHardnessResultData::~CEngineHardnessResultData() = default;

void CEngineHardnessResultData::SetHardness(int index, double value)
{
    if (IsValueType(index))
        m_hardness[static_cast<std::size_t>(index)] = value;
}

double CEngineHardnessResultData::GetHardness(int index) const
{
    return IsValueType(index) ? m_hardness[static_cast<std::size_t>(index)] : -1.0;
}

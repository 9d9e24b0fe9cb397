/*
 * Keeps a copy of the combine option, so later changes to the caller's own option object do not
 * replace it; cloning here carries nothing else over.
 */
#include "Engine/Construct/EngineMeasureCombineObjectBase.h"

CEngineMeasureCombineObjectBase::~CEngineMeasureCombineObjectBase() = default;

void CEngineMeasureCombineObjectBase::SetCombineOption(CEngineMeasureCombineOption& option)
{
    m_combineOption = option;
}

CEngineMeasureCombineOption* CEngineMeasureCombineObjectBase::GetCombineOption()
{
    return &m_combineOption;
}

void CEngineMeasureCombineObjectBase::CloneFrom(CEngineMeasureCombineObjectBase& other)
{
    m_combineOption = other.m_combineOption;
}

/*
 * Implements the option storage shared by the alignment kinds: SetAlignOption and CloneFrom both
 * replace the whole record, and CloneFrom carries over nothing else.
 */
#include "Engine/Construct/EngineMeasureAlignObjectBase.h"

CEngineMeasureAlignObjectBase::~CEngineMeasureAlignObjectBase() = default;

void CEngineMeasureAlignObjectBase::SetAlignOption(CEngineMeasureCombineOption& option)
{
    m_alignOption = option;
}

CEngineMeasureCombineOption* CEngineMeasureAlignObjectBase::GetAlignOption()
{
    return &m_alignOption;
}

void CEngineMeasureAlignObjectBase::CloneFrom(CEngineMeasureAlignObjectBase& other)
{
    m_alignOption = other.m_alignOption;
}

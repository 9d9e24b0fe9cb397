/*
 * Equality tests the three integers first, so the point arrays are compared only when type,
 * variant and mask already agree.
 */
#include "Engine/Construct/EngineMeasureCombineOption.h"

CEngineMeasureCombineOption::~CEngineMeasureCombineOption() = default;

bool CEngineMeasureCombineOption::operator==(const CEngineMeasureCombineOption& other) const
{
    return m_type == other.m_type && m_option == other.m_option &&
           m_objectsTypeCombine == other.m_objectsTypeCombine && m_pointArray == other.m_pointArray &&
           m_doubleValue == other.m_doubleValue;
}

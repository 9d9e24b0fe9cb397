/*
 * Equality compares the three fields one after another and inequality is its negation, so a new
 * field has to be added to one test only.
 */
#include "Engine/Foundation/EngineAlignmentData.h"

CEngineAlignmentData::~CEngineAlignmentData() = default;

int CEngineAlignmentData::operator==(const CEngineAlignmentData& other) const
{
    return m_center == other.m_center && m_angle == other.m_angle && m_rotatePivot == other.m_rotatePivot;
}

int CEngineAlignmentData::operator!=(const CEngineAlignmentData& other) const
{
    return !(*this == other);
}

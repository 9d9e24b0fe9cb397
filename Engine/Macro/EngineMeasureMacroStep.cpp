/*
 * Stores the reference and judgement settings of a step in separate maps keyed by result type.
 * Getters read a missing entry as zero and setters add or overwrite one, so a result type needs no
 * registration before use.
 */
#include "Engine/Macro/EngineMeasureMacroStep.h"

namespace {

// Looks up with find, since operator[] would insert an entry and cannot be used on a const map. A
// missing type gives V{}, which is 0 or 0.0, the same as a stored zero.
template <class V>
V ValueOf(const std::map<int, V>& map, int resultType)
{
    const auto found = map.find(resultType);
    return found == map.end() ? V{} : found->second;
}

} // namespace

CEngineMeasureMacroStep::~CEngineMeasureMacroStep() = default;

// Source IDs, match objects, references and limits do not count, so two steps that differ only in
// a limit are equal. Comparing records inherits this.
bool CEngineMeasureMacroStep::operator==(const CEngineMeasureMacroStep& other) const
{
    return m_method == other.m_method && m_objectType == other.m_objectType && m_inputType == other.m_inputType;
}

int CEngineMeasureMacroStep::GetReferenceUse(int resultType) const
{
    return ValueOf(m_referenceUse, resultType);
}

void CEngineMeasureMacroStep::SetReferenceUse(int resultType, int use)
{
    m_referenceUse[resultType] = use;
}

double CEngineMeasureMacroStep::GetReferenceValue(int resultType) const
{
    return ValueOf(m_referenceValue, resultType);
}

void CEngineMeasureMacroStep::SetReferenceValue(int resultType, double value)
{
    m_referenceValue[resultType] = value;
}

int CEngineMeasureMacroStep::GetJudgLowerUse(int resultType) const
{
    return ValueOf(m_judgLowerUse, resultType);
}

void CEngineMeasureMacroStep::SetJudgLowerUse(int resultType, int use)
{
    m_judgLowerUse[resultType] = use;
}

int CEngineMeasureMacroStep::GetJudgUpperUse(int resultType) const
{
    return ValueOf(m_judgUpperUse, resultType);
}

void CEngineMeasureMacroStep::SetJudgUpperUse(int resultType, int use)
{
    m_judgUpperUse[resultType] = use;
}

double CEngineMeasureMacroStep::GetJudgLowerProperty(int resultType) const
{
    return ValueOf(m_judgLowerProperty, resultType);
}

void CEngineMeasureMacroStep::SetJudgLowerProperty(int resultType, double limit)
{
    m_judgLowerProperty[resultType] = limit;
}

double CEngineMeasureMacroStep::GetJudgUpperProperty(int resultType) const
{
    return ValueOf(m_judgUpperProperty, resultType);
}

void CEngineMeasureMacroStep::SetJudgUpperProperty(int resultType, double limit)
{
    m_judgUpperProperty[resultType] = limit;
}

void CEngineMeasureMacroStep::DuplicateJudg(const CEngineMeasureMacroStep& other)
{
    // Both maps are replaced, not merged: a limit set here for type 3 reads as 0 afterwards if the
    // other step has none. The use flags and reference values of this step stay as they are.
    m_judgLowerProperty = other.m_judgLowerProperty;
    m_judgUpperProperty = other.m_judgUpperProperty;
}

/*
 * Stores each setting in a map of its own, keyed by result type, so the parts of one result type
 * are set independently and may be present or absent separately. Getters share one lookup that
 * never adds an entry, while setters add or overwrite one. Saving and loading run through the same
 * serialize function, reached from WriteProperty and ReadProperty by way of EngineSettingsArchive.
 */
#include "Engine/Foundation/EngineMeasureResultProperties.h"

#include "Engine/Foundation/Archive/KyArchiveWrappers.h"
#include "Engine/Foundation/EngineSettingsArchive.h"

#include <boost/serialization/version.hpp>

// This number is stored with a saved record and comes back as version in serialize. Raise it when
// the field list changes, and test for it there.
BOOST_CLASS_VERSION(CEngineMeasureResultProperties, 2)

namespace {

// V{} is 0 or 0.0, so a caller cannot tell a stored zero from a missing entry.
template <class V>
V ValueOf(const std::map<int, V>& map, int key)
{
    // Uses find because operator[] would insert an entry and cannot be called on a const map.
    const auto found = map.find(key);
    return found == map.end() ? V{} : found->second;
}

} // namespace

CEngineMeasureResultProperties::CEngineMeasureResultProperties() = default;
CEngineMeasureResultProperties::~CEngineMeasureResultProperties() = default;

int CEngineMeasureResultProperties::GetShow() const
{
    return m_show;
}

void CEngineMeasureResultProperties::SetShow(int show)
{
    m_show = show;
}

int CEngineMeasureResultProperties::GetBoolProperty(int resultType) const
{
    return ValueOf(m_boolProperty, resultType);
}

void CEngineMeasureResultProperties::SetBoolProperty(int resultType, int value)
{
    // Setting 0 keeps an entry with value 0; only DefaultProperty removes entries here.
    m_boolProperty[resultType] = value;
}

int CEngineMeasureResultProperties::GetReferenceValueUse(int resultType) const
{
    return ValueOf(m_referenceValueUse, resultType);
}

void CEngineMeasureResultProperties::SetReferenceValueUse(int resultType, int value)
{
    // Changes the flag alone; a reference value stored before stays and applies again when the
    // flag is set back.
    m_referenceValueUse[resultType] = value;
}

double CEngineMeasureResultProperties::GetReferenceValue(int resultType) const
{
    return ValueOf(m_referenceValue, resultType);
}

void CEngineMeasureResultProperties::SetReferenceValue(int resultType, double value)
{
    m_referenceValue[resultType] = value;
}

int CEngineMeasureResultProperties::GetLowerUse(int resultType) const
{
    return ValueOf(m_lowerUse, resultType);
}

void CEngineMeasureResultProperties::SetLowerUse(int resultType, int value)
{
    m_lowerUse[resultType] = value;
}

int CEngineMeasureResultProperties::GetUpperUse(int resultType) const
{
    return ValueOf(m_upperUse, resultType);
}

void CEngineMeasureResultProperties::SetUpperUse(int resultType, int value)
{
    m_upperUse[resultType] = value;
}

double CEngineMeasureResultProperties::GetLowerProperty(int resultType) const
{
    return ValueOf(m_lowerProperty, resultType);
}

void CEngineMeasureResultProperties::SetLowerProperty(int resultType, double value)
{
    m_lowerProperty[resultType] = value;
}

double CEngineMeasureResultProperties::GetUpperProperty(int resultType) const
{
    return ValueOf(m_upperProperty, resultType);
}

void CEngineMeasureResultProperties::SetUpperProperty(int resultType, double value)
{
    m_upperProperty[resultType] = value;
}

void CEngineMeasureResultProperties::DefaultProperty()
{
    m_show = 0;
    m_boolProperty.clear();
    m_referenceValueUse.clear();
    m_referenceValue.clear();
    m_lowerUse.clear();
    m_upperUse.clear();
    m_lowerProperty.clear();
    m_upperProperty.clear();
}

// Every map goes through the map wrapper; a record below version 2 carries nothing.
template <class Archive>
void CEngineMeasureResultProperties::serialize(Archive& ar, const unsigned int version)
{
    // Returning here leaves the members as they were before the call, not cleared. Saving passes
    // the current version, 2, and so goes on.
    if (version < 2)
        return;
    // The order from here on is the archive format, shared by both directions; swapping two lines
    // would load one map's data into another.
    ar & m_show;
    KyArchive::SerializeMap(ar, m_boolProperty);
    KyArchive::SerializeMap(ar, m_referenceValueUse);
    KyArchive::SerializeMap(ar, m_referenceValue);
    KyArchive::SerializeMap(ar, m_lowerUse);
    KyArchive::SerializeMap(ar, m_upperUse);
    KyArchive::SerializeMap(ar, m_lowerProperty);
    KyArchive::SerializeMap(ar, m_upperProperty);
}

int CEngineMeasureResultProperties::WriteProperty(const wchar_t* name) const
{
    if (!name)
        return 0;
    return EngineSettingsArchive::Write(name, *this) ? 1 : 0;
}

int CEngineMeasureResultProperties::ReadProperty(const wchar_t* name)
{
    // The result and the fallback to defaults both come from ReadRecord.
    return EngineSettingsArchive::ReadRecord(name, *this);
}

/*
 * Reads and changes the in-memory map of named settings; a failed Lookup leaves the caller's value
 * untouched, so a default set beforehand survives.
 */
#include "Optiren/VideoDevicePropertiesBase.h"

bool CVideoDevicePropertiesBase::Lookup(const std::wstring& name, double& value) const
{
    const auto found = m_properties.find(name);
    if (found == m_properties.end())
        return false;
    value = found->second;
    return true;
}

void CVideoDevicePropertiesBase::SetAt(const std::wstring& name, double value)
{
    m_properties.insert_or_assign(name, value);
}

void CVideoDevicePropertiesBase::RemoveAll()
{
    m_properties.clear();
}

#pragma once
// CVideoDevicePropertiesBase: the named numeric settings of one camera device
// (exposure, gain, frame size, ...; each family picks its names), saved to and
// loaded from a property archive in the camera library's folder.

#include "Optiren/OptirenExport.h"

#include <string>
#include <unordered_map>

class OPTIREN_API CVideoDevicePropertiesBase
{
public:
    using PropertyMap = std::unordered_map<std::wstring, double>;

    CVideoDevicePropertiesBase() = default;
    virtual ~CVideoDevicePropertiesBase() = default;

    // True and the value when the name (compared exactly) exists.
    bool Lookup(const std::wstring& name, double& value) const;
    // Inserts the entry or replaces its value.
    void SetAt(const std::wstring& name, double value);
    void RemoveAll();
    size_t GetCount() const { return m_properties.size(); }

    const PropertyMap& GetMap() const { return m_properties; }
    PropertyMap& GetMap() { return m_properties; }

    // The archive of this object at the path. Save is false when the file could
    // not be written whole (an old file then stays as it was); Load is false when
    // the file is missing or damaged, and the map is then left unchanged.
    bool SaveArchive(const std::wstring& path) const;
    bool LoadArchive(const std::wstring& path);

private:
    PropertyMap m_properties;
};

// The property archive: one object of class version 1 whose content is the
// map, stored as the archive's hash map of (name, value) pairs with its bucket
// count, in the camera library's archive format.

#include "Optiren/VideoDevicePropertiesBase.h"

#include "Engine/Foundation/Archive/KyArchiveFile.h"
#include "Engine/Foundation/Archive/KyArchiveWrappers.h"
#include "Platform/Folders/KyFolders.h"
#include "Platform/Text/KyText.h"

#include <boost/serialization/version.hpp>

namespace {

struct StoredProperties
{
    KyArchive::HashMap<std::wstring, double> map;
    // An archive of class version 0 restores nothing.
    bool restored = false;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        if (version < 1)
            return;
        ar & map;
        restored = true;
    }
};

} // namespace

BOOST_CLASS_VERSION(StoredProperties, 1)

bool CVideoDevicePropertiesBase::SaveArchive(const std::wstring& path) const
{
    try {
        StoredProperties stored;
        stored.map.items.insert(m_properties.begin(), m_properties.end());
        return KyArchive::SaveObject(KyFolders::ToPath(path), stored, KyArchive::kCameraFormat);
    } catch (const KyText::ConversionError&) {
        return false;
    }
}

bool CVideoDevicePropertiesBase::LoadArchive(const std::wstring& path)
{
    StoredProperties stored;
    try {
        if (!KyArchive::LoadObject(KyFolders::ToPath(path), stored, KyArchive::kCameraFormat))
            return false;
    } catch (const KyText::ConversionError&) {
        return false;
    }
    if (stored.restored)
        m_properties = PropertyMap(stored.map.items.begin(), stored.map.items.end());
    return true;
}

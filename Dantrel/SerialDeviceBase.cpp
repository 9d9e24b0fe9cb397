/*
 * Holds a serial instrument's name, settings and owner, and moves the settings to and from an
 * archive file. SaveProperties and LoadProperties only supply the archive step; SaveWith and
 * LoadWith find the file through PropertiesFile and run the step on it. The owner has to be set
 * first, because its data folder is the root of the path.
 */
#include "Dantrel/SerialDeviceBase.h"

#include "Dantrel/DantrelManagerDummy.h"
#include "Dantrel/DevicePropertiesArchive.h"
#include "Engine/Foundation/Archive/KyArchiveFile.h"

CSerialDeviceBase::CSerialDeviceBase() = default;

CSerialDeviceBase::~CSerialDeviceBase() = default;

const std::wstring& CSerialDeviceBase::GetName()
{
    return m_strName;
}

int CSerialDeviceBase::SaveProperties(const wchar_t* relativePath)
{
    return SaveWith(relativePath,
                    [this](const auto& file) { return DevicePropertiesArchive::Save(file, m_properties); });
}

int CSerialDeviceBase::LoadProperties(const wchar_t* relativePath)
{
    return LoadWith(relativePath,
                    [this](const auto& file) { return DevicePropertiesArchive::Load(file, m_properties); });
}

void CSerialDeviceBase::SetDefaultProperties() {}

CSerialDevicePropertiesBase* CSerialDeviceBase::GetProperties()
{
    return &m_properties;
}

void CSerialDeviceBase::SetOwner(CDantrelManagerDummy* owner)
{
    m_pOwner = owner;
}

CDantrelManagerDummy* CSerialDeviceBase::GetOwner()
{
    return m_pOwner;
}

int CSerialDeviceBase::SaveWith(const wchar_t* relativePath, const ArchiveStep& save)
{
    const auto file = PropertiesFile(relativePath);
    return file && save(*file) ? 1 : 0;
}

int CSerialDeviceBase::LoadWith(const wchar_t* relativePath, const ArchiveStep& load)
{
    const auto file = PropertiesFile(relativePath);
    // Without a file the step is not run at all, and the virtual call fills in the model's own
    // defaults.
    if (!file || !load(*file))
        SetDefaultProperties();
    return 1;
}

std::optional<std::filesystem::path> CSerialDeviceBase::PropertiesFile(const wchar_t* relativePath)
{
    // Read once, so that the check and the use below see the same pointer.
    CDantrelManagerDummy* owner = GetOwner();
    if (!owner)
        return std::nullopt;
    return KyArchive::ResolveKey(owner->GetAppDataPath(),
                                 relativePath ? std::wstring_view(relativePath) : m_strName);
}

/*
 * Keeps the Excel export options in memory and moves them to and from a settings archive.
 * Construction gives each option its default, and a later read replaces the values with the stored
 * ones. One list of references to the fields serves both comparison and serialization, so the two
 * cover the same members in the same order. Turning automatic saving on asks the user for a
 * folder, and asking for that folder's path first checks that it still exists.
 */
#include "Engine/Report/EngineExcelProperties.h"

#include "Engine/Foundation/Archive/KyArchiveWrappers.h"
#include "Engine/Foundation/EngineSettingsArchive.h"
#include "Engine/Report/EngineProgramReportOptions.h"
#include "Platform/Folders/KyFolders.h"
#include "Platform/Text/KyText.h"

#include <boost/serialization/version.hpp>

#include <filesystem>
#include <optional>
#include <system_error>
#include <tuple>

// Written with each record and handed back to serialize as its version. The test there accepts
// only records above 2, so lowering this number would make new archives read as empty.
BOOST_CLASS_VERSION(CEngineExcelProperties, 3)

namespace {

// Whether anything exists under the path (its attributes can be read).
bool Exists(const std::wstring& path)
{
    if (path.empty())
        return false;
    try {
        // With the error code overload, a path that cannot be examined counts as missing instead
        // of throwing.
        std::error_code error;
        return std::filesystem::exists(KyFolders::ToPath(path), error);
    } catch (const KyText::ConversionError&) {
        return false;
    }
}

// Guards the array, whose own indexing checks no bounds: 0 to 4 pass, -1 and 5 do not.
bool IsRecentSlot(int index)
{
    return index >= 0 && index < CEngineExcelProperties::kRecentFileCount;
}

} // namespace

CEngineExcelProperties::CEngineExcelProperties()
{
    // The number members have no initial values in the class, so a new one must also be set in
    // DefaultProperty.
    DefaultProperty();
}

CEngineExcelProperties::~CEngineExcelProperties() = default;

void CEngineExcelProperties::DefaultProperty()
{
    m_NewDataOnly = 0;
    m_SelectedOnly = 0;
    m_AutoSave = 0;
    m_RecentFile.fill(std::wstring());
    m_LastFilter.clear();
    m_AutoSavePath.clear();
    m_IncludeImage = 1;
    m_IncludeDiagram = 1;
    m_IncludeImageDiagram = 1;
}

void CEngineExcelProperties::SetAutoSave(int value)
{
    // The flag is stored before the dialog opens, so cancelling the choice leaves automatic saving
    // on with the former path.
    m_AutoSave = value;
    if (!value)
        return;
    if (std::optional<std::wstring> chosen = EngineProgramReportValue::ChooseFolder(m_AutoSavePath))
        m_AutoSavePath = std::move(*chosen);
}

std::wstring CEngineExcelProperties::GetAutoSavePath()
{
    if (!Exists(m_AutoSavePath))
        m_AutoSavePath.clear();
    return m_AutoSavePath;
}

std::wstring CEngineExcelProperties::GetRecentFile(int index) const
{
    return IsRecentSlot(index) ? m_RecentFile[index] : std::wstring();
}

void CEngineExcelProperties::SetRecentFile(int index, const std::wstring& name)
{
    if (IsRecentSlot(index))
        m_RecentFile[index] = name;
}

// The order is the archive's layout, so moving an entry changes how stored records are read. Self
// is const when called from operator== and mutable from serialize, which lets reading write
// through the references. The recent files are listed one by one and must match kRecentFileCount.
template <class Self>
auto CEngineExcelProperties::Fields(Self& self)
{
    return std::tie(self.m_NewDataOnly, self.m_SelectedOnly, self.m_AutoSave, self.m_AutoSavePath,
                    self.m_RecentFile[0], self.m_RecentFile[1], self.m_RecentFile[2], self.m_RecentFile[3],
                    self.m_RecentFile[4], self.m_LastFilter, self.m_IncludeImage, self.m_IncludeDiagram,
                    self.m_IncludeImageDiagram);
}

int CEngineExcelProperties::operator==(const CEngineExcelProperties& other) const
{
    return Fields(*this) == Fields(other);
}

// Records of version 2 or less carry no fields.
template <class Archive>
void CEngineExcelProperties::serialize(Archive& ar, const unsigned int version)
{
    if (version <= 2)
        return;
    // The fold over the comma operator runs left to right, so the fields pass through the archive
    // in the order of Fields.
    std::apply([&ar](auto&... field) { (KyArchive::SerializeField(ar, field), ...); }, Fields(*this));
}

int CEngineExcelProperties::WriteProperty(const wchar_t* key) const
{
    if (!key)
        return 0;
    return EngineSettingsArchive::Write(key, *this) ? 1 : 0;
}

int CEngineExcelProperties::ReadProperty(const wchar_t* key)
{
    return EngineSettingsArchive::ReadRecord(key, *this);
}

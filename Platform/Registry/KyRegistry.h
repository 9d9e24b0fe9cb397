#pragma once
// The per-user settings store in place of the registry. A key path
// "SOFTWARE\<Organisation>\<Application>\<rest>" (first part compared without
// case, '\' or '/' as separator) is the settings file of that organisation and
// application, with <rest> as nested groups. Every write is flushed whole to
// disk before it returns; a write that fails returns false and changes nothing.
// Value names holding '/' or '\' are refused. One object is used by one
// thread at a time.

#include "Platform/KyPlatformExport.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QSettings;
class QString;
class QVariant;

class KYPLATFORM_API CKyRegistryKey
{
public:
    // Opens the key; with create set the key is made when missing. Null for a
    // malformed path, or a missing key without create. A key is kept in the
    // file only once it holds a value (directly or below it).
    static std::unique_ptr<CKyRegistryKey> Open(std::wstring_view keyPath, bool create);
    ~CKyRegistryKey();

    std::optional<uint32_t> ReadInt(std::wstring_view name) const;
    std::optional<std::wstring> ReadString(std::wstring_view name) const;
    std::optional<std::vector<uint8_t>> ReadBinary(std::wstring_view name) const;

    bool WriteInt(std::wstring_view name, uint32_t value);
    bool WriteString(std::wstring_view name, std::wstring_view value);
    bool WriteBinary(std::wstring_view name, const std::vector<uint8_t>& value);

    bool HasValue(std::wstring_view name) const;
    // False when there is no such value or the file cannot be written.
    bool DeleteValue(std::wstring_view name);

    // Names of the values and of the subkeys directly under this key.
    std::vector<std::wstring> ValueNames() const;
    std::vector<std::wstring> SubKeyNames() const;

private:
    CKyRegistryKey(std::unique_ptr<QSettings> settings, std::wstring group);
    std::optional<QString> KeyOf(std::wstring_view name) const;
    std::optional<QVariant> Read(std::wstring_view name) const;
    // Sets the value, or removes it when there is none, and writes the file.
    bool Write(std::wstring_view name, const std::optional<QVariant>& value);

    std::unique_ptr<QSettings> m_settings;
    std::wstring m_group;
};

// Private-profile files (".ini"): one section and key per value. Section and
// key names are matched without case; names holding '/' or '\' are refused.
namespace KyProfile {

// The value, or the fallback when the file, section or key is missing.
KYPLATFORM_API std::wstring ReadString(const std::wstring& file, std::wstring_view section,
                                       std::wstring_view key, std::wstring_view fallback);
KYPLATFORM_API int ReadInt(const std::wstring& file, std::wstring_view section, std::wstring_view key,
                           int fallback);
// Creates the file when missing; false when it cannot be written.
KYPLATFORM_API bool WriteString(const std::wstring& file, std::wstring_view section, std::wstring_view key,
                                std::wstring_view value);

} // namespace KyProfile

/*
 * Maps one camera entry to four registry values and back. A caller builds the section name from
 * the language, hands it to the read or write function, and compares what was read with the
 * entries of a camera list. Both directions share one path helper and one set of value names, so
 * changing a name or the version numbers leaves earlier settings unread.
 */
#include "Velkaro/VelkaroProfile.h"

#include "Platform/Registry/KyRegistry.h"
#include "Platform/Text/KyText.h"

#include <cstdint>

namespace VelkaroProfile {

namespace {

constexpr wchar_t kValueType[] = L"OptirenType";
constexpr wchar_t kValueModuleName[] = L"OptirenModuleName";
constexpr wchar_t kValueGuid[] = L"OptirenGuid";
constexpr wchar_t kValueOrder[] = L"Order";
constexpr int kLanguageKorean = 1;

// A stored 32-bit value read back as the signed number it was written from.
int ReadSigned(const CKyRegistryKey& key, const wchar_t* name, int fallback)
{
    // The registry keeps the number unsigned: a stored 0xFFFFFFFF comes back as -1, which is also
    // the fallback the reader passes for a missing value.
    const auto value = key.ReadInt(name);
    return value ? static_cast<int32_t>(*value) : fallback;
}

} // namespace

std::wstring SectionName(int language)
{
    return KyText::FormatW(language == kLanguageKorean ? L"KorSettings_%d_%d_%d" : L"EnuSettings_%d_%d_%d",
                           kVersionMajor, kVersionMinor, kVersionBuild);
}

std::wstring SectionKeyPath(const std::wstring& section)
{
    return std::wstring(L"SOFTWARE\\") + kMakerName + L"\\" + kProgramName + L"\\" + section;
}

LastCamera ReadLastCamera(const std::wstring& section)
{
    LastCamera stored;
    const auto key = CKyRegistryKey::Open(SectionKeyPath(section), false);
    if (!key)
        return stored;
    stored.type = ReadSigned(*key, kValueType, -1);
    stored.moduleName = key->ReadString(kValueModuleName).value_or(std::wstring());
    stored.guid = key->ReadString(kValueGuid).value_or(std::wstring());
    stored.order = ReadSigned(*key, kValueOrder, -1);
    return stored;
}

bool WriteLastCamera(const std::wstring& section, const __OptirenModuleInfo& camera)
{
    const auto key = CKyRegistryKey::Open(SectionKeyPath(section), true);
    if (!key)
        return false;
    bool written = key->WriteInt(kValueType, static_cast<uint32_t>(camera.Type));
    // The call stands before && so that each value is still attempted after an earlier one failed;
    // the result is true only when all four were written.
    written = key->WriteString(kValueModuleName, camera.ModuleName) && written;
    written = key->WriteString(kValueGuid, camera.GUID) && written;
    written = key->WriteInt(kValueOrder, static_cast<uint32_t>(camera.Order)) && written;
    return written;
}

bool IsSameCamera(const LastCamera& stored, const __OptirenModuleInfo& camera)
{
    return camera.Type == stored.type && camera.ModuleName == stored.moduleName && camera.GUID == stored.guid &&
           camera.Order == stored.order;
}

} // namespace VelkaroProfile

/*
 * Stores the slide-show list in the registry as a count and numbered strings, and reads it back in
 * the same order.
 */
#include "Optiren/DeviceSource/Emulator/VideoEmulatorSettings.h"

#include "Platform/Registry/KyRegistry.h"

#include <algorithm>

namespace VideoEmulatorSettings {

namespace {

std::wstring ImageValueName(int index)
{
    return L"Img" + std::to_wstring(index);
}

} // namespace

std::optional<std::vector<std::wstring>> ReadImageList()
{
    const auto key = CKyRegistryKey::Open(kKeyPath, false);
    if (!key)
        return std::nullopt;
    // The count is a 32-bit value read as a signed number, as it was written.
    const int count = std::min(static_cast<int>(key->ReadInt(L"nImages").value_or(0)), kMaxImages);
    // A stored count of 0xFFFFFFFF has become -1 here, so the loop does not run and the list is
    // empty.
    std::vector<std::wstring> images;
    for (int n = 0; n < count; ++n)
        images.push_back(key->ReadString(ImageValueName(n)).value_or(std::wstring()));
    return images;
}

bool WriteImageList(const std::vector<std::wstring>& images)
{
    const auto key = CKyRegistryKey::Open(kKeyPath, true);
    if (!key)
        return false;
    // The write stands before "&& written" below, so one failed entry does not keep the later ones
    // from being written.
    bool written = key->WriteInt(L"nImages", static_cast<uint32_t>(images.size()));
    for (size_t n = 0; n < images.size(); ++n)
        written = key->WriteString(ImageValueName(static_cast<int>(n)), images[n]) && written;
    return written;
}

} // namespace VideoEmulatorSettings

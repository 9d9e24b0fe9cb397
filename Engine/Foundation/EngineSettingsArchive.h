#pragma once
// The engine's settings archives: one file per settings object, named by its key,
// in the application manager's application-data folder, in the engine's archive
// format. Nothing is read or written while that folder is unknown, nor under a
// key that would lead out of it.

#include "Engine/Foundation/Archive/KyArchiveFile.h"
#include "Engine/Foundation/EngineApplicationManager.h"

#include <filesystem>
#include <optional>

namespace EngineSettingsArchive {

inline std::optional<std::filesystem::path> PathOf(const wchar_t* key)
{
    if (!key)
        return std::nullopt;
    return KyArchive::ResolveKey(EngineApplicationManager()->GetAppDataPath(), key);
}

// False when the key is refused or the file could not be written whole.
template <class T>
bool Write(const wchar_t* key, const T& object)
{
    const auto path = PathOf(key);
    return path && KyArchive::SaveObject(*path, object, KyArchive::kEngineFormat);
}

// False when the key is refused or the archive could not be read; the object is
// then as far as it was read.
template <class T>
bool Read(const wchar_t* key, T& object)
{
    const auto path = PathOf(key);
    return path && KyArchive::LoadObject(*path, object, KyArchive::kEngineFormat);
}

// The read of a settings record: the record takes what was read only when the
// whole archive could be read and `acceptable` holds for it, and its defaults
// (DefaultProperty) otherwise. 0 for a null key, the record untouched; else 1.
template <class T, class Check>
int ReadRecord(const wchar_t* key, T& record, Check&& acceptable)
{
    if (!key)
        return 0;
    T read(record);
    if (Read(key, read) && acceptable(static_cast<const T&>(read)))
        record = read;
    else
        record.DefaultProperty();
    return 1;
}

template <class T>
int ReadRecord(const wchar_t* key, T& record)
{
    return ReadRecord(key, record, [](const T&) { return true; });
}

} // namespace EngineSettingsArchive

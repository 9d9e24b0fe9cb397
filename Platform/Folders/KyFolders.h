#pragma once
// Special folders in place of the Windows shell folders, and folder helpers.

#include "Platform/KyPlatformExport.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace KyFolders {

// The user's local application-data folder (XDG data home); empty when it
// cannot be determined.
KYPLATFORM_API std::wstring LocalAppData();
// The user's documents folder; empty when it cannot be determined.
KYPLATFORM_API std::wstring Documents();

// The file of the loaded module (executable or shared library) that contains
// the address, and the folder that holds it; empty when unknown.
KYPLATFORM_API std::wstring ModulePath(const void* addressInModule);
KYPLATFORM_API std::wstring ModuleFolder(const void* addressInModule);

// Creates the folder and every missing parent; true when it exists afterwards.
KYPLATFORM_API bool CreateFolders(const std::wstring& folder);

// A wide path as a filesystem path (UTF-8 on disk), and back; both raise
// KyText::ConversionError for a name that is not valid Unicode or UTF-8.
KYPLATFORM_API std::filesystem::path ToPath(const std::wstring& path);
KYPLATFORM_API std::wstring FromPath(const std::filesystem::path& path);

// "<local application data>/<maker>/<solution>/<library>", the home of a
// library's settings, created when missing; empty when the local application
// data folder is unknown. Folder names that differ only in case are one folder
// on Windows, so the suite's maker is always spelt "Corvane".
KYPLATFORM_API std::wstring LibraryDataFolder(const std::wstring& maker, const std::wstring& solution,
                                              const std::wstring& library);

// Joins two path parts with one '/'.
KYPLATFORM_API std::wstring Join(const std::wstring& folder, const std::wstring& name);

// Replaces the file with the bytes through a temporary file in the same folder
// (".<name>.XXXXXX"), which takes its place only once written and synced; false,
// with the old file untouched, when anything fails.
KYPLATFORM_API bool ReplaceFile(const std::filesystem::path& file, std::string_view bytes);
// The whole regular file; no value when it is missing, unreadable or larger
// than maxBytes.
KYPLATFORM_API std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::uintmax_t maxBytes);

} // namespace KyFolders

#pragma once
// How a snapshot's file is chosen and typed: the save dialog's filter entries
// and the image type taken from the extension of the chosen name (the entry
// chosen in the dialog does not decide the type).

#include <QStringList>

#include <cstdint>
#include <string>

namespace VelkaroSnapshotFile {

// The default extension the save dialog adds to a name without one.
constexpr char kDefaultSuffix[] = "JPG";

// The characters after the last '.' of the path; empty when it holds none.
std::wstring GetFileExtension(const std::wstring& path);

// The image type id for the path's extension, lower-cased and looked up by
// its first three letters; 0 when it names no type.
uint32_t TypeIdFromPath(const std::wstring& path);

// The save dialog's filter entries, in order, as "<text> (<patterns>)".
QStringList NameFilters();

} // namespace VelkaroSnapshotFile

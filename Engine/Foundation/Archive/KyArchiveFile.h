#pragma once
// Settings archive files: where a key's file lies, and storing or loading one
// object as a whole file. A file is written to a temporary file beside it that
// replaces the old one only once it is complete, so a failed write leaves the
// settings already on disk as they were.

#include "Engine/Foundation/Archive/KyArchiveFormat.h"
#include "Engine/Foundation/Archive/KyArchiveReader.h"
#include "Engine/Foundation/Archive/KyArchiveWriter.h"

#include "Platform/Text/KyText.h"

#include <boost/archive/archive_exception.hpp>

#include <cstdint>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>

namespace KyArchive {

// The file of archive `key` in `folder`: the folder, then the key, whose '\' and
// '/' name subfolders. No path for an empty folder (not known yet), an empty key,
// a key that is a full path or ends in a separator, or a key with a ".." part,
// which would leave the folder.
std::optional<std::filesystem::path> ResolveKey(std::wstring_view folder, std::wstring_view key);

// The file bytes of an archive text, and back: the encoding of the format and
// CR LF line ends. Raises KyText::ConversionError for text the encoding lacks.
std::string ToFileBytes(std::wstring_view text, const Format& format);
// Takes the bytes, so that a large file is held only once beside its text.
std::wstring FromFileBytes(std::string bytes, const Format& format);

// The largest settings file, in bytes. Settings files are a few kilobytes; the
// largest that can arise is a calibration store imported from a file of the
// import limit (16 MiB), so no file above it is read or written.
inline constexpr std::uintmax_t kLargestFile = 16u * 1024 * 1024;

// Replaces the file with the bytes through a temporary file in the same folder;
// false (and the old file untouched) when anything fails.
bool ReplaceFile(const std::filesystem::path& file, std::string_view bytes);
// The whole file; no value when it is missing, unreadable or above kLargestFile.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

// Stores the object as the root of an archive file; false on any failure,
// also when the file would be too large to be read again.
template <class T>
bool SaveObject(const std::filesystem::path& file, const T& object, const Format& format)
{
    std::string bytes;
    try {
        TextWriter writer(format);
        writer << object;
        bytes = ToFileBytes(writer.Finish(), format);
    } catch (const boost::archive::archive_exception&) {
        return false;
    } catch (const KyText::ConversionError&) {
        return false;
    }
    if (bytes.size() > kLargestFile)
        return false;
    return ReplaceFile(file, bytes);
}

// Loads the object from the root of an archive file; false on an archive error
// (missing file, other signature, newer library version, malformed text) and
// when the text asks for more memory than there is, with the object as far as
// it was read.
template <class T>
bool LoadObject(const std::filesystem::path& file, T& object, const Format& format)
{
    try {
        std::optional<std::string> bytes = ReadWholeFile(file);
        if (!bytes)
            return false;
        TextReader reader(FromFileBytes(std::move(*bytes), format), format);
        reader >> object;
    } catch (const boost::archive::archive_exception&) {
        return false;
    } catch (const KyText::ConversionError&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace KyArchive

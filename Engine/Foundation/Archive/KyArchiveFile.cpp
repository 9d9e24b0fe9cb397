/*
 * Maps keys to paths below a folder and converts text to and from the bytes of a file. Writing
 * encodes first and then expands line ends; reading undoes this in reverse order. File access
 * itself is left to KyFolders.
 */
#include "Engine/Foundation/Archive/KyArchiveFile.h"

#include "Platform/Folders/KyFolders.h"

#include <system_error>

namespace KyArchive {
namespace {

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

} // namespace

std::optional<std::filesystem::path> ResolveKey(std::wstring_view folder, std::wstring_view key)
{
    if (folder.empty() || key.empty() || IsSeparator(key.front()) || IsSeparator(key.back()))
        return std::nullopt;
    // Joining a path that has its own drive could discard the folder, so a colon in second place
    // is refused.
    if (key.size() >= 2 && key[1] == L':')
        return std::nullopt;
    std::wstring relative;
    std::size_t start = 0;
    // The key is rebuilt part by part, so "a//./b" becomes "a/b". The last part ends at
    // key.size(), and start then passes it and ends the loop.
    while (start <= key.size()) {
        std::size_t end = start;
        while (end < key.size() && !IsSeparator(key[end]))
            ++end;
        const std::wstring_view part = key.substr(start, end - start);
        if (part == L".." || part.find(L'\0') != std::wstring_view::npos)
            return std::nullopt;
        if (!part.empty() && part != L".") {
            if (!relative.empty())
                relative.push_back(L'/');
            relative.append(part);
        }
        start = end + 1;
    }
    // A key such as "." leaves no parts and would name the folder itself.
    if (relative.empty())
        return std::nullopt;
    try {
        return KyFolders::ToPath(std::wstring(folder)) / KyFolders::ToPath(relative);
    } catch (const KyText::ConversionError&) {
        return std::nullopt;
    }
}

// The files have always been written in text mode, so every line end is CR LF;
// neither byte occurs inside a multi-byte character of the encodings used.
std::string ToFileBytes(std::wstring_view text, const Format& format)
{
    const std::string encoded = KyText::Encode(text, format.encoding);
    std::string bytes;
    bytes.reserve(encoded.size() + encoded.size() / 16 + 2);
    for (const char c : encoded) {
        // A CR already before the LF is kept, so CR LF is stored as CR CR LF.
        if (c == '\n')
            bytes.push_back('\r');
        bytes.push_back(c);
    }
    return bytes;
}

std::wstring FromFileBytes(std::string bytes, const Format& format)
{
    // CR LF becomes LF in place.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Only the CR directly before an LF is dropped: CR CR LF returns to CR LF, and a lone CR
        // stays.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        bytes[kept++] = bytes[i];
    }
    bytes.resize(kept);
    return KyText::Decode(bytes, format.encoding);
}

bool ReplaceFile(const std::filesystem::path& file, std::string_view bytes)
{
    return KyFolders::ReplaceFile(file, bytes);
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file)
{
    return KyFolders::ReadWholeFile(file, kLargestFile);
}

} // namespace KyArchive

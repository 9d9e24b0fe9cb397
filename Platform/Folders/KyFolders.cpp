/*
 * Finds the user's folders and the path of a loaded module, and creates folders and reads and
 * replaces files. Callers hold paths as wide strings; ToPath and FromPath convert them where the
 * file system is used. Failures come back as an empty string, false or no value, except that a
 * ConversionError passes through any function that does not catch it. Calls need no order, since
 * nothing but a constant name is kept between them.
 */
#include "Platform/Folders/KyFolders.h"

#include "Platform/Text/KyText.h"

#include <QStandardPaths>
#include <QString>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <fstream>
#include <system_error>

namespace KyFolders {

namespace {

std::wstring WritableLocation(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location).toStdWString();
}

// The running executable, for the address of the main program (whose name
// dladdr gives as it was started, possibly relative).
std::filesystem::path Executable()
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

bool WriteAll(int descriptor, std::string_view bytes)
{
    // A write may take only part of the bytes: of 10000 it may accept 4096, and the loop goes on
    // with the other 5904. EINTR means a signal came before anything was written, so the same
    // bytes are tried again.
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::wstring MakerFolderName(const std::wstring& maker)
{
    static const std::wstring kMaker = L"Corvane";
    if (maker.size() != kMaker.size())
        return maker;
    for (size_t i = 0; i < maker.size(); ++i) {
        if (std::towlower(maker[i]) != std::towlower(kMaker[i]))
            return maker;
    }
    return kMaker;
}

} // namespace

std::wstring LocalAppData()
{
    return WritableLocation(QStandardPaths::GenericDataLocation);
}

std::wstring Documents()
{
    return WritableLocation(QStandardPaths::DocumentsLocation);
}

std::wstring ModulePath(const void* addressInModule)
{
    Dl_info info{};
    if (!addressInModule || !dladdr(addressInModule, &info) || !info.dli_fname)
        return {};
    std::filesystem::path path = info.dli_fname;
    if (path.empty() || path.is_relative()) {
        // Shared libraries are found by absolute paths; only the main program
        // can be named relatively.
        path = Executable();
        if (path.empty())
            return {};
    }
    try {
        return FromPath(path.lexically_normal());
    } catch (const KyText::ConversionError&) {
        return {};
    }
}

std::wstring ModuleFolder(const void* addressInModule)
{
    const std::wstring path = ModulePath(addressInModule);
    if (path.empty())
        return {};
    return FromPath(ToPath(path).parent_path());
}

bool CreateFolders(const std::wstring& folder)
{
    if (folder.empty())
        return false;
    try {
        const std::filesystem::path path = ToPath(folder);
        std::error_code error;
        // This returns false for a folder that already exists, so success is judged by
        // is_directory afterwards, which also refuses a plain file of that name.
        std::filesystem::create_directories(path, error);
        return std::filesystem::is_directory(path, error);
    } catch (const KyText::ConversionError&) {
        return false;
    }
}

std::filesystem::path ToPath(const std::wstring& path)
{
    return std::filesystem::path(KyText::ToUtf8(path));
}

std::wstring FromPath(const std::filesystem::path& path)
{
    return KyText::FromUtf8(path.native());
}

std::wstring LibraryDataFolder(const std::wstring& maker, const std::wstring& solution, const std::wstring& library)
{
    const std::wstring home = LocalAppData();
    if (home.empty())
        return {};
    // An empty maker or solution drops out, because the next Join strips the slash the last one
    // left. The path is returned even when the folder could not be created.
    const std::wstring folder = Join(Join(Join(home, MakerFolderName(maker)), solution), library);
    CreateFolders(folder);
    return folder;
}

std::wstring Join(const std::wstring& folder, const std::wstring& name)
{
    if (folder.empty())
        return name;
    // Slashes are trimmed on both sides of the seam: "a//" and "//b" give "a/b", the root "/" and
    // "b" give "/b", and "a" with an empty name gives "a/".
    const size_t folderEnd = folder.find_last_not_of(L'/');
    const size_t nameStart = name.find_first_not_of(L'/');
    const std::wstring head =
        folderEnd == std::wstring::npos ? std::wstring() : folder.substr(0, folderEnd + 1);
    const std::wstring tail = nameStart == std::wstring::npos ? std::wstring() : name.substr(nameStart);
    return head + L'/' + tail;
}

bool ReplaceFile(const std::filesystem::path& file, std::string_view bytes)
{
    if (file.empty() || !file.has_filename())
        return false;
    // The same folder means the same file system, without which rename would fail. mkostemp
    // overwrites the six X in this buffer, so the later calls see the real name.
    std::string temporary = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // The bytes must reach the disk before the rename, or a crash could leave the name on an
    // incomplete file. Below, close comes first in its expression, so the descriptor is released
    // even after a failed write.
    bool written = WriteAll(descriptor, bytes) && ::fsync(descriptor) == 0;
    written = (::close(descriptor) == 0) && written;
    if (written && ::rename(temporary.c_str(), file.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::uintmax_t maxBytes)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > maxBytes)
        return std::nullopt;
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    stream.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that shrank since its size was taken gives no value. An empty file gives an empty
    // string, which differs from no value.
    if (stream.gcount() != static_cast<std::streamsize>(bytes.size()))
        return std::nullopt;
    return bytes;
}

} // namespace KyFolders

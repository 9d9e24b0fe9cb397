/*
 * Creates a uniquely named empty file in the target's folder, lets others fill it by name, and
 * renames it over the target on Commit. A non-empty m_temporary means that this object still owns
 * a file to remove, and both IsCreated and the destructor rely on that. The caller must have
 * finished writing and closed the file before Commit.
 */
#include "Platform/Excel/KyExcelReplacementFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KyExcel {
namespace {

std::string Reason(const char* what, const std::filesystem::path& file, int error)
{
    return std::string(what) + " " + file.string() + ": " + std::strerror(error);
}

} // namespace

ReplacementFile::ReplacementFile(const std::filesystem::path& target) : m_target(target)
{
    if (target.empty() || !target.has_filename()) {
        m_error = "no file name";
        return;
    }
    std::error_code error;
    // A rename onto a link would replace the link itself, so the file it leads to becomes the
    // target.
    if (std::filesystem::is_symlink(m_target, error)) {
        const std::filesystem::path resolved = std::filesystem::canonical(m_target, error);
        if (error) {
            m_error = "cannot follow the link " + target.string();
            return;
        }
        m_target = resolved;
    }
    // The same folder keeps both names on one file system, which rename needs. mkostemp fills in
    // the X's within the string itself.
    std::string pattern = (m_target.parent_path() / ("." + m_target.filename().string() + ".XXXXXX")).string();
    const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0) {
        m_error = Reason("cannot create a file beside", m_target, errno);
        return;
    }
    ::close(descriptor);
    m_temporary = pattern;
}

ReplacementFile::~ReplacementFile()
{
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
}

bool ReplacementFile::Commit()
{
    if (m_temporary.empty())
        return false;
    const int descriptor = ::open(m_temporary.c_str(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0) {
        m_error = Reason("cannot reopen", m_temporary, errno);
        return false;
    }
    struct stat existing{};
    // mkostemp makes the file readable and writable by its owner only, so the final permissions
    // have to be set explicitly.
    mode_t mode = 0;
    if (::stat(m_target.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives
        // 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // The data is flushed before the rename, so that the final name does not come to stand for
    // contents not yet on disk.
    bool done = ::fchmod(descriptor, mode) == 0 && ::fsync(descriptor) == 0;
    int error = errno;
    done = (::close(descriptor) == 0) && done;
    if (!done) {
        m_error = Reason("cannot write", m_target, error ? error : errno);
        return false;
    }
    if (std::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        m_error = Reason("cannot replace", m_target, errno);
        return false;
    }
    // Ownership ends here: the destructor has nothing to remove, and a second Commit returns
    // false. After a failure the name stays, and the destructor deletes the file.
    m_temporary.clear();
    return true;
}

} // namespace KyExcel

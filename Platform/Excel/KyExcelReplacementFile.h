#pragma once
// A workbook file is written under a temporary name beside its final one and
// moved there only when it is complete, so that a failed save leaves an older
// file of that name as it was. The writers (libxlsxwriter, minizip) open the
// temporary file by its name.

#include <filesystem>
#include <string>

namespace KyExcel {

class ReplacementFile
{
public:
    // Creates the empty temporary file beside target (a link is followed to its
    // file); IsCreated says whether that worked, Error why not.
    explicit ReplacementFile(const std::filesystem::path& target);
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    // Removes the temporary file unless it was committed.
    ~ReplacementFile();

    bool IsCreated() const { return !m_temporary.empty(); }
    const std::filesystem::path& TemporaryPath() const { return m_temporary; }

    // Flushes the written file to disk, gives it the permissions of the file it
    // replaces (or of a new file) and moves it over the target.
    bool Commit();
    const std::string& Error() const { return m_error; }

private:
    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    std::string m_error;
};

} // namespace KyExcel

#pragma once
// The zip container of a workbook, read with every size counted and never
// trusted, and written back with untouched entries copied as they were.
//
// An archive is refused, with a reason, when the file exceeds 64 MiB; it has
// more than 10,000 entries; an entry name is empty, absolute (a leading "/" or
// a drive), holds "..", "\" or NUL, or repeats (names compare without case, as
// part names do); an entry is encrypted or stored by a method other than
// stored or deflated; an entry inflates beyond 64 MiB, or beyond 1 MiB at
// more than 500 times its compressed size; all entries together inflate
// beyond 256 MiB; or an entry is damaged (cut off, its size or checksum not
// what the directory says). Every entry is inflated once while reading, so a
// refusal comes before anything is used.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KyExcel {

inline constexpr uint64_t kLargestPackageFile = 64ull << 20;
inline constexpr uint64_t kMostPackageEntries = 10000;
inline constexpr uint64_t kLargestInflatedEntry = 64ull << 20;
inline constexpr uint64_t kLargestInflatedTotal = 256ull << 20;
inline constexpr uint64_t kRatioCheckedAbove = 1ull << 20;
inline constexpr uint64_t kLargestInflateRatio = 500;

struct ZipEntry
{
    std::string name;
    uint64_t directoryOffset = 0; // where minizip finds the entry again
    uint32_t crc = 0;
    uint64_t size = 0; // inflated
    uint32_t dosDate = 0;
    uint32_t internalAttributes = 0;
    uint32_t externalAttributes = 0;
    bool directory = false;
    bool kept = false;
    std::string content; // the inflated bytes, for kept entries
};

class ZipArchive
{
public:
    // Reads the archive file and checks every entry; keep says which entries'
    // contents stay in memory. Null, with the reason in error, on refusal.
    static std::unique_ptr<ZipArchive> Read(const std::filesystem::path& file,
                                            const std::function<bool(std::string_view name)>& keep,
                                            std::string& error);
    static std::unique_ptr<ZipArchive> FromBytes(std::string bytes,
                                                 const std::function<bool(std::string_view name)>& keep,
                                                 std::string& error);
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;
    ~ZipArchive();

    const std::vector<ZipEntry>& Entries() const { return m_entries; }
    // Hands the kept content of the entry at index over to the caller; the
    // entry's content is empty after.
    std::string TakeContent(std::size_t index);
    // The size of the archive file, which stays in memory with the archive.
    uint64_t FileBytes() const;
    // The entry of that name (compared without case); null when there is none.
    const ZipEntry* Find(std::string_view name) const;

    // An entry as stored: its compression method and level and its compressed
    // bytes. False when they cannot be read.
    struct StoredEntry
    {
        int method = 0;
        int level = 0;
        std::string bytes;
    };
    bool ReadStored(const ZipEntry& entry, StoredEntry& stored) const;

private:
    struct Source;
    explicit ZipArchive(std::unique_ptr<Source> source);
    bool ReadEntries(const std::function<bool(std::string_view name)>& keep, std::string& error);

    std::unique_ptr<Source> m_source;
    std::vector<ZipEntry> m_entries;
};

// Writes a new archive to a file.
class ZipWriter
{
public:
    ZipWriter() = default;
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;
    ~ZipWriter();

    bool Open(const std::filesystem::path& file);
    // The entry as it is stored in the source: its compressed bytes unchanged.
    bool CopyRaw(const ZipArchive& source, const ZipEntry& entry);
    // A new deflated entry.
    bool Add(const std::string& name, std::string_view content);
    // Finishes the archive; false when anything could not be written.
    bool Close();

    const std::string& Error() const { return m_error; }

private:
    void* m_zip = nullptr;
    std::string m_error;
};

// Whether two part or entry names are the same, compared without ASCII case.
bool SameName(std::string_view a, std::string_view b);
// The name with ASCII letters in lower case: names that SameName takes alike
// fold to one text.
std::string FoldedName(std::string_view name);

} // namespace KyExcel

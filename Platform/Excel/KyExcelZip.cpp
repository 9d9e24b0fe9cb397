/*
 * Reads a zip archive held in memory through minizip and writes a new one to disk. Read loads the
 * file and passes it to FromBytes, which shows the bytes to minizip through stream callbacks;
 * ReadEntries then inflates and checks one entry after another. A Source owns the bytes, the
 * stream and the minizip handle together, because the handle works on the other two. Each entry
 * keeps its directory offset, by which ReadStored finds the compressed bytes that
 * ZipWriter::CopyRaw passes on. A writer needs Open first, then its entries, then Close, which
 * tells whether everything was written.
 */
#include "Platform/Excel/KyExcelZip.h"

#include <unzip.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <fstream>
#include <unordered_set>
#include <utility>

namespace KyExcel {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

// The archive's bytes as minizip's file, read only.
struct MemoryStream
{
    const std::string* bytes = nullptr;
    uint64_t position = 0;
};

// The opaque pointer is the archive's one MemoryStream and serves as the file handle too. Opening
// rewinds it and allocates nothing, so CloseMemory has nothing to free.
voidpf OpenMemory(voidpf opaque, const void* /*name*/, int /*mode*/)
{
    auto* stream = static_cast<MemoryStream*>(opaque);
    stream->position = 0;
    return stream;
}

uLong ReadMemory(voidpf /*opaque*/, voidpf handle, void* buffer, uLong size)
{
    auto* stream = static_cast<MemoryStream*>(handle);
    const uint64_t length = stream->bytes->size();
    if (stream->position >= length)
        return 0;
    // A request past the end is cut short: at position 8 of 10 bytes, asking for 16 gives 2, and
    // the next read gives 0.
    const uint64_t count = std::min<uint64_t>(size, length - stream->position);
    std::memcpy(buffer, stream->bytes->data() + stream->position, count);
    stream->position += count;
    return static_cast<uLong>(count);
}

uLong WriteMemory(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T TellMemory(voidpf /*opaque*/, voidpf handle)
{
    return static_cast<MemoryStream*>(handle)->position;
}

long SeekMemory(voidpf /*opaque*/, voidpf handle, ZPOS64_T offset, int origin)
{
    auto* stream = static_cast<MemoryStream*>(handle);
    const uint64_t length = stream->bytes->size();
    uint64_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = stream->position;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = length;
        break;
    default:
        return -1;
    }
    // Written without base + offset, which could wrap around. The first test keeps length - offset
    // from going below zero: with length 100, base 90 and offset 20, 90 > 80 fails the seek. The
    // end itself is a valid position, and a failed seek leaves the position as it was.
    if (offset > length || base > length - offset)
        return -1;
    stream->position = base + offset;
    return 0;
}

int CloseMemory(voidpf, voidpf)
{
    return 0;
}

int ErrorOfMemory(voidpf, voidpf)
{
    return 0;
}

// Why a name is refused; empty when it is acceptable.
std::string NameProblem(const std::string& name, std::size_t declaredLength)
{
    // The name was taken as a C string and so ends at its first NUL; being shorter than the
    // directory's length means that a NUL lies inside it.
    if (name.size() != declaredLength)
        return "an entry name holds NUL";
    if (name.empty())
        return "an entry has no name";
    if (name.front() == '/' || (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':'))
        return "the entry name " + name + " is absolute";
    // Matched anywhere in the name, so a..b.xml is refused as well as ../b.xml.
    if (name.find("..") != std::string::npos)
        return "the entry name " + name + " holds \"..\"";
    if (name.find('\\') != std::string::npos)
        return "the entry name " + name + " holds \"\\\"";
    return {};
}

} // namespace

std::string FoldedName(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

bool SameName(std::string_view a, std::string_view b)
{
    // The sizes are compared first because this form of std::equal reads as many characters of b
    // as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

struct ZipArchive::Source
{
    std::string bytes;
    MemoryStream stream;
    unzFile handle = nullptr;

    // A destructor's body runs before the members are destroyed, so minizip closes while the
    // stream and the bytes still exist.
    ~Source()
    {
        if (handle)
            unzClose(handle);
    }
};

ZipArchive::ZipArchive(std::unique_ptr<Source> source) : m_source(std::move(source)) {}

// Defined here, where Source is a complete type, as the unique_ptr needs it to delete one.
ZipArchive::~ZipArchive() = default;

std::unique_ptr<ZipArchive> ZipArchive::Read(const std::filesystem::path& file,
                                             const std::function<bool(std::string_view)>& keep, std::string& error)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open " + file.string();
        return nullptr;
    }
    std::string bytes;
    char buffer[kChunk];
    while (in) {
        // The last read usually comes up short and sets the fail bit, yet gcount still tells how
        // many bytes arrived, so they are appended before the loop ends. Only bad() afterwards
        // means a real read error.
        in.read(buffer, sizeof buffer);
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Checked after each chunk, so an oversized file is given up at most one chunk past the
        // limit.
        if (bytes.size() > kLargestPackageFile) {
            error = "the file is larger than 64 MiB";
            return nullptr;
        }
    }
    if (in.bad()) {
        error = "cannot read " + file.string();
        return nullptr;
    }
    return FromBytes(std::move(bytes), keep, error);
}

std::unique_ptr<ZipArchive> ZipArchive::FromBytes(std::string bytes, const std::function<bool(std::string_view)>& keep,
                                                  std::string& error)
{
    if (bytes.size() > kLargestPackageFile) {
        error = "the file is larger than 64 MiB";
        return nullptr;
    }
    auto source = std::make_unique<Source>();
    source->bytes = std::move(bytes);
    // Points at the string inside the heap-allocated Source, after the bytes have moved there.
    // Handing the unique_ptr on later does not move the Source, so this pointer and
    // functions.opaque stay valid for the archive's life.
    source->stream.bytes = &source->bytes;
    zlib_filefunc64_def functions{};
    functions.zopen64_file = OpenMemory;
    functions.zread_file = ReadMemory;
    functions.zwrite_file = WriteMemory;
    functions.ztell64_file = TellMemory;
    functions.zseek64_file = SeekMemory;
    functions.zclose_file = CloseMemory;
    functions.zerror_file = ErrorOfMemory;
    functions.opaque = &source->stream;
    source->handle = unzOpen2_64("workbook", &functions);
    if (!source->handle) {
        error = "not a zip archive, or a cut-off one";
        return nullptr;
    }
    // The constructor is private, so make_unique cannot call it. From here on a refusal destroys
    // the archive, which closes the minizip handle.
    std::unique_ptr<ZipArchive> archive(new ZipArchive(std::move(source)));
    if (!archive->ReadEntries(keep, error))
        return nullptr;
    return archive;
}

bool ZipArchive::ReadEntries(const std::function<bool(std::string_view)>& keep, std::string& error)
{
    unzFile handle = m_source->handle;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(handle, &global) != UNZ_OK) {
        error = "the archive directory is damaged";
        return false;
    }
    if (global.number_entry > kMostPackageEntries) {
        error = "the archive has more than 10,000 entries";
        return false;
    }
    std::unordered_set<std::string> names;
    const uint64_t fileSize = m_source->bytes.size();
    // Inflated bytes of the entries so far. An overrun ends the read, so at the start of each
    // entry total is at most kLargestInflatedTotal and the subtraction in the reserve below cannot
    // wrap.
    uint64_t total = 0;
    std::vector<char> chunk(kChunk);
    int status = unzGoToFirstFile(handle);
    while (status == UNZ_OK) {
        // The count checked above is only what the directory claims, so the entries met are
        // counted as well.
        if (m_entries.size() >= kMostPackageEntries) {
            error = "the archive has more than 10,000 entries";
            return false;
        }
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            error = "the archive directory is damaged";
            return false;
        }
        // The first call gave the length of the name; the second fetches it into a buffer with one
        // byte more for the terminating NUL.
        std::vector<char> nameBytes(info.size_filename + 1, '\0');
        if (unzGetCurrentFileInfo64(handle, &info, nameBytes.data(), nameBytes.size(), nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
            error = "the archive directory is damaged";
            return false;
        }
        ZipEntry entry;
        entry.name.assign(nameBytes.data());
        if (std::string problem = NameProblem(entry.name, info.size_filename); !problem.empty()) {
            error = problem;
            return false;
        }
        if (!names.insert(FoldedName(entry.name)).second) {
            error = "the entry name " + entry.name + " repeats";
            return false;
        }
        // Bits 0 and 6 of the zip format's general purpose flags mark encryption and strong
        // encryption; either one refuses the entry.
        if (info.flag & 0x41) {
            error = "the entry " + entry.name + " is encrypted";
            return false;
        }
        if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) {
            error = "the entry " + entry.name + " is compressed by an unknown method";
            return false;
        }
        entry.directoryOffset = unzGetOffset64(handle);
        entry.crc = static_cast<uint32_t>(info.crc);
        entry.dosDate = static_cast<uint32_t>(info.dosDate);
        entry.internalAttributes = static_cast<uint32_t>(info.internal_fa);
        entry.externalAttributes = static_cast<uint32_t>(info.external_fa);
        entry.directory = entry.name.back() == '/';
        // Without a keep function no content is kept, but each entry is still inflated and checked
        // below.
        entry.kept = !entry.directory && keep && keep(entry.name);

        if (unzOpenCurrentFile(handle) != UNZ_OK) {
            error = "the entry " + entry.name + " is damaged";
            return false;
        }
        // The compressed size is a claim of the directory and no entry can take more than the
        // whole file. Without this cap an inflated claim would loosen the ratio check.
        const uint64_t compressed = std::min<uint64_t>(info.compressed_size, fileSize);
        // The directory's size, within the limits, saves the copies of a
        // growing string; an entry that does not inflate to it is refused.
        if (entry.kept)
            entry.content.reserve(
                std::min<uint64_t>({info.uncompressed_size, kLargestInflatedEntry, kLargestInflatedTotal - total}));
        uint64_t inflated = 0;
        uLong crc = crc32(0L, Z_NULL, 0);
        std::string refusal;
        for (;;) {
            const int count = unzReadCurrentFile(handle, chunk.data(), static_cast<unsigned>(chunk.size()));
            if (count < 0) {
                refusal = "the entry " + entry.name + " is damaged";
                break;
            }
            if (count == 0)
                break;
            inflated += static_cast<uint64_t>(count);
            total += static_cast<uint64_t>(count);
            // The limits are tested before the chunk is appended, so a kept entry never stores
            // bytes beyond them. A refusal leaves the loop instead of returning, so that the entry
            // is closed first.
            if (inflated > kLargestInflatedEntry) {
                refusal = "the entry " + entry.name + " inflates beyond 64 MiB";
                break;
            }
            // An entry of 10,240 compressed bytes may inflate to 5,120,000. One of 2,048 has a
            // limit of 1,024,000, below the 1 MiB threshold, so it is refused once it passes 1
            // MiB.
            if (inflated > kRatioCheckedAbove && inflated > kLargestInflateRatio * compressed) {
                refusal = "the entry " + entry.name + " inflates more than 500-fold";
                break;
            }
            if (total > kLargestInflatedTotal) {
                refusal = "the archive inflates beyond 256 MiB";
                break;
            }
            crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(count));
            if (entry.kept)
                entry.content.append(chunk.data(), static_cast<std::size_t>(count));
        }
        const int closed = unzCloseCurrentFile(handle);
        if (!refusal.empty()) {
            error = refusal;
            return false;
        }
        // Length and checksum are both compared with the directory, for entries that are not kept
        // too, since CopyRaw later writes entry.size and entry.crc without inflating again.
        if (closed != UNZ_OK || inflated != info.uncompressed_size || crc != info.crc) {
            error = "the entry " + entry.name + " is damaged";
            return false;
        }
        entry.size = inflated;
        m_entries.push_back(std::move(entry));
        status = unzGoToNextFile(handle);
    }
    if (status != UNZ_END_OF_LIST_OF_FILE) {
        error = "the archive directory is damaged";
        return false;
    }
    return true;
}

const ZipEntry* ZipArchive::Find(std::string_view name) const
{
    // ReadEntries refused names that differ only in case, so at most one entry can match. The
    // pointer stays valid while the archive lives, as no entries are added after reading.
    for (const ZipEntry& entry : m_entries) {
        if (SameName(entry.name, name))
            return &entry;
    }
    return nullptr;
}

std::string ZipArchive::TakeContent(std::size_t index)
{
    // An index out of range, an entry that was not kept and a second call all give an empty
    // string. The entry's size and checksum stay, and ReadStored still works because it reads the
    // archive's own bytes.
    return index < m_entries.size() ? std::exchange(m_entries[index].content, {}) : std::string();
}

uint64_t ZipArchive::FileBytes() const
{
    return m_source->bytes.size();
}

bool ZipArchive::ReadStored(const ZipEntry& entry, StoredEntry& stored) const
{
    // The entry must come from this archive, since its offset refers to this directory. Although
    // the method is const, it moves the position of the shared minizip handle, so calls on one
    // archive must not overlap.
    unzFile handle = m_source->handle;
    if (unzSetOffset64(handle, entry.directoryOffset) != UNZ_OK)
        return false;
    // The last argument selects raw mode: the reads below return the compressed bytes, and method
    // and level are filled in for writing the entry again.
    if (unzOpenCurrentFile2(handle, &stored.method, &stored.level, 1) != UNZ_OK)
        return false;
    stored.bytes.clear();
    char chunk[kChunk];
    bool good = true;
    for (;;) {
        const int count = unzReadCurrentFile(handle, chunk, sizeof chunk);
        if (count < 0)
            good = false;
        if (count <= 0)
            break;
        stored.bytes.append(chunk, static_cast<std::size_t>(count));
    }
    unzCloseCurrentFile(handle);
    return good;
}

ZipWriter::~ZipWriter()
{
    // Covers a writer that is dropped without Close; the result is lost here. Close resets m_zip,
    // so the archive is not closed twice.
    if (m_zip)
        zipClose(m_zip, nullptr);
}

bool ZipWriter::Open(const std::filesystem::path& file)
{
    // APPEND_STATUS_CREATE starts a new archive, replacing a file that is already there.
    m_zip = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
    if (!m_zip)
        m_error = "cannot create " + file.string();
    return m_zip != nullptr;
}

bool ZipWriter::CopyRaw(const ZipArchive& source, const ZipEntry& entry)
{
    ZipArchive::StoredEntry stored;
    // The stored bytes are read before the new entry is opened, so a failed read leaves no
    // half-written entry behind.
    if (!m_zip || !source.ReadStored(entry, stored)) {
        m_error = "cannot copy the entry " + entry.name;
        return false;
    }
    zip_fileinfo info{};
    info.dosDate = entry.dosDate;
    info.internal_fa = entry.internalAttributes;
    info.external_fa = entry.externalAttributes;
    // The 1 selects raw writing, so the bytes are not deflated a second time. The null arguments
    // mean that extra fields and the entry's comment are not carried over.
    bool good = zipOpenNewFileInZip2_64(m_zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                        stored.method, stored.level, 1, 0) == ZIP_OK;
    good = good && (stored.bytes.empty() ||
                    zipWriteInFileInZip(m_zip, stored.bytes.data(), static_cast<unsigned>(stored.bytes.size())) ==
                        ZIP_OK);
    // In raw mode minizip sees only compressed bytes, so the inflated size and the checksum must
    // be given to it. The call stands left of && so that the entry is closed even when writing
    // failed.
    good = zipCloseFileInZipRaw64(m_zip, entry.size, entry.crc) == ZIP_OK && good;
    if (!good)
        m_error = "cannot write the entry " + entry.name;
    return good;
}

bool ZipWriter::Add(const std::string& name, std::string_view content)
{
    if (!m_zip)
        return false;
    zip_fileinfo info{};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    // std::tm counts years from 1900, so 124 becomes 2024. Months run from 0 in both structures
    // and need no change. dosDate stays 0, which makes minizip use these fields.
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    bool good = zipOpenNewFileInZip64(m_zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION, 0) == ZIP_OK;
    good = good && (content.empty() ||
                    zipWriteInFileInZip(m_zip, content.data(), static_cast<unsigned>(content.size())) == ZIP_OK);
    good = zipCloseFileInZip(m_zip) == ZIP_OK && good;
    if (!good)
        m_error = "cannot write the entry " + name;
    return good;
}

bool ZipWriter::Close()
{
    if (!m_zip)
        return false;
    // zipClose writes the central directory, without which the file is not a readable archive. It
    // runs even after an earlier failure, to release the handle.
    const int closed = zipClose(m_zip, nullptr);
    m_zip = nullptr;
    if (closed != ZIP_OK && m_error.empty())
        m_error = "cannot finish the archive";
    // m_error keeps a failure of any earlier call, so one failed entry makes Close return false
    // even if the archive itself was finished. A second Close also returns false.
    return closed == ZIP_OK && m_error.empty();
}

} // namespace KyExcel

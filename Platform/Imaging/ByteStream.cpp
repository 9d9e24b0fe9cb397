/*
 * Moves bytes between codecs and either a memory block or a POSIX file descriptor. Sources refuse
 * a seek past their size, which FileSource takes once at Open; it reads with pread at explicit
 * offsets, so buffered reads, direct reads and Map do not disturb one another. MemorySource
 * borrows its block, which must outlive it, while FileSource's map and MemorySink's block are
 * owned malloc blocks. FileSink buffers in order and remembers a failure, so a writer has to end
 * with Close and check its result.
 */
#include "Platform/Imaging/ByteStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KyImaging {

namespace {

constexpr size_t kBufferSize = 64 * 1024;
// A file read whole into memory (Map) may be at most this large.
constexpr uint64_t kMaxMappedFile = uint64_t(2) << 30;

// write may take only part of the data: if 60 of 100 bytes go, the next call gets the other 40. On
// false, some bytes may already be in the file.
bool WriteAll(int fd, const uint8_t* data, size_t n)
{
    while (n > 0) {
        const ssize_t done = ::write(fd, data, n);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

// Stops at the end of the file or on an error alike; the caller sees only a count below n.
// Interrupted calls are retried.
size_t ReadAll(int fd, uint8_t* data, size_t n, uint64_t offset)
{
    size_t total = 0;
    while (total < n) {
        const ssize_t done = ::pread(fd, data + total, n - total, static_cast<off_t>(offset + total));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (done == 0)
            break;
        total += static_cast<size_t>(done);
    }
    return total;
}

} // namespace

uint64_t ByteSource::Remaining() const
{
    const uint64_t size = Size();
    const uint64_t position = Tell();
    return position < size ? size - position : 0;
}

bool ByteSource::ReadExact(void* destination, size_t n)
{
    return Read(destination, n) == n;
}

bool ByteSource::Skip(uint64_t n)
{
    // Comparing with what is left before adding keeps Tell() + n from overflowing for a huge n.
    if (n > Remaining())
        return false;
    return Seek(Tell() + n);
}

// --- MemorySource -----------------------------------------------------------

MemorySource::MemorySource(const uint8_t* data, size_t size) : m_data(data), m_size(data ? size : 0) {}

size_t MemorySource::Read(void* destination, size_t n)
{
    // Seek and the constructor keep m_position at or below m_size, so the subtraction cannot wrap.
    const size_t count = std::min(n, m_size - m_position);
    if (count > 0)
        std::memcpy(destination, m_data + m_position, count);
    m_position += count;
    return count;
}

bool MemorySource::Seek(uint64_t position)
{
    if (position > m_size)
        return false;
    m_position = static_cast<size_t>(position);
    return true;
}

uint64_t MemorySource::Tell() const { return m_position; }
uint64_t MemorySource::Size() const { return m_size; }
const uint8_t* MemorySource::Map() { return m_data; }

// --- FileSource -------------------------------------------------------------

FileSource::~FileSource()
{
    if (m_fd >= 0)
        ::close(m_fd);
    std::free(m_map);
}

bool FileSource::Open(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info{};
    // A directory can be opened read-only too, and st_size is a content length only for regular
    // files, so others are refused before any member changes.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_size = static_cast<uint64_t>(info.st_size);
    m_position = 0;
    m_buffer.resize(kBufferSize);
    m_bufferStart = 0;
    m_bufferFill = 0;
    return true;
}

size_t FileSource::Read(void* destination, size_t n)
{
    if (m_fd < 0)
        return 0;
    auto* out = static_cast<uint8_t*>(destination);
    size_t total = 0;
    // With 64 KiB buffered from offset 0, a read of 100 bytes at 65530 copies 6, refills from
    // 65536 and copies the other 94.
    while (n > 0) {
        // Serve from the buffer when it holds the position.
        if (m_position >= m_bufferStart && m_position < m_bufferStart + m_bufferFill) {
            const size_t offset = static_cast<size_t>(m_position - m_bufferStart);
            const size_t count = std::min(n, m_bufferFill - offset);
            std::memcpy(out, m_buffer.data() + offset, count);
            out += count;
            n -= count;
            total += count;
            m_position += count;
            continue;
        }
        if (m_position >= m_size)
            break;
        // The buffer is bypassed and stays valid for its own range. ReadAll has already tried for
        // everything, so a short count leaves nothing to loop for.
        if (n >= kBufferSize) {
            const size_t count = ReadAll(m_fd, out, n, m_position);
            total += count;
            m_position += count;
            break;
        }
        m_bufferStart = m_position;
        m_bufferFill = ReadAll(m_fd, m_buffer.data(), m_buffer.size(), m_position);
        if (m_bufferFill == 0)
            break;
    }
    return total;
}

bool FileSource::Seek(uint64_t position)
{
    if (position > m_size)
        return false;
    m_position = position;
    return true;
}

uint64_t FileSource::Tell() const { return m_position; }
uint64_t FileSource::Size() const { return m_size; }

const uint8_t* FileSource::Map()
{
    if (m_map)
        return static_cast<const uint8_t*>(m_map);
    if (m_fd < 0 || m_size > kMaxMappedFile)
        return nullptr;
    // Read rather than mmap: a file cut short by another process while mapped
    // would fault instead of giving a short read.
    void* block = std::malloc(std::max<uint64_t>(m_size, 1));
    if (!block)
        return nullptr;
    const size_t count = ReadAll(m_fd, static_cast<uint8_t*>(block), static_cast<size_t>(m_size), 0);
    // All or nothing: a file that shrank since Open gives null, not a partly filled block.
    if (count != m_size) {
        std::free(block);
        return nullptr;
    }
    m_map = block;
    return static_cast<const uint8_t*>(m_map);
}

// --- MemorySink -------------------------------------------------------------

MemorySink::~MemorySink() { std::free(m_data); }

bool MemorySink::Reserve(size_t capacity)
{
    if (capacity <= m_capacity)
        return true;
    // Doubling spares small writes a reallocation each: from 4096, a need of 5000 gives 8192,
    // while a need of 20000 gives exactly 20000.
    size_t next = std::max<size_t>(m_capacity * 2, 4096);
    next = std::max(next, capacity);
    void* grown = std::realloc(m_data, next);
    if (!grown)
        return false;
    m_data = static_cast<uint8_t*>(grown);
    m_capacity = next;
    return true;
}

bool MemorySink::Write(const void* data, size_t n)
{
    if (n == 0)
        return true;
    if (m_position + n < m_position || !Reserve(m_position + n))
        return false;
    // Seek past the end moves only the position, and realloc leaves new bytes undefined, so the
    // gap is zeroed here: size 10 and position 16 clear bytes 10 to 15.
    if (m_position > m_size)
        std::memset(m_data + m_size, 0, m_position - m_size);
    std::memcpy(m_data + m_position, data, n);
    m_position += n;
    m_size = std::max(m_size, m_position);
    return true;
}

bool MemorySink::Seek(uint64_t position)
{
    if (position > (uint64_t(1) << 40))
        return false;
    m_position = static_cast<size_t>(position);
    return true;
}

uint64_t MemorySink::Tell() const { return m_position; }
bool MemorySink::Flush() { return true; }

uint8_t* MemorySink::Release()
{
    uint8_t* data = m_data;
    m_data = nullptr;
    m_size = m_capacity = m_position = 0;
    return data;
}

// --- FileSink ---------------------------------------------------------------

FileSink::~FileSink()
{
    // Closes without flushing: bytes still in m_buffer are dropped, so Close has to run first to
    // keep them.
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileSink::Create(const std::filesystem::path& path)
{
    // 0666 under the process's umask, as a plain file creation would have.
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_fd < 0)
        return false;
    m_buffer.reserve(kBufferSize);
    m_position = 0;
    m_failed = false;
    return true;
}

bool FileSink::Write(const void* data, size_t n)
{
    if (m_fd < 0 || m_failed)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // 65000 buffered bytes plus 1000 would pass 65536, so the buffer goes out first. That also
    // keeps a direct write behind the earlier bytes in the file.
    if (m_buffer.size() + n > kBufferSize) {
        if (!Flush())
            return false;
        if (n >= kBufferSize) {
            if (!WriteAll(m_fd, bytes, n)) {
                m_failed = true;
                return false;
            }
            m_position += n;
            return true;
        }
    }
    m_buffer.insert(m_buffer.end(), bytes, bytes + n);
    m_position += n;
    return true;
}

bool FileSink::Seek(uint64_t position)
{
    // Buffered bytes belong at the old offset and must be written before lseek moves it.
    if (m_fd < 0 || !Flush())
        return false;
    if (::lseek(m_fd, static_cast<off_t>(position), SEEK_SET) < 0) {
        m_failed = true;
        return false;
    }
    m_position = position;
    return true;
}

uint64_t FileSink::Tell() const { return m_position; }

// Hands the buffer to the system without forcing it to disk. After a failure m_failed makes later
// writes, seeks and flushes fail too.
bool FileSink::Flush()
{
    if (m_fd < 0 || m_failed)
        return false;
    if (!m_buffer.empty()) {
        if (!WriteAll(m_fd, m_buffer.data(), m_buffer.size())) {
            m_failed = true;
            return false;
        }
        m_buffer.clear();
    }
    return true;
}

bool FileSink::Close()
{
    if (m_fd < 0)
        return false;
    // The descriptor is given up even when the flush fails. close can itself report a delayed
    // write error, so its result counts as well.
    const bool flushed = Flush();
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    return flushed && closed && !m_failed;
}

} // namespace KyImaging

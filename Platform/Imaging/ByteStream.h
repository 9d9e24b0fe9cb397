#pragma once
// Where codecs read from and write to: a file or a memory buffer behind one
// small interface. Reads never go past the end; large reads and writes go
// straight to the file, small ones through a buffer.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace KyImaging {

class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Up to n bytes; fewer only at the end of the data or on a read error.
    virtual size_t Read(void* destination, size_t n) = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t Tell() const = 0;
    virtual uint64_t Size() const = 0;
    // The whole content as one block (a memory source's own bytes, or the file
    // mapped into memory); null when it cannot be had.
    virtual const uint8_t* Map() = 0;

    uint64_t Remaining() const;
    // Reads exactly n bytes or returns false.
    bool ReadExact(void* destination, size_t n);
    bool Skip(uint64_t n);
};

class MemorySource final : public ByteSource
{
public:
    MemorySource(const uint8_t* data, size_t size);
    size_t Read(void* destination, size_t n) override;
    bool Seek(uint64_t position) override;
    uint64_t Tell() const override;
    uint64_t Size() const override;
    const uint8_t* Map() override;

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

class FileSource final : public ByteSource
{
public:
    FileSource() = default;
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    bool Open(const std::filesystem::path& path);
    size_t Read(void* destination, size_t n) override;
    bool Seek(uint64_t position) override;
    uint64_t Tell() const override;
    uint64_t Size() const override;
    const uint8_t* Map() override;

private:
    int m_fd = -1;
    uint64_t m_size = 0;
    uint64_t m_position = 0;     // of the next byte the reader gets
    std::vector<uint8_t> m_buffer;
    uint64_t m_bufferStart = 0;  // file offset of m_buffer[0]
    size_t m_bufferFill = 0;
    void* m_map = nullptr;
};

class ByteSink
{
public:
    virtual ~ByteSink() = default;
    virtual bool Write(const void* data, size_t n) = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t Tell() const = 0;
    virtual bool Flush() = 0;
};

// A growing malloc block that can be handed to a caller.
class MemorySink final : public ByteSink
{
public:
    MemorySink() = default;
    ~MemorySink() override;
    MemorySink(const MemorySink&) = delete;
    MemorySink& operator=(const MemorySink&) = delete;

    bool Write(const void* data, size_t n) override;
    bool Seek(uint64_t position) override;
    uint64_t Tell() const override;
    bool Flush() override;

    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    // Gives up the block (free it with std::free).
    uint8_t* Release();

private:
    bool Reserve(size_t capacity);
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    size_t m_position = 0;
};

class FileSink final : public ByteSink
{
public:
    FileSink() = default;
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    // Creates a new file that must not exist yet, with the usual permissions.
    bool Create(const std::filesystem::path& path);
    bool Write(const void* data, size_t n) override;
    bool Seek(uint64_t position) override;
    uint64_t Tell() const override;
    bool Flush() override;
    // Flushes and closes; false when anything could not be written.
    bool Close();

private:
    int m_fd = -1;
    bool m_failed = false;
    uint64_t m_position = 0;
    std::vector<uint8_t> m_buffer;
};

} // namespace KyImaging

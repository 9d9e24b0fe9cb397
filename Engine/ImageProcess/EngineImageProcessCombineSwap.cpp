// The ".czb" swap file coder of the multi-focus combiner.
//
// A slot of S bytes is S / 4 little-endian words, each biased by 0x80000000
// (which flips only the top byte), split into four byte lanes (lane k is byte
// k of every word) that are run-length coded one after the other behind a
// header of four 32-bit offsets. A lane code is a sequence of records: a count
// byte n of 1 .. 255 and a value (n + 1 copies), or a 0, a count byte m and
// m + 1 bytes as they stand. The files carry no check of their own and are
// read back only by the combiner that wrote them, but they lie on disk, so
// every size and record is checked before anything is written.

#include "Engine/ImageProcess/EngineImageProcessCombine.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

static_assert(std::endian::native == std::endian::little, "swap files hold the words' bytes as they lie in memory");

namespace {

constexpr int kLanes = 4;
constexpr int64_t kHeaderBytes = 16;
// The bias touches only the top byte of a word, so it is applied to lane 3
// while coding and never to the slot itself.
constexpr uint8_t kLaneBias[kLanes] = {0, 0, 0, 0x80};
// Codes are written in pieces of at most this many bytes.
constexpr int64_t kWritePiece = 0x1000000;
// Below this slot size the lanes are coded on the calling thread.
constexpr int64_t kLeastParallelSlot = 4000;
// A literal record opened at the start of a lane or after a run takes this
// many further lane bytes at once.
constexpr int kLiteralLookahead = 8;

void PutLe32(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLe32(const uint8_t* in)
{
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

bool WriteAll(int fd, const uint8_t* data, int64_t length)
{
    while (length > 0) {
        const ssize_t written = write(fd, data, static_cast<size_t>(std::min(length, kWritePiece)));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
            return false;
        data += written;
        length -= written;
    }
    return true;
}

bool ReadAll(int fd, uint8_t* data, int64_t length)
{
    int64_t offset = 0;
    while (offset < length) {
        const ssize_t got = pread(fd, data + offset, static_cast<size_t>(std::min(length - offset, kWritePiece)),
                                  static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return false;
        offset += got;
    }
    return true;
}

// Bounded output of one lane's code.
class CodeWriter
{
public:
    CodeWriter(uint8_t* code, int64_t capacity) : m_code(code), m_capacity(capacity) {}
    bool Put(uint8_t byte)
    {
        if (m_length >= m_capacity)
            return m_ok = false;
        m_code[m_length++] = byte;
        return true;
    }
    int64_t Length() const { return m_length; }
    bool Ok() const { return m_ok; }
    uint8_t& At(int64_t position) { return m_code[position]; }

private:
    uint8_t* m_code;
    int64_t m_capacity;
    int64_t m_length = 0;
    bool m_ok = true;
};

} // namespace

int64_t CEngineImageProcessCombine::wpf(int lane, int64_t end, uint8_t* code, int64_t capacity, const uint8_t* buffer)
{
    if (lane < 0 || lane >= kLanes || end <= lane)
        return -1;
    const uint8_t bias = kLaneBias[lane];
    const auto at = [buffer, bias](int64_t position) { return static_cast<uint8_t>(buffer[position] ^ bias); };
    CodeWriter out(code, capacity);
    uint8_t pending = at(lane);
    int repeats = 0;
    // Position of the open literal record's count byte; -1 when none is open.
    int64_t literal = -1;
    const auto openLiteral = [&] {
        out.Put(0);
        literal = out.Length();
        out.Put(0);
        out.Put(pending);
    };
    int64_t position = lane + 4;
    while (position < end && out.Ok()) {
        const uint8_t b = at(position);
        if (b == pending && repeats < 255) {
            ++repeats;
            position += 4;
        } else if (repeats != 0) {
            out.Put(static_cast<uint8_t>(repeats));
            out.Put(pending);
            literal = -1;
            pending = b;
            repeats = 0;
            position += 4;
        } else if (literal >= 0) {
            if (out.At(literal) < 255) {
                ++out.At(literal);
                out.Put(pending);
            } else {
                openLiteral();
            }
            pending = b;
            position += 4;
        } else {
            openLiteral();
            if (position + 4 * kLiteralLookahead < end - 4) {
                for (int k = 0; k < kLiteralLookahead; ++k)
                    out.Put(at(position + 4 * k));
                if (out.Ok())
                    out.At(literal) = kLiteralLookahead;
                position += 4 * kLiteralLookahead;
                pending = at(position);
            } else {
                pending = b;
            }
            position += 4;
        }
    }
    if (repeats != 0) {
        out.Put(static_cast<uint8_t>(repeats));
        out.Put(pending);
    } else {
        out.Put(0);
        out.Put(0);
        out.Put(pending);
    }
    return out.Ok() ? out.Length() : -1;
}

bool CEngineImageProcessCombine::rpf(int lane, int64_t end, const uint8_t* code, int64_t length, uint8_t* buffer)
{
    if (lane < 0 || lane >= kLanes)
        return false;
    const uint8_t bias = kLaneBias[lane];
    int64_t in = 0;
    int64_t position = lane;
    while (position < end) {
        if (length - in < 2)
            return false;
        const uint8_t count = code[in++];
        const int64_t copies = (count != 0 ? count : code[in++]) + 1;
        // The record's last byte must still lie inside the lane.
        if (position + 4 * (copies - 1) >= end)
            return false;
        if (count != 0) {
            const uint8_t value = static_cast<uint8_t>(code[in++] ^ bias);
            for (int64_t k = 0; k < copies; ++k, position += 4)
                buffer[position] = value;
        } else {
            if (length - in < copies)
                return false;
            for (int64_t k = 0; k < copies; ++k, position += 4)
                buffer[position] = static_cast<uint8_t>(code[in++] ^ bias);
        }
    }
    return in == length;
}

// Four lanes at once from four threads on, two at a time from two.
unsigned CEngineImageProcessCombine::LaneWorkers() const
{
    if (m_slotSize < kLeastParallelSlot || m_threads < 2)
        return 1;
    return m_threads >= 4 ? 4 : 2;
}

int CEngineImageProcessCombine::writepfile(int fd, const void* memory)
{
    if (!m_pack || !memory)
        return 0;
    const auto* buffer = static_cast<const uint8_t*>(memory);
    const int64_t quarter = m_packSize / kLanes;
    int64_t lengths[kLanes] = {};
    CombineWorkers::Run(LaneWorkers(), [&](int start, int step) {
        for (int lane = start; lane < kLanes; lane += step)
            lengths[lane] = wpf(lane, m_slotSize, m_pack.get() + lane * quarter, quarter, buffer);
    });
    uint8_t header[kHeaderBytes];
    int64_t offset = 0;
    for (int lane = 0; lane < kLanes; ++lane) {
        if (lengths[lane] < 0)
            return 0;
        PutLe32(header + 4 * lane, static_cast<uint32_t>(offset));
        offset += lengths[lane];
    }
    if (!WriteAll(fd, header, kHeaderBytes))
        return 0;
    for (int lane = 0; lane < kLanes; ++lane)
        if (!WriteAll(fd, m_pack.get() + lane * quarter, lengths[lane]))
            return 0;
    return 1;
}

int CEngineImageProcessCombine::readpfile(int fd, void* memory)
{
    if (!m_pack || !memory)
        return 0;
    struct stat info{};
    // Only a regular file: a FIFO or a device could block or never end.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    const int64_t size = info.st_size;
    if (size < kHeaderBytes || size > m_packSize)
        return 0;
    uint8_t* pack = m_pack.get();
    if (!ReadAll(fd, pack, size))
        return 0;
    const int64_t data = size - kHeaderBytes;
    int64_t starts[kLanes + 1];
    for (int lane = 0; lane < kLanes; ++lane)
        starts[lane] = GetLe32(pack + 4 * lane);
    starts[kLanes] = data;
    if (starts[0] != 0)
        return 0;
    // Every lane codes at least one record, so the offsets rise strictly.
    for (int lane = 0; lane < kLanes; ++lane)
        if (starts[lane] >= starts[lane + 1])
            return 0;
    bool decoded[kLanes] = {};
    auto* buffer = static_cast<uint8_t*>(memory);
    const uint8_t* codes = pack + kHeaderBytes;
    CombineWorkers::Run(LaneWorkers(), [&](int start, int step) {
        for (int lane = start; lane < kLanes; lane += step)
            decoded[lane] =
                rpf(lane, m_slotSize, codes + starts[lane], starts[lane + 1] - starts[lane], buffer);
    });
    return std::all_of(std::begin(decoded), std::end(decoded), [](bool ok) { return ok; }) ? 1 : 0;
}

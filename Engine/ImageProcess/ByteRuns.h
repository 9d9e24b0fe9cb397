#pragma once
// ByteRuns: the end of a run of equal bytes, eight bytes at a time. The fill
// and the labelling cross long runs of background, where a byte-by-byte look
// costs more than the work they do.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ByteRuns {

// The first index from `from` before `end` whose byte is not value; end when
// there is none.
inline std::size_t FirstOtherThan(const unsigned char* bytes, std::size_t from, std::size_t end,
                                  unsigned char value)
{
    const uint64_t pattern = 0x0101010101010101ULL * value;
    std::size_t i = from;
    for (; i + 8 <= end; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes + i, sizeof word);
        if (const uint64_t other = word ^ pattern; other != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return i + static_cast<std::size_t>(std::countr_zero(other)) / 8;
            else
                return i + static_cast<std::size_t>(std::countl_zero(other)) / 8;
        }
    }
    while (i < end && bytes[i] == value)
        ++i;
    return i;
}

} // namespace ByteRuns
